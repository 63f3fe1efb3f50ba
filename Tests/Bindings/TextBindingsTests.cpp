// The text classes through scripts compiled by mcs: TextGenerator populations
// checked against the native generator run with the same settings, its lists,
// and the errors scripts get.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/ScriptingTextGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tools/TextDump/TextKit.h"

using namespace TextRenderingPrivate;

namespace
{
class TextBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartBindingsRuntime();
        // As the player's module start installs it (the text mesh cache).
        if (TextRendering::GetITextRendering() == nullptr)
            InitializeTextRenderingModule();
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(kDejaVuSansPath, bytes));
        m_Font = MakeDynamicFontObject(bytes, 16, 0, m_Objects);
        ASSERT_NE(nullptr, m_Font);
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroySingleObject(object);
    }

    MonoObject* FontWrapper() { return Scripting::ScriptingWrapperFor(m_Font); }

    Font* m_Font = nullptr;
    std::vector<int> m_Objects;
};

MonoObject* ManagedString(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}

std::string Float(float value)
{
    // The shortest form that reads back, as the scripts' "R" format prints.
    char text[64];
    std::to_chars_result end = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, end.ptr);
}
}  // namespace

// What a script reads after a population is what the native generator makes
// with the same settings: counts, extents, vertex 4 (the second character's
// first corner) and the colour converted to bytes (1, 0.5, 0 -> 255, 128, 0).
TEST_F(TextBindings, PopulateMatchesTheNativeGenerator)
{
    ScriptingTextGenerator native;
    ScriptingTextGenerator::GetStringRenderInfo(native, "Hi\nthere", m_Font, ColorRGBA32(255, 128, 0, 255), 16, 1, 1, 0, true, false, 0, 0,
                                                ScriptingTextGenerator::kVerticalWrap, ScriptingTextGenerator::kHorizontalOverflow, false,
                                                0, Vector2f(300, 100), Vector2f(0, 1), false, false);
    ASSERT_TRUE(native.IsValid());
    const Vector3f corner = native.GetVertices()[4].position;
    std::string expected = "True " + std::to_string(native.GetVertexCount()) + " " + std::to_string(native.GetCharacterCount()) + " " +
                           std::to_string(native.GetLineCount()) + " " + std::to_string(native.GetVertexCount()) + " " +
                           std::to_string(native.GetCharacterCount()) + " 3 " + Float(native.GetExtents().x) + "x" +
                           Float(native.GetExtents().y) + " " + Float(corner.x) + "," + Float(corner.y) + " 255,128,0 " +
                           std::to_string(native.GetVertexCount()) + " 16";
    EXPECT_EQ(expected, CallProbe("TextGeneratorPopulate", FontWrapper(), ManagedString("Hi\nthere")));
    EXPECT_EQ(4 * 8 + 4, native.GetVertexCount());
}

// A population without a font is invalid: counts and arrays read 0 while the
// list still receives the previous population's vertices.
TEST_F(TextBindings, PopulateWithoutFontKeepsTheLists)
{
    EXPECT_EQ("False 16 0 0 16", CallProbe("TextGeneratorWithoutFont", FontWrapper()));
}

TEST_F(TextBindings, GeneratorErrors)
{
    EXPECT_EQ("The results list cannot be null|GetRef|GetRef", CallProbe("TextGeneratorErrors", FontWrapper()));
}

// ---------------------------------------------------------------------------
// Styles

// RectOffset (1, 2, 3, 4) added to (10, 10, 100, 50) and removed from it.
TEST(StyleBindings, RectOffsetAddAndRemove)
{
    EXPECT_EQ("9,7,103,57 11,13,97,43 3 7", CallProbe("StyleRectOffset"));
}

// Word wrap off, rich text on, stretch width on, stretch height off, image
// left, overflow; a copy takes the states; the system caret blinks every half
// second, a flash speed of 2.
TEST(StyleBindings, FreshStyleCopyAndFlashSpeed)
{
    EXPECT_EQ("False True True False 0 0 0.5 2", CallProbe("StyleDefaults"));
}

TEST(StyleBindings, AStyleWithoutItsEngineObjectRaisesGetRef)
{
    EXPECT_EQ("GetRef|GetRef|GetRef", CallProbe("StyleWithoutNative"));
}

TEST_F(TextBindings, CursorPositionsAndIndicesAgree)
{
    EXPECT_EQ("0 1 2 3 True", CallProbe("StyleCursorRoundTrip", FontWrapper()));
}

// 0.5 becomes 128, which reads back as 128 / 255.
TEST_F(TextBindings, TextMeshPropertiesAndTheColourClamp)
{
    const float half = 128.0f / 255.0f;
    std::string expected = "Score 12 4 2 0.5 False True 1,0," + Float(half) + ",1";
    EXPECT_EQ(expected, CallProbe("TextMeshProperties", FontWrapper()));
}

// A glyph's record exists once it is requested at that size and style.
TEST_F(TextBindings, CharacterInfoAfterRequest)
{
    EXPECT_EQ("False True 81 31 1 True True True True False True 90", CallProbe("CharacterInfoAfterRequest", FontWrapper()));
}

// Scripts are told when a request rebuilds the glyph texture, once per
// rebuilding request, with the font whose glyphs moved.
TEST_F(TextBindings, ScriptsAreToldOfARebuiltGlyphTexture)
{
    // As a device of today allows: the rebuild grows the texture past the
    // 256 pixels that the runtime without a device reports.
    const int savedMaximum = gGraphicsCaps.maxTextureSize;
    gGraphicsCaps.maxTextureSize = 4096;
    EXPECT_EQ("0 1 True True 1", CallProbe("FontTextureRebuilt", FontWrapper()));
    gGraphicsCaps.maxTextureSize = savedMaximum;
}

// Two requested glyphs in the table; a script's table replaces a font's, with
// the engine's ascent (0 for a new font) read back and the first of twins kept.
TEST_F(TextBindings, CharacterTableRoundTrip)
{
    EXPECT_EQ("2 True 3 65 0 0.5 True 7 9 True 9 True ArgumentNullException 3", CallProbe("CharacterTableRoundTrip", FontWrapper()));
}

TEST_F(TextBindings, FontsMadeByScripts)
{
    EXPECT_EQ("Mine False True True 14 DejaVu Sans", CallProbe("FontsMadeByScripts"));
}

TEST_F(TextBindings, FontProperties)
{
    EXPECT_EQ("True 16 True First,Second True True", CallProbe("FontProperties", FontWrapper()));
}

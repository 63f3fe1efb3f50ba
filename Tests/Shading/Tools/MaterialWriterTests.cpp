// The data-folder builder's materials (Tools/DataFolderBuilder/MaterialWriter):
// the settings of a material statement, and a material written into a file
// beside its shader and texture, read back by the player's reader: its saved
// values and references as given, the shader's defaults merged in once the
// player has parsed the shader.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/BundleWriter.h"
#include "Tools/DataFolderBuilder/MaterialWriter.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"
#include "Tools/DataFolderBuilder/TextureWriter.h"

namespace
{
    // Stream extraction splits on any run of whitespace, so no empty words reach the parser. Where
    // a statement is built from adjacent string literals, each piece but the last must end in a
    // blank, or its last word would run into the next piece's first.
    std::vector<std::string> Words(const std::string& text)
    {
        std::istringstream in(text);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        return words;
    }

    Rizuzev::FastPropertyName PropertyName(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }
}

TEST(MaterialWriter, SettingsGiveTexturesColoursFloatsKeywordsTagsAndAQueue)
{
    MaterialSpec spec;
    std::string error;
    // The three textures cover the optional number pairs: _MainTex gives a scale and an offset,
    // _Detail gives 3 3 and keeps the offset at 0 0, and _Mask gives neither and keeps the scale
    // at 1 1 as well.
    ASSERT_TRUE(ParseMaterialSettings(Words("texture _MainTex Textures/Checker 4 2 0.5 0.25 texture _Detail Textures/Noise 3 3 "
                                            "texture _Mask Textures/Mask keyword TINT_ON color _Color 1 0.5 0.25 1 float _Gloss 0.75 "
                                            "tag RenderType Opaque queue 2450"),
                                      spec, error))
        << error;
    // The counts are asserted rather than expected because the lines after them index the vectors;
    // going on with a short vector would read outside it.
    ASSERT_EQ(3u, spec.textures.size());
    EXPECT_EQ("_MainTex", spec.textures[0].property);
    EXPECT_EQ("Textures/Checker", spec.textures[0].source);
    EXPECT_EQ(Vector2f(4, 2), spec.textures[0].scale);
    EXPECT_EQ(Vector2f(0.5f, 0.25f), spec.textures[0].offset);
    EXPECT_EQ(Vector2f(3, 3), spec.textures[1].scale);
    EXPECT_EQ(Vector2f(0, 0), spec.textures[1].offset);
    EXPECT_EQ(Vector2f(1, 1), spec.textures[2].scale) << "a setting word ends a texture's numbers";
    EXPECT_EQ(std::vector<std::string>{"TINT_ON"}, spec.keywords);
    ASSERT_EQ(1u, spec.colors.size());
    EXPECT_EQ(ColorRGBAf(1, 0.5f, 0.25f, 1), spec.colors[0].second);
    ASSERT_EQ(1u, spec.floats.size());
    EXPECT_EQ(0.75f, spec.floats[0].second);
    ASSERT_EQ(1u, spec.tags.size());
    EXPECT_EQ("Opaque", spec.tags[0].second);
    EXPECT_EQ(2450, spec.renderQueue);

    struct Bad
    {
        const char* settings;
        const char* reason;
    };
    // Some rows mark less obvious limits. "nan" does not count as a number, and "12x" shows that
    // the whole word must be numeric. In "T 2 2 1" the scale takes 2 2 and the offset is left with
    // a single number. A float and a colour may not share a property name, and 5001 and -1 lie
    // just outside the queue's range.
    const Bad bad[] = {
        {"shine _A 1", "unknown material setting \"shine\""},
        {"color _Color 1 0.5 0.25", "color _Color needs four numbers"},
        {"color _Color 1 0.5 0.25 nan", "color _Color needs four numbers"},
        {"float _Gloss", "float _Gloss needs a number"},
        {"texture _MainTex", "texture _MainTex needs a texture"},
        {"texture _MainTex T 2", "a scale or offset needs two numbers"},
        {"texture _MainTex T 2 2 1", "a scale or offset needs two numbers"},
        {"float _A 1 color _A 1 1 1 1", "the property _A is given twice"},
        {"queue 5001", "queue needs a number from 0 to 5000"},
        {"queue -1", "queue needs a number from 0 to 5000"},
        {"queue 12x", "queue needs a number from 0 to 5000"},
        {"tag RenderType", "tag needs a name and a value"},
        {"keyword", "keyword needs a name"},
    };
    for (const Bad& b : bad)
    {
        // Each row gets its own spec and reason, so that neither a property stored before an
        // earlier refusal nor an earlier message can affect the next row.
        MaterialSpec refused;
        std::string reason;
        EXPECT_FALSE(ParseMaterialSettings(Words(b.settings), refused, reason)) << b.settings;
        // A substring search, so the parser may put more text around the reason.
        EXPECT_NE(std::string::npos, reason.find(b.reason)) << b.settings << ": " << reason;
    }
}

namespace
{
    // _Gloss is the property the material below leaves out, so its 0.5 can only come from here.
    // _Color defaults to white while the material gives 0.5 0.25 1 1, which tells a saved value
    // from a default.
    const char* const kWrittenShader = R"(Shader "Test/Written" {
Properties {
    _Color ("Colour", Color) = (1, 1, 1, 1)
    _Gloss ("Gloss", Float) = 0.5
    _MainTex ("Albedo", 2D) = "white" {}
}
SubShader { Pass {
    Program "vp" { SubProgram "opengl " { Vector 0 [_Color] "!!GLSL" } }
    Program "fp" { SubProgram "opengl " { "!!GLSL" } }
} }
Fallback Off
})";

    // The recording device as a legacy GL device, so the fixture's program
    // texts are taken; no built-in shaders (their programs would need GL).
    class MaterialWriterFile : public shaderasset::RecordingDeviceTest
    {
    protected:
        // GfxDeviceTest::SetUp is called by its qualified name, so this override spells out the
        // remaining steps itself: the device is made first, then the files.
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            MakeDevice();
            m_Files.SetUp(false);
        }
    };
}

TEST_F(MaterialWriterFile, AWrittenMaterialReadsBackWithItsReferencesAndTheShadersDefaults)
{
    // Without built-in shaders the default shader is reported missing; nothing else may be.
    LogCapture log;
    const std::string path = m_Files.Folder() + "/materials.assets";
    // The identifiers inside the file, in the order the callback returns its objects: 1 is the
    // shader, 2 the texture and 3 the material. The reads below rely on that order.
    const std::vector<int64_t> locals = {1, 2, 3};
    std::string error;
    // The callback receives the instance IDs before any object exists. The shader and the texture
    // are created under ids[0] and ids[1], and the material refers to them by the same IDs, which
    // the writer can then store as references within the file.
    ASSERT_TRUE(WriteFileWithFileReferences(path, path, locals, [&](const std::vector<int>& ids) {
        std::vector<Object*> objects;
        objects.push_back(MakeShaderAsset(kWrittenShader, "Written", ids[0]));
        TextureSpec texture;
        texture.className = "Texture2D";
        texture.name = "Checker";
        texture.source = "checker";
        objects.push_back(MakeTexture(texture, error, ids[1]));
        MaterialSpec spec;
        spec.name = "Stored";
        spec.shader = ids[0];
        // The keywords are given as B then A on purpose: the material must list them sorted when
        // it is read back.
        EXPECT_TRUE(ParseMaterialSettings(Words("texture _MainTex Checker 4 4 0.5 0 color _Color 0.5 0.25 1 1 keyword STORED_B "
                                                "keyword STORED_A tag RenderType Cutout queue 2450"),
                                          spec, error))
            << error;
        // Parsing records only the source name "Checker"; the texture's ID is filled in here. This
        // has to follow the parse, which creates the entry, and precede MakeMaterialAsset, which
        // takes the finished spec.
        spec.textures[0].texture = ids[1];
        objects.push_back(MakeMaterialAsset(spec, error));
        // EXPECT is used because a failing ASSERT returns without a value, which does not compile
        // in a lambda that returns a vector.
        for (Object* object : objects)
            EXPECT_NE(nullptr, object) << error;
        return objects;
    })) << error;

    PersistentManager& manager = GetPersistentManager();
    // Only the material is asked for by identifier. The shader and the texture are reached through
    // its stored references, so the checks on them also show that those references resolve.
    Object* read = ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID(path, 3));
    ASSERT_NE(nullptr, read);
    // The class is asserted before the static_cast, which makes no check of its own.
    ASSERT_TRUE(read->IsDerivedFrom(kMaterialClassID));
    Vezod::Material& material = static_cast<Vezod::Material&>(*read);
    EXPECT_STREQ("Stored", material.GetName());
    // The expected ID is looked up from the path and identifier 1, so the reference must lead to
    // the shader stored in this file and not merely to one of the same name.
    EXPECT_EQ(manager.GetInstanceIDFromPathAndFileID(path, 1), material.GetShaderPPtr().GetInstanceID());
    ASSERT_TRUE(material.GetShader()->IsSupported());
    EXPECT_STREQ("Test/Written", material.GetShader()->GetName());
    Texture* texture = material.GetTexture(PropertyName("_MainTex"));
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Checker", texture->GetName());
    EXPECT_EQ(Vector2f(4, 4), material.GetTextureScale(PropertyName("_MainTex")));
    EXPECT_EQ(Vector2f(0.5f, 0), material.GetTextureOffset(PropertyName("_MainTex")));
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1, 1), material.GetColor(PropertyName("_Color")));
    EXPECT_EQ("STORED_A STORED_B", material.GetShaderKeywords());
    EXPECT_TRUE(material.IsKeywordEnabled("STORED_B"));
    EXPECT_EQ("Cutout", material.GetTag("RenderType", false, ""));
    EXPECT_EQ(2450, material.GetActualRenderQueue());
    // What the description left out comes from the shader once the player has it.
    EXPECT_EQ(0.5f, material.GetFloat(PropertyName("_Gloss")));
    // GetFloat returning 0.5 would not show where the value lives; the count shows that the merge
    // put _Gloss into the material's own saved floats.
    EXPECT_EQ(1u, material.GetSavedProperties().m_Floats.count(PropertyName("_Gloss")));
    // The material goes first, then the texture and the shader, so nothing is destroyed while the
    // material still refers to it. An identifier with no live object is skipped.
    for (int64_t local : {3, 2, 1})
        if (Object* object = Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(path, local)))
            DestroySingleObject(object);
    // This binary has no built-in resources file, so the only errors are the
    // error shader's absence, told by the resource manager and by the
    // reference into the built-in file.
    for (const std::string& line : log.Errors())
        EXPECT_TRUE(line.find("Internal-ErrorShader.shader could not be loaded") != std::string::npos ||
                    line.find("holds no object with the identifier 17:") != std::string::npos)
            << line;
}

TEST_F(MaterialWriterFile, AMaterialWhoseShaderIsNoShaderIsRefused)
{
    LogCapture quiet;
    TextureSpec spec;
    spec.className = "Texture2D";
    spec.name = "NotAShader";
    spec.source = "checker";
    std::string error;
    Object* texture = MakeTexture(spec, error);
    ASSERT_NE(nullptr, texture) << error;
    // The reference names an object that exists but has the wrong class, so the refusal rests on
    // the kind of object and not on a missing one. No material comes back, which leaves only the
    // texture to destroy.
    MaterialSpec material;
    material.shader = texture->GetInstanceID();
    EXPECT_EQ(nullptr, MakeMaterialAsset(material, error));
    EXPECT_EQ("the material's shader is no shader", error);
    DestroySingleObject(texture);
}

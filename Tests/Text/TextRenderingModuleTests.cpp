// The text module: its interface, its frame hook and the flushes it hangs on
// scene loads and the graphics device's resources.
#include <gtest/gtest.h>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Tools/TextDump/TextKit.h"

using TextRenderingPrivate::TextMeshGenerator;

namespace
{
// Follows the cache of text mesh generators from the module's initialisation to its clean-up.
// Requests made through the interface land in one static list, which the frame hook empties by age
// and the scene load and device release empty at once. The steps run in a fixed order: each
// trigger needs the list empty before its own request, and the interface exists just between
// initialisation and clean-up.
TextRendering::TextMeshGenerator* RequestThroughInterface(TextRenderingPrivate::Font& font, const char* text)
{
    return TextRendering::GetITextRendering()->TMGenGet(UTF16String(text), &font, kUpperLeft, kLeft, 0, 4, 1, true, true,
                                                        ColorRGBA32(255, 255, 255, 255), 1, 0, 0);
}
}  // namespace

TEST(TextRenderingModule, HooksCollectAndFlushTheCache)
{
    TextScene scene;
    TextRenderingPrivate::Font& font = *scene.MakeDynamicFont(kDejaVuSansPath, 16);
    InitializeTextRenderingModule();
    ASSERT_NE(nullptr, TextRendering::GetITextRendering());
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.TextRenderingGarbageCollect);

    // Requested in frame f and not again: gone in the collection of frame f + 6.
    ASSERT_NE(nullptr, RequestThroughInterface(font, "once"));
    // The collections of frames f + 1 to f + 5 must keep the entry; the sixth, after the loop,
    // drops it.
    for (int i = 1; i <= 5; ++i)
    {
        scene.NextFrame();
        gPlayerLoopCallbacks.TextRenderingGarbageCollect();
    }
    EXPECT_EQ(1u, TextMeshGenerator::GetGenerators().size());
    scene.NextFrame();
    gPlayerLoopCallbacks.TextRenderingGarbageCollect();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty());

    // Each trigger gets a new entry first, since on an empty list the check would pass without a
    // flush.
    RequestThroughInterface(font, "scene");
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty()) << "a scene load empties the cache";
    RequestThroughInterface(font, "device");
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Invoke();
    EXPECT_TRUE(TextMeshGenerator::GetGenerators().empty()) << "so does releasing the device's resources";

    UTF16String text("abc");
    // Three glyphs stay far below a width of 1000, so the answer is the text's length.
    EXPECT_EQ(3, TextRendering::GetITextRendering()->FontGetNumCharactersThatFitWithinWidth(&font, text, 1000, 0, 0));

    CleanupTextRenderingModule();
    EXPECT_EQ(nullptr, TextRendering::GetITextRendering());
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.TextRenderingGarbageCollect);
    // The interface is null by now, so the generator is asked directly.
    TextRenderingPrivate::TextMeshGenerator::Get(UTF16String("left"), &font, kUpperLeft, kLeft, 0, 4, 1, true, true,
                                                 ColorRGBA32(255, 255, 255, 255), 1, 0, 0);
    GlobalCallbacks::Get().cleanupAfterLoad.Invoke();
    EXPECT_EQ(1u, TextMeshGenerator::GetGenerators().size()) << "the module's flush left the list with its clean-up";
    // The static list outlives the module, so the entry left in it is removed by hand.
    TextMeshGenerator::Flush();
}

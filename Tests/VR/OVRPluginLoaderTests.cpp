// Binding the plug-in's table by name: every missing name reported, the legacy
// versions and their extra entry point, the render API codes and the log.
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/VR/OVRPlugin.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/VR/VRTestSupport.h"

namespace
{
// Counts entries, not occurrences: a message that holds the text twice still adds one.
int CountContaining(const LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const CapturedLog& entry : log.Entries())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// Gives the position of the first matching entry, or the entry count when none matches, so a
// result must be checked against the count before it is used as an index.
size_t IndexOf(const LogCapture& log, const std::string& text)
{
    for (size_t i = 0; i < log.Entries().size(); ++i)
    {
        if (log.Entries()[i].message.find(text) != std::string::npos)
            return i;
    }
    return log.Entries().size();
}
}  // namespace

TEST(OVRPluginLoader, CurrentSubstituteBindsEveryName)
{
    OVRPlugin table;
    LogCapture log;
    ASSERT_TRUE(LoadOVRPluginFromHandle(vrtest::OpenLibrary(VEZOD_OVRPLUGIN_SUBSTITUTE), &table));
    EXPECT_FALSE(table.m_LegacyEyeTextures);
    // A null entry is expected here: without the legacy flag this name is not required, and the
    // empty log below shows that its absence is not reported.
    EXPECT_EQ(table.ovrp_SetEyeTexture, nullptr);
    EXPECT_NE(table.ovrp_RecenterPose, nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(OVRPluginLoader, EachMissingNameWarnsAfterTheLookupsErrorAndTheRestAreStillBound)
{
    OVRPlugin table;
    LogCapture log;
    EXPECT_FALSE(LoadOVRPluginFromHandle(vrtest::OpenLibrary(VEZOD_OVRPLUGIN_MISSING_TWO), &table));
    EXPECT_EQ(CountContaining(log, "VR: Oculus could not be loaded: Failed to load symbol"), 2);
    for (const char* name : {"ovrp_GetNativePointer", "ovrp_RecenterPose"})
    {
        SCOPED_TRACE(name);
        // The full stop ends the name, so a longer name that starts the same way cannot match.
        const size_t warning = IndexOf(log, std::string("Failed to load symbol ") + name + ".");
        const size_t lookup = IndexOf(log, std::string("Could not load symbol ") + name);
        // Guards the index used below. If the lookup's error was never logged, its position is the
        // entry count and the order check fails too.
        ASSERT_LT(warning, log.Entries().size());
        EXPECT_LT(lookup, warning);
        EXPECT_EQ(log.Entries()[warning].type, LogType_Warning);
    }
    // Names after the first missing one were still looked up.
    EXPECT_NE(table.ovrp_GetBufferCount, nullptr);
    EXPECT_NE(table.ovrp_GetStatus, nullptr);
}

TEST(OVRPluginLoader, LegacyVersionsNeedSetEyeTexture)
{
    {
        OVRPlugin table;
        LogCapture log;
        EXPECT_TRUE(LoadOVRPluginFromHandle(vrtest::OpenLibrary(VEZOD_OVRPLUGIN_LEGACY), &table));
        EXPECT_TRUE(table.m_LegacyEyeTextures);
        EXPECT_NE(table.ovrp_SetEyeTexture, nullptr);
    }
    {
        OVRPlugin table;
        LogCapture log;
        EXPECT_FALSE(LoadOVRPluginFromHandle(vrtest::OpenLibrary(VEZOD_OVRPLUGIN_LEGACY_NO_SET_EYE_TEXTURE), &table));
        EXPECT_TRUE(table.m_LegacyEyeTextures);
        EXPECT_TRUE(log.Contains("VR: Oculus could not be loaded: ovrp_SetEyeTexture."));
        // The extra entry point has its own wording, so zero here shows that no ordinary name was
        // missing.
        EXPECT_EQ(CountContaining(log, "Failed to load symbol"), 0);
    }
}

TEST(OVRPluginLoader, LibraryWithoutAnyNameFailsWithoutCalling)
{
    OVRPlugin table;
    LogCapture log;
    EXPECT_FALSE(LoadOVRPluginFromHandle(vrtest::OpenLibrary(VEZOD_MINIMAL_PLUGIN), &table));
    // One warning for each name looked up, so this number changes when a name is added to or
    // removed from the lookup.
    EXPECT_EQ(CountContaining(log, "VR: Oculus could not be loaded: Failed to load symbol"), 23);
    EXPECT_FALSE(LoadOVRPluginFromHandle(nullptr, &table));
}

TEST(OVRPluginLoader, RenderApiCodes)
{
    // Both desktop OpenGL renderers share code 1 and both ES ones code 2; the null and Metal
    // renderers and the out-of-range -1 give 0.
    const std::pair<int, int> cases[] = {{kGfxRendererOpenGL, 1}, {kGfxRendererOpenGLCore, 1}, {kGfxRendererD3D9, 3}, {kGfxRendererD3D11, 5},
                                         {kGfxRendererOpenGLES20, 2}, {kGfxRendererOpenGLES3x, 2}, {kGfxRendererNull, 0}, {kGfxRendererMetal, 0},
                                         {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetRenderAPIType(c.first), c.second) << c.first;
}

TEST(OVRPluginLoader, PluginLogLevels)
{
    LogCapture log;
    OnLogMessage(0, "zero");
    OnLogMessage(1, "one");
    OnLogMessage(2, "two");
    OnLogMessage(5, nullptr);
    // The null message still makes an entry, hence four. The check ends the test on failure
    // because the lines below index all four.
    ASSERT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries()[0].type, LogType_Log);
    EXPECT_EQ(log.Entries()[1].type, LogType_Log);
    EXPECT_EQ(log.Entries()[2].type, LogType_Warning);
    EXPECT_EQ(log.Entries()[3].type, LogType_Warning);
}

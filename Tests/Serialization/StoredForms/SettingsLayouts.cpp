// The stored forms of the settings managers a game's "mainData" holds, each
// transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// Version 7; "pad" rows of the table end with .Aligned(). No padding follows
// the last flag.
std::vector<Field> PlayerSettingsFields(Context& context)
{
    const int32_t cursor = context.MakeID(kTexture2DClassID);
    const int32_t preloaded = context.MakeID(kMaterialClassID);
    return {
        Bool("AndroidProfiler", true).Aligned(),
        Int("defaultScreenOrientation", 3),
        Int("targetDevice", 1),
        // 1 and 2 are retired values that reading maps onto current ones.
        Int("targetResolution", 3),
        Int("accelerometerFrequency", 30).Aligned(),
        String("companyName", "Vezod Games"),
        String("productName", "Lantern"),
        Ref("defaultCursor", "Texture2D", cursor),
        Vector2("cursorHotspot", 4, 6),
        Bool("m_ReservedFlag1", true).Aligned(),
        Int("defaultScreenWidth", 800),
        Int("defaultScreenHeight", 600),
        Int("defaultScreenWidthWeb", 640),
        Int("defaultScreenHeightWeb", 480),
        Int("m_RenderingPath", 3),
        Int("m_MobileRenderingPath", 0),
        Int("m_ActiveColorSpace", 1),
        Bool("m_MTRendering", false),
        Bool("m_MobileMTRendering", true),
        Bool("m_Stereoscopic3D", true).Aligned(),
        Int("iosShowActivityIndicatorOnLoading", 2),
        Int("androidShowActivityIndicatorOnLoading", 3),
        Int("iosAppInBackgroundBehavior", 1),
        Int("displayResolutionDialog", 0),
        Bool("allowedAutorotateToPortrait", false),
        Bool("allowedAutorotateToPortraitUpsideDown", true),
        Bool("allowedAutorotateToLandscapeRight", false),
        Bool("allowedAutorotateToLandscapeLeft", true),
        Bool("useOSAutorotation", false),
        Bool("use32BitDisplayBuffer", true),
        Bool("disableDepthAndStencilBuffers", true).Aligned(),
        Bool("defaultIsFullScreen", false),
        Bool("defaultIsNativeResolution", true),
        Bool("runInBackground", true),
        Bool("captureSingleScreen", false),
        Bool("Override IPod Music", true),
        Bool("Prepare IOS For Recording", false),
        Bool("submitAnalytics", false),
        Bool("usePlayerLog", true),
        Bool("bakeCollisionMeshes", true),
        Bool("forceSingleInstance", false),
        Bool("resizableWindow", true),
        Bool("reservedFlag2", false),
        Bool("gpuSkinning", true),
        Bool("xboxPIXTextureCapture", false),
        Bool("xboxEnableAvatar", true),
        Bool("xboxEnableKinect", false),
        Bool("xboxEnableKinectAutoTracking", true),
        Bool("xboxEnableFitness", false),
        Bool("visibleInBackground", true).Aligned(),
        Int("macFullscreenMode", 1),
        Int("d3d9FullscreenMode", 0),
        Int("d3d11FullscreenMode", 2).Aligned(),
        UInt("xboxSpeechDB", 7),
        Bool("xboxEnableHeadOrientation", true),
        Bool("xboxEnableGuest", true).Aligned(),
        Bool("n3dsDisableStereoscopicView", true),
        Bool("n3dsEnableSharedListOpt", false),
        Bool("n3dsEnableVSync", true).Aligned(),
        Int("xboxOneResolution", 1).Aligned(),
        Ref("ps3SplashScreen", "Texture2D", 0),
        Int("videoMemoryForVertexBuffers", 5),
        Int("psp2PowerMode", 2),
        Bool("psp2AcquireBGM", false).Aligned(),
        Int("wiiUTVResolution", 3),
        Int("wiiUGamePadMSAA", 4),
        Bool("wiiUSupportsNunchuk", true),
        Bool("wiiUSupportsClassicController", false),
        Bool("wiiUSupportsBalanceBoard", true),
        Bool("wiiUSupportsMotionPlus", false),
        Bool("wiiUSupportsProController", true),
        Bool("wiiUAllowScreenCapture", false).Aligned(),
        Int("wiiUControllerCount", 2),
        Struct("m_SupportedAspectRatios", "AspectRatios",
               {Bool("4:3", false), Bool("5:4", true), Bool("16:10", false), Bool("16:9", true), Bool("Others", false).Aligned()}),
        String("bundleIdentifier", "com.vezod.lantern"),
        String("bundleVersion", "2.0.1"),
        References("preloadedAssets", "Object", {preloaded, 0}),
        Bool("metroEnableIndependentInputSource", true),
        Bool("metroEnableLowLatencyPresentationAPI", false),
        Bool("xboxOneDisableKinectGpuReservation", true).Aligned(),
        Bool("virtualRealitySupported", true).Aligned(),
        String("cloudProjectId", "c0ffee"),
        String("projectName", "Lantern"),
        String("organizationId", "vezod"),
        Bool("cloudEnabled", true),
    };
}

void CheckPlayerSettings(Object& object, Context&)
{
    PlayerSettings& settings = static_cast<PlayerSettings&>(object);
    EXPECT_EQ("Lantern", settings.productName);
    EXPECT_EQ(800, settings.defaultScreenWidth);
    EXPECT_TRUE(settings.runInBackground);
    EXPECT_TRUE(settings.cloudEnabled);
}

// One axis (version 3): seven aligned strings (the keys by name), three
// floats, two flags and padding, three ints.
Field Axis(const char* name, const char* positive, const char* negative, float sensitivity, bool snap, int type)
{
    return Struct("data", "InputAxis",
                  {String("m_Name", name).Aligned(), String("descriptiveName", "Left or right").Aligned(),
                   String("descriptiveNegativeName", "").Aligned(), String("negativeButton", negative).Aligned(),
                   String("positiveButton", positive).Aligned(), String("altNegativeButton", "a").Aligned(),
                   String("altPositiveButton", "d").Aligned(), Float("gravity", 3), Float("dead", 0.001f), Float("sensitivity", sensitivity),
                   Bool("snap", snap), Bool("invert", !snap).Aligned(), Int("type", type), Int("axis", 1), Int("joyNum", 2)});
}

// Version 2: the axes.
std::vector<Field> InputManagerFields(Context&)
{
    return {Array("m_Axes", "vector", Axis("", "", "", 0, false, 0),
                  {Axis("Horizontal", "right", "left", 3, true, 0), Axis("Fire1", "left ctrl", "", 1000, false, 2)})};
}

Field Hash(const uint8_t first)
{
    const uint8_t bytes[16] = {first, 0, 0, 0, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    return StoredForm::Hash("", bytes);
}

Field HashPair(Field first, Field second)
{
    first.name = "first";
    second.name = "second";
    return Struct("data", "pair", {first, second});
}

// Version 2: two lists of names, sixteen one-byte flags and padding, two
// strings, two maps and the graphics interfaces.
std::vector<Field> BuildSettingsFields(Context&)
{
    return {
        Strings("scenes", {"Assets/Start.scene", "Assets/Level1.scene"}),
        Strings("preloadedPlugins", {"audioplugin"}),
        Bool("reservedBuildFlag1", false),
        Bool("reservedBuildFlag2", true),
        Bool("reservedBuildFlag3", true),
        Bool("reservedBuildFlag4", false),
        Bool("reservedBuildFlag5", true),
        Bool("isEmbedded", true),
        Bool("reservedBuildFlag6", false),
        Bool("reservedBuildFlag7", true),
        Bool("reservedBuildFlag8", false),
        Bool("reservedBuildFlag9", true),
        Bool("reservedBuildFlag10", false),
        Bool("enableDynamicBatching", false),
        Bool("isDebugBuild", false),
        Bool("usesOnMouseEvents", true),
        Bool("enableMultipleDisplays", false),
        Bool("hasClusterRendering", true).Aligned(),
        String("m_Version", "1.6.2"),
        String("m_AuthToken", "token"),
        Array("runtimeClassHashes", "map", HashPair(Int("", 0), Hash(0)), {HashPair(Int("", 4), Hash(1)), HashPair(Int("", 20), Hash(2))}),
        Array("scriptHashes", "map", HashPair(Hash(0), Hash(0)), {HashPair(Hash(3), Hash(4))}),
        Ints("m_GraphicsAPIs", {17, 0}),
    };
}

// A level (version 2): the name, five ints, three floats, the four-cascade
// splits, four ints, four flags and padding, then the vertical sync count,
// the LOD bias, two ints and padding.
Field Level(const char* name, int pixelLights, float lodBias)
{
    return Struct("data", "QualitySetting",
                  {String("name", name), Int("pixelLightCount", pixelLights), Int("shadows", 2), Int("shadowResolution", 1),
                   Int("shadowProjection", 0), Int("shadowCascades", 4), Float("shadowDistance", 70), Float("shadowNearPlaneOffset", 3),
                   Float("shadowCascade2Split", 0.25f), Vector3("shadowCascade4Split", 0.1f, 0.3f, 0.6f), Int("blendWeights", 4),
                   Int("textureQuality", 1), Int("anisotropicTextures", 2), Int("antiAliasing", 4), Bool("softParticles", true),
                   Bool("softVegetation", false), Bool("realtimeReflectionProbes", true), Bool("billboardsFaceCameraPosition", true).Aligned(),
                   Int("vSyncCount", 1), Float("lodBias", lodBias), Int("maximumLODLevel", 2), Int("particleRaycastBudget", 512).Aligned()});
}

// Version 5: the current level, the levels, the stripped LOD level.
std::vector<Field> QualitySettingsFields(Context&)
{
    return {Int("m_CurrentQuality", 1), Array("m_QualitySettings", "vector", Level("", 0, 0), {Level("Low", 0, 0.5f), Level("High", 4, 2)}),
            Int("m_StrippedMaximumLODLevel", 1)};
}

void CheckQualitySettings(Object& object, Context&)
{
    QualitySettings& settings = static_cast<QualitySettings&>(object);
    EXPECT_EQ(1, settings.GetCurrentIndex());
    EXPECT_EQ(4, settings.GetCurrent().pixelLightCount);
}

// Version 1: four floats and four ints, the spatializer's name, then the
// flag that turns audio off, aligned after (a conforming manager is 40 bytes).
std::vector<Field> AudioManagerFields(Context&)
{
    return {
        Float("m_Volume", 0.75f),
        Float("Rolloff Scale", 2),
        Float("Doppler Factor", 0.5f),
        Int("Default Speaker Mode", 3),
        Int("m_SampleRate", 48000),
        Int("m_DSPBufferSize", 1024),
        Int("m_VirtualVoiceCount", 256),
        Int("m_RealVoiceCount", 24),
        String("m_SpatializerPlugin", ""),
        Bool("m_DisableAudio", true).Aligned(),
    };
}

// No version: three floats.
std::vector<Field> TimeManagerFields(Context&)
{
    return {Float("Fixed Timestep", 0.01f), Float("Maximum Allowed Timestep", 0.25f), Float("m_TimeScale", 0.5f)};
}

Field SortingLayer(const char* name, uint32_t id)
{
    return Struct("data", "SortingLayerEntry", {String("name", name), UInt("uniqueID", id)});
}

// Version 2: user tags, the 32 layer names (the built-in ones under 8 always
// read as built in), the sorting layers.
std::vector<Field> TagManagerFields(Context&)
{
    std::vector<std::string> layers = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (int i = 8; i < 32; ++i)
        layers.push_back(i == 8 ? "Ground" : i == 31 ? "Sky" : "");
    return {Strings("tags", {"Enemy", "Pickup"}), Strings("layers", layers),
            Array("m_SortingLayers", "vector", SortingLayer("", 0), {SortingLayer("Background", 77), SortingLayer("Default", 0)})};
}

const StoredFormClass kSettingsLayouts[] = {
    {"PlayerSettings", kPlayerSettingsClassID, PlayerSettingsFields, nullptr, CheckPlayerSettings},
    {"InputManager", kInputManagerClassID, InputManagerFields},
    {"BuildSettings", kBuildSettingsClassID, BuildSettingsFields},
    {"QualitySettings", kQualitySettingsClassID, QualitySettingsFields, nullptr, CheckQualitySettings},
    {"AudioManager", kAudioManagerClassID, AudioManagerFields},
    {"TimeManager", kTimeManagerClassID, TimeManagerFields},
    {"TagManager", kTagManagerClassID, TagManagerFields},
};
VEZOD_STORED_FORM_CLASSES(kSettingsLayouts);
}  // namespace

// The stored forms of the settings managers a game's "mainData" holds, each
// transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// Version 7; "pad" rows of the table end with .Aligned(). No padding follows
// the last flag.
std::vector<Field> PlayerSettingsFields(Context& context)
{
    // Both IDs are made before the list so that the references further down can use them: the
    // cursor's texture here and the preloaded material next. The splash screen's reference stays
    // 0.
    const int32_t cursor = context.MakeID(kTexture2DClassID);
    const int32_t preloaded = context.MakeID(kMaterialClassID);
    // The order is the stored order, and a flag without Aligned() is followed directly by the next
    // byte. Seven flags from allowedAutorotateToPortrait on take one byte of padding, and so do
    // the nineteen from defaultIsFullScreen to visibleInBackground (19 + 1 = 20). After an int
    // that already ends on a boundary, Aligned() adds nothing. The five aspect ratio flags are
    // padded inside their struct, by three bytes. preloadedAssets has a null second entry, which
    // still counts as an element.
    return {
        Leaf("AndroidProfiler", "bool", true).Aligned(),
        Leaf("defaultScreenOrientation", "int", 3),
        Leaf("targetDevice", "int", 1),
        // 1 and 2 are retired values that reading maps onto current ones.
        Leaf("targetResolution", "int", 3),
        Leaf("accelerometerFrequency", "int", 30).Aligned(),
        String("companyName", "Vezod Games"),
        String("productName", "Lantern"),
        Ref("defaultCursor", "Texture2D", cursor),
        Vector2("cursorHotspot", 4, 6),
        Leaf("m_ReservedFlag1", "bool", true).Aligned(),
        Leaf("defaultScreenWidth", "int", 800),
        Leaf("defaultScreenHeight", "int", 600),
        Leaf("defaultScreenWidthWeb", "int", 640),
        Leaf("defaultScreenHeightWeb", "int", 480),
        Leaf("m_RenderingPath", "int", 3),
        Leaf("m_MobileRenderingPath", "int", 0),
        Leaf("m_ActiveColorSpace", "int", 1),
        Leaf("m_MTRendering", "bool", false),
        Leaf("m_MobileMTRendering", "bool", true),
        Leaf("m_Stereoscopic3D", "bool", true).Aligned(),
        Leaf("iosShowActivityIndicatorOnLoading", "int", 2),
        Leaf("androidShowActivityIndicatorOnLoading", "int", 3),
        Leaf("iosAppInBackgroundBehavior", "int", 1),
        Leaf("displayResolutionDialog", "int", 0),
        Leaf("allowedAutorotateToPortrait", "bool", false),
        Leaf("allowedAutorotateToPortraitUpsideDown", "bool", true),
        Leaf("allowedAutorotateToLandscapeRight", "bool", false),
        Leaf("allowedAutorotateToLandscapeLeft", "bool", true),
        Leaf("useOSAutorotation", "bool", false),
        Leaf("use32BitDisplayBuffer", "bool", true),
        Leaf("disableDepthAndStencilBuffers", "bool", true).Aligned(),
        Leaf("defaultIsFullScreen", "bool", false),
        Leaf("defaultIsNativeResolution", "bool", true),
        Leaf("runInBackground", "bool", true),
        Leaf("captureSingleScreen", "bool", false),
        Leaf("Override IPod Music", "bool", true),
        Leaf("Prepare IOS For Recording", "bool", false),
        Leaf("submitAnalytics", "bool", false),
        Leaf("usePlayerLog", "bool", true),
        Leaf("bakeCollisionMeshes", "bool", true),
        Leaf("forceSingleInstance", "bool", false),
        Leaf("resizableWindow", "bool", true),
        Leaf("reservedFlag2", "bool", false),
        Leaf("gpuSkinning", "bool", true),
        Leaf("xboxPIXTextureCapture", "bool", false),
        Leaf("xboxEnableAvatar", "bool", true),
        Leaf("xboxEnableKinect", "bool", false),
        Leaf("xboxEnableKinectAutoTracking", "bool", true),
        Leaf("xboxEnableFitness", "bool", false),
        Leaf("visibleInBackground", "bool", true).Aligned(),
        Leaf("macFullscreenMode", "int", 1),
        Leaf("d3d9FullscreenMode", "int", 0),
        Leaf("d3d11FullscreenMode", "int", 2).Aligned(),
        Leaf("xboxSpeechDB", "unsigned int", 7),
        Leaf("xboxEnableHeadOrientation", "bool", true),
        Leaf("xboxEnableGuest", "bool", true).Aligned(),
        Leaf("n3dsDisableStereoscopicView", "bool", true),
        Leaf("n3dsEnableSharedListOpt", "bool", false),
        Leaf("n3dsEnableVSync", "bool", true).Aligned(),
        Leaf("xboxOneResolution", "int", 1).Aligned(),
        Ref("ps3SplashScreen", "Texture2D", 0),
        Leaf("videoMemoryForVertexBuffers", "int", 5),
        Leaf("psp2PowerMode", "int", 2),
        Leaf("psp2AcquireBGM", "bool", false).Aligned(),
        Leaf("wiiUTVResolution", "int", 3),
        Leaf("wiiUGamePadMSAA", "int", 4),
        Leaf("wiiUSupportsNunchuk", "bool", true),
        Leaf("wiiUSupportsClassicController", "bool", false),
        Leaf("wiiUSupportsBalanceBoard", "bool", true),
        Leaf("wiiUSupportsMotionPlus", "bool", false),
        Leaf("wiiUSupportsProController", "bool", true),
        Leaf("wiiUAllowScreenCapture", "bool", false).Aligned(),
        Leaf("wiiUControllerCount", "int", 2),
        Struct("m_SupportedAspectRatios", "AspectRatios",
               {Leaf("4:3", "bool", false), Leaf("5:4", "bool", true), Leaf("16:10", "bool", false), Leaf("16:9", "bool", true), Leaf("Others", "bool", false).Aligned()}),
        String("bundleIdentifier", "com.vezod.lantern"),
        String("bundleVersion", "2.0.1"),
        References("preloadedAssets", "Object", {preloaded, 0}),
        Leaf("metroEnableIndependentInputSource", "bool", true),
        Leaf("metroEnableLowLatencyPresentationAPI", "bool", false),
        Leaf("xboxOneDisableKinectGpuReservation", "bool", true).Aligned(),
        Leaf("virtualRealitySupported", "bool", true).Aligned(),
        String("cloudProjectId", "c0ffee"),
        String("projectName", "Lantern"),
        String("organizationId", "vezod"),
        Leaf("cloudEnabled", "bool", true),
    };
}

// Samples a string, an int and two flags at different depths of the list, against literals
// repeated from PlayerSettingsFields. Both places must change together.
void CheckPlayerSettings(Object& object, Context&)
{
    PlayerSettings& settings = static_cast<PlayerSettings&>(object);
    EXPECT_EQ("Lantern", settings.productName);
    EXPECT_EQ(800, settings.defaultScreenWidth);
    // Third in the run of nineteen flags, between a true and a false neighbour.
    EXPECT_TRUE(settings.runInBackground);
    // The last field of the list, so a miscount of bytes anywhere before it can surface here.
    EXPECT_TRUE(settings.cloudEnabled);
}

// One axis (version 3): seven aligned strings (the keys by name), three
// floats, two flags and padding, three ints.
Field Axis(const char* name, const char* positive, const char* negative, float sensitivity, bool snap, int type)
{
    // The parameters take the positive key first, but the stored form has the negative one first:
    // Axis("Horizontal", "right", "left", ...) stores "left" and then "right". "invert" is the
    // opposite of "snap", so the two neighbouring bytes differ in both cases and a swap shows; two
    // bytes of padding follow them. The strings are aligned one by one, so each starts on a
    // boundary whatever the length of the one before.
    return Struct("data", "InputAxis",
                  {String("m_Name", name).Aligned(), String("descriptiveName", "Left or right").Aligned(),
                   String("descriptiveNegativeName", "").Aligned(), String("negativeButton", negative).Aligned(),
                   String("positiveButton", positive).Aligned(), String("altNegativeButton", "a").Aligned(),
                   String("altPositiveButton", "d").Aligned(), Leaf("gravity", "float", 3), Leaf("dead", "float", 0.001f), Leaf("sensitivity", "float", sensitivity),
                   Leaf("snap", "bool", snap), Leaf("invert", "bool", !snap).Aligned(), Leaf("type", "int", type), Leaf("axis", "int", 1), Leaf("joyNum", "int", 2)});
}

// Version 2: the axes.
std::vector<Field> InputManagerFields(Context&)
{
    // The blank axis only shows the element's shape; the list has two entries. "Horizontal" stores
    // snap true and invert false, "Fire1" the reverse, with an empty negative key, so both flag
    // states and an empty string in the middle of an entry are covered.
    return {Array("m_Axes", "vector", Axis("", "", "", 0, false, 0),
                  {Axis("Horizontal", "right", "left", 3, true, 0), Axis("Fire1", "left ctrl", "", 1000, false, 2)})};
}

// Makes a 16-byte hash that differs from its siblings in the first byte only, so a number is
// enough to tell keys and values apart. The name is left empty for HashPair to fill in.
Field Hash(const uint8_t first)
{
    // The bytes do not read the same backwards, so a reversed or shifted hash would not compare
    // equal. Hash(0) is not all zeros either, since the last nine bytes are fixed.
    const uint8_t bytes[16] = {first, 0, 0, 0, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    // The qualification is required: inside this namespace the plain name finds the one-argument
    // function above and hides the library's.
    return StoredForm::Hash("", bytes);
}

// Both fields are taken by value, so renaming them touches copies and the caller's fields stay as
// they were. It serves both maps, the one keyed by int and the one keyed by hash.
Field HashPair(Field first, Field second)
{
    // A map entry's halves go by these names whatever they hold, which is why callers can pass
    // fields with an empty name.
    first.name = "first";
    second.name = "second";
    return Struct("data", "pair", {first, second});
}

// Version 2: two lists of names, sixteen one-byte flags and padding, two
// strings, two maps and the graphics interfaces.
std::vector<Field> BuildSettingsFields(Context&)
{
    // Sixteen one-byte flags fill four groups of four exactly, so the alignment after
    // hasClusterRendering adds no bytes; one more flag would add three of padding. The first map's
    // keys, 4 and 20, are listed in ascending order, as a sorted map would write them. The
    // graphics interfaces are a plain list whose order is kept, 17 before 0.
    return {
        Strings("scenes", {"Assets/Start.scene", "Assets/Level1.scene"}),
        Strings("preloadedPlugins", {"audioplugin"}),
        Leaf("reservedBuildFlag1", "bool", false),
        Leaf("reservedBuildFlag2", "bool", true),
        Leaf("reservedBuildFlag3", "bool", true),
        Leaf("reservedBuildFlag4", "bool", false),
        Leaf("reservedBuildFlag5", "bool", true),
        Leaf("isEmbedded", "bool", true),
        Leaf("reservedBuildFlag6", "bool", false),
        Leaf("reservedBuildFlag7", "bool", true),
        Leaf("reservedBuildFlag8", "bool", false),
        Leaf("reservedBuildFlag9", "bool", true),
        Leaf("reservedBuildFlag10", "bool", false),
        Leaf("enableDynamicBatching", "bool", false),
        Leaf("isDebugBuild", "bool", false),
        Leaf("usesOnMouseEvents", "bool", true),
        Leaf("enableMultipleDisplays", "bool", false),
        Leaf("hasClusterRendering", "bool", true).Aligned(),
        String("m_Version", "1.6.2"),
        String("m_AuthToken", "token"),
        Array("runtimeClassHashes", "map", HashPair(Leaf("", "int", 0), Hash(0)), {HashPair(Leaf("", "int", 4), Hash(1)), HashPair(Leaf("", "int", 20), Hash(2))}),
        Array("scriptHashes", "map", HashPair(Hash(0), Hash(0)), {HashPair(Hash(3), Hash(4))}),
        Ints("m_GraphicsAPIs", {17, 0}),
    };
}

// A level (version 2): the name, five ints, three floats, the four-cascade
// splits, four ints, four flags and padding, then the vertical sync count,
// the LOD bias, two ints and padding.
Field Level(const char* name, int pixelLights, float lodBias)
{
    // Only the name, the light count and the LOD bias differ between levels; the rest is fixed
    // here. The three cascade splits rise (0.1, 0.3, 0.6) and so part the shadow distance into
    // four. The four flags fill a group of four, so their alignment adds nothing, and neither does
    // the one after the final int.
    return Struct("data", "QualitySetting",
                  {String("name", name), Leaf("pixelLightCount", "int", pixelLights), Leaf("shadows", "int", 2), Leaf("shadowResolution", "int", 1),
                   Leaf("shadowProjection", "int", 0), Leaf("shadowCascades", "int", 4), Leaf("shadowDistance", "float", 70), Leaf("shadowNearPlaneOffset", "float", 3),
                   Leaf("shadowCascade2Split", "float", 0.25f), Vector3("shadowCascade4Split", 0.1f, 0.3f, 0.6f), Leaf("blendWeights", "int", 4),
                   Leaf("textureQuality", "int", 1), Leaf("anisotropicTextures", "int", 2), Leaf("antiAliasing", "int", 4), Leaf("softParticles", "bool", true),
                   Leaf("softVegetation", "bool", false), Leaf("realtimeReflectionProbes", "bool", true), Leaf("billboardsFaceCameraPosition", "bool", true).Aligned(),
                   Leaf("vSyncCount", "int", 1), Leaf("lodBias", "float", lodBias), Leaf("maximumLODLevel", "int", 2), Leaf("particleRaycastBudget", "int", 512).Aligned()});
}

// Version 5: the current level, the levels, the stripped LOD level.
std::vector<Field> QualitySettingsFields(Context&)
{
    // The current level is an index from zero into the two listed levels, and the blank level that
    // shows the shape does not count. Index 1 is therefore "High", with four pixel lights and a
    // bias of 2. A level added before "High" would make the index name another one.
    return {Leaf("m_CurrentQuality", "int", 1), Array("m_QualitySettings", "vector", Level("", 0, 0), {Level("Low", 0, 0.5f), Level("High", 4, 2)}),
            Leaf("m_StrippedMaximumLODLevel", "int", 1)};
}

// Checks the index and also what it selects, so that the levels must have been read in order and
// not merely the number before them.
void CheckQualitySettings(Object& object, Context&)
{
    QualitySettings& settings = static_cast<QualitySettings&>(object);
    EXPECT_EQ(1, settings.GetCurrentIndex());
    // "Low" has 0 pixel lights and "High" has 4, so this value tells the two apart.
    EXPECT_EQ(4, settings.GetCurrent().pixelLightCount);
}

// Version 1: four floats and four ints, the spatializer's name, then the
// flag that turns audio off, aligned after (a conforming manager is 40 bytes).
std::vector<Field> AudioManagerFields(Context&)
{
    // The 40 bytes are 32 for the eight numbers, 4 for the length of the empty spatializer name
    // and 4 for the flag with its padding. A name with characters in it would make the form longer
    // than that.
    return {
        Leaf("m_Volume", "float", 0.75f),
        Leaf("Rolloff Scale", "float", 2),
        Leaf("Doppler Factor", "float", 0.5f),
        Leaf("Default Speaker Mode", "int", 3),
        Leaf("m_SampleRate", "int", 48000),
        Leaf("m_DSPBufferSize", "int", 1024),
        Leaf("m_VirtualVoiceCount", "int", 256),
        Leaf("m_RealVoiceCount", "int", 24),
        String("m_SpatializerPlugin", ""),
        Leaf("m_DisableAudio", "bool", true).Aligned(),
    };
}

// No version: three floats.
std::vector<Field> TimeManagerFields(Context&)
{
    // The names contain spaces because they are the stored names. Three floats end on a boundary,
    // so no alignment is called for.
    return {Leaf("Fixed Timestep", "float", 0.01f), Leaf("Maximum Allowed Timestep", "float", 0.25f), Leaf("m_TimeScale", "float", 0.5f)};
}

Field SortingLayer(const char* name, uint32_t id)
{
    // The ID is independent of the position in the list: below, "Background" comes first with 77
    // and "Default" second with 0.
    return Struct("data", "SortingLayerEntry", {String("name", name), Leaf("uniqueID", "unsigned int", id)});
}

// Version 2: user tags, the 32 layer names (the built-in ones under 8 always
// read as built in), the sorting layers.
std::vector<Field> TagManagerFields(Context&)
{
    // Entries 0 to 7, in index order, with 3, 6 and 7 empty. Reading puts the built-in names in
    // these places, so other text here would not match what is written back.
    std::vector<std::string> layers = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    // Adds the 24 remaining names to make 32. Only the first and last of them are filled, 8 with
    // "Ground" and 31 with "Sky", so a list that is shifted or cut short at either end shows; 9,
    // for example, gets an empty string.
    for (int i = 8; i < 32; ++i)
        layers.push_back(i == 8 ? "Ground" : i == 31 ? "Sky" : "");
    // The empty names between "Ground" and "Sky" are stored as entries of their own, since a layer
    // is known by its place in the list.
    return {Strings("tags", {"Enemy", "Pickup"}), Strings("layers", layers),
            Array("m_SortingLayers", "vector", SortingLayer("", 0), {SortingLayer("Background", 77), SortingLayer("Default", 0)})};
}

// The checks stand in the fifth place, after a nullptr in the fourth. Their casts depend on the
// class ID in the same row, so a check cannot be moved to a row of another class.
const StoredFormClass kSettingsLayouts[] = {
    {"PlayerSettings", kPlayerSettingsClassID, PlayerSettingsFields, nullptr, CheckPlayerSettings},
    {"InputManager", kInputManagerClassID, InputManagerFields},
    {"BuildSettings", kBuildSettingsClassID, BuildSettingsFields},
    {"QualitySettings", kQualitySettingsClassID, QualitySettingsFields, nullptr, CheckQualitySettings},
    {"AudioManager", kAudioManagerClassID, AudioManagerFields},
    {"TimeManager", kTimeManagerClassID, TimeManagerFields},
    {"TagManager", kTagManagerClassID, TagManagerFields},
};
// Must come after the table, which it takes by name. A layout function left out of the table would
// go unused, as nothing outside this file can reach it.
VEZOD_STORED_FORM_CLASSES(kSettingsLayouts);
}  // namespace

/*
 * Turns the settings managers stored in one serialized file into indented, readable text.
 * DescribeGlobalManagersInFile opens the file and walks its object table once per wanted class.
 * For each match DescribeObject builds a temporary object, fills it from the file, passes it to
 * the describer for its class and destroys it. The four public describers only read the manager
 * they are given and return a new string, so they also work on managers that did not come from a
 * file. The class ID ties the steps together: it selects the table entries, the type produced and
 * the cast.
 */
#include "Tools/ManagerPrinter/ManagerPrinter.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/ResourceImage.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
// Returns string literals, so the pointer can go straight to a %s argument with no lifetime to
// look after.
const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

// The quotes keep an empty value visible as "" in the output. The result is a temporary; callers
// may use its c_str() inside a Format call because it lives until the end of that full expression.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Takes a plain int because the kind comes from stored data; a value outside the three known kinds
// still gets a printable name.
const char* AxisKindName(int kind)
{
    switch (kind)
    {
        case InputAxis::kKindKeyOrButton: return "key";
        case InputAxis::kKindMouseMovement: return "mouse";
        case InputAxis::kKindJoystickAxis: return "joystick";
        default: return "unknown";
    }
}

std::string KeyText(int key)
{
    // Key 0 means that no key is assigned. It prints as none without quotes, which sets it apart
    // from a real key name, printed in quotes.
    return key == 0 ? std::string("none") : Quoted(KeyToString(key));
}
}  // namespace

std::string DescribeBuildSettings(const BuildSettings& settings)
{
    std::string text = "BuildSettings\n";
    text += Format("  version %s (numeric %d)\n", Quoted(settings.GetVersion()).c_str(), settings.GetNumericVersion());
    text += Format("  scenes: %d\n", settings.GetSceneCount());
    // This list can be shorter than the scene count, so the loop checks each index against its
    // size. With three scenes and one file name, rows 1 and 2 end in "file ?".
    const std::vector<std::string>& files = settings.GetSceneFileNames();
    for (int i = 0; i < settings.GetSceneCount(); ++i)
        text += Format("    %d %s name %s file %s\n", i, Quoted(settings.m_Scenes[i]).c_str(), Quoted(settings.GetSceneName(i)).c_str(),
                       i < static_cast<int>(files.size()) ? files[i].c_str() : "?");
    text += Format("  preloaded plug-ins: %zu\n", settings.m_PreloadedPlugins.size());
    for (const std::string& plugin : settings.m_PreloadedPlugins)
        text += "    " + Quoted(plugin) + "\n";
    text += Format("  dynamic batching %s, debug build %s, mouse events %s, multiple displays %s\n", YesNo(settings.m_EnableDynamicBatching),
                   YesNo(settings.m_IsDebugBuild), YesNo(settings.m_UsesOnMouseEvents), YesNo(settings.m_EnableMultipleDisplays));
    text += Format("  graphics interfaces: %zu, class hashes: %zu, script hashes: %zu\n", settings.m_GraphicsAPIs.size(),
                   settings.m_RuntimeClassHashes.size(), settings.m_ScriptHashes.size());
    return text;
}

std::string DescribeQualitySettings(const QualitySettings& settings)
{
    std::string text = "QualitySettings\n";
    // The current level is printed as stored, while the rows below are numbered from 0.
    text += Format("  current %d of %d, stripped maximum LOD level %d\n", settings.m_CurrentQuality, settings.GetQualitySettingsCount(),
                   settings.m_StrippedMaximumLODLevel);
    for (size_t i = 0; i < settings.m_QualitySettings.size(); ++i)
    {
        const QualitySettings::QualitySetting& level = settings.m_QualitySettings[i];
        // Modes such as shadows and blend weights appear as their stored numbers. %g drops
        // trailing zeros, so a distance of 40.0 prints as 40 and a bias of 0.5 as 0.5. Arguments
        // must stay in the order of the labels.
        text += Format("  %zu %s: pixel lights %d, shadows %d (resolution %d, projection %d, cascades %d, distance %g), "
                       "blend weights %d, texture quality %d, anisotropic %d, anti-aliasing %d, vSync %d, LOD bias %g, "
                       "maximum LOD %d, particle raycasts %d\n",
                       i, Quoted(level.name).c_str(), level.pixelLightCount, level.shadows, level.shadowResolution, level.shadowProjection,
                       level.shadowCascades, level.shadowDistance, level.blendWeights, level.textureQuality, level.anisotropicTextures,
                       level.antiAliasing, level.vSyncCount, level.lodBias, level.maximumLODLevel, level.particleRaycastBudget);
    }
    return text;
}

std::string DescribePlayerSettings(const PlayerSettings& settings)
{
    std::string text = "PlayerSettings\n";
    text += Format("  company %s, product %s, bundle %s %s\n", Quoted(settings.companyName).c_str(), Quoted(settings.productName).c_str(),
                   Quoted(settings.bundleIdentifier).c_str(), Quoted(settings.bundleVersion).c_str());
    text += Format("  default screen %dx%d, full screen %s, native resolution %s, resolution dialog %d, resizable %s, "
                   "full-screen mode %d\n",
                   settings.defaultScreenWidth, settings.defaultScreenHeight, YesNo(settings.defaultIsFullScreen),
                   YesNo(settings.defaultIsNativeResolution), settings.displayResolutionDialog, YesNo(settings.resizableWindow),
                   settings.macFullscreenMode);
    const AspectRatios& ratios = settings.m_SupportedAspectRatios;
    text += Format("  aspect ratios 4:3 %s, 5:4 %s, 16:10 %s, 16:9 %s, others %s\n", YesNo(ratios.ratio4x3), YesNo(ratios.ratio5x4),
                   YesNo(ratios.ratio16x10), YesNo(ratios.ratio16x9), YesNo(ratios.others));
    text += Format("  rendering path %d, colour space %d, multithreaded rendering %s, GPU skinning %s\n", settings.m_RenderingPath,
                   settings.m_ActiveColorSpace, YesNo(settings.m_MTRendering), YesNo(settings.gpuSkinning));
    text += Format("  run in background %s, player log %s, submit analytics %s, preloaded assets %zu, cloud project %s\n",
                   YesNo(settings.runInBackground), YesNo(settings.usePlayerLog), YesNo(settings.submitAnalytics),
                   settings.preloadedAssets.size(), Quoted(settings.cloudProjectId).c_str());
    return text;
}

std::string DescribeInputManager(const InputManager& input)
{
    std::string text = Format("InputManager: %d axes\n", input.GetAxisCount());
    for (int i = 0; i < input.GetAxisCount(); ++i)
    {
        const InputAxis& axis = input.GetAxisAt(i);
        text += Format("  %d %s %s", i, Quoted(axis.GetName()).c_str(), AxisKindName(axis.m_Kind));
        // Only key axes show their four buttons. Mouse, joystick and unknown kinds all take the
        // other branch and show axis and joystick numbers instead.
        if (axis.m_Kind == InputAxis::kKindKeyOrButton)
            text += Format(" + %s - %s alt+ %s alt- %s", KeyText(axis.m_PositiveButton).c_str(), KeyText(axis.m_NegativeButton).c_str(),
                           KeyText(axis.m_AltPositiveButton).c_str(), KeyText(axis.m_AltNegativeButton).c_str());
        else
            text += Format(" axis %d joystick %d", axis.m_Axis, axis.m_JoyNum);
        // Shared tail that ends the row for both branches. Snap and invert add a word only when
        // set, so an axis with neither ends right after its sensitivity.
        text += Format(", gravity %g dead %g sensitivity %g%s%s\n", axis.m_Gravity, axis.m_Dead, axis.m_Sensitivity,
                       axis.m_Snap ? " snap" : "", axis.m_Invert ? " invert" : "");
    }
    return text;
}

namespace
{
// The casts below rely on classID being both the class produced here and the class of the stored
// object; the caller ensures this by passing the ID it matched in the table. An ID outside the
// four cases gives empty text.
std::string DescribeObject(SerializedFile& file, int64_t localIdentifier, int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    // A class that cannot be produced becomes a line in the report, so the remaining managers are
    // still described.
    if (object == nullptr)
        return Format("class %d: cannot be made\n", classID);
    file.ReadObject(localIdentifier, kCreateObjectDefault, true, nullptr, nullptr, *object);
    std::string text;
    switch (classID)
    {
        case kBuildSettingsClassID:
            // Must run after ReadObject has filled the fields and before the describer asks for
            // the scene file names.
            object->AwakeFromLoad(kDefaultAwakeFromLoad);
            text = DescribeBuildSettings(*static_cast<BuildSettings*>(object));
            break;
        case kQualitySettingsClassID: text = DescribeQualitySettings(*static_cast<QualitySettings*>(object)); break;
        case kPlayerSettingsClassID: text = DescribePlayerSettings(*static_cast<PlayerSettings*>(object)); break;
        case kInputManagerClassID: text = DescribeInputManager(*static_cast<InputManager*>(object)); break;
    }
    // The description is a string of its own by now, so it outlives the object. Each case must
    // reach this point by break, as an early return would leak the object.
    DestroySingleObject(object);
    return text;
}
}  // namespace

bool DescribeGlobalManagersInFile(const std::string& path, std::string& text, std::string& error)
{
    SerializedFile* file = VEZOD_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup noImages;
    int opened = file->InitializeRead(path, noImages, 7168, 2, kNoTransferInstructionFlags);
    // On failure only error is set and text keeps what the caller had in it. Both this exit and
    // the normal one must release the file.
    if (opened != SerializedFile::kOpened)
    {
        error = Format("%s: the file cannot be read as a serialized file (%d)", path.c_str(), opened);
        file->Release();
        return false;
    }
    // Assigns rather than appends, so earlier content of text is replaced; the manager
    // descriptions are then added after this header line.
    text = Format("%s: format version %d, %s, %zu objects\n", path.c_str(), file->GetFormatVersion(),
                  file->IsBigEndian() ? "big-endian" : "little-endian", file->GetObjects().size());
    // In manager-slot order: player settings, input, build settings, quality.
    for (int classID : {kPlayerSettingsClassID, kInputManagerClassID, kBuildSettingsClassID, kQualitySettingsClassID})
    {
        // A full scan for each class makes the output order independent of the order in the file.
        // A class with no object adds nothing and one with two objects is described twice; neither
        // changes the result, which is true once the file has opened.
        for (const auto& entry : file->GetObjects())
        {
            if (entry.second.classID == classID)
                text += DescribeObject(*file, entry.first, classID);
        }
    }
    file->Release();
    return true;
}

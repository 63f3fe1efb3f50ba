#include "Runtime/Engine/Settings/PlayerSettings.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Settings/SettingsManagerTransfer.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(PlayerSettings, kObjectClassFlagsNone)

void RegisterClass_PlayerSettings()
{
    RegisterInitializeClassCallback(kPlayerSettingsClassID, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass,
                                    &PlayerSettings::PostInitializeClass, &PlayerSettings::CleanupClass);
}

static CoreClassRegistration s_PlayerSettingsRegistration(kPlayerSettingsClassID, RegisterClass_PlayerSettings);

VEZOD_INTERFACE_SLOT(IPlayerSettingsDevice, s_Device, GetPlayerSettingsDevice, SetPlayerSettingsDevice);
VEZOD_INTERFACE_SLOT(IDefaultCursorHost, s_DefaultCursorHost, GetDefaultCursorHost, SetDefaultCursorHost);

namespace
{
bool DeviceHasSRGB()
{
    return s_Device != nullptr && s_Device->HasSRGBReadWrite();
}

// The download cache keys its entries on the player's absolute URL: the one the
// loaded settings hand to scripts, empty while none are loaded.
class SettingsCachingHost : public ICachingHost
{
public:
    std::string GetAbsoluteURL() override
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr ? settings->absoluteURL : std::string();
    }
} s_CachingHost;
}

// ---------------------------------------------------------------------------
// Serialization

template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    transfer.Align();
}

namespace
{
// The cursor hotspot's node carries the math-value bit in type trees.
const TransferMetaFlags kHotspotFlags = static_cast<TransferMetaFlags>(0x200000);
}  // namespace

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetResolution, "targetResolution");
    // Two retired values of the old device-resolution setting map onto the
    // current ones. Only reading changes them: a write stores what the object
    // holds and leaves it as it was.
    if (transfer.IsReading())
    {
        if (targetResolution == 2)
            targetResolution = 0;
        else if (targetResolution == 1)
            targetResolution = 6;
    }
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.TransferWithTypeString(defaultCursor, "defaultCursor", "PPtr<Texture2D>");
    transfer.Transfer(cursorHotspot, "cursorHotspot", kHotspotFlags);
    transfer.Transfer(m_ReservedFlag1, "m_ReservedFlag1");
    transfer.Align();
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(iosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(disableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(submitAnalytics, "submitAnalytics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(bakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(reservedFlag2, "reservedFlag2");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(n3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(n3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(n3dsEnableVSync, "n3dsEnableVSync");
    transfer.Align();
    transfer.Transfer(xboxOneResolution, "xboxOneResolution");
    transfer.Align();
    transfer.TransferWithTypeString(ps3SplashScreen, "ps3SplashScreen", "PPtr<Texture2D>");
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(wiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(wiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(wiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(wiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(wiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(wiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(wiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(wiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(wiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(bundleIdentifier, "bundleIdentifier");
    transfer.Transfer(bundleVersion, "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Transfer(xboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(virtualRealitySupported, "virtualRealitySupported");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(cloudProjectId, "cloudProjectId");
    transfer.Transfer(projectName, "projectName");
    transfer.Transfer(organizationId, "organizationId");
    transfer.Transfer(cloudEnabled, "cloudEnabled");
}

VEZOD_IMPLEMENT_SETTINGS_MANAGER_SERIALIZE(PlayerSettings)

// ---------------------------------------------------------------------------

PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

PlayerSettings::~PlayerSettings()
{
    ClearColorSpaceSource(&m_ColorSpaceAnswer);
}

int PlayerSettings::ColorSpaceAnswer::GetDesiredColorSpace() const
{
    return m_Settings.m_ActiveColorSpace;
}

bool PlayerSettings::ColorSpaceAnswer::DeviceHasSRGBReadWrite() const
{
    return DeviceHasSRGB();
}

void PlayerSettings::Reset()
{
    GlobalGameManager::Reset();
    // Everything takes its default except what Reset leaves to construction:
    // the identity and cloud strings, the preloaded assets, the splash screen,
    // the aspect ratios and the two unused flags.
    PlayerSettingsFields defaults;
    defaults.companyName.swap(companyName);
    defaults.productName.swap(productName);
    defaults.cloudProjectId.swap(cloudProjectId);
    defaults.projectName.swap(projectName);
    defaults.organizationId.swap(organizationId);
    defaults.preloadedAssets.swap(preloadedAssets);
    defaults.ps3SplashScreen = ps3SplashScreen;
    defaults.m_SupportedAspectRatios = m_SupportedAspectRatios;
    defaults.m_ReservedFlag1 = m_ReservedFlag1;
    defaults.reservedFlag2 = reservedFlag2;
    defaults.absoluteURL.swap(absoluteURL);
    defaults.srcValue.swap(srcValue);
    static_cast<PlayerSettingsFields&>(*this) = std::move(defaults);
}

void PlayerSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    if (m_RenderingPath < kRenderPathVertex)
        m_RenderingPath = kRenderPathVertex;
    else if (m_RenderingPath > kRenderPathDeferred)
        m_RenderingPath = kRenderPathDeferred;
    if (m_ActiveColorSpace < kGammaColorSpace)
        m_ActiveColorSpace = kGammaColorSpace;
    else if (m_ActiveColorSpace > kLinearColorSpace)
        m_ActiveColorSpace = kLinearColorSpace;
}

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // The loaded settings answer the colour-space query (sRGB render targets and
    // colour conversions ask it); a later load takes over.
    SetColorSpaceSource(&m_ColorSpaceAnswer);
    if ((mode == kDidLoadFromDisk || mode == kDidLoadThreaded) && s_Device != nullptr && s_Device->IsGfxDevice())
        InitDefaultCursors();
}

bool PlayerSettings::DoesSupportResolution(int width, int height) const
{
    const AspectRatios& ratios = m_SupportedAspectRatios;
    if (width == 0 || height == 0)
        return ratios.others;
    float ratio = static_cast<float>(width) / static_cast<float>(height);
    auto near = [ratio](float k) { return std::fabs(ratio - k) < 0.05f; };
    bool nearKnownRatio = false;
    if (near(1.3333334f))
    {
        nearKnownRatio = true;
        if (ratios.ratio4x3)
            return true;
    }
    if (near(1.25f))
    {
        nearKnownRatio = true;
        if (ratios.ratio5x4)
            return true;
    }
    if (near(1.6f))
    {
        nearKnownRatio = true;
        if (ratios.ratio16x10)
            return true;
    }
    if (near(1.7777778f))
        return ratios.ratio16x9;
    return nearKnownRatio ? false : ratios.others;
}

namespace
{
// Portrait, portrait upside down, landscape right, landscape left.
bool PlayerSettingsFields::* const kOrientationFlags[4] = {
    &PlayerSettingsFields::allowedAutorotateToPortrait, &PlayerSettingsFields::allowedAutorotateToPortraitUpsideDown,
    &PlayerSettingsFields::allowedAutorotateToLandscapeRight, &PlayerSettingsFields::allowedAutorotateToLandscapeLeft};

bool IsOrientation(int orientation)
{
    return orientation >= 0 && orientation < 4;
}

const int kAutoRotation = 4;
}  // namespace

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    if (!IsOrientation(orientation))
    {
        ErrorString("orientation out of range");
        return false;
    }
    return this->*kOrientationFlags[orientation];
}

void PlayerSettings::SetAutoRotationAllowed(int orientation, bool allowed)
{
    if (IsOrientation(orientation))
        this->*kOrientationFlags[orientation] = allowed;
    else
        ErrorString("orientation out of range, ignoring");

    bool anyAllowed = false;
    for (bool PlayerSettingsFields::*flag : kOrientationFlags)
        anyAllowed = anyAllowed || this->*flag;
    if (!anyAllowed && defaultScreenOrientation == kAutoRotation)
    {
        ErrorString("all orientations are disabled for auto-rotation. Enabling Portrait");
        allowedAutorotateToPortrait = true;
    }
}

ColorSpace PlayerSettings::GetValidatedColorSpace() const
{
    return DeviceHasSRGB() ? static_cast<ColorSpace>(m_ActiveColorSpace) : kGammaColorSpace;
}

void PlayerSettings::SetSubmitAnalytics(bool enabled)
{
    if (submitAnalytics != enabled)
        submitAnalytics = enabled;
}

void PlayerSettings::InitDefaultCursors()
{
    IDefaultCursorHost* host = s_DefaultCursorHost;
    if (host == nullptr)
        return;
    // An ID of 0 means none; an object that cannot be loaded counts as none too.
    int instanceID = defaultCursor.GetInstanceID();
    Object* texture = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    host->InitializeCursors(texture, cursorHotspot);
}

void PlayerSettings::InitializeClass()
{
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterAllowNameConversion("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    SetCachingHost(&s_CachingHost);
}

void PlayerSettings::CleanupClass()
{
    if (GetCachingHost() == &s_CachingHost)
        SetCachingHost(nullptr);
}

void PlayerSettings::PostInitializeClass()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->InitDefaultCursors();
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return GetManagerOfClassFromContext<PlayerSettings>(ManagerContext::kPlayerSettings);
}

PlayerLogSetting GetPlayerLogSetting()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return kPlayerSettingsMissing;
    return settings->usePlayerLog ? kPlayerLogToFile : kPlayerLogToStandardOutput;
}

PlayerSettings& GetPlayerSettings()
{
    return *GetPlayerSettingsPtr();
}

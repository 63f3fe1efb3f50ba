// The player settings: the project's player configuration from the build.
//
// Identity (company and product name, bundle identity), the default screen mode
// and whether the resolution dialog shows, the supported aspect ratios,
// rendering path, colour space, multithreaded rendering, GPU skinning,
// background behaviour, the player log, the full-screen mode, the default
// cursor, the assets to preload, the cloud project identity, and the settings of
// other target platforms, which this player reads and writes back unchanged.
// Most of the class is its stored layout (version 7, 85 fields with padding
// after some); callers read the fields directly.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

// The aspect ratios the resolution list offers. In memory the order is
// Others, 4:3, 5:4, 16:10, 16:9; stored as "4:3", "5:4", "16:10", "16:9",
// "Others" and padding.
struct AspectRatios
{
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

enum RenderingPath
{
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
    kRenderPathDeferred = 3
};

// The fields of the player settings with their defaults, kept apart from the
// class so that Reset can restore them in one assignment.
struct PlayerSettingsFields
{
    // Not stored: handed to scripts and read by the download cache.
    std::string absoluteURL;
    std::string srcValue;

    // Stored, in stored order.
    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 4;
    int32_t targetDevice = 2;
    int32_t targetResolution = 0;
    int32_t accelerometerFrequency = 60;
    std::string companyName;
    std::string productName;
    PPtr<Object> defaultCursor;
    Vector2f cursorHotspot = Vector2f(0.0f, 0.0f);
    bool m_ReservedFlag1 = false;
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t defaultScreenWidthWeb = 960;
    int32_t defaultScreenHeightWeb = 600;
    int32_t m_RenderingPath = kRenderPathForward;
    int32_t m_MobileRenderingPath = kRenderPathForward;
    int32_t m_ActiveColorSpace = kGammaColorSpace;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_Stereoscopic3D = false;
    int32_t iosShowActivityIndicatorOnLoading = -1;
    int32_t androidShowActivityIndicatorOnLoading = -1;
    int32_t iosAppInBackgroundBehavior = 0;
    int32_t displayResolutionDialog = 1;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool disableDepthAndStencilBuffers = false;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool submitAnalytics = true;
    bool usePlayerLog = true;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool reservedFlag2 = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    int32_t macFullscreenMode = 2;
    int32_t d3d9FullscreenMode = 1;
    int32_t d3d11FullscreenMode = 1;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    bool n3dsDisableStereoscopicView = false;
    bool n3dsEnableSharedListOpt = true;
    bool n3dsEnableVSync = false;
    int32_t xboxOneResolution = 0;
    PPtr<Object> ps3SplashScreen;
    int32_t videoMemoryForVertexBuffers = 0;
    int32_t psp2PowerMode = 0;
    bool psp2AcquireBGM = true;
    int32_t wiiUTVResolution = 0;
    int32_t wiiUGamePadMSAA = 1;
    bool wiiUSupportsNunchuk = false;
    bool wiiUSupportsClassicController = false;
    bool wiiUSupportsBalanceBoard = false;
    bool wiiUSupportsMotionPlus = false;
    bool wiiUSupportsProController = false;
    bool wiiUAllowScreenCapture = true;
    int32_t wiiUControllerCount = 0;
    AspectRatios m_SupportedAspectRatios;
    std::string bundleIdentifier = "com.Company.ProductName";
    std::string bundleVersion = "1.0";
    std::vector<PPtr<Object> > preloadedAssets;
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;
    bool xboxOneDisableKinectGpuReservation = false;
    bool virtualRealitySupported = false;
    std::string cloudProjectId;
    std::string projectName;
    std::string organizationId;
    bool cloudEnabled = false;
};

class PlayerSettings : public GlobalGameManager, public PlayerSettingsFields
{
    VEZOD_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    typedef PlayerSettingsFields StoredFields;
    StoredFields GetStoredFields() const { return *this; }
    void SetStoredFields(StoredFields&& fields) { static_cast<PlayerSettingsFields&>(*this) = std::move(fields); }

    PlayerSettings(MemLabelId label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    // With mode 1 or 2 and a graphics device, sets up the default cursors.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Clamps the rendering path to 0-3 and the colour space to 0-1.
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override {}

    // Whether the aspect-ratio filter accepts a resolution.
    bool DoesSupportResolution(int width, int height) const;
    // Orientation 0 portrait, 1 portrait upside down, 2 landscape right,
    // 3 landscape left; other values log an error.
    bool GetAutoRotationAllowed(int orientation) const;
    void SetAutoRotationAllowed(int orientation, bool allowed);
    void SetWiiUTVResolution(int resolution) { wiiUTVResolution = resolution; }
    void SetDesiredColorSpace(ColorSpace space) { m_ActiveColorSpace = space; }
    // Linear only when the graphics device can read and write sRGB.
    ColorSpace GetValidatedColorSpace() const;
    RenderingPath GetRenderingPathRuntime() const { return static_cast<RenderingPath>(m_RenderingPath); }
    void SetRenderingPathRuntime(RenderingPath path) { m_RenderingPath = path; }
    bool GetMTRenderingRuntime() const { return m_MTRendering; }
    void SetMTRenderingRuntime(bool enabled) { m_MTRendering = enabled; }
    bool GetSubmitAnalytics() const { return submitAnalytics; }
    void SetSubmitAnalytics(bool enabled);
    // Hands the default cursor texture (or none) and its hotspot to the cursors.
    void InitDefaultCursors();

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

private:
    // Answers the engine's colour-space query while these are the loaded settings.
    class ColorSpaceAnswer : public ColorSpaceSource
    {
    public:
        explicit ColorSpaceAnswer(const PlayerSettings& settings) : m_Settings(settings) {}
        int GetDesiredColorSpace() const override;
        bool DeviceHasSRGBReadWrite() const override;

    private:
        const PlayerSettings& m_Settings;
    };
    ColorSpaceAnswer m_ColorSpaceAnswer{*this};
};

PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtr();
// Where the console goes as the settings say (usePlayerLog), or that they are
// not loaded yet: the query the player's entry registers with the console.
// Asked by the first print of any thread.
PlayerLogSetting GetPlayerLogSetting();

// What the player settings ask of the graphics device. Null: there is no device (no
// sRGB, so the colour space is gamma, and no default cursor after loading).
class IPlayerSettingsDevice
{
public:
    virtual ~IPlayerSettingsDevice() {}
    virtual bool IsGfxDevice() = 0;
    // Whether the device reads and writes sRGB textures.
    virtual bool HasSRGBReadWrite() = 0;
};
IPlayerSettingsDevice* GetPlayerSettingsDevice();
void SetPlayerSettingsDevice(IPlayerSettingsDevice* device);

// Makes the hardware cursor of the settings from their default cursor texture (null:
// the system arrow). Null: the settings' default cursor is not shown.
class IDefaultCursorHost
{
public:
    virtual ~IDefaultCursorHost() {}
    virtual void InitializeCursors(Object* texture, const Vector2f& hotspot) = 0;
};
IDefaultCursorHost* GetDefaultCursorHost();
void SetDefaultCursorHost(IDefaultCursorHost* host);

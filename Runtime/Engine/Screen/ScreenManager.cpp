#include "Runtime/Engine/Screen/ScreenManager.h"

#include <cstdlib>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/HeadlessScreenManager.h"
#include "Runtime/Engine/Settings/QualitySettings.h"

namespace
{
ScreenManager* s_ScreenManager;
ScreenManagerFactory s_Factory;

ScreenManager* CreateHeadlessScreenManager()
{
    return VEZOD_NEW(HeadlessScreenManager, kMemManager)();
}
}

ScreenManager::ScreenManager()
{
}

ScreenManager::~ScreenManager()
{
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_ResolutionRequest.width = width;
    m_ResolutionRequest.height = height;
    m_ResolutionRequest.fullScreen = fullScreen ? 1 : 0;
    m_ResolutionRequest.refreshRate = refreshRate;
}

bool ScreenManager::SetRequestedResolution()
{
    const ResolutionRequest& request = m_ResolutionRequest;
    if (request.width == -1 && request.height == -1 && request.fullScreen == -1 && request.refreshRate == -1)
        return false;
    int width = request.width != -1 ? request.width : GetWidth();
    int height = request.height != -1 ? request.height : GetHeight();
    bool fullScreen = request.fullScreen == -1 ? IsFullScreen() : request.fullScreen == 1;
    int refreshRate = request.refreshRate != -1 ? request.refreshRate : GetCurrentResolution().refreshRate;
    SetResolutionImmediate(width, height, fullScreen, refreshRate);
    m_ResolutionRequest = ResolutionRequest();
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

std::vector<Resolution> ScreenManager::GetResolutions(int, bool)
{
    return std::vector<Resolution>();
}

Resolution ScreenManager::GetSystemResolution() const
{
    return GetCurrentResolution();
}

Resolution ScreenManager::GetCurrentResolution() const
{
    Resolution resolution;
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    resolution.refreshRate = 0;
    return resolution;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetIsOrientationEnabled(EnabledOrientation orientation, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= orientation;
    else
        m_EnabledOrientations &= ~orientation;
}

void ScreenManager::SetIsFullScreenImmediate(bool fullScreen)
{
    if (fullScreen != IsFullScreen())
        SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, GetCurrentResolution().refreshRate);
}

int ScreenManager::FindClosestResolution(const std::vector<Resolution>& resolutions, int width, int height)
{
    int best = -1;
    long bestDistance = 0;
    for (size_t i = 0; i < resolutions.size(); ++i)
    {
        long distance = labs(long(width) - resolutions[i].width) + labs(long(height) - resolutions[i].height);
        if (best == -1 || distance < bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void ScreenManager::SetAllowCursorHide(bool allow)
{
    m_AllowCursorHide = allow;
    if (!allow)
        SetShowCursor(true);
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(kCursorNone);
}

void ScreenManager::EnableOrientations(const bool autorotate[4])
{
    static const EnabledOrientation kBits[4] = {kAutorotateToPortrait, kAutorotateToPortraitUpsideDown,
                                                kAutorotateToLandscapeRight, kAutorotateToLandscapeLeft};
    for (int i = 0; i < 4; ++i)
        SetIsOrientationEnabled(kBits[i], autorotate[i]);
}

namespace
{
// Player-settings orientation to screen orientation.
bool ConcreteOrientation(int settingsOrientation, ScreenOrientation& out)
{
    static const ScreenOrientation kMap[4] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    if (settingsOrientation < 0 || settingsOrientation > 3)
        return false;
    out = kMap[settingsOrientation];
    return true;
}
}

void ScreenManager::SetConcreteOrientationFromPlayerSettings(int orientation)
{
    ScreenOrientation concrete;
    if (ConcreteOrientation(orientation, concrete))
        SetScreenOrientation(concrete);
}

void ScreenManager::RequestConcreteOrientationFromPlayerSettings(int orientation)
{
    ScreenOrientation concrete;
    if (ConcreteOrientation(orientation, concrete))
        RequestOrientation(concrete);
}

bool ScreenManager::HasBlitTexture() const
{
    return GetPlayerGraphicsServices().HasScreenBlitTexture();
}

const void* ScreenManager::SetBlitMaterial()
{
    return GetPlayerGraphicsServices().PrepareScreenBlit(GetWidth(), GetHeight());
}

void ScreenManager::RequestCurrentModeAgain()
{
    const ResolutionRequest& request = m_ResolutionRequest;
    bool fullScreen = request.fullScreen == -1 ? IsFullScreen() : request.fullScreen == 1;
    RequestResolution(request.width != -1 ? request.width : GetWidth(), request.height != -1 ? request.height : GetHeight(),
                      fullScreen, request.refreshRate != -1 ? request.refreshRate : GetCurrentResolution().refreshRate);
}

namespace
{
// A quality change that needs a new back buffer asks for the screen mode again.
class QualityScreenModeRequest : public IQualityScreenModeRequest
{
public:
    void RequestCurrentScreenModeAgain() override
    {
        if (s_ScreenManager != nullptr)
            s_ScreenManager->RequestCurrentModeAgain();
    }
};
QualityScreenModeRequest s_QualityScreenModeRequest;

void InstallQualitySettingsScreenSink(void*)
{
    SetIQualityScreenModeRequest(&s_QualityScreenModeRequest);
}

void RemoveQualitySettingsScreenSink(void*)
{
    if (GetIQualityScreenModeRequest() == &s_QualityScreenModeRequest)
        SetIQualityScreenModeRequest(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_QualityScreenSinkRegistration(&InstallQualitySettingsScreenSink, &RemoveQualitySettingsScreenSink);
}

void InitScreenManager()
{
    if (s_ScreenManager != nullptr)
        return;
    s_ScreenManager = s_Factory != nullptr ? s_Factory() : CreateHeadlessScreenManager();
}

void ReleaseScreenManager()
{
    if (s_ScreenManager != nullptr)
        VEZOD_DELETE(s_ScreenManager, kMemManager);
}

ScreenManager& GetScreenManager()
{
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

void SetScreenManagerFactory(ScreenManagerFactory factory)
{
    s_Factory = factory;
}

#include "Runtime/Engine/Screen/HeadlessScreenManager.h"

#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"

bool HeadlessScreenManager::SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate)
{
    if (width <= 0 || height <= 0)
        return false;
    m_RefreshRate = refreshRate > 0 ? refreshRate : 0;
    ApplySize(width, height, fullScreen);
    return true;
}

std::vector<Resolution> HeadlessScreenManager::GetResolutions(int, bool)
{
    // Without a display the current size is the only mode there is.
    std::vector<Resolution> resolutions;
    if (m_Width > 0 && m_Height > 0)
        resolutions.push_back(GetCurrentResolution());
    return resolutions;
}

Resolution HeadlessScreenManager::GetCurrentResolution() const
{
    Resolution resolution;
    resolution.width = m_Width;
    resolution.height = m_Height;
    resolution.refreshRate = m_RefreshRate;
    return resolution;
}

bool HeadlessScreenManager::SwitchToBatchmode()
{
    m_RefreshRate = 0;
    ApplySize(kBatchModeWidth, kBatchModeHeight, false);
    return true;
}

void HeadlessScreenManager::ApplySize(int width, int height, bool fullScreen)
{
    m_Width = width;
    m_Height = height;
    m_IsFullscreen = fullScreen;
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    graphics.OnWindowSizeHasChanged();
    graphics.SetScreenParams(width, height, 4, 4, 4, 0);
    CallDidSwitchResolutions();
}

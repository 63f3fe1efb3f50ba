// The screen manager of a player without a window: batch mode, and every player
// until the windowed shell installs its own. Resolution changes are taken as
// they come, because there is no display to refuse them.
#pragma once

#include "Runtime/Engine/Screen/ScreenManager.h"

class HeadlessScreenManager : public ScreenManager
{
public:
    static constexpr int kBatchModeWidth = 640;
    static constexpr int kBatchModeHeight = 480;

    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    std::vector<Resolution> GetResolutions(int refreshRate, bool upToDesktop) override;
    Resolution GetCurrentResolution() const override;
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    // Windowed 640 x 480; tells the renderers and the frame statistics, then the
    // did-switch callback. True.
    bool SwitchToBatchmode() override;

private:
    void ApplySize(int width, int height, bool fullScreen);

    int m_Width = 0;
    int m_Height = 0;
    int m_RefreshRate = 0;
};

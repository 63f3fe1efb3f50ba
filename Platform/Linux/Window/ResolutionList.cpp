/*
 * Turns a display's raw mode table into a list with one entry per size, sorted for display. Modes
 * are filtered, then merged one by one, and the desktop mode goes in last so that its rate wins.
 */
#include "Platform/Linux/Window/ResolutionList.h"

#include <algorithm>

void AddResolutionOrReplace(const Resolution& resolution, std::vector<Resolution>& list, int preferredRefreshRate)
{
    for (Resolution& entry : list)
    {
        if (entry.width != resolution.width || entry.height != resolution.height)
            continue;
        // With a preferred rate of 60, modes of one size at 50, 60 and 75 end at 60; if none has
        // 60, the first one's rate stays.
        if (preferredRefreshRate != 0)
        {
            if (resolution.refreshRate == preferredRefreshRate)
                entry.refreshRate = preferredRefreshRate;
        }
        else
            entry.refreshRate = std::max(entry.refreshRate, resolution.refreshRate);
        return;
    }
    list.push_back(resolution);
}

std::vector<Resolution> BuildResolutionList(const DisplayModeTable& table, int preferredRefreshRate, bool upToDesktop,
                                            const std::function<bool(int width, int height)>& supportsSize)
{
    std::vector<Resolution> list;
    const Resolution& desktop = table.current;
    for (const Resolution& mode : table.modes)
    {
        if (mode.width <= 0 || mode.height <= 0)
            continue;
        if (supportsSize && !supportsSize(mode.width, mode.height))
            continue;
        if (upToDesktop && (mode.width > desktop.width || mode.height > desktop.height || mode.refreshRate > desktop.refreshRate))
            continue;
        AddResolutionOrReplace(mode, list, preferredRefreshRate);
    }
    // Passing the desktop's own rate as the preferred one overrides the merged entry: 1920x1080 at
    // 144 becomes 60 on a 60 Hz desktop.
    if (desktop.width > 0 && desktop.height > 0 && (list.empty() || !supportsSize || supportsSize(desktop.width, desktop.height)))
        AddResolutionOrReplace(desktop, list, desktop.refreshRate);
    // Stable, so equal sizes (which cannot occur after the merge) keep their order.
    std::stable_sort(list.begin(), list.end());
    return list;
}

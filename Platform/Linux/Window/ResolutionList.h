// The resolution list a display offers: its modes filtered, merged by size and
// sorted, as scripts and the resolution dialog see it. Kept apart from the
// window code so the list rules can be checked on any mode table.
#pragma once

#include <functional>
#include <vector>

#include "Runtime/Engine/Screen/ScreenManager.h"

// When an entry of the same size exists nothing is added: with a preferred
// rate the entry takes it when the new mode has exactly that rate; without one
// the entry keeps the larger rate. Otherwise the resolution is appended.
void AddResolutionOrReplace(const Resolution& resolution, std::vector<Resolution>& list, int preferredRefreshRate);

struct DisplayModeTable
{
    std::vector<Resolution> modes;  // the display's modes in the system's order
    Resolution current;             // the display's current (desktop) mode
};

// Modes the aspect filter refuses (null: all accepted) and, with upToDesktop,
// modes larger than the desktop in any field are skipped; the desktop mode is
// added with its own rate when the list is still empty or the filter accepts
// it; the result is sorted by width, then height.
std::vector<Resolution> BuildResolutionList(const DisplayModeTable& table, int preferredRefreshRate, bool upToDesktop,
                                            const std::function<bool(int width, int height)>& supportsSize);

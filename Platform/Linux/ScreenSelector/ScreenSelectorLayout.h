// Where the resolution dialog's parts lie in its window, in window pixels
// (top-left origin): the resolution list and the windowed box on the left, the
// quality levels and the "only with Alt" box on the right, the input table
// across the window, the three buttons at the bottom. Lists scroll by whole
// rows. Kept apart so that what is drawn and what a click hits agree, and so
// that tests can aim at a part.
#pragma once

struct DialogRect
{
    int x, y, width, height;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    int CenterX() const { return x + width / 2; }
    int CenterY() const { return y + height / 2; }
};

namespace ScreenSelectorLayout
{
constexpr int kWindowWidth = 560;
constexpr int kWindowHeight = 610;
constexpr int kRowHeight = 20;
constexpr int kCheckBoxSize = 14;

constexpr DialogRect kResolutionLabel = {12, 8, 200, 20};
constexpr DialogRect kResolutionList = {12, 30, 200, 200};  // 10 rows
constexpr DialogRect kWindowedBox = {12, 240, 200, 20};
constexpr DialogRect kQualityLabel = {228, 8, 320, 20};
constexpr DialogRect kQualityList = {228, 30, 320, 200};  // 10 rows
constexpr DialogRect kOnlyWithAltBox = {228, 240, 320, 20};
constexpr DialogRect kInputLabel = {12, 270, 536, 20};
constexpr DialogRect kInputHeader = {12, 292, 536, 20};
constexpr DialogRect kInputTable = {12, 312, 536, 240};  // 12 rows
// The input table's columns: the axis's name, its primary and its alternative binding.
constexpr int kInputNameWidth = 236;
constexpr int kInputBindingWidth = 150;
constexpr DialogRect kPlayButton = {12, 570, 100, 28};
constexpr DialogRect kSaveAndQuitButton = {124, 570, 130, 28};
constexpr DialogRect kQuitButton = {266, 570, 80, 28};

// The small window that asks for a key or a joystick axis.
constexpr int kKeyWindowWidth = 420;
constexpr int kKeyWindowHeight = 90;

inline int VisibleRows(const DialogRect& list)
{
    return list.height / kRowHeight;
}

// The list row under a point, with the first visible row; -1 outside the rows.
inline int RowAt(const DialogRect& list, int firstVisible, int px, int py)
{
    if (!list.Contains(px, py))
        return -1;
    return firstVisible + (py - list.y) / kRowHeight;
}

// A row's rectangle (it may lie outside the list when scrolled away).
inline DialogRect RowRect(const DialogRect& list, int firstVisible, int row)
{
    return DialogRect{list.x, list.y + (row - firstVisible) * kRowHeight, list.width, kRowHeight};
}

// A cell of the input table: column 0 the name, 1 primary, 2 alternative.
inline DialogRect InputCellRect(int firstVisible, int row, int column)
{
    const int x = column == 0 ? kInputTable.x : kInputTable.x + kInputNameWidth + (column - 1) * kInputBindingWidth;
    const int width = column == 0 ? kInputNameWidth : kInputBindingWidth;
    return DialogRect{x, kInputTable.y + (row - firstVisible) * kRowHeight, width, kRowHeight};
}

inline int InputColumnAt(int px)
{
    if (px < kInputTable.x || px >= kInputTable.x + kInputNameWidth + 2 * kInputBindingWidth)
        return -1;
    if (px < kInputTable.x + kInputNameWidth)
        return 0;
    return 1 + (px - kInputTable.x - kInputNameWidth) / kInputBindingWidth;
}
}  // namespace ScreenSelectorLayout

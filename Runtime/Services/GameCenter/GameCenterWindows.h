// The game service's windows as the player draws them: the presented window
// (the achievements, or a leaderboard of a category and time scope) as a
// modal panel over the scripts' GUI with a title, one row for each entry the
// game-service layer has loaded and a close button. The panel takes all input
// while it shows; a click on the close button closes the window as the user's
// close does. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Rect.h"

namespace GameKit
{
class ViewController;
}

namespace GameCenter
{
// What a window shows: its title and rows of three columns (a leaderboard's
// rank, player and value; an achievement's nothing, title and percent).
// Hidden achievements without progress are left out.
struct WindowContent
{
    std::string title;
    struct Row
    {
        std::string columns[3];
    };
    std::vector<Row> rows;
};
WindowContent GetWindowContent(const GameKit::ViewController& controller);

// Where a window's parts go on a screen of the size, in GUI pixels from the
// top left: the panel, the title, the close button and the rows that fit,
// each with its three columns' rectangles.
struct WindowLayout
{
    Rectf panel, title, close;
    struct Row
    {
        Rectf columns[3];
    };
    std::vector<Row> rows;
};
WindowLayout LayOutWindow(float screenWidth, float screenHeight, size_t rowCount);

// The windows' colours as bytes (red, green, blue; all opaque).
extern const int kWindowPanelColor[3];
extern const int kWindowTitleColor[3];
extern const int kWindowRowColor[3];
extern const int kWindowCloseColor[3];

// Puts the windows' drawing and input on the GUI manager's modal overlay; a
// show request does it (again: any other overlay gives way to the window).
void InstallWindowOverlay();
}  // namespace GameCenter

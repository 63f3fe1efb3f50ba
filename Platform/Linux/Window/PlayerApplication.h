// The windowed player's application loop: SDL's event loop in place of a
// desktop application object. It starts the player, paces frames with a
// repeating deadline at the target frame rate, routes window-system events,
// pauses an inactive player that does not run in the background, asks before
// the window closes and quits as a desktop program does. Main thread only.
#pragma once

#include <cstdint>

// The frame timer's interval for a target rate: 1 / the rate truncated to an
// integer, computed in double precision and kept in single precision (as the
// timer stores it); rates below 1 count as 1.
float FrameTimerInterval(float targetFrameRate);

// Whether closing the window quits without asking: the option
// "-no-quit-confirmation" or the environment variable
// VEZOD_NO_QUIT_CONFIRMATION set to anything but "0" (automated runs, which
// must never wait on a dialog).
bool IsQuitConfirmationDisabled();

// Runs the windowed player until it quits (the process ends inside); answers
// kNoWindowSystem when the window system cannot be opened.
int PlayerApplicationMain(int argc, const char** argv);

// PlayerApplicationMain in two halves, for a caller that runs the frames
// itself (the whole-frame benchmark): the start of the window system and of
// the player (0, or kNoWindowSystem as above), then one frame at a time with
// the events waiting before it, as the loop runs them on each tick. The frame
// does not quit the process: it answers whether a quit was asked for (the
// flag stays set), and the caller ends the process.
int LaunchWindowedPlayer(int argc, const char** argv);
bool RunWindowedPlayerFrame();

// Makes PlayerApplicationMain the player's windowed shell.
void RegisterWindowedPlayer();

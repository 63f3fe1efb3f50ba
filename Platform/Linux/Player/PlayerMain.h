// The program's entry and the ordered bring-up of the player.
//
// PlayerMain does the process-wide start (file limits, runtime, command line,
// log redirection) and branches: in batch mode it sets the player up itself and
// runs frames in a plain loop until a quit goes through; otherwise it hands the
// process to the windowed shell, which sets the player up once it has started.
// SetupVezodPlayer is the one ordered sequence from nothing to a running first
// scene; each fatal step prints a console line and ends the process with 1.
#pragma once

#include <functional>
#include <string>

extern int s_ArgC;
extern const char** s_ArgV;
extern bool g_ForceGLRefDevice;
extern bool g_PopUpWindow;
extern const char* const kWindowTitleAppend;

int PlayerMain(int argc, const char** argv);
void SetupVezodPlayer(bool batchMode, int argc, const char** argv);
// Registers the preference defaults the dialog and the screen manager read and
// shows the resolution dialog when the settings ask for it; always true.
bool DisplayScreenSelectorIfNecessary();
// Mode is the player settings' displayResolutionDialog: 0 never, 1 unless the
// user ticked "press Alt to display", 2 only with Alt held, the option
// "show-screen-selector", or the box unticked.
bool ShouldShowScreenSelector(int mode, bool optionKeyHeld, bool pressAltToDisplay, bool showSelectorOption);

// The windowed shell's application loop: it calls SetupVezodPlayer once it has
// started and runs until the process quits; answers the exit code. Without one
// the player runs in batch mode, and so it does when the shell answers
// kNoWindowSystem (no display to open) before it has set anything up.
constexpr int kNoWindowSystem = -1;
typedef int (*WindowedApplicationMain)(int argc, const char** argv);
void SetWindowedApplicationMain(WindowedApplicationMain main);

// The screen options of the command line that the windowed start stores into the
// preferences, each under its key when its first value is given and passes its
// threshold: "screen-fullscreen" any value, "screen-width" 300 or more,
// "screen-height" 200 or more, "screen-quality" above 0.
void StoreScreenOptionsInPreferences(const std::function<void(const char* key, int value)>& setInt);

// The player ends on SIGTERM or SIGINT (QuitSignals.h): after the frame it
// takes the signal, says so on the console and sets the quit flag; a quit that
// goes through shuts the player down and exits with 0. True when a signal was taken.
bool TakeQuitSignalAsQuitRequest();

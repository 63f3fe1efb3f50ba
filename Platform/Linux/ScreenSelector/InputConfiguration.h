// The resolution dialog's choices and the player's own input bindings, apart
// from how the dialog is drawn: the rows of its input table, what a re-binding
// stores, the stored bindings applied at every start, the joystick axis a
// user moved, and what Play or Save stores.
//
// Bindings are kept in the player preferences under "__Input Key Pos",
// "__Input Key Neg", "__Input Key Alt Pos" and "__Input Key Alt Neg" followed
// by the axis name (key names), and "__Input Joystick Number " and
// "__Input Joystick Axis " followed by the name (decimal numbers). Main thread.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Engine/Screen/ScreenManager.h"

class InputAxis;
class InputManager;

extern const char* const kInputKeyPositivePrefix;     // "__Input Key Pos"
extern const char* const kInputKeyNegativePrefix;     // "__Input Key Neg"
extern const char* const kInputKeyAltPositivePrefix;  // "__Input Key Alt Pos"
extern const char* const kInputKeyAltNegativePrefix;  // "__Input Key Alt Neg"
extern const char* const kInputJoystickNumberPrefix;  // "__Input Joystick Number "
extern const char* const kInputJoystickAxisPrefix;    // "__Input Joystick Axis "

// The input table: one row per key or joystick axis, a second right after it
// for an axis's negative side when it has a negative key; mouse axes have none.
int GetInputRowCount(const InputManager& input);
// The axis of a row (null past the last), and whether the row is its negative side.
InputAxis* GetRowAxis(InputManager& input, int row, bool& negative);

enum InputColumn
{
    kInputColumnName = 0,         // the axis's descriptive name; not editable
    kInputColumnPrimary = 1,
    kInputColumnAlternative = 2
};
// A cell's text: the name, the key's nice name, the joystick axis's name (in
// the primary column), or "null" for a row without an axis.
std::string GetInputCellText(InputManager& input, int row, InputColumn column);

// A key chosen for a cell of a key axis: stored into the axis, then all four of
// the axis's keys into the preferences. False for a row that is not a key axis
// or the name column.
bool StoreKeyBinding(InputManager& input, int row, InputColumn column, int key);
// A joystick and axis chosen for a joystick axis: into the axis and the preferences.
bool StoreJoystickBinding(InputManager& input, int row, int joystick, int axis);
// The stored bindings over the input manager's axes: numbers for joystick axes,
// known key names for key axes; anything else leaves the axis as it is.
void LoadUserConfiguredInput(InputManager& input);
// The same for the player's input manager (none: nothing).
void LoadUserConfiguredInput();

// The joystick positions as the capture starts (joysticks 1-11, 20 axes).
struct JoystickSnapshot
{
    float positions[12][20];
};
JoystickSnapshot TakeJoystickSnapshot(const InputManager& input);
// The first axis of joysticks 1 and up (the merged joystick 0 is left out) that
// moved more than 0.3 from the snapshot.
bool FindMovedJoystickAxis(const InputManager& input, const JoystickSnapshot& snapshot, int& joystick, int& axis);
constexpr float kJoystickAxisCaptureThreshold = 0.3f;

// The quality cell a stored level selects: below 0 the first, past the last level the last.
int QualityCellForStoredLevel(int stored, int levelCount);

// What Play and Save store. A resolution row of -1 (none selected) keeps the
// stored resolution; the full-screen flag, quality and "only with Alt" box are
// stored in every case.
struct ScreenSelectorChoice
{
    int resolutionRow = -1;
    bool windowed = false;
    int qualityLevel = 0;
    bool onlyWithAlt = false;
};
void SaveScreenSelectorChoice(const std::vector<Resolution>& resolutions, const ScreenSelectorChoice& choice);

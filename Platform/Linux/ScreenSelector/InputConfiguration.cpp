/*
 * Maps the rows of an input table onto the input manager's axes, and carries changed bindings both
 * into the axes and into the player preferences. A row is resolved to its axis anew at each call,
 * so no table is kept that could fall out of step. At start the stored bindings are read back
 * under the same prefixes and laid over the axes. Capturing a joystick axis takes two steps: a
 * snapshot first, then comparisons against it until something has moved. The dialog's screen
 * choices are stored here too.
 */
#include "Platform/Linux/ScreenSelector/InputConfiguration.h"

#include <algorithm>
#include <cmath>

#include "Platform/Linux/Window/JoystickInput.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"

// The four key prefixes end without a space and the two joystick ones with one: an axis "Fire" is
// stored under "__Input Key PosFire" but "__Input Joystick Number Fire". Changing a prefix loses
// the bindings users have already saved.
const char* const kInputKeyPositivePrefix = "__Input Key Pos";
const char* const kInputKeyNegativePrefix = "__Input Key Neg";
const char* const kInputKeyAltPositivePrefix = "__Input Key Alt Pos";
const char* const kInputKeyAltNegativePrefix = "__Input Key Alt Neg";
const char* const kInputJoystickNumberPrefix = "__Input Joystick Number ";
const char* const kInputJoystickAxisPrefix = "__Input Joystick Axis ";

namespace
{
bool HasRows(const InputAxis& axis)
{
    return axis.m_Kind == InputAxis::kKindKeyOrButton || axis.m_Kind == InputAxis::kKindJoystickAxis;
}

// The key of a key axis a cell shows and edits.
int32_t& KeyOfCell(InputAxis& axis, bool negative, bool alternative)
{
    if (alternative)
        return negative ? axis.m_AltNegativeButton : axis.m_AltPositiveButton;
    return negative ? axis.m_NegativeButton : axis.m_PositiveButton;
}

void StoreKeys(const InputAxis& axis)
{
    const std::string& name = axis.GetName();
    PlayerPrefs::SetString(kInputKeyPositivePrefix + name, KeyToString(axis.m_PositiveButton));
    PlayerPrefs::SetString(kInputKeyNegativePrefix + name, KeyToString(axis.m_NegativeButton));
    PlayerPrefs::SetString(kInputKeyAltPositivePrefix + name, KeyToString(axis.m_AltPositiveButton));
    PlayerPrefs::SetString(kInputKeyAltNegativePrefix + name, KeyToString(axis.m_AltNegativeButton));
}

void LoadStoredKey(const std::string& key, int32_t& button)
{
    const int code = StringToKey(PlayerPrefs::GetString(key));
    // A result of 0 means that no key was recognised, and the axis keeps the key it has.
    if (code != 0)
        button = code;
}

void LoadStoredNumber(const std::string& key, int32_t& value)
{
    const std::string text = PlayerPrefs::GetString(key);
    // Text that is not a number must not reach the conversion, or its result would replace the
    // axis's own setting.
    if (IsStringNumber(text))
        value = static_cast<int32_t>(StringToInt(text));
}
}  // namespace

int GetInputRowCount(const InputManager& input)
{
    int rows = 0;
    // Has to count as GetRowAxis walks, or the table would show rows without an axis or hide the
    // last ones.
    for (const InputAxis& axis : input.GetAxes())
        if (HasRows(axis))
            rows += axis.m_NegativeButton != 0 ? 2 : 1;
    return rows;
}

InputAxis* GetRowAxis(InputManager& input, int row, bool& negative)
{
    negative = false;
    int counter = 0;
    // With a key axis A that has a negative key, a mouse axis, and a key axis B without one, row 0
    // is A, row 1 is A's negative side and row 2 is B. Row 3 and rows below 0 match nothing and
    // give null.
    for (int i = 0; i < input.GetAxisCount(); ++i)
    {
        InputAxis& axis = input.GetAxisAt(i);
        if (!HasRows(axis))
            continue;
        if (counter == row)
            return &axis;
        if (axis.m_NegativeButton != 0)
        {
            if (counter + 1 == row)
            {
                negative = true;
                return &axis;
            }
            counter += 2;
        }
        else
            counter += 1;
    }
    return nullptr;
}

std::string GetInputCellText(InputManager& input, int row, InputColumn column)
{
    bool negative = false;
    InputAxis* axis = GetRowAxis(input, row, negative);
    if (axis == nullptr)
        return "null";
    if (column == kInputColumnName)
        return axis->GetDescriptiveName(negative);
    const bool alternative = column == kInputColumnAlternative;
    // A joystick axis has a single binding, so its alternative cell stays empty.
    if (axis->m_Kind == InputAxis::kKindJoystickAxis)
        return alternative ? std::string() : GetJoystickAxisName(axis->m_JoyNum, axis->m_Axis);
    if (axis->m_Kind == InputAxis::kKindKeyOrButton)
        return GetNiceKeyname(KeyOfCell(*axis, negative, alternative));
    return "null";
}

bool StoreKeyBinding(InputManager& input, int row, InputColumn column, int key)
{
    bool negative = false;
    InputAxis* axis = GetRowAxis(input, row, negative);
    if (axis == nullptr || axis->m_Kind != InputAxis::kKindKeyOrButton || column == kInputColumnName)
        return false;
    // The axis is changed before StoreKeys, which reads the keys back from it. A key of 0 in a
    // negative cell takes that row out of the table, and the rows after it move up by one.
    KeyOfCell(*axis, negative, column == kInputColumnAlternative) = key;
    StoreKeys(*axis);
    return true;
}

bool StoreJoystickBinding(InputManager& input, int row, int joystick, int axisNumber)
{
    bool negative = false;
    InputAxis* axis = GetRowAxis(input, row, negative);
    if (axis == nullptr || axis->m_Kind != InputAxis::kKindJoystickAxis)
        return false;
    axis->m_JoyNum = joystick;
    axis->m_Axis = axisNumber;
    PlayerPrefs::SetString(kInputJoystickNumberPrefix + axis->GetName(), IntToString(joystick));
    PlayerPrefs::SetString(kInputJoystickAxisPrefix + axis->GetName(), IntToString(axisNumber));
    return true;
}

// Each value is applied on its own, so one unusable entry does not hold back the others. A key
// axis and a joystick axis of the same name do not clash, because their prefixes differ.
void LoadUserConfiguredInput(InputManager& input)
{
    for (int i = 0; i < input.GetAxisCount(); ++i)
    {
        InputAxis& axis = input.GetAxisAt(i);
        const std::string& name = axis.GetName();
        if (axis.m_Kind == InputAxis::kKindJoystickAxis)
        {
            LoadStoredNumber(kInputJoystickNumberPrefix + name, axis.m_JoyNum);
            LoadStoredNumber(kInputJoystickAxisPrefix + name, axis.m_Axis);
        }
        else if (axis.m_Kind == InputAxis::kKindKeyOrButton)
        {
            LoadStoredKey(kInputKeyPositivePrefix + name, axis.m_PositiveButton);
            LoadStoredKey(kInputKeyNegativePrefix + name, axis.m_NegativeButton);
            LoadStoredKey(kInputKeyAltPositivePrefix + name, axis.m_AltPositiveButton);
            LoadStoredKey(kInputKeyAltNegativePrefix + name, axis.m_AltNegativeButton);
        }
    }
}

void LoadUserConfiguredInput()
{
    if (InputManager* input = GetInputManagerPtr())
        LoadUserConfiguredInput(*input);
}

JoystickSnapshot TakeJoystickSnapshot(const InputManager& input)
{
    JoystickSnapshot snapshot;
    // The loops run to InputManager's limits while the snapshot's array is fixed at 12 by 20, so
    // raising either limit needs a larger array.
    for (int joystick = 0; joystick < InputManager::kJoystickRows; ++joystick)
        for (int axis = 0; axis < InputManager::kJoystickAxes; ++axis)
            snapshot.positions[joystick][axis] = input.GetJoystickPosition(joystick, axis);
    return snapshot;
}

// Measures from the snapshot and not from zero, since some axes rest away from the centre: one
// resting at -1 is not taken at -0.8 but is at -0.6. The lowest joystick wins, then its lowest
// axis; when nothing has moved, both outputs stay untouched.
bool FindMovedJoystickAxis(const InputManager& input, const JoystickSnapshot& snapshot, int& joystick, int& axis)
{
    for (int j = 1; j < InputManager::kJoystickRows; ++j)
        for (int a = 0; a < InputManager::kJoystickAxes; ++a)
            if (std::fabs(input.GetJoystickPosition(j, a) - snapshot.positions[j][a]) > kJoystickAxisCaptureThreshold)
            {
                joystick = j;
                axis = a;
                return true;
            }
    return false;
}

int QualityCellForStoredLevel(int stored, int levelCount)
{
    // Without levels the last line would give -1 or less. With 6 levels, a stored 9 gives cell 5.
    if (levelCount <= 0 || stored < 0)
        return 0;
    return std::min(stored, levelCount - 1);
}

// The row is an index into the list passed here, so it must be the list the user picked from, in
// the same order.
void SaveScreenSelectorChoice(const std::vector<Resolution>& resolutions, const ScreenSelectorChoice& choice)
{
    // No row selected (an empty list, or nothing picked): the stored
    // resolution stays, rather than a row that is not there.
    if (choice.resolutionRow >= 0 && choice.resolutionRow < static_cast<int>(resolutions.size()))
    {
        const Resolution& resolution = resolutions[choice.resolutionRow];
        PlayerPrefs::SetInt(kPrefsScreenWidth, resolution.width);
        PlayerPrefs::SetInt(kPrefsScreenHeight, resolution.height);
    }
    // The dialog's flag says windowed and the preference says full screen, hence the swap.
    PlayerPrefs::SetInt(kPrefsScreenFullscreen, choice.windowed ? 0 : 1);
    PlayerPrefs::SetInt(kPrefsGraphicsQuality, choice.qualityLevel);
    PlayerPrefs::SetInt(kPrefsPressAltToDisplay, choice.onlyWithAlt ? 1 : 0);
    // The binding functions above set preferences without a Sync of their own; this is the one
    // place in these functions that asks for the save.
    PlayerPrefs::Sync();
}

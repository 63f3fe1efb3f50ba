// The engine's key codes and their fixed names.
//
// 570 codes, 0 meaning none: the ASCII code for printable keys, 256-296 keypad,
// arrow, navigation and function keys, 300-322 modifier, lock and system keys,
// 323-329 mouse buttons 0-6, 330-349 buttons 0-19 of any joystick, 350-569
// buttons 0-19 of joysticks 1-11. Each named code has one lower-case name
// ("left shift", "joystick 2 button 5") used in stored axis settings,
// preferences and script queries; names are matched exactly.
#pragma once

#include <cstdint>
#include <string>

constexpr int kKeyCount = 570;
constexpr int kNamedKeyCount = 478;

enum KeyCodes
{
    kKeyNone = 0,
    kKeyBackspace = 8,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyDelete = 127,
    kKeyKeypad0 = 256,
    kKeyKeypadEquals = 272,
    kKeyUp = 273,
    kKeyDown = 274,
    kKeyRight = 275,
    kKeyLeft = 276,
    kKeyInsert = 277,
    kKeyHome = 278,
    kKeyF15 = 296,
    kKeyLeftShift = 304,
    kKeyLeftCtrl = 306,
    kKeyLeftAlt = 308,
    kKeyMouse0 = 323,
    kKeyJoystickButton0 = 330,
    kKeyJoystick1Button0 = 350,
    kKeyLastCode = kKeyCount - 1
};

constexpr int kMaxJoysticks = 11;
constexpr int kMaxJoystickButtons = 20;

// The name of a code: empty for an unnamed code and for a code outside 0-569.
const char* KeyName(int code);
std::string KeyToString(int code);
// The code of exactly that name; 0 for the empty string and for unknown names.
int StringToKey(const std::string& name);
int StringToKey(const char* name);
// Builds the name lookup once per process; later calls do nothing. The lookups
// call it themselves, so using them early is safe.
void SetupKeyNameMapping();

// "joystick button %d" for joystick 0 (any joystick), else "joystick %d button %d".
std::string JoystickButtonName(int joystick, int button);
// The code of a joystick button: joystick 0 is any joystick. 0 for a joystick
// above 11 or a button above 19.
int JoystickButtonToKey(int joystick, int button);
// A typed character as the input string keeps it: 3 and 13 become 10 (line
// feed), 8 and 127 become 8 (backspace).
uint16_t NormalizeInputCharacter(uint16_t character);

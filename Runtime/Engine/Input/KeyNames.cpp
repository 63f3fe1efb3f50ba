/*
 * Gives every named key code one text name and finds the code again from that text. A single
 * table, built on first use, holds a fixed-width name per code plus an index of the named codes
 * sorted by name. Code to name is a direct array access behind a range check, while name to code
 * is a binary search of the index. Joystick buttons take the second path: their name is formatted
 * first and then looked up like any other. Failed lookups end in code 0, which has no name itself.
 */
#include "Runtime/Engine/Input/KeyNames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// "joystick 11 button 19" is the longest name.
constexpr size_t kMaxNameLength = 24;

struct NamedCode
{
    int code;
    const char* name;
};

const NamedCode kFixedNames[] = {
    {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"}, {32, "space"}, {127, "delete"},
    {266, "[.]"}, {267, "[/]"}, {268, "[*]"}, {269, "[-]"}, {270, "[+]"}, {271, "enter"}, {272, "equals"},
    {273, "up"}, {274, "down"}, {275, "right"}, {276, "left"}, {277, "insert"}, {278, "home"}, {279, "end"},
    {280, "page up"}, {281, "page down"},
    {300, "numlock"}, {301, "caps lock"}, {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"},
    {305, "right ctrl"}, {306, "left ctrl"}, {307, "right alt"}, {308, "left alt"}, {309, "right cmd"},
    {310, "left cmd"}, {311, "left super"}, {312, "right super"}, {313, "alt gr"}, {314, "compose"}, {315, "help"},
    {316, "print screen"}, {317, "sys req"}, {318, "break"}, {319, "menu"}, {320, "power"}, {321, "euro"}, {322, "undo"},
};

// The names of every code, and the named codes sorted by name for lookups.
struct KeyNameTable
{
    // Indexed directly by code. The longest name takes 21 characters and a terminator, so 24 bytes
    // hold each one uncut.
    char names[kKeyCount][kMaxNameLength];
    // Holds codes, not names, in strcmp order of their names. Find depends on that order.
    int16_t byName[kNamedKeyCount];
    int namedCount;

    // Zeroing the names first is what marks a code as unnamed: whatever the loops below leave out,
    // such as 65-90 (the upper-case letters), keeps an empty string.
    KeyNameTable() : names(), byName(), namedCount(0)
    {
        for (const NamedCode& fixed : kFixedNames)
            Set(fixed.code, "%s", fixed.name);
        for (int c = 33; c <= 64; ++c)
        {
            // '%' has no name.
            if (c != 37)
                Set(c, "%c", c);
        }
        for (int c = 91; c <= 96; ++c)
            Set(c, "%c", c);
        for (int c = 97; c <= 122; ++c)
            Set(c, "%c", c);
        // Codes 160-255, ending just below the keypad digits at 256.
        for (int n = 0; n <= 95; ++n)
            Set(160 + n, "world %d", n);
        for (int n = 0; n <= 9; ++n)
            Set(256 + n, "[%d]", n);
        for (int n = 1; n <= 15; ++n)
            Set(281 + n, "f%d", n);
        for (int n = 0; n <= 6; ++n)
            Set(kKeyMouse0 + n, "mouse %d", n);
        for (int b = 0; b < kMaxJoystickButtons; ++b)
            Set(kKeyJoystickButton0 + b, "joystick button %d", b);
        for (int j = 1; j <= kMaxJoysticks; ++j)
        {
            // Each joystick owns a block of 20 codes: joystick 2 button 5 is 350 + 20 * 1 + 5 =
            // 375, and joystick 11 button 19 is 569, the last code.
            for (int b = 0; b < kMaxJoystickButtons; ++b)
                Set(kKeyJoystick1Button0 + kMaxJoystickButtons * (j - 1) + b, "joystick %d button %d", j, b);
        }

        for (int code = 0; code < kKeyCount; ++code)
        {
            // The bound keeps byName from overflowing. The names set above come to exactly 478, so
            // a key added there needs kNamedKeyCount raised too, or the highest codes drop out of
            // the lookup.
            if (names[code][0] != 0 && namedCount < kNamedKeyCount)
                byName[namedCount++] = static_cast<int16_t>(code);
        }
        std::sort(byName, byName + namedCount, [this](int16_t a, int16_t b) { return strcmp(names[a], names[b]) < 0; });
    }

    template<class... Args>
    void Set(int code, const char* format, Args... args)
    {
        snprintf(names[code], kMaxNameLength, format, args...);
    }

    // The comparison has to match the one used for sorting. lower_bound gives the first name not
    // less than the text, so equality is still checked, and an unknown name gives 0.
    int Find(const char* name) const
    {
        const int16_t* end = byName + namedCount;
        const int16_t* found =
            std::lower_bound(byName, end, name, [this](int16_t code, const char* text) { return strcmp(names[code], text) < 0; });
        return found != end && strcmp(names[*found], name) == 0 ? *found : 0;
    }
};

const KeyNameTable& GetKeyNameTable()
{
    // Built on first use (thread-safe static initialisation), never freed: the
    // names are plain characters in static storage.
    static const KeyNameTable s_Table;
    return s_Table;
}
}  // namespace

void SetupKeyNameMapping()
{
    GetKeyNameTable();
}

// The pointer refers to the static table, so it stays valid and the caller must not free it.
const char* KeyName(int code)
{
    if (code < 0 || code >= kKeyCount)
        return "";
    return GetKeyNameTable().names[code];
}

std::string KeyToString(int code)
{
    return KeyName(code);
}

int StringToKey(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return 0;
    return GetKeyNameTable().Find(name);
}

// c_str() is read only up to the first zero byte, so without the check "tab" followed by a zero
// and more text would be taken for "tab".
int StringToKey(const std::string& name)
{
    // A name with an embedded zero byte names no key.
    if (name.find('\0') != std::string::npos)
        return 0;
    return StringToKey(name.c_str());
}

std::string JoystickButtonName(int joystick, int button)
{
    char name[100];
    if (joystick == 0)
        snprintf(name, sizeof(name), "joystick button %d", button);
    else
        snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    return name;
}

// Only the upper limits are tested here. A negative joystick or button still gives 0, because a
// text such as "joystick -1 button 0" matches no name in the table.
int JoystickButtonToKey(int joystick, int button)
{
    if (joystick > kMaxJoysticks || button >= kMaxJoystickButtons)
        return 0;
    return StringToKey(JoystickButtonName(joystick, button));
}

uint16_t NormalizeInputCharacter(uint16_t character)
{
    if (character == 3 || character == 13)
        return 10;
    if (character == 8 || character == 127)
        return 8;
    return character;
}

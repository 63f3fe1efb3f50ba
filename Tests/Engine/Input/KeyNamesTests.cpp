#include "Runtime/Engine/Input/KeyNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(KeyNames, FixedCodesHaveTheirNames)
{
    struct Case
    {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"}, {32, "space"},
        {127, "delete"}, {33, "!"}, {48, "0"}, {57, "9"}, {64, "@"}, {91, "["}, {96, "`"}, {97, "a"}, {122, "z"},
        {160, "world 0"}, {255, "world 95"}, {256, "[0]"}, {265, "[9]"}, {266, "[.]"}, {270, "[+]"}, {271, "enter"},
        {272, "equals"}, {273, "up"}, {276, "left"}, {277, "insert"}, {280, "page up"}, {281, "page down"}, {282, "f1"},
        {296, "f15"}, {300, "numlock"}, {304, "left shift"}, {313, "alt gr"}, {322, "undo"}, {323, "mouse 0"},
        {329, "mouse 6"}, {330, "joystick button 0"}, {349, "joystick button 19"}, {350, "joystick 1 button 0"},
        {375, "joystick 2 button 5"}, {569, "joystick 11 button 19"},
        // Codes without a name.
        {0, ""}, {37, ""}, {65, ""}, {90, ""}, {123, ""}, {159, ""}, {297, ""}, {299, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KeyToString(c.code), c.name) << c.code;
        if (c.name[0] != 0)
        {
            EXPECT_EQ(StringToKey(c.name), c.code) << c.name;
        }
    }
}

TEST(KeyNames, EveryNameIsUniqueAndFindsItsCode)
{
    std::set<std::string> names;
    int named = 0;
    for (int code = 0; code < kKeyCount; ++code)
    {
        std::string name = KeyToString(code);
        if (name.empty())
            continue;
        ++named;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(StringToKey(name), code) << name;
    }
    EXPECT_EQ(named, kNamedKeyCount);
}

TEST(KeyNames, LookupsOfOtherTextGiveNoKey)
{
    for (const char* name : {"Space", "", "SPACE", " space", "joystick 12 button 0", "world 96", "%", "left shift "})
        EXPECT_EQ(StringToKey(name), 0) << "'" << name << "'";
    EXPECT_EQ(StringToKey(std::string("space\0x", 7)), 0);
    for (int code : {-1, 570, 600, 100000})
        EXPECT_EQ(KeyToString(code), "") << code;
}

TEST(KeyNames, JoystickButtons)
{
    const int cases[][3] = {{0, 3, 333}, {2, 5, 375}, {12, 0, 0}, {1, 20, 0}, {11, 19, 569}, {0, 0, 330}, {-1, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(JoystickButtonToKey(c[0], c[1]), c[2]) << c[0] << ", " << c[1];
    EXPECT_EQ(JoystickButtonName(0, 4), "joystick button 4");
    EXPECT_EQ(JoystickButtonName(3, 7), "joystick 3 button 7");
}

TEST(KeyNames, TypedCharactersAreNormalised)
{
    const uint16_t cases[][2] = {{3, 10}, {13, 10}, {8, 8}, {127, 8}, {10, 10}, {'a', 'a'}, {0x263a, 0x263a}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeInputCharacter(c[0]), c[1]) << c[0];
}

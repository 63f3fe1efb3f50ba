#include <gtest/gtest.h>

#include <map>

#include "Platform/Linux/Window/KeyTables.h"
#include "Runtime/Engine/Input/KeyNames.h"

namespace
{
// A French-like layout: A and Q swapped, Z and W swapped, M on the semicolon
// key, accented letters on the 2 and 7 keys, the digits' row typing
// punctuation, and the keypad typing digits as every layout does.
std::map<int, int32_t> s_KeyTablesLayout;

int32_t KeyTablesFixtureLayout(int scancode)
{
    auto found = s_KeyTablesLayout.find(scancode);
    return found != s_KeyTablesLayout.end() ? found->second : 0;
}

struct KeyTablesRow
{
    int code;
    const char* name;  // "" for no key
};
}  // namespace

TEST(KeyTables, HIDUsagesGiveTheirKeys)
{
    InitHIDScancodeToSDL();
    const KeyTablesRow rows[] = {
        {4, "a"}, {29, "z"}, {30, "1"}, {39, "0"}, {40, "return"}, {42, "backspace"}, {44, "space"}, {53, "`"},
        {58, "f1"}, {72, "pause"}, {82, "up"}, {98, "[0]"}, {103, "equals"}, {106, "f15"}, {225, "left shift"},
        {229, "right shift"}, {231, "right cmd"},
        // Unmapped usages and codes outside the table.
        {50, ""}, {76, ""}, {100, ""}, {101, ""}, {0, ""}, {255, ""}, {256, ""}, {-1, ""},
    };
    for (const KeyTablesRow& row : rows)
        EXPECT_EQ(MapHIDScancodeToSDL(row.code), StringToKey(row.name)) << "usage " << row.code;
}

TEST(KeyTables, OtherDesktopVirtualKeysKeepTheirFixedEntries)
{
    InitCocoaScancodeToSDL(nullptr);
    const KeyTablesRow rows[] = {
        {0, "a"}, {12, "q"}, {117, "delete"}, {114, "insert"}, {71, "numlock"}, {81, "equals"}, {127, "power"}, {56, "left shift"}, {300, ""},
    };
    for (const KeyTablesRow& row : rows)
        EXPECT_EQ(MapCocoaScancodeToSDL(row.code), StringToKey(row.name)) << "virtual key " << row.code;
}

TEST(KeyTables, WithoutALayoutEveryKeyKeepsItsUSMeaning)
{
    int32_t keys[256];
    BuildScancodeKeymap(nullptr, keys);
    EXPECT_EQ(keys[4], 'a');
    EXPECT_EQ(keys[20], 'q');
    EXPECT_EQ(keys[51], ';');
    // The forward-delete key of a window event is "delete"; HID keyboards leave it unmapped.
    EXPECT_EQ(keys[76], kKeyDelete);
}

TEST(KeyTables, TheLayoutMovesLettersAndNumbersWorldKeysInScancodeOrder)
{
    s_KeyTablesLayout = {
        {4, 'q'}, {20, 'a'}, {26, 'z'}, {29, 'w'}, {51, 'm'}, {16, ','},
        {31, 0xE9},            // é on the 2 key
        {36, 0xE8},            // è on the 7 key
        {30, '&'},             // the 1 key types &
        {40, '\r'}, {41, 27},  // return and escape: control characters
        {58, (1 << 30) | 58},  // f1: a key without a character
        {89, '1'}, {98, '0'},  // keypad digits
    };
    int32_t keys[256];
    BuildScancodeKeymap(&KeyTablesFixtureLayout, keys);
    const KeyTablesRow rows[] = {
        {4, "q"}, {20, "a"}, {26, "z"}, {29, "w"}, {51, "m"}, {16, ","}, {30, "&"},
        {31, "world 0"}, {36, "world 1"},
        {40, "return"}, {41, "escape"}, {58, "f1"},
        {89, "[1]"}, {98, "[0]"},
        // A key the layout says nothing about keeps its fixed entry.
        {5, "b"},
    };
    for (const KeyTablesRow& row : rows)
        EXPECT_EQ(keys[row.code], StringToKey(row.name)) << "scancode " << row.code;
}

TEST(KeyTables, WorldCodesRunOutAfterNinetySix)
{
    s_KeyTablesLayout.clear();
    for (int scancode = 0; scancode < 200; ++scancode)
        s_KeyTablesLayout[scancode] = 0x400 + scancode;
    int32_t keys[256];
    BuildScancodeKeymap(&KeyTablesFixtureLayout, keys);
    EXPECT_EQ(keys[0], 160);
    EXPECT_EQ(keys[83], 243);
    // Keypad keys (84-99 and 103) take no world code.
    EXPECT_EQ(keys[89], StringToKey("[1]"));
    EXPECT_EQ(keys[103], StringToKey("equals"));
    EXPECT_EQ(keys[100], 244);
    EXPECT_EQ(keys[112], 255);
    // The 97th non-ASCII key keeps its fixed entry (none for usage 113).
    EXPECT_EQ(keys[113], 0);
    EXPECT_EQ(keys[199], 0);
}

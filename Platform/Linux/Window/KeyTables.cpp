#include "Platform/Linux/Window/KeyTables.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace
{
struct KeyTableRow
{
    int16_t key;          // engine key code
    int16_t cocoa;        // virtual key code of the other desktop's key events, -1 none
    int16_t hid;          // HID keyboard usage (= SDL scancode), -1 none
};

// One row per engine key these tables produce.
const KeyTableRow kKeyTableRows[] = {
    {8, 51, 42}, {9, 48, 43}, {13, 36, 40}, {19, -1, 72}, {27, 53, 41}, {32, 49, 44}, {39, 39, 52}, {44, 43, 54},
    {45, 27, 45}, {46, 47, 55}, {47, 44, 56}, {48, 29, 39}, {49, 18, 30}, {50, 19, 31}, {51, 20, 32}, {52, 21, 33},
    {53, 23, 34}, {54, 22, 35}, {55, 26, 36}, {56, 28, 37}, {57, 25, 38}, {59, 41, 51}, {61, 24, 46}, {91, 33, 47},
    {92, 42, 49}, {93, 30, 48}, {96, 50, 53}, {97, 0, 4}, {98, 11, 5}, {99, 8, 6}, {100, 2, 7}, {101, 14, 8},
    {102, 3, 9}, {103, 5, 10}, {104, 4, 11}, {105, 34, 12}, {106, 38, 13}, {107, 40, 14}, {108, 37, 15}, {109, 46, 16},
    {110, 45, 17}, {111, 31, 18}, {112, 35, 19}, {113, 12, 20}, {114, 15, 21}, {115, 1, 22}, {116, 17, 23}, {117, 32, 24},
    {118, 9, 25}, {119, 13, 26}, {120, 7, 27}, {121, 16, 28}, {122, 6, 29}, {127, 117, -1}, {256, 82, 98}, {257, 83, 89},
    {258, 84, 90}, {259, 85, 91}, {260, 86, 92}, {261, 87, 93}, {262, 88, 94}, {263, 89, 95}, {264, 91, 96}, {265, 92, 97},
    {266, 65, 99}, {267, 75, 84}, {268, 67, 85}, {269, 78, 86}, {270, 69, 87}, {271, 76, 88}, {272, 81, 103}, {273, 126, 82},
    {274, 125, 81}, {275, 124, 79}, {276, 123, 80}, {277, 114, 73}, {278, 115, 74}, {279, 119, 77}, {280, 116, 75}, {281, 121, 78},
    {282, 122, 58}, {283, 120, 59}, {284, 99, 60}, {285, 118, 61}, {286, 96, 62}, {287, 97, 63}, {288, 98, 64}, {289, 100, 65},
    {290, 101, 66}, {291, 109, 67}, {292, 103, 68}, {293, 111, 69}, {294, 105, 104}, {295, 107, 105}, {296, 113, 106}, {300, 71, 83},
    {301, 57, 57}, {302, -1, 71}, {303, -1, 229}, {304, 56, 225}, {305, -1, 228}, {306, 59, 224}, {307, -1, 230}, {308, 58, 226},
    {309, -1, 231}, {310, 55, 227}, {316, -1, 70}, {320, 127, 102},
};

constexpr int kTableSize = 256;
constexpr int32_t kFirstWorldKey = 160;
constexpr int32_t kLastWorldKey = 255;
constexpr int32_t kNoCharacterMark = 1 << 30;
// SDL's scancode of the forward-delete key: the window's key events give it
// "delete", as the other desktop's forward-delete key does; HID keyboards leave
// it unmapped.
constexpr int kScancodeDeleteForward = 76;

int32_t s_HIDKeymap[kTableSize];
int32_t s_Keymap[kTableSize];
int32_t s_CocoaKeymap[kTableSize];
bool s_HIDKeymapBuilt;
bool s_KeymapBuilt;

void FillFixedHIDEntries(int32_t* keys)
{
    std::memset(keys, 0, sizeof(int32_t) * kTableSize);
    for (const KeyTableRow& row : kKeyTableRows)
        if (row.hid >= 0)
            keys[row.hid] = row.key;
}

bool IsKeypadKey(int32_t key)
{
    return key >= 256 && key <= 272;
}

int Lookup(const int32_t* table, int code)
{
    return code >= 0 && code < kTableSize ? table[code] : 0;
}
}  // namespace

void BuildScancodeKeymap(KeyboardLayoutLookup layout, int32_t* keys)
{
    FillFixedHIDEntries(keys);
    keys[kScancodeDeleteForward] = 127;
    if (layout == nullptr)
        return;
    int32_t nextWorldKey = kFirstWorldKey;
    for (int scancode = 0; scancode < kTableSize; ++scancode)
    {
        // The keypad keeps its keypad codes whatever characters the layout
        // gives it, and uses up no world code.
        if (IsKeypadKey(keys[scancode]))
            continue;
        const int32_t character = layout(scancode);
        if (character <= 0 || (character & kNoCharacterMark) != 0)
            continue;
        if (character >= 128)
        {
            // 96 world codes exist; later non-ASCII keys keep their fixed entry.
            if (nextWorldKey <= kLastWorldKey)
                keys[scancode] = nextWorldKey++;
        }
        else if (character >= 32)
            keys[scancode] = character;
        // Control characters (return, tab, escape, backspace) keep the fixed entry.
    }
}

void InitHIDScancodeToSDL()
{
    if (s_HIDKeymapBuilt)
        return;
    FillFixedHIDEntries(s_HIDKeymap);
    s_HIDKeymapBuilt = true;
}

void InitCocoaScancodeToSDL(KeyboardLayoutLookup layout)
{
    if (s_KeymapBuilt)
        return;
    BuildScancodeKeymap(layout, s_Keymap);
    std::memset(s_CocoaKeymap, 0, sizeof(s_CocoaKeymap));
    for (const KeyTableRow& row : kKeyTableRows)
        if (row.cocoa >= 0)
            s_CocoaKeymap[row.cocoa] = row.key;
    s_KeymapBuilt = true;
}

int32_t SDLKeyboardLayoutLookup(int scancode)
{
    return SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
}

int MapHIDScancodeToSDL(int usage)
{
    return Lookup(s_HIDKeymap, usage);
}

int MapScancodeToKey(int scancode)
{
    return Lookup(s_Keymap, scancode);
}

int MapCocoaScancodeToSDL(int virtualKeyCode)
{
    return Lookup(s_CocoaKeymap, virtualKeyCode);
}

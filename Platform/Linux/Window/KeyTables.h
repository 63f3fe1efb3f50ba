// Translation of the window system's key numbers into the engine's key codes.
//
// SDL reports a key by its scancode, which is the USB HID keyboard usage of the
// physical key, so the HID table serves HID keyboards and window events alike.
// Two tables of 256 entries, each built once per process:
// - hidkeymap: HID usage -> engine key, fixed (the physical key's US meaning);
// - keymap: the scancode of a window key event -> engine key: the fixed table,
//   then what the active keyboard layout puts on each key (letters, digits and
//   punctuation follow the layout; keys with non-ASCII characters get the
//   "world" codes 160 and up in scancode order), the keypad kept as keypad.
// A third, fixed table keeps the virtual key codes of another desktop system's
// key events (the numbering of stored recordings and of the remote-screen host).
#pragma once

#include <cstdint>

// What the active layout puts on a scancode: a Unicode character, or 0 (or a
// value with bit 30 set, SDL's mark for keys without a character) for none.
typedef int32_t (*KeyboardLayoutLookup)(int scancode);

// Build the tables once (later calls do nothing). Null layout: the layout pass
// is skipped and every key keeps its fixed entry.
void InitHIDScancodeToSDL();
void InitCocoaScancodeToSDL(KeyboardLayoutLookup layout);
// The active layout as SDL's keyboard reports it.
int32_t SDLKeyboardLayoutLookup(int scancode);

// Table look-ups; codes outside 0-255 give 0.
int MapHIDScancodeToSDL(int usage);
int MapScancodeToKey(int scancode);
int MapCocoaScancodeToSDL(int virtualKeyCode);

// Builds a scancode table into keys (256 entries) without touching the
// process's tables: the fixed entries, then the layout pass when layout is given.
void BuildScancodeKeymap(KeyboardLayoutLookup layout, int32_t* keys);

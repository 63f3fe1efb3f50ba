// What the natives of the managed GUI classes share: the argument record of
// GUIStyle.Internal_Draw, the registration of the calls that make and free
// native storage, and the bookkeeping of the events that managed objects own.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Rect.h"

class GUIStyle;
struct InputEvent;

// As the managed struct lays it out (sequential, natural alignment): an
// 8-byte pointer on this platform, so 40 bytes rather than 36.
struct MonoInternal_DrawArguments
{
    GUIStyle* target;
    Rectf position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};
static_assert(sizeof(void*) != 8 || sizeof(MonoInternal_DrawArguments) == 40, "the managed draw arguments: a pointer, four floats, four ints");

// The arguments of a text field's drawing, in the managed record's order.
struct MonoInternal_DrawWithTextSelectionArguments
{
    GUIStyle* target;
    Rectf position;
    int32_t firstPos;
    int32_t lastPos;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
    int32_t drawSelectionAsComposition;
};
static_assert(sizeof(void*) != 8 || sizeof(MonoInternal_DrawWithTextSelectionArguments) == 88,
              "the managed text-field arguments: a pointer, four floats, two ints, two colours, five ints");

// Registers Init, Cleanup, InitCopy and InitPtr of Event, Init and Cleanup of
// GUIStyleState and RectOffset, and Init, InitCopy, Cleanup and
// GetFontInternal of GUIStyle: the managed classes declare them privately.
void RegisterIMGUINativeStorageCalls();

// Whether a managed Event made this native event (Init or InitCopy) and
// still owns it.
bool IsEventOwnedByManagedObject(const InputEvent* event);

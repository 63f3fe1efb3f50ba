// One user-interface event as the immediate-mode GUI and the scripts' event API
// consume it: a mouse press, release, move or drag, a key press or release, a
// scroll, a repaint or layout pass, a drag-and-drop step, or a named command.
//
// The platform layer builds events from window-system events and queues them
// (GUIEventManager). An event owns its command name and is passed and queued by
// value: copying duplicates the name.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"

struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11,
        kUsed = 12,
        kValidateCommand = 13,
        kExecuteCommand = 14,
        kContextClick = 15,
        // Never created here; the queue refuses it.
        kDragExited = 16
    };

    enum Modifiers
    {
        kShift = 1,
        kControl = 2,
        kAlt = 4,
        kCommand = 8,
        kNumeric = 16,
        kCapsLock = 32,
        // Keys that produce no character: arrows, navigation and function keys,
        // backspace and delete.
        kFunctionKey = 64
    };

    // A mouse-button number as the remote-screen input simulation passes it.
    typedef int32_t MouseButton;

    int32_t type;
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keycode;
    // Owned; null when the event names no command.
    char* commandString;

    // Every member zero and the type kIgnore.
    InputEvent() { Init(); }
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    void Init();
    void SetCommandString(const char* name);

    // A validate (or, with execute, an execute) command event.
    static InputEvent CommandStringEvent(const char* name, bool execute);
    // The event described on the console.
    void Debug() const;
    // The text Debug prints.
    static const char* GetTypeName(int type);
};

// What the window-system key handling applies to a key event before queueing
// it: control clears the character, the keypad keys lose the function-key bit,
// the non-character keys gain it and lose their character, and a carriage
// return becomes a line feed.
void SanitizeKeyEvent(InputEvent& event);

// A drag-and-drop source of the GUI. The player defines none.
class InputInterface
{
public:
    virtual ~InputInterface() {}
    virtual int GetDragAndDropTarget() = 0;
    virtual int PerformDrag(const InputEvent& event);
    virtual int UpdateDrag(const InputEvent& event);
};

/*
 * Manages the command name an event owns, describes events on the console and normalises key
 * events. Copying, assigning and setting a name all go through DuplicateString, and FreeString
 * releases the old text, so no two events share a buffer.
 */
#include "Runtime/Engine/Input/InputEvent.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
// Null comes back for null text and also when the allocation fails; the event then simply has no
// command name.
char* DuplicateString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(VEZOD_MALLOC(kMemInput, size));
    if (copy != nullptr)
        memcpy(copy, text, size);
    return copy;
}

void FreeString(char*& text)
{
    if (text != nullptr)
        VEZOD_FREE(kMemInput, text);
    text = nullptr;
}
}  // namespace

// Overwrites the name pointer without freeing it, so it suits only an event that owns no name, as
// in the constructor.
void InputEvent::Init()
{
    type = kIgnore;
    mousePosition = Vector2f(0.0f, 0.0f);
    delta = Vector2f(0.0f, 0.0f);
    button = 0;
    modifiers = 0;
    pressure = 0.0f;
    clickCount = 0;
    character = 0;
    keycode = 0;
    commandString = nullptr;
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type),
      mousePosition(other.mousePosition),
      delta(other.delta),
      button(other.button),
      modifiers(other.modifiers),
      pressure(other.pressure),
      clickCount(other.clickCount),
      character(other.character),
      keycode(other.keycode),
      commandString(DuplicateString(other.commandString))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    // Duplicated before the old name is freed, so a name that is a part of
    // this event's own string survives.
    char* name = DuplicateString(other.commandString);
    FreeString(commandString);
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    commandString = name;
    return *this;
}

InputEvent::~InputEvent()
{
    FreeString(commandString);
}

void InputEvent::SetCommandString(const char* name)
{
    // Copied before the old name is freed, so passing the event's own string works.
    char* copy = DuplicateString(name);
    FreeString(commandString);
    commandString = copy;
}

InputEvent InputEvent::CommandStringEvent(const char* name, bool execute)
{
    InputEvent event;
    event.type = execute ? kExecuteCommand : kValidateCommand;
    event.SetCommandString(name);
    return event;
}

const char* InputEvent::GetTypeName(int type)
{
    static const char* const kNames[] = {"kMouseDown", "kMouseUp", "kMouseMove", "kMouseDrag", "kKeyDown", "kKeyUp",
                                         "kScrollWheel", "kRepaint", "kLayout", "kDragUpdated", "kDragPerform", "kIgnore",
                                         "kUsed", "kValidateCommand", "kExecuteCommand", "kContextClick"};
    // The table ends at kContextClick (15), so kDragExited (16) is reported as unknown.
    if (type < 0 || type > kContextClick)
        return "<unknown>";
    return kNames[type];
}

void InputEvent::Debug() const
{
    std::string text = Format("Event: %s\n", GetTypeName(type));
    // These tests rely on the enum's order: 0 to 3 are mouse events and 4 to 6 are keys and
    // scrolling. Other types print only their name and modifiers.
    if (type >= kMouseDown && type <= kMouseDrag)
    {
        text += Format("  Pos (%f, %f) \t   Delta: (%f, %f)\n", mousePosition.x, mousePosition.y, delta.x, delta.y);
        text += Format("  Button: %d", button);
        text += Format("  Click count: %d", clickCount);
    }
    else if (type >= kKeyDown && type <= kScrollWheel)
    {
        if (character >= 32 && character <= 127)
            text += Format("  character: '%c'\n", character);
        else
            text += Format("  character: code %d\n", character);
        text += Format("  keycode: '%d'\n", keycode);
    }
    text += "  Mod: ";
    static const char* const kModifierNames[] = {"shift ", "ctrl ", "alt ", "cmd ", "num ", "capslock ", "fkey "};
    for (int bit = 0; bit < 7; ++bit)
    {
        // Bit n selects name n, so modifiers of 5 (1 + 4) print "shift alt ".
        if (modifiers & (1 << bit))
            text += kModifierNames[bit];
    }
    if ((modifiers & 0x7F) == 0)
        text += "none ";
    text += "\n";
    // Passed as an argument, not as the format, because a typed percent sign may be in the text.
    printf_console("%s", text.c_str());
}

void SanitizeKeyEvent(InputEvent& event)
{
    // Done first, so a carriage return pressed with control is already 0 and does not become a
    // line feed below.
    if (event.modifiers & InputEvent::kControl)
        event.character = 0;
    int key = event.keycode;
    if (key >= 256 && key <= 272)
        event.modifiers &= ~InputEvent::kFunctionKey;
    // Insert (277) produces no character either but is not in this set.
    bool noCharacterKey = key == 8 || key == 127 || (key >= 273 && key <= 276) || (key >= 278 && key <= 296);
    if (noCharacterKey)
    {
        // Key 276 gains the bit and loses its character, while 277 passes through to the carriage
        // return test.
        event.modifiers |= InputEvent::kFunctionKey;
        event.character = 0;
        return;
    }
    if (event.character == 13)
        event.character = 10;
}

// The default for a source that does not override it: the event is ignored.
int InputInterface::PerformDrag(const InputEvent&)
{
    return 0;
}

int InputInterface::UpdateDrag(const InputEvent&)
{
    return 0;
}

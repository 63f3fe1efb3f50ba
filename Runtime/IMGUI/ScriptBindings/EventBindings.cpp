// VezodEngine.Event: a managed event carries its native event in its pointer
// field. Events made by Init or InitCopy are owned by their managed object
// and freed by its Cleanup; an event stored by InitPtr (the master event the
// GUI state reads) is not, and Cleanup never frees the GUI state's current
// event whoever made it.
#include <set>

#include "Runtime/IMGUI/Generated/ExportEventBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputEvent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/ScriptBindings/IMGUIBindings.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"

namespace
{
std::set<const InputEvent*>& OwnedEvents()
{
    static std::set<const InputEvent*> s_Owned;
    return s_Owned;
}

InputEvent* NewOwnedEvent()
{
    InputEvent* event = VEZOD_NEW(InputEvent, kMemEditorGui)();
    event->Init();
    OwnedEvents().insert(event);
    return event;
}

bool IsCurrentEvent(const InputEvent* event)
{
    GUIState* state = GetGUIStatePtr();
    return state != nullptr && state->m_CurrentEvent == event;
}

void Event_CUSTOM_Init(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    self.SetPtr(NewOwnedEvent());
}

void Event_CUSTOM_Cleanup(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    InputEvent* event = self.GetPtr();
    // The storage the GUI state reads stays, and stays the object's: a script
    // that cleans up the current event keeps an event it can still read.
    if (event != nullptr && IsCurrentEvent(event))
        return;
    self.SetPtr(nullptr);
    // Only what Init or InitCopy made.
    if (event == nullptr || OwnedEvents().count(event) == 0)
        return;
    OwnedEvents().erase(event);
    VEZOD_DELETE(event, kMemEditorGui);
}

void Event_CUSTOM_InitCopy(ScriptingObjectWithIntPtrField<InputEvent> self, ScriptingObjectWithIntPtrField<InputEvent> other)
{
    const InputEvent* source = Bindings::Resolve(other);
    if (source == nullptr)
        return;
    InputEvent* copy = NewOwnedEvent();
    *copy = *source;
    self.SetPtr(copy);
}

void Event_CUSTOM_InitPtr(ScriptingObjectWithIntPtrField<InputEvent> self, void* pointer)
{
    self.SetPtr(static_cast<InputEvent*>(pointer));
}
}  // namespace

bool IsEventOwnedByManagedObject(const InputEvent* event)
{
    return OwnedEvents().count(event) != 0;
}

void RegisterEventStorageCalls()
{
    RegisterInternalCall("VezodEngine.Event::Init", reinterpret_cast<const void*>(&Event_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.Event::Cleanup", reinterpret_cast<const void*>(&Event_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.Event::InitCopy", reinterpret_cast<const void*>(&Event_CUSTOM_InitCopy));
    RegisterInternalCall("VezodEngine.Event::InitPtr", reinterpret_cast<const void*>(&Event_CUSTOM_InitPtr));
}

int Event_Get_Custom_PropRawType(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    const InputEvent* event = Bindings::Resolve(self);
    return event != nullptr ? event->type : 0;
}

int Event_Get_Custom_PropType(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    const InputEvent* event = Bindings::Resolve(self);
    if (event == nullptr)
        return 0;
    GUIState* state = GetGUIStatePtr();
    return state != nullptr ? IMGUI::GetEventType(*state, *event) : event->type;
}

void Event_Set_Custom_PropType(ScriptingObjectWithIntPtrField<InputEvent> self, int value)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->type = value;
}

int Event_CUSTOM_GetTypeForControl(ScriptingObjectWithIntPtrField<InputEvent> self, int controlID)
{
    const InputEvent* event = Bindings::Resolve(self);
    if (event == nullptr)
        return 0;
    GUIState* state = GetGUIStatePtr();
    return state != nullptr ? IMGUI::GetEventTypeForControl(*state, *event, controlID) : event->type;
}

void Event_CUSTOM_INTERNAL_CALL_Internal_SetMousePosition(ScriptingObjectWithIntPtrField<InputEvent> self, Vector2fIcall& value)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->mousePosition = Vector2f(value.x, value.y);
}

void Event_CUSTOM_Internal_GetMousePosition(ScriptingObjectWithIntPtrField<InputEvent> self, Vector2fIcall& value)
{
    if (const InputEvent* event = Bindings::Resolve(self))
        value = Vector2fIcall{event->mousePosition.x, event->mousePosition.y};
}

void Event_CUSTOM_INTERNAL_CALL_Internal_SetMouseDelta(ScriptingObjectWithIntPtrField<InputEvent> self, Vector2fIcall& value)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->delta = Vector2f(value.x, value.y);
}

void Event_CUSTOM_Internal_GetMouseDelta(ScriptingObjectWithIntPtrField<InputEvent> self, Vector2fIcall& value)
{
    if (const InputEvent* event = Bindings::Resolve(self))
        value = Vector2fIcall{event->delta.x, event->delta.y};
}

int Event_Get_Custom_PropButton(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    const InputEvent* event = Bindings::Resolve(self);
    return event != nullptr ? event->button : 0;
}

void Event_Set_Custom_PropButton(ScriptingObjectWithIntPtrField<InputEvent> self, int value)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->button = value;
}

int Event_Get_Custom_PropModifiers(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    const InputEvent* event = Bindings::Resolve(self);
    return event != nullptr ? event->modifiers : 0;
}

void Event_Set_Custom_PropModifiers(ScriptingObjectWithIntPtrField<InputEvent> self, int value)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->modifiers = value;
}

float Event_Get_Custom_PropPressure(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    const InputEvent* event = Bindings::Resolve(self);
    return event != nullptr ? event->pressure : 0.0f;
}

void Event_Set_Custom_PropPressure(ScriptingObjectWithIntPtrField<InputEvent> self, float value)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->pressure = value;
}

int Event_Get_Custom_PropClickCount(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    const InputEvent* event = Bindings::Resolve(self);
    return event != nullptr ? event->clickCount : 0;
}

void Event_Set_Custom_PropClickCount(ScriptingObjectWithIntPtrField<InputEvent> self, int value)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->clickCount = value;
}

unsigned short Event_Get_Custom_PropCharacter(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    const InputEvent* event = Bindings::Resolve(self);
    return event != nullptr ? event->character : 0;
}

void Event_Set_Custom_PropCharacter(ScriptingObjectWithIntPtrField<InputEvent> self, unsigned short value)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->character = value;
}

MonoString* Event_Get_Custom_PropCommandName(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    const InputEvent* event = Bindings::Resolve(self);
    if (event == nullptr)
        return nullptr;
    return scripting_string_new(event->commandString != nullptr ? event->commandString : "");
}

void Event_Set_Custom_PropCommandName(ScriptingObjectWithIntPtrField<InputEvent> self, ICallString value)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->SetCommandString(value.AsUTF8().c_str());
}

int Event_Get_Custom_PropKeyCode(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    const InputEvent* event = Bindings::Resolve(self);
    return event != nullptr ? event->keycode : 0;
}

void Event_Set_Custom_PropKeyCode(ScriptingObjectWithIntPtrField<InputEvent> self, int value)
{
    // Stored in 16 bits.
    if (InputEvent* event = Bindings::Resolve(self))
        event->keycode = static_cast<uint16_t>(value);
}

void Event_CUSTOM_Internal_SetNativeEvent(void* pointer)
{
    if (GUIState* state = GetGUIStatePtr())
        state->Internal_SetManagedEvent(static_cast<InputEvent*>(pointer));
}

void Event_CUSTOM_Use(ScriptingObjectWithIntPtrField<InputEvent> self)
{
    if (InputEvent* event = Bindings::Resolve(self))
        event->type = InputEvent::kUsed;
}

ScriptingBool Event_CUSTOM_PopEvent(ScriptingObjectWithIntPtrField<InputEvent> outEvent)
{
    InputEvent* event = Bindings::Resolve(outEvent);
    if (event == nullptr)
        return 0;
    return GetGUIEventManager().PopEvent(*event) ? 1 : 0;
}

int Event_CUSTOM_GetEventCount()
{
    return static_cast<int>(GetGUIEventManager().GetEventCount());
}

// VezodEngine.Cursor: the cursor's visibility and lock state, kept by the
// platform shell's screen manager.
#include "Runtime/Bindings/Generated/ExportCursorBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/Object.h"

ScriptingBool Cursor_Get_Custom_PropVisible()
{
    return GetScreenManager().GetShowCursor();
}

void Cursor_Set_Custom_PropVisible(ScriptingBool value)
{
    GetScreenManager().SetShowCursor(value != 0);
}

int Cursor_Get_Custom_PropLockState()
{
    return GetScreenManager().GetLockCursor();
}

void Cursor_Set_Custom_PropLockState(int value)
{
    GetScreenManager().SetLockCursor(static_cast<CursorLockMode>(value));
}

void Cursor_CUSTOM_INTERNAL_CALL_SetCursor(ReadOnlyScriptingObjectOfType<Texture2D> texture, Vector2fIcall& hotspot, int cursorMode)
{
    // A null or destroyed texture gives the default cursor back; only objects
    // still in memory count, nothing is loaded for a cursor.
    MonoObject* wrapper = texture.GetScriptingObject();
    Object* object = wrapper != nullptr ? Object::IDToPointer(Scripting::GetInstanceIDFromScriptingWrapper(wrapper)) : nullptr;
    GetScreenManager().SetCursor(object, Vector2f(hotspot.x, hotspot.y), cursorMode);
}

// VezodEngine.Cursor: the cursor's visibility and lock state, kept by the
// platform shell's screen manager.
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Bindings/Native/BindingHelpers.h"
#include "Runtime/Player/Screen/ScreenManager.h"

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

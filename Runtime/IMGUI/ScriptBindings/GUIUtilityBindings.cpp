// VezodEngine.GUIUtility and VezodEngine.GUIClip: control IDs, the hot and
// keyboard controls, skins, the clipboard and the clip stack of the GUI state.
#include "Runtime/IMGUI/Generated/ExportGUIUtilityBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindows.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"

namespace
{
// The state is fetched anew on each call and not cached, so a native works on whatever state
// GetGUIState() returns at that moment.
GUIState& UtilityState()
{
    return GetGUIState();
}

// The clip stack is a member of the GUI state, so it changes together with the control IDs and the
// keyboard control when the state does.
GUIClipState& Clips()
{
    return GetGUIState().m_ClipState;
}

InputEvent& Current()
{
    return GetGUIState().GetCurrentEvent();
}

// A missing skin reaches managed code as a null reference; without the test GetInstance would be
// called on a null pointer.
MonoObject* SkinObject(MonoBehaviour* skin)
{
    return skin != nullptr ? skin->GetInstance() : nullptr;
}
}  // namespace

float GUIUtility_CUSTOM_Internal_GetPixelsPerPoint()
{
    return UtilityState().m_PixelsPerPoint;
}

// The focus value is cast without a range check, so a number outside FocusType goes on to
// GetControlID as it is.
int GUIUtility_CUSTOM_GetControlID(int hint, int focus)
{
    return UtilityState().GetControlID(hint, static_cast<FocusType>(focus));
}

int GUIUtility_CUSTOM_INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focusType, Rectf& rect)
{
    return UtilityState().GetControlID(hint, static_cast<FocusType>(focusType), rect);
}

// Takes no hint: the number comes from the object behind m_EternalGUIState, which also holds the
// hot control, and not from GetControlID.
int GUIUtility_CUSTOM_GetPermanentControlID()
{
    return UtilityState().m_EternalGUIState->GetNextUniqueID();
}

int GUIUtility_CUSTOM_Internal_GetHotControl()
{
    return UtilityState().m_EternalGUIState->m_HotControl;
}

void GUIUtility_CUSTOM_Internal_SetHotControl(int value)
{
    UtilityState().m_EternalGUIState->m_HotControl = value;
}

void GUIUtility_CUSTOM_UpdateUndoName()
{
}

int GUIUtility_Get_Custom_PropKeyboardControl()
{
    return UtilityState().m_KeyboardControl;
}

// The keyboard control sits in the GUI state itself, the hot control in m_EternalGUIState, so
// setting one leaves the other as it was.
void GUIUtility_Set_Custom_PropKeyboardControl(int value)
{
    UtilityState().m_KeyboardControl = value;
}

void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(ScriptingBool value)
{
    // Without a GUI manager the flag is dropped silently.
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetDidGUIWindowsEatLastEvent(value != 0);
}

MonoString* GUIUtility_Get_Custom_PropSystemCopyBuffer()
{
    IDesktopShell* shell = GetIDesktopShell();
    // Without a desktop shell the text is empty, so the caller still gets a string made by
    // scripting_string_new and no special case.
    const std::string text = shell != nullptr ? shell->GetCopyBuffer() : std::string();
    return scripting_string_new(text.data(), static_cast<unsigned>(text.size()));
}

// Without a desktop shell the text is lost without an error, and a later read of the buffer gives
// an empty string.
void GUIUtility_Set_Custom_PropSystemCopyBuffer(ICallString value)
{
    if (IDesktopShell* shell = GetIDesktopShell())
        shell->SetCopyBuffer(value.AsUTF8());
}

MonoObject* GUIUtility_CUSTOM_Internal_GetDefaultSkin(int skinMode)
{
    return SkinObject(GetDefaultSkin(skinMode));
}

MonoObject* GUIUtility_CUSTOM_Internal_GetBuiltinSkin(int skin)
{
    return SkinObject(GetBuiltinSkin(skin));
}

void GUIUtility_CUSTOM_Internal_ExitGUI()
{
}

int GUIUtility_CUSTOM_Internal_GetGUIDepth()
{
    return UtilityState().m_OnGUIDepth;
}

ScriptingBool GUIUtility_Get_Custom_PropMouseUsed()
{
    return UtilityState().m_MouseUsed != 0 ? 1 : 0;
}

void GUIUtility_Set_Custom_PropMouseUsed(ScriptingBool value)
{
    UtilityState().m_MouseUsed = value != 0 ? 1 : 0;
}

ScriptingBool GUIUtility_Get_Custom_PropHasModalWindow()
{
    // The window list may be absent, so it is tested before its modal window is read; no list
    // counts as no modal window.
    const GUIState& state = UtilityState();
    return state.m_Windows != nullptr && state.m_Windows->m_ModalWindow != nullptr ? 1 : 0;
}

ScriptingBool GUIUtility_Get_Custom_PropTextFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput() ? 1 : 0;
}

void GUIUtility_Set_Custom_PropTextFieldInput(ScriptingBool value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value != 0);
}

// The vectors cross the managed boundary as Vector2fIcall and are rebuilt as Vector2f here. The
// stack and the current event come from the same GUI state.
void GUIClip_CUSTOM_INTERNAL_CALL_Push(Rectf& screenRect, Vector2fIcall& scrollOffset, Vector2fIcall& renderOffset, ScriptingBool resetOffset)
{
    Clips().Push(Current(), screenRect, Vector2f(scrollOffset.x, scrollOffset.y), Vector2f(renderOffset.x, renderOffset.y), resetOffset != 0);
}

void GUIClip_CUSTOM_Pop()
{
    Clips().Pop(Current());
}

void GUIClip_CUSTOM_GetTopRect(Rectf& value)
{
    value = Clips().GetTopRect();
}

ScriptingBool GUIClip_Get_Custom_PropEnabled()
{
    return Clips().IsClipEnabled() ? 1 : 0;
}

// The argument is both input and output: the caller's point is replaced by the converted one. The
// rectangle variant and both Clip natives work in place too.
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2fIcall& pos)
{
    const Vector2f result = Clips().Unclip(Vector2f(pos.x, pos.y));
    pos = Vector2fIcall{result.x, result.y};
}

void GUIClip_CUSTOM_INTERNAL_get_topmostRect(Rectf& value)
{
    value = Clips().GetTopMostPhysicalRect();
}

void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Rect(Rectf& rect)
{
    rect = Clips().Unclip(rect);
}

void GUIClip_CUSTOM_INTERNAL_CALL_Clip_Vector2(Vector2fIcall& absolutePos)
{
    const Vector2f result = Clips().Clip(Vector2f(absolutePos.x, absolutePos.y));
    absolutePos = Vector2fIcall{result.x, result.y};
}

void GUIClip_CUSTOM_INTERNAL_CALL_Internal_Clip_Rect(Rectf& absoluteRect)
{
    absoluteRect = Clips().Clip(absoluteRect);
}

void GUIClip_CUSTOM_Reapply()
{
    Clips().Reapply(Current());
}

void GUIClip_CUSTOM_GetMatrix(Matrix4x4f& value)
{
    value = Clips().GetMatrix();
}

// Changing the matrix needs the current event, as Push, Pop and Reapply do; the getters read the
// clip state alone.
void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(Matrix4x4f& m)
{
    Clips().SetMatrix(Current(), m);
}

void GUIClip_CUSTOM_INTERNAL_get_visibleRect(Rectf& value)
{
    value = Clips().GetVisibleRect();
}

void GUIClip_CUSTOM_Internal_GetAbsoluteMousePosition(Vector2fIcall& value)
{
    const Vector2f& p = Clips().GetAbsoluteMousePosition();
    value = Vector2fIcall{p.x, p.y};
}

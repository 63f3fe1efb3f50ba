// VezodEngine.GUI and VezodEngine.GUILayoutUtility: the GUI settings of the
// current OnGUI call, tooltips, the native controls, named controls and the
// windows. Each call is a thin adapter over the GUI state of the process.
#include <vector>

#include "Runtime/IMGUI/Generated/ExportGUIBindings.h"
#include "Runtime/IMGUI/Generated/ExportGUILayoutUtilityBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindows.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Shading/Material.h"

namespace
{
GUIState& State()
{
    return GetGUIState();
}

MonoString* TooltipString(const UTF16String* tooltip)
{
    if (tooltip == nullptr)
        return nullptr;
    std::vector<uint16_t> units(tooltip->text, tooltip->text + tooltip->length);
    units.push_back(0);
    return MonoStringNewUTF16(units.data());
}

UTF16String ToUTF16(ICallString value)
{
    UTF16String text;
    if (!value.IsNull())
        UTF8ToUTF16String(value.AsUTF8().c_str(), text);
    return text;
}
}  // namespace

void GUI_CUSTOM_INTERNAL_get_color(ColorRGBAf& value)
{
    value = State().m_OnGUIState.m_Color;
}

void GUI_CUSTOM_INTERNAL_set_color(ColorRGBAf& value)
{
    State().m_OnGUIState.m_Color = value;
}

void GUI_CUSTOM_INTERNAL_get_backgroundColor(ColorRGBAf& value)
{
    value = State().m_OnGUIState.m_BackgroundColor;
}

void GUI_CUSTOM_INTERNAL_set_backgroundColor(ColorRGBAf& value)
{
    State().m_OnGUIState.m_BackgroundColor = value;
}

void GUI_CUSTOM_INTERNAL_get_contentColor(ColorRGBAf& value)
{
    value = State().m_OnGUIState.m_ContentColor;
}

void GUI_CUSTOM_INTERNAL_set_contentColor(ColorRGBAf& value)
{
    State().m_OnGUIState.m_ContentColor = value;
}

ScriptingBool GUI_Get_Custom_PropChanged()
{
    return State().m_OnGUIState.m_Changed != 0 ? 1 : 0;
}

void GUI_Set_Custom_PropChanged(ScriptingBool value)
{
    State().m_OnGUIState.m_Changed = value != 0 ? 1 : 0;
}

ScriptingBool GUI_Get_Custom_PropEnabled()
{
    return State().m_OnGUIState.m_Enabled != 0 ? 1 : 0;
}

void GUI_Set_Custom_PropEnabled(ScriptingBool value)
{
    State().m_OnGUIState.m_Enabled = value != 0 ? 1 : 0;
}

MonoString* GUI_CUSTOM_Internal_GetTooltip()
{
    const OnGUIState& settings = State().m_OnGUIState;
    return TooltipString(settings.m_MouseTooltip != nullptr ? settings.m_MouseTooltip : settings.m_KeyTooltip);
}

void GUI_CUSTOM_Internal_SetTooltip(ICallString value)
{
    const UTF16String text = ToUTF16(value);
    State().m_OnGUIState.SetMouseTooltip(text);
    State().m_OnGUIState.SetKeyTooltip(text);
}

MonoString* GUI_CUSTOM_Internal_GetMouseTooltip()
{
    return TooltipString(State().m_OnGUIState.m_MouseTooltip);
}

int GUI_Get_Custom_PropDepth()
{
    return State().m_OnGUIState.m_Depth;
}

void GUI_Set_Custom_PropDepth(int value)
{
    State().m_OnGUIState.m_Depth = value;
}

void GUI_CUSTOM_INTERNAL_CALL_DoLabel(Rectf& position, MonoObject* content, void* style)
{
    // Native style pointers are not checked by the tables; a disposed style's
    // zero is refused here.
    if (style == nullptr)
        return;
    IMGUI::GUILabel(State(), position, MonoGUIContentToTempNative(content), *static_cast<GUIStyle*>(style));
}

void GUI_CUSTOM_InitializeGUIClipTexture()
{
    InitializeGUIClipTexture();
}

MonoObject* GUI_Get_Custom_PropBlendMaterial()
{
    return Scripting::ScriptingWrapperFor(GetGUIBlendMaterial());
}

MonoObject* GUI_Get_Custom_PropBlitMaterial()
{
    return Scripting::ScriptingWrapperFor(GetGUIBlitMaterial());
}

ScriptingBool GUI_CUSTOM_INTERNAL_CALL_DoButton(Rectf& position, MonoObject* content, void* style)
{
    if (style == nullptr)
        return 0;
    return IMGUI::GUIButton(State(), position, MonoGUIContentToTempNative(content), *static_cast<GUIStyle*>(style)) ? 1 : 0;
}

void GUI_CUSTOM_SetNextControlName(ICallString name)
{
    State().m_OnGUIState.SetNameOfNextKeyboardControl(name.AsUTF8());
}

MonoString* GUI_CUSTOM_GetNameOfFocusedControl()
{
    return scripting_string_new(State().GetNameOfFocusedControl());
}

void GUI_CUSTOM_FocusControl(ICallString name)
{
    State().FocusKeyboardControl(name.AsUTF8());
}

ScriptingBool GUI_CUSTOM_INTERNAL_CALL_DoToggle(Rectf& position, int id, ScriptingBool value, MonoObject* content, void* style)
{
    if (style == nullptr)
        return value;
    return IMGUI::GUIToggle(State(), position, value != 0, MonoGUIContentToTempNative(content), *static_cast<GUIStyle*>(style), id) ? 1 : 0;
}

ScriptingBool GUI_Get_Custom_PropUsePageScrollbars()
{
    // The paging preference of the scroll bars is a macOS setting; without it
    // clicks in the track page, as where the setting is absent.
    return 1;
}

void GUI_CUSTOM_InternalRepaintEditorWindow()
{
}

void GUI_CUSTOM_INTERNAL_CALL_DoModalWindow(int id, Rectf& clientRect, MonoObject* func, MonoObject* content, ScriptingObjectWithIntPtrField<GUIStyle> style,
                                            MonoObject* skin, Rectf& value)
{
    GUIContent title = MonoGUIContentToTempNative(content);
    value = IMGUI::DoWindow(State(), id, clientRect, func, title, style.GetScriptingObject(), skin, true, true);
}

void GUI_CUSTOM_INTERNAL_CALL_DoWindow(int id, Rectf& clientRect, MonoObject* func, MonoObject* title, ScriptingObjectWithIntPtrField<GUIStyle> style,
                                       MonoObject* skin, ScriptingBool forceRectOnLayout, Rectf& value)
{
    GUIContent content = MonoGUIContentToTempNative(title);
    value = IMGUI::DoWindow(State(), id, clientRect, func, content, style.GetScriptingObject(), skin, forceRectOnLayout != 0, false);
}

void GUI_CUSTOM_INTERNAL_CALL_DragWindow(Rectf& position)
{
    IMGUI::DragWindow(State(), position);
}

void GUI_CUSTOM_BringWindowToFront(int windowID)
{
    IMGUI::BringWindowToFront(State(), windowID);
}

void GUI_CUSTOM_BringWindowToBack(int windowID)
{
    IMGUI::BringWindowToBack(State(), windowID);
}

void GUI_CUSTOM_FocusWindow(int windowID)
{
    IMGUI::FocusWindow(State(), windowID);
}

void GUI_CUSTOM_UnfocusWindow()
{
    IMGUI::FocusWindow(State(), -1);
}

void GUI_CUSTOM_Internal_BeginWindows()
{
    IMGUI::BeginWindows(State(), false, true);
}

void GUI_CUSTOM_Internal_EndWindows()
{
    IMGUI::EndWindows(State(), true);
}

void GUILayoutUtility_CUSTOM_Internal_GetWindowRect(int windowID, Rectf& value)
{
    value = IMGUI::GetWindowRect(State(), windowID);
}

void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int windowID, Rectf& r)
{
    IMGUI::MoveWindowFromLayout(State(), windowID, r);
}

void GUILayoutUtility_CUSTOM_GetWindowsBounds(Rectf& value)
{
    value = IMGUI::GetWindowsBounds(State());
}

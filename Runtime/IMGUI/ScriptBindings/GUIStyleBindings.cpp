// VezodEngine.GUIStyleState, VezodEngine.RectOffset and VezodEngine.GUIStyle:
// each managed object keeps the address of its native value in its first
// field. A managed state or offset either owns a value made by its Init or
// points into a style (GetStyleStatePtr, GetRectOffsetPtr); the managed side
// calls Cleanup only for what Init made.
#include <cstring>

#include "Runtime/IMGUI/Generated/ExportGUISkinBindings.h"
#include "Runtime/IMGUI/Generated/ExportGUIStyleBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ScriptBindings/IMGUIBindings.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

void RegisterEventStorageCalls();

namespace
{
template<class T>
void DeleteNative(ScriptingObjectWithIntPtrField<T> self)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    T* native = self.GetPtr();
    self.SetPtr(nullptr);
    delete native;
}

int InstanceIDOf(MonoObject* wrapper)
{
    Object* object = Scripting::GetCachedPtrFromScriptingWrapper(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

MonoObject* ReferenceObject(int instanceID, MonoClass* declared, const char* field)
{
    if (instanceID == 0)
        return nullptr;
    return ScriptFieldReferenceToObject(instanceID, declared, kNoTransferInstructionFlags, field);
}

MonoClass* EngineObjectClass()
{
    return GetScriptingManager().GetCommonClasses().engineObject;
}

void GUIStyleState_CUSTOM_Init(ScriptingObjectWithIntPtrField<GUIStyleState> self)
{
    self.SetPtr(new GUIStyleState());
}

void GUIStyleState_CUSTOM_Cleanup(ScriptingObjectWithIntPtrField<GUIStyleState> self)
{
    DeleteNative(self);
}

void RectOffset_CUSTOM_Init(ScriptingObjectWithIntPtrField<RectOffset> self)
{
    self.SetPtr(new RectOffset());
}

void RectOffset_CUSTOM_Cleanup(ScriptingObjectWithIntPtrField<RectOffset> self)
{
    DeleteNative(self);
}

void GUIStyle_CUSTOM_Init(ScriptingObjectWithIntPtrField<GUIStyle> self)
{
    self.SetPtr(new GUIStyle());
}

void GUIStyle_CUSTOM_InitCopy(ScriptingObjectWithIntPtrField<GUIStyle> self, ScriptingObjectWithIntPtrField<GUIStyle> other)
{
    const GUIStyle* source = Bindings::Resolve(other);
    if (source != nullptr)
        self.SetPtr(new GUIStyle(*source));
}

void GUIStyle_CUSTOM_Cleanup(ScriptingObjectWithIntPtrField<GUIStyle> self)
{
    DeleteNative(self);
}

// The managed object of the style's font reference; null for none and for an
// object that is gone.
MonoObject* GUIStyle_CUSTOM_GetFontInternal(ScriptingObjectWithIntPtrField<GUIStyle> self)
{
    const GUIStyle* style = self.GetPtr();
    if (style == nullptr)
        return nullptr;
    return ReferenceObject(style->m_Font.GetInstanceID(), EngineObjectClass(), "m_Font");
}

// A native style address from managed code: a null one (a disposed style's
// pointer) raises "GetRef" instead of being followed.
GUIStyle* StyleAt(void* target)
{
    if (target == nullptr)
        Bindings::SetPendingGetRefException();
    return static_cast<GUIStyle*>(target);
}

// The content of prefix labels, kept apart from the shared temporary content.
GUIContent& TempPrefixLabelContent()
{
    static GUIContent s_TempPrefixLabelGUIContent;
    return s_TempPrefixLabelGUIContent;
}

// The caret blink interval in sixtieths of a second. This platform has no
// system setting for it: half a second, a flash speed of 2.
constexpr float kCaretTimeSixtieths = 30.0f;
}  // namespace

void RegisterIMGUINativeStorageCalls()
{
    RegisterEventStorageCalls();
    RegisterInternalCall("VezodEngine.GUIStyleState::Init", reinterpret_cast<const void*>(&GUIStyleState_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.GUIStyleState::Cleanup", reinterpret_cast<const void*>(&GUIStyleState_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.RectOffset::Init", reinterpret_cast<const void*>(&RectOffset_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.RectOffset::Cleanup", reinterpret_cast<const void*>(&RectOffset_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.GUIStyle::Init", reinterpret_cast<const void*>(&GUIStyle_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.GUIStyle::InitCopy", reinterpret_cast<const void*>(&GUIStyle_CUSTOM_InitCopy));
    RegisterInternalCall("VezodEngine.GUIStyle::Cleanup", reinterpret_cast<const void*>(&GUIStyle_CUSTOM_Cleanup));
    RegisterInternalCall("VezodEngine.GUIStyle::GetFontInternal", reinterpret_cast<const void*>(&GUIStyle_CUSTOM_GetFontInternal));
}

// ---------------------------------------------------------------------------
// GUIStyleState

void GUIStyleState_CUSTOM_SetBackgroundInternal(ScriptingObjectWithIntPtrField<GUIStyleState> self, ReadOnlyScriptingObjectOfType<Texture2D> value)
{
    if (GUIStyleState* state = Bindings::Resolve(self))
        state->background.SetInstanceID(InstanceIDOf(value.GetScriptingObject()));
}

MonoObject* GUIStyleState_CUSTOM_GetBackgroundInternal(ScriptingObjectWithIntPtrField<GUIStyleState> self)
{
    const GUIStyleState* state = Bindings::Resolve(self);
    if (state == nullptr)
        return nullptr;
    return ReferenceObject(state->background.GetInstanceID(), EngineObjectClass(), "m_Background");
}

void GUIStyleState_CUSTOM_INTERNAL_get_textColor(ScriptingObjectWithIntPtrField<GUIStyleState> self, ColorRGBAf& value)
{
    if (const GUIStyleState* state = Bindings::Resolve(self))
        value = state->textColor;
}

void GUIStyleState_CUSTOM_INTERNAL_set_textColor(ScriptingObjectWithIntPtrField<GUIStyleState> self, ColorRGBAf& value)
{
    if (GUIStyleState* state = Bindings::Resolve(self))
        state->textColor = value;
}

// ---------------------------------------------------------------------------
// RectOffset

#define VEZOD_RECT_OFFSET_FIELD(Name, field)                                              \
    int RectOffset_Get_Custom_Prop##Name(ScriptingObjectWithIntPtrField<RectOffset> self) \
    {                                                                                     \
        const RectOffset* offset = Bindings::Resolve(self);                               \
        return offset != nullptr ? offset->field : 0;                                     \
    }                                                                                     \
    void RectOffset_Set_Custom_Prop##Name(ScriptingObjectWithIntPtrField<RectOffset> self, int value) \
    {                                                                                     \
        if (RectOffset* offset = Bindings::Resolve(self))                                 \
            offset->field = value;                                                        \
    }
VEZOD_RECT_OFFSET_FIELD(Left, left)
VEZOD_RECT_OFFSET_FIELD(Right, right)
VEZOD_RECT_OFFSET_FIELD(Top, top)
VEZOD_RECT_OFFSET_FIELD(Bottom, bottom)
#undef VEZOD_RECT_OFFSET_FIELD

int RectOffset_Get_Custom_PropHorizontal(ScriptingObjectWithIntPtrField<RectOffset> self)
{
    const RectOffset* offset = Bindings::Resolve(self);
    return offset != nullptr ? offset->GetHorizontal() : 0;
}

int RectOffset_Get_Custom_PropVertical(ScriptingObjectWithIntPtrField<RectOffset> self)
{
    const RectOffset* offset = Bindings::Resolve(self);
    return offset != nullptr ? offset->GetVertical() : 0;
}

void RectOffset_CUSTOM_INTERNAL_CALL_Add(ScriptingObjectWithIntPtrField<RectOffset> self, Rectf& rect, Rectf& value)
{
    if (const RectOffset* o = Bindings::Resolve(self))
        value = Rectf(rect.x - o->left, rect.y - o->top, rect.width + o->left + o->right, rect.height + o->top + o->bottom);
}

void RectOffset_CUSTOM_INTERNAL_CALL_Remove(ScriptingObjectWithIntPtrField<RectOffset> self, Rectf& rect, Rectf& value)
{
    if (const RectOffset* o = Bindings::Resolve(self))
        value = Rectf(rect.x + o->left, rect.y + o->top, rect.width - o->left - o->right, rect.height - o->top - o->bottom);
}

// ---------------------------------------------------------------------------
// GUIStyle

MonoString* GUIStyle_Get_Custom_PropName(ScriptingObjectWithIntPtrField<GUIStyle> self)
{
    const GUIStyle* style = Bindings::Resolve(self);
    return style != nullptr ? scripting_string_new(style->m_Name) : nullptr;
}

void GUIStyle_Set_Custom_PropName(ScriptingObjectWithIntPtrField<GUIStyle> self, ICallString value)
{
    if (GUIStyle* style = Bindings::Resolve(self))
        style->m_Name = value.AsUTF8();
}

void* GUIStyle_CUSTOM_GetStyleStatePtr(ScriptingObjectWithIntPtrField<GUIStyle> self, int idx)
{
    GUIStyle* style = Bindings::Resolve(self);
    if (style == nullptr || idx < 0 || idx >= GUIStyle::kStateCount)
        return nullptr;
    return &style->m_States[idx];
}

void GUIStyle_CUSTOM_AssignStyleState(ScriptingObjectWithIntPtrField<GUIStyle> self, int idx, void* srcStyleState)
{
    GUIStyle* style = Bindings::Resolve(self);
    if (style == nullptr || idx < 0 || idx >= GUIStyle::kStateCount || srcStyleState == nullptr)
        return;
    style->m_States[idx] = *static_cast<const GUIStyleState*>(srcStyleState);
}

void* GUIStyle_CUSTOM_GetRectOffsetPtr(ScriptingObjectWithIntPtrField<GUIStyle> self, int idx)
{
    GUIStyle* style = Bindings::Resolve(self);
    if (style == nullptr || idx < 0 || idx >= GUIStyle::kOffsetCount)
        return nullptr;
    return &style->m_Offsets[idx];
}

void GUIStyle_CUSTOM_AssignRectOffset(ScriptingObjectWithIntPtrField<GUIStyle> self, int idx, void* srcRectOffset)
{
    GUIStyle* style = Bindings::Resolve(self);
    if (style == nullptr || idx < 0 || idx >= GUIStyle::kOffsetCount || srcRectOffset == nullptr)
        return;
    style->m_Offsets[idx] = *static_cast<const RectOffset*>(srcRectOffset);
}

#define VEZOD_STYLE_FIELD(Name, field, Type, Stored)                                       \
    Type GUIStyle_Get_Custom_Prop##Name(ScriptingObjectWithIntPtrField<GUIStyle> self)     \
    {                                                                                      \
        const GUIStyle* style = Bindings::Resolve(self);                                   \
        return style != nullptr ? static_cast<Type>(style->field) : Type();                \
    }                                                                                      \
    void GUIStyle_Set_Custom_Prop##Name(ScriptingObjectWithIntPtrField<GUIStyle> self, Type value) \
    {                                                                                      \
        if (GUIStyle* style = Bindings::Resolve(self))                                     \
            style->field = Stored;                                                         \
    }
VEZOD_STYLE_FIELD(ImagePosition, m_ImagePosition, int, value)
VEZOD_STYLE_FIELD(Alignment, m_Alignment, int, value)
VEZOD_STYLE_FIELD(WordWrap, m_WordWrap, ScriptingBool, value != 0)
VEZOD_STYLE_FIELD(Clipping, m_TextClipping, int, value)
VEZOD_STYLE_FIELD(FixedWidth, m_FixedWidth, float, value)
VEZOD_STYLE_FIELD(FixedHeight, m_FixedHeight, float, value)
VEZOD_STYLE_FIELD(StretchWidth, m_StretchWidth, ScriptingBool, value != 0)
VEZOD_STYLE_FIELD(StretchHeight, m_StretchHeight, ScriptingBool, value != 0)
VEZOD_STYLE_FIELD(FontSize, m_FontSize, int, value)
VEZOD_STYLE_FIELD(FontStyle, m_FontStyle, int, value)
VEZOD_STYLE_FIELD(RichText, m_RichText, ScriptingBool, value != 0)
#undef VEZOD_STYLE_FIELD

void GUIStyle_CUSTOM_INTERNAL_get_contentOffset(ScriptingObjectWithIntPtrField<GUIStyle> self, Vector2fIcall& value)
{
    if (const GUIStyle* style = Bindings::Resolve(self))
        value = Vector2fIcall{style->m_ContentOffset.x, style->m_ContentOffset.y};
}

void GUIStyle_CUSTOM_INTERNAL_set_contentOffset(ScriptingObjectWithIntPtrField<GUIStyle> self, Vector2fIcall& value)
{
    if (GUIStyle* style = Bindings::Resolve(self))
        style->m_ContentOffset = Vector2f(value.x, value.y);
}

void GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset(ScriptingObjectWithIntPtrField<GUIStyle> self, Vector2fIcall& value)
{
    if (const GUIStyle* style = Bindings::Resolve(self))
        value = Vector2fIcall{style->m_ClipOffset.x, style->m_ClipOffset.y};
}

void GUIStyle_CUSTOM_INTERNAL_set_Internal_clipOffset(ScriptingObjectWithIntPtrField<GUIStyle> self, Vector2fIcall& value)
{
    if (GUIStyle* style = Bindings::Resolve(self))
        style->m_ClipOffset = Vector2f(value.x, value.y);
}

float GUIStyle_CUSTOM_Internal_GetLineHeight(void* target)
{
    const GUIStyle* style = StyleAt(target);
    return style != nullptr ? style->GetLineHeight() : 0.0f;
}

void GUIStyle_CUSTOM_SetFontInternal(ScriptingObjectWithIntPtrField<GUIStyle> self, MonoObject* value)
{
    if (GUIStyle* style = Bindings::Resolve(self))
        style->m_Font.SetInstanceID(InstanceIDOf(value));
}

void GUIStyle_CUSTOM_Internal_Draw(MonoObject* content, MonoInternal_DrawArguments& arguments)
{
    if (StyleAt(arguments.target) == nullptr)
        return;
    arguments.target->Draw(GetGUIState(), arguments.position, MonoGUIContentToTempNative(content), arguments.isHover != 0, arguments.isActive != 0,
                           arguments.on != 0, arguments.hasKeyboardFocus != 0);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_Draw2(void* style, Rectf& position, MonoObject* content, int controlID, ScriptingBool on)
{
    if (const GUIStyle* target = StyleAt(style))
        target->Draw(GetGUIState(), position, MonoGUIContentToTempNative(content), controlID, on != 0);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, Rectf& position, MonoObject* content, int controlID,
                                                            ScriptingBool on)
{
    const GUIStyle* target = StyleAt(style);
    if (target == nullptr)
        return;
    GUIContent& label = TempPrefixLabelContent();
    MonoGUIContentToNative(content, label);
    target->Draw(GetGUIState(), position, label, controlID, on != 0);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(void* style, Rectf& position, MonoObject* content, int pos, ColorRGBAf& cursorColor)
{
    if (const GUIStyle* target = StyleAt(style))
        target->DrawCursor(GetGUIState(), position, MonoGUIContentToTempNative(content), pos, cursorColor);
}

void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(MonoObject* screenContent, MonoInternal_DrawWithTextSelectionArguments& arguments)
{
    const GUIStyle* target = StyleAt(arguments.target);
    if (target == nullptr)
        return;
    target->DrawWithTextSelection(GetGUIState(), arguments.position, MonoGUIContentToTempNative(screenContent), arguments.isHover != 0,
                                  arguments.isActive != 0, arguments.on != 0, arguments.hasKeyboardFocus != 0,
                                  arguments.drawSelectionAsComposition != 0, arguments.firstPos, arguments.lastPos, arguments.cursorColor,
                                  arguments.selectionColor);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, Rectf& position, MonoObject* content, int cursorStringIndex,
                                                                   Vector2fIcall& ret)
{
    const GUIStyle* target = StyleAt(style);
    if (target == nullptr)
        return;
    const Vector2f pixel = target->GetCursorPixelPosition(position, MonoGUIContentToTempNative(content), cursorStringIndex);
    ret = Vector2fIcall{pixel.x, pixel.y};
}

int GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, Rectf& position, MonoObject* content,
                                                               Vector2fIcall& cursorPixelPosition)
{
    const GUIStyle* target = StyleAt(style);
    if (target == nullptr)
        return 0;
    return target->GetCursorStringIndex(position, MonoGUIContentToTempNative(content), Vector2f(cursorPixelPosition.x, cursorPixelPosition.y));
}

float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed()
{
    return 60.0f / kCaretTimeSixtieths;
}

float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr ? manager->GetCursorFlashTime() : 0.0f;
}

void GUIStyle_CUSTOM_SetDefaultFont(MonoObject* font)
{
    Object* object = Scripting::GetCachedPtrFromScriptingWrapper(font);
    GUIStyle::SetDefaultFont(object != nullptr && object->Is<TextRenderingPrivate::Font>() ? static_cast<TextRenderingPrivate::Font*>(object) : nullptr);
}

int GUIStyle_CUSTOM_Internal_GetNumCharactersThatFitWithinWidth(void* target, ICallString text, float width)
{
    if (StyleAt(target) == nullptr)
        return 0;
    UTF16String units;
    UTF8ToUTF16String(text.AsUTF8().c_str(), units);
    return StyleAt(target)->GetNumCharactersThatFitWithinWidth(units, width);
}

void GUIStyle_CUSTOM_Internal_CalcSize(void* target, MonoObject* content, Vector2fIcall& value)
{
    if (StyleAt(target) == nullptr)
        return;
    const Vector2f size = StyleAt(target)->CalcSize(MonoGUIContentToTempNative(content));
    value = Vector2fIcall{size.x, size.y};
}

float GUIStyle_CUSTOM_Internal_CalcHeight(void* target, MonoObject* content, float width)
{
    const GUIStyle* style = StyleAt(target);
    return style != nullptr ? style->CalcHeight(MonoGUIContentToTempNative(content), width) : 0.0f;
}

void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(void* target, MonoObject* content, float* minWidth, float* maxWidth)
{
    const GUIStyle* style = StyleAt(target);
    if (style != nullptr && minWidth != nullptr && maxWidth != nullptr)
        style->CalcMinMaxWidth(MonoGUIContentToTempNative(content), minWidth, maxWidth);
}

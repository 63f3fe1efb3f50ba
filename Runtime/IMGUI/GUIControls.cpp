/*
 * Converts managed GUI contents to native ones and runs the button, toggle and label against the
 * current event. On repaint a control draws; on other events the button and toggle go through one
 * shared click routine. That routine spreads a mouse click over two calls with the same control
 * ID: the press stores the ID as the hot control, the release clears it and reports. The generator
 * request works out a wrap width and passes the rest to the text module. The temporary content and
 * the cached field handles live between calls.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Base/Texture.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::TextMeshGenerator;

namespace
{
GUIContent* s_TempGUIContent = nullptr;

// The handles are valid only for klass, which is the cache key. It starts as null, which no
// object's class equals, so the first conversion fills the rest.
struct ContentFields
{
    MonoClass* klass = nullptr;
    MonoClassField* text = nullptr;
    MonoClassField* image = nullptr;
    MonoClassField* tooltip = nullptr;
};
ContentFields s_ContentFields;

// A missing field and a null reference both come back as null, so callers need not tell them
// apart.
MonoObject* ReadReference(MonoObject* object, MonoClassField* field)
{
    if (field == nullptr)
        return nullptr;
    MonoObject* value = nullptr;
    mono_field_get_value(object, field, &value);
    return value;
}

void BorrowManagedString(MonoObject* managed, UTF16String& out)
{
    // Emptied first, so that a null managed string does not leave the characters of an earlier
    // call in a reused content.
    out = UTF16String();
    if (managed == nullptr)
        return;
    MonoString* string = reinterpret_cast<MonoString*>(managed);
    out.BorrowString(reinterpret_cast<const UTF16*>(mono_string_chars(string)), mono_string_length(string));
}

}  // namespace

void MonoGUIContentToNative(MonoObject* managed, GUIContent& native)
{
    if (managed == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        native.Clear();
        return;
    }
    MonoClass* klass = mono_object_get_class(managed);
    // All three handles are replaced together when the class differs from the last one, so they
    // never mix two classes.
    if (klass != s_ContentFields.klass)
    {
        s_ContentFields.klass = klass;
        s_ContentFields.text = mono_class_get_field_from_name(klass, "m_Text");
        s_ContentFields.image = mono_class_get_field_from_name(klass, "m_Image");
        s_ContentFields.tooltip = mono_class_get_field_from_name(klass, "m_Tooltip");
    }
    BorrowManagedString(ReadReference(managed, s_ContentFields.text), native.m_Text);
    BorrowManagedString(ReadReference(managed, s_ContentFields.tooltip), native.m_Tooltip);
    Object* image = Scripting::GetCachedPtrFromScriptingWrapper(ReadReference(managed, s_ContentFields.image));
    // Only the ID is kept, not the pointer, so whoever needs the texture resolves it again and can
    // find it gone.
    native.m_Image = image != nullptr ? image->GetInstanceID() : 0;
}

// Each call overwrites the same object, so a caller that needs two contents at once must copy the
// first before asking for the second.
GUIContent& MonoGUIContentToTempNative(MonoObject* managed)
{
    if (s_TempGUIContent == nullptr)
        InitTempGUIContent();
    MonoGUIContentToNative(managed, *s_TempGUIContent);
    return *s_TempGUIContent;
}

void InitTempGUIContent()
{
    if (s_TempGUIContent == nullptr)
        s_TempGUIContent = new GUIContent();
}

void CleanupTempGUIContent()
{
    delete s_TempGUIContent;
    s_TempGUIContent = nullptr;
    // The handles go as well, so the next conversion looks them up afresh even for the same class
    // pointer.
    s_ContentFields = ContentFields();
}

namespace IMGUI
{
namespace
{
// The shared body of the button and the toggle; true when the control was clicked.
bool DoClickable(GUIState& state, const Rectf& position, int controlID)
{
    InputEvent& event = state.GetCurrentEvent();
    EternalGUIState& eternal = *state.m_EternalGUIState;
    // The type is asked for this control's ID, but consuming the event writes event.type itself,
    // which whatever reads the event later will see.
    switch (GetEventTypeForControl(state, event, controlID))
    {
        case InputEvent::kMouseDown:
            if (GUIRectContains(position, event.mousePosition))
            {
                // Claims the rest of the gesture: drag and release below act only for the ID
                // stored here, wherever the pointer is by then.
                eternal.m_HotControl = controlID;
                event.type = InputEvent::kUsed;
            }
            return false;
        case InputEvent::kMouseUp:
            // With a press on ID 5 and a release over ID 9, control 9 stops here and control 5
            // fails the rectangle test below, so neither is clicked.
            if (eternal.m_HotControl != controlID)
                return false;
            // Cleared before the rectangle test; otherwise a release outside would leave this
            // control hot.
            eternal.m_HotControl = 0;
            event.type = InputEvent::kUsed;
            if (!GUIRectContains(position, event.mousePosition))
                return false;
            state.m_OnGUIState.m_Changed = 1;
            return true;
        case InputEvent::kMouseDrag:
            if (eternal.m_HotControl == controlID)
                event.type = InputEvent::kUsed;
            return false;
        case InputEvent::kKeyDown:
            // 32 is the space character. The keyboard path needs focus instead of the hot control
            // and fires on the key press, not on its release.
            if (event.character == 32 && state.m_KeyboardControl == controlID)
            {
                event.type = InputEvent::kUsed;
                state.m_OnGUIState.m_Changed = 1;
                return true;
            }
            return false;
        default:
            return false;
    }
}
}  // namespace

bool GUIButton(GUIState& state, const Rectf& position, GUIContent& content, const GUIStyle& style, int controlID)
{
    if (GetEventTypeForControl(state, state.GetCurrentEvent(), controlID) == InputEvent::kRepaint)
    {
        // A repaint can never report a click, so the caller's reaction to true runs only in input
        // events.
        style.Draw(state, position, content, controlID, false);
        return false;
    }
    return DoClickable(state, position, controlID);
}

bool GUIButton(GUIState& state, const Rectf& position, GUIContent& content, const GUIStyle& style)
{
    // The ID has to come out the same in the mouse down and mouse up events, as the release is
    // matched against the stored hot control.
    const int id = state.GetControlID(kButtonHint, kFocusNever, position);
    return GUIButton(state, position, content, style, id);
}

// Keeps no value of its own: the caller must store the result and pass it in next time. Passing
// true returns false on a click and true in every other event.
bool GUIToggle(GUIState& state, const Rectf& position, bool value, GUIContent& content, const GUIStyle& style, int controlID)
{
    if (GetEventTypeForControl(state, state.GetCurrentEvent(), controlID) == InputEvent::kRepaint)
    {
        style.Draw(state, position, content, controlID, value);
        return value;
    }
    return DoClickable(state, position, controlID) ? !value : value;
}

bool GUIToggle(GUIState& state, const Rectf& position, bool value, GUIContent& content, const GUIStyle& style)
{
    const int id = state.GetControlID(kToggleHint, kFocusNever, position);
    return GUIToggle(state, position, value, content, style, id);
}

void GUILabel(GUIState& state, const Rectf& position, GUIContent& content, const GUIStyle& style)
{
    if (GetEventType(state, state.GetCurrentEvent()) != InputEvent::kRepaint)
        return;
    style.Draw(state, position, content, false, false, false, false);
    if (!content.m_Tooltip.IsEmpty())
    {
        const Vector2f mouse = state.GetCurrentEvent().mousePosition;
        // A label may reach past its clip, so its own rectangle is not enough: the part that is
        // scrolled out of view must not bring up a tooltip.
        if (GUIRectContains(position, mouse) && GUIRectContains(state.m_ClipState.GetVisibleRect(), mouse))
            GUIStyle::SetMouseTooltip(state, content.m_Tooltip, position);
    }
}

TextMeshGenerator* GetGenerator(const Rectf& rect, const GUIContent& content, Font* font, TextAnchor anchor, bool wordWrap, bool richText,
                                ColorRGBA32 color, float pixelsPerPoint, int fontSize, int fontStyle, int imagePosition)
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return nullptr;
    // Stays 0 without word wrap; the rectangle and the image then have no influence on the
    // request.
    float wrapWidth = 0.0f;
    if (wordWrap)
    {
        if (imagePosition == kImageOnly)
            return nullptr;
        wrapWidth = rect.width;
        if (imagePosition == kImageLeft && content.m_Image != 0)
        {
            if (Texture* image = PPtr<Texture>(content.m_Image))
            {
                // An icon size with x of 0 means that no fixed size is set, so the image's own
                // size is fitted to the rectangle.
                if (s_GUIStyleIconSize.x == 0.0f)
                {
                    const float w = static_cast<float>(image->GetDataWidth());
                    const float h = static_cast<float>(image->GetDataHeight());
                    // Shrinks to fit but never enlarges. In a 100 by 20 rectangle a 40 by 40 image
                    // gets min(2.5, 0.5) = 0.5 and takes 20, leaving 80 for the text; a 10 by 10
                    // image gets 2, cut to 1, and takes 10.
                    float scale = std::min(rect.width / w, rect.height / h);
                    scale = scale < 0.0f ? 0.0f : (scale > 1.0f ? 1.0f : scale);
                    wrapWidth -= std::floor(w * scale + 0.5f);
                }
                else
                    wrapWidth -= s_GUIStyleIconSize.x;
            }
        }
    }
    return text->TMGenGet(content.m_Text, font, anchor, kAuto, wrapWidth, 16.0f, 1.0f, richText, true, color, pixelsPerPoint, fontSize, fontStyle);
}
}  // namespace IMGUI

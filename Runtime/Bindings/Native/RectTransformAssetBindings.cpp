// VezodEngine.RectTransform's layout values, TextAsset's contents and the
// runtime undo calls, which record nothing in the player.
#include <cstring>
#include <string>

#include "Runtime/Bindings/Generated/ExportRectTransformBindings.h"
#include "Runtime/Bindings/Generated/ExportRuntimeUndoBindings.h"
#include "Runtime/Bindings/Generated/ExportScriptAssetsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/RectTransform.h"

namespace
{
typedef ReadOnlyScriptingObjectOfType<UI::RectTransform> RectTransformHolder;

void WriteVector(const Vector2f& stored, Vector2fIcall& value)
{
    // The stored vector and the one exchanged with scripts are different types, so the components
    // are copied one by one.
    value.x = stored.x;
    value.y = stored.y;
}

// Values that differ by less than the layout's tolerance (relative 1e-6,
// at least 8e-5) change nothing: no recomputation and no dimensions message.
template<class Store>
void SetLayoutValue(const RectTransformHolder& self, const Vector2fIcall& value, const Vector2f& (UI::RectTransform::*get)() const, Store store)
{
    // The setters below share this path: resolve the receiver, read the current value through the
    // member pointer, compare, and only then run the caller's store step.
    UI::RectTransform* rect = Bindings::Resolve(self);
    if (rect == nullptr)
        return;
    Vector2f candidate(value.x, value.y);
    // The comparison is with the stored value, not with the last one asked for, so small steps add
    // up. With 0.5 stored, 0.50005 is dropped, but a following 0.5001 differs by 1e-4 and is
    // stored.
    if (UI::RectTransformValuesApproximatelyEqual((rect->*get)(), candidate))
        return;
    // How the value is stored and what is marked dirty is left to the callable, since that differs
    // between properties.
    store(*rect, candidate);
}
}  // namespace

// --- RectTransform

void RectTransform_CUSTOM_INTERNAL_get_rect(RectTransformHolder self, Rectf& value)
{
    // When the receiver does not resolve, the caller's rectangle is left as it was.
    if (UI::RectTransform* rect = Bindings::Resolve(self))
        value = rect->GetRect();
}

// Generates one getter per property. Name is pasted into the function's name and so must match the
// exported declaration, while Getter is the method called on the rect transform. A failed receiver
// leaves the script's vector untouched.
#define VEZOD_RECT_GETTER(Name, Getter)                                             \
    void RectTransform_CUSTOM_INTERNAL_get_##Name(RectTransformHolder self, Vector2fIcall& value) \
    {                                                                               \
        if (UI::RectTransform* rect = Bindings::Resolve(self))                      \
            WriteVector(rect->Getter(), value);                                     \
    }
// This line, for example, defines RectTransform_CUSTOM_INTERNAL_get_anchorMin.
VEZOD_RECT_GETTER(anchorMin, GetAnchorMin)
VEZOD_RECT_GETTER(anchorMax, GetAnchorMax)
VEZOD_RECT_GETTER(anchoredPosition, GetAnchoredPosition)
VEZOD_RECT_GETTER(sizeDelta, GetSizeDelta)
VEZOD_RECT_GETTER(pivot, GetPivot)
#undef VEZOD_RECT_GETTER

void RectTransform_CUSTOM_INTERNAL_set_anchorMin(RectTransformHolder self, Vector2fIcall& value)
{
    SetLayoutValue(self, value, &UI::RectTransform::GetAnchorMin, [](UI::RectTransform& rect, const Vector2f& v) {
        // The anchor goes in first and the rectangle is marked dirty second, so whatever the
        // marking sets off finds the new anchor.
        rect.SetAnchorMinInternal(v);
        rect.DirtyRect();
    });
}

void RectTransform_CUSTOM_INTERNAL_set_anchorMax(RectTransformHolder self, Vector2fIcall& value)
{
    // The maximum anchor is compared and stored on its own; nothing here relates it to the
    // minimum.
    SetLayoutValue(self, value, &UI::RectTransform::GetAnchorMax, [](UI::RectTransform& rect, const Vector2f& v) {
        rect.SetAnchorMaxInternal(v);
        rect.DirtyRect();
    });
}

void RectTransform_CUSTOM_INTERNAL_set_anchoredPosition(RectTransformHolder self, Vector2fIcall& value)
{
    // Unlike the anchors, this value is stored with a single call and no DirtyRect here, as are
    // the size delta and the pivot below.
    SetLayoutValue(self, value, &UI::RectTransform::GetAnchoredPosition, [](UI::RectTransform& rect, const Vector2f& v) { rect.SetAnchoredPosition(v); });
}

void RectTransform_CUSTOM_INTERNAL_set_sizeDelta(RectTransformHolder self, Vector2fIcall& value)
{
    SetLayoutValue(self, value, &UI::RectTransform::GetSizeDelta, [](UI::RectTransform& rect, const Vector2f& v) { rect.SetSizeDelta(v); });
}

void RectTransform_CUSTOM_INTERNAL_set_pivot(RectTransformHolder self, Vector2fIcall& value)
{
    SetLayoutValue(self, value, &UI::RectTransform::GetPivot, [](UI::RectTransform& rect, const Vector2f& v) { rect.SetPivot(v); });
}

// No layout component drives a rect transform in the player; the receiver is
// still checked.
MonoObject* RectTransform_Get_Custom_PropDrivenByObject(RectTransformHolder self)
{
    // The result is dropped on purpose: the call is made only for its check of the receiver.
    Bindings::Resolve(self);
    return nullptr;
}

void RectTransform_Set_Custom_PropDrivenByObject(RectTransformHolder self, ReadOnlyScriptingObjectOfType<Object>)
{
    Bindings::Resolve(self);
}

int RectTransform_Get_Custom_PropDrivenProperties(RectTransformHolder self)
{
    Bindings::Resolve(self);
    // The same answer follows whether or not the receiver resolved.
    return UI::RectTransform::kDrivenNone;
}

void RectTransform_Set_Custom_PropDrivenProperties(RectTransformHolder self, int)
{
    Bindings::Resolve(self);
}

// --- RuntimeUndo: nothing to undo in the player.

void RuntimeUndo_CUSTOM_SetTransformParent(ReadOnlyScriptingObjectOfType<Transform>, ReadOnlyScriptingObjectOfType<Transform>, ICallString) {}
// The empty body looks at neither argument, so a null object raises nothing here.
void RuntimeUndo_CUSTOM_RecordObject(ReadOnlyScriptingObjectOfType<Object>, ICallString) {}
void RuntimeUndo_CUSTOM_RecordObjects(MonoArray*, ICallString) {}

// --- TextAsset

MonoString* TextAsset_Get_Custom_PropText(ReadOnlyScriptingObjectOfType<TextAsset> self)
{
    TextAsset* asset = Bindings::Resolve(self);
    if (asset == nullptr)
        return nullptr;
    // Text ends at the first zero byte; the bytes after it are for get_bytes.
    const std::string& script = asset->GetScript();
    // The count is bounded by the stored size, so contents without a zero byte are taken whole.
    // For the five bytes 'a', 'b', 0, 'c', 'd' the length is 2.
    size_t length = strnlen(script.data(), script.size());
    return scripting_string_new(script.data(), static_cast<unsigned>(length));
}

MonoArray* TextAsset_Get_Custom_PropBytes(ReadOnlyScriptingObjectOfType<TextAsset> self)
{
    TextAsset* asset = Bindings::Resolve(self);
    if (asset == nullptr)
        return nullptr;
    const std::string& script = asset->GetScript();
    // The array takes the full size, zero bytes included: the five bytes of the example above give
    // five elements. Empty contents give an array of length 0, not null.
    MonoArray* bytes = scripting_array_new(mono_get_byte_class(), 1, script.size());
    // An empty array has no element 0 whose address could be taken, so the copy is skipped.
    if (!script.empty())
        std::memcpy(scripting_array_element_ptr(bytes, 0, 1), script.data(), script.size());
    return bytes;
}

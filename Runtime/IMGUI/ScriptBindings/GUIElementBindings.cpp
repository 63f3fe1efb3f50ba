// The natives of GUIElement, GUITexture and GUILayer. Every call raises the
// null-object exception for a null or destroyed receiver; the border setter
// first raises "GetRef" for a null offset or one without its native values.
#include "Runtime/IMGUI/Generated/ExportGUIElementBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Textures/Base/Texture.h"

ScriptingBool GUIElement_CUSTOM_INTERNAL_CALL_HitTest(ReadOnlyScriptingObjectOfType<GUIElement> self, Vector3f& screenPosition,
                                                      ReadOnlyScriptingObjectOfType<Camera> camera)
{
    GUIElement* element = Bindings::Resolve(self);
    if (element == nullptr)
        return 0;
    const Rectf cameraRect = GetCameraOrWindowRect(camera.GetPtr());
    return Bindings::ToScripting(element->HitTest(Vector2f(screenPosition.x, screenPosition.y), cameraRect));
}

void GUIElement_CUSTOM_GetScreenRect(ReadOnlyScriptingObjectOfType<GUIElement> self, ReadOnlyScriptingObjectOfType<Camera> camera, Rectf& value)
{
    if (GUIElement* element = Bindings::Resolve(self))
        value = element->GetScreenRect(GetCameraOrWindowRect(camera.GetPtr()));
}

void GUITexture_CUSTOM_INTERNAL_get_color(ReadOnlyScriptingObjectOfType<GUITexture> self, ColorRGBAf& value)
{
    if (GUITexture* texture = Bindings::Resolve(self))
        value = texture->GetColor();
}

void GUITexture_CUSTOM_INTERNAL_set_color(ReadOnlyScriptingObjectOfType<GUITexture> self, ColorRGBAf& value)
{
    if (GUITexture* texture = Bindings::Resolve(self))
        texture->SetColor(value);
}

MonoObject* GUITexture_Get_Custom_PropTexture(ReadOnlyScriptingObjectOfType<GUITexture> self)
{
    GUITexture* element = Bindings::Resolve(self);
    if (element == nullptr)
        return nullptr;
    Texture* texture = element->GetTexture();
    return texture != nullptr ? Scripting::ScriptingWrapperFor(texture) : nullptr;
}

void GUITexture_Set_Custom_PropTexture(ReadOnlyScriptingObjectOfType<GUITexture> self, ReadOnlyScriptingObjectOfType<Texture> value)
{
    if (GUITexture* element = Bindings::Resolve(self))
        element->SetTexture(value.GetPtr());
}

void GUITexture_CUSTOM_INTERNAL_get_pixelInset(ReadOnlyScriptingObjectOfType<GUITexture> self, Rectf& value)
{
    if (GUITexture* texture = Bindings::Resolve(self))
        value = texture->m_PixelInset;
}

void GUITexture_CUSTOM_INTERNAL_set_pixelInset(ReadOnlyScriptingObjectOfType<GUITexture> self, Rectf& value)
{
    if (GUITexture* texture = Bindings::Resolve(self))
        texture->m_PixelInset = value;
}

// A new offset object on every read, owning its own values.
MonoObject* GUITexture_Get_Custom_PropBorder(ReadOnlyScriptingObjectOfType<GUITexture> self)
{
    GUITexture* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return nullptr;
    MonoObject* managed = scripting_object_new(GetScriptingManager().GetCommonClasses().rectOffset);
    if (managed == nullptr)
        return nullptr;
    RectOffset* border = new RectOffset();
    border->left = texture->m_LeftBorder;
    border->right = texture->m_RightBorder;
    border->top = texture->m_TopBorder;
    border->bottom = texture->m_BottomBorder;
    ScriptingObjectWithIntPtrField<RectOffset>{managed}.SetPtr(border);
    return managed;
}

void GUITexture_Set_Custom_PropBorder(ReadOnlyScriptingObjectOfType<GUITexture> self, ScriptingObjectWithIntPtrField<RectOffset> value)
{
    const RectOffset* border = Bindings::Resolve(value);
    if (border == nullptr)
        return;
    GUITexture* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return;
    texture->m_LeftBorder = border->left;
    texture->m_RightBorder = border->right;
    texture->m_TopBorder = border->top;
    texture->m_BottomBorder = border->bottom;
}

MonoObject* GUILayer_CUSTOM_INTERNAL_CALL_HitTest(ReadOnlyScriptingObjectOfType<GUILayer> self, Vector3f& screenPosition)
{
    GUILayer* layer = Bindings::Resolve(self);
    if (layer == nullptr)
        return nullptr;
    GUIElement* element = layer->HitTest(Vector2f(screenPosition.x, screenPosition.y));
    return element != nullptr ? Scripting::ScriptingWrapperFor(element) : nullptr;
}

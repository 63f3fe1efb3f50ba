// The natives of Canvas, CanvasGroup, CanvasRenderer and RectTransformUtility.
// Setters only pass the value on: the components record what changed and
// rebuild at the next will-render-canvases. A null or destroyed receiver
// raises the empty null-reference exception, except in the two mask accessors,
// which never look at it.
#include "Runtime/UI/Generated/ExportCanvasGroupBindings.h"
#include "Runtime/UI/Generated/ExportCanvasRendererBindings.h"
#include "Runtime/UI/Generated/ExportRectTransformUtilBindings.h"
#include "Runtime/UI/Generated/ExportUICanvasBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIUtility.h"

namespace
{
MonoObject* WrapperOrNull(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// Pending sync bits that mean the renderer's place changed since its last sync:
// world rectangle, transform, bounds, and a change while inactive.
constexpr uint16_t kMovedSyncTypes = 0x407;
}  // namespace

#define RECEIVER_OR_RETURN(Type, name, ...) \
    Type* name = Bindings::Resolve(self);   \
    if (name == nullptr)                    \
        return __VA_ARGS__;

// ---------------------------------------------------------------------------
// Canvas

int Canvas_Get_Custom_PropRenderMode(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return canvas->GetRenderMode();
}

void Canvas_Set_Custom_PropRenderMode(ReadOnlyScriptingObjectOfType<UI::Canvas> self, int value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetRenderMode(static_cast<UI::Canvas::RenderMode>(value));
}

ScriptingBool Canvas_Get_Custom_PropIsRootCanvas(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return Bindings::ToScripting(canvas->IsRootCanvas());
}

MonoObject* Canvas_Get_Custom_PropWorldCamera(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, nullptr)
    Camera* camera = canvas->GetCamera();
    return WrapperOrNull(camera);
}

void Canvas_Set_Custom_PropWorldCamera(ReadOnlyScriptingObjectOfType<UI::Canvas> self, ReadOnlyScriptingObjectOfType<Camera> value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    Camera* camera = value.GetPtr();
    canvas->SetCamera(PPtr<Camera>(camera != nullptr ? camera->GetInstanceID() : 0));
}

void Canvas_CUSTOM_INTERNAL_get_pixelRect(ReadOnlyScriptingObjectOfType<UI::Canvas> self, Rectf& value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    value = canvas->GetPixelRect();
}

float Canvas_Get_Custom_PropScaleFactor(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return canvas->GetScaleFactor();
}

void Canvas_Set_Custom_PropScaleFactor(ReadOnlyScriptingObjectOfType<UI::Canvas> self, float value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetScaleFactor(value);
}

float Canvas_Get_Custom_PropReferencePixelsPerUnit(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return canvas->GetReferencePixelsPerUnit();
}

void Canvas_Set_Custom_PropReferencePixelsPerUnit(ReadOnlyScriptingObjectOfType<UI::Canvas> self, float value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetReferencePixelsPerUnit(value);
}

ScriptingBool Canvas_Get_Custom_PropOverridePixelPerfect(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return Bindings::ToScripting(canvas->GetOverridePixelPerfect());
}

void Canvas_Set_Custom_PropOverridePixelPerfect(ReadOnlyScriptingObjectOfType<UI::Canvas> self, ScriptingBool value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetOverridePixelPerfect(value != 0);
}

ScriptingBool Canvas_Get_Custom_PropPixelPerfect(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return Bindings::ToScripting(canvas->GetPixelPerfect());
}

void Canvas_Set_Custom_PropPixelPerfect(ReadOnlyScriptingObjectOfType<UI::Canvas> self, ScriptingBool value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetPixelPerfect(value != 0);
}

float Canvas_Get_Custom_PropPlaneDistance(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return canvas->GetPlaneDistance();
}

void Canvas_Set_Custom_PropPlaneDistance(ReadOnlyScriptingObjectOfType<UI::Canvas> self, float value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetPlaneDistance(value);
}

int Canvas_Get_Custom_PropRenderOrder(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    UI::CanvasManager* manager = UI::GetCanvasManager();
    return manager != nullptr ? manager->GetRenderOrder(canvas) : 0;
}

ScriptingBool Canvas_Get_Custom_PropOverrideSorting(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return Bindings::ToScripting(canvas->GetOverrideSorting());
}

void Canvas_Set_Custom_PropOverrideSorting(ReadOnlyScriptingObjectOfType<UI::Canvas> self, ScriptingBool value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetOverrideSorting(value != 0);
}

int Canvas_Get_Custom_PropSortingOrder(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return canvas->GetSortingOrder();
}

void Canvas_Set_Custom_PropSortingOrder(ReadOnlyScriptingObjectOfType<UI::Canvas> self, int value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetSortingOrder(static_cast<int16_t>(value));
}

int Canvas_Get_Custom_PropSortingLayerID(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return canvas->GetSortingLayerID();
}

void Canvas_Set_Custom_PropSortingLayerID(ReadOnlyScriptingObjectOfType<UI::Canvas> self, int value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetSortingLayerID(value);
}

int Canvas_Get_Custom_PropCachedSortingLayerValue(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, 0)
    return canvas->GetCachedSortingLayerValue();
}

MonoString* Canvas_Get_Custom_PropSortingLayerName(ReadOnlyScriptingObjectOfType<UI::Canvas> self)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas, nullptr)
    const std::string name = canvas->GetSortingLayerName();
    return MonoStringNewLength(name.data(), static_cast<int>(name.size()));
}

void Canvas_Set_Custom_PropSortingLayerName(ReadOnlyScriptingObjectOfType<UI::Canvas> self, ICallString value)
{
    RECEIVER_OR_RETURN(UI::Canvas, canvas)
    canvas->SetSortingLayerName(value.AsUTF8());
}

MonoObject* Canvas_CUSTOM_GetDefaultCanvasMaterial()
{
    return WrapperOrNull(UI::GetDefaultUIMaterial());
}

MonoObject* Canvas_CUSTOM_GetDefaultCanvasTextMaterial()
{
    return WrapperOrNull(UI::GetDefaultUIMaterial());
}

// ---------------------------------------------------------------------------
// CanvasGroup

#define CANVAS_GROUP_PROPERTY(Name, Type, Getter, Setter, ToScript, FromScript) \
    Type CanvasGroup_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<UI::CanvasGroup> self) \
    {                                                                           \
        RECEIVER_OR_RETURN(UI::CanvasGroup, group, 0)                           \
        return ToScript(group->Getter());                                       \
    }                                                                           \
    void CanvasGroup_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<UI::CanvasGroup> self, Type value) \
    {                                                                           \
        RECEIVER_OR_RETURN(UI::CanvasGroup, group)                              \
        group->Setter(FromScript(value));                                       \
    }
#define AS_IS(value) (value)
#define FROM_BOOL(value) ((value) != 0)
CANVAS_GROUP_PROPERTY(Alpha, float, GetAlpha, SetAlpha, AS_IS, AS_IS)
CANVAS_GROUP_PROPERTY(Interactable, ScriptingBool, GetInteractable, SetInteractable, Bindings::ToScripting, FROM_BOOL)
CANVAS_GROUP_PROPERTY(BlocksRaycasts, ScriptingBool, GetBlocksRaycasts, SetBlocksRaycasts, Bindings::ToScripting, FROM_BOOL)
CANVAS_GROUP_PROPERTY(IgnoreParentGroups, ScriptingBool, GetIgnoreParentGroups, SetIgnoreParentGroups, Bindings::ToScripting, FROM_BOOL)
#undef CANVAS_GROUP_PROPERTY

// ---------------------------------------------------------------------------
// CanvasRenderer

void CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, ColorRGBAf& color)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->SetColor(color);
}

void CanvasRenderer_CUSTOM_GetColor(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, ColorRGBAf& value)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    value = renderer->GetColor();
}

float CanvasRenderer_CUSTOM_GetAlpha(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, 0)
    return renderer->GetColor().a;
}

void CanvasRenderer_CUSTOM_SetAlpha(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, float alpha)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    ColorRGBAf color = renderer->GetColor();
    color.a = alpha;
    RECEIVER_OR_RETURN(UI::CanvasRenderer, again)
    again->SetColor(color);
}

ScriptingBool CanvasRenderer_Get_Custom_PropIsMask(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer>)
{
    return 0;
}

void CanvasRenderer_Set_Custom_PropIsMask(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer>, ScriptingBool)
{
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, Rectf& rect)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->EnableRectClipping(rect);
}

void CanvasRenderer_CUSTOM_DisableRectClipping(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->DisableRectClipping();
}

ScriptingBool CanvasRenderer_Get_Custom_PropHasRectClipping(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, 0)
    return Bindings::ToScripting(renderer->GetHasRectClipping());
}

ScriptingBool CanvasRenderer_Get_Custom_PropHasPopInstruction(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, 0)
    return Bindings::ToScripting(renderer->GetHasPopInstruction());
}

void CanvasRenderer_Set_Custom_PropHasPopInstruction(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, ScriptingBool value)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->SetHasPopInstruction(value != 0);
}

int CanvasRenderer_Get_Custom_PropMaterialCount(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, 0)
    return renderer->GetMaterialCount();
}

void CanvasRenderer_Set_Custom_PropMaterialCount(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, int value)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->SetMaterialCount(value);
}

void CanvasRenderer_CUSTOM_SetMaterial(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self,
                                       ReadOnlyScriptingObjectOfType<Vezod::Material> material, int index)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->SetMaterial(material.GetPtr(), index);
}

MonoObject* CanvasRenderer_CUSTOM_GetMaterial(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, int index)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, nullptr)
    return WrapperOrNull(renderer->GetMaterial(index));
}

int CanvasRenderer_Get_Custom_PropPopMaterialCount(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, 0)
    return renderer->GetPopMaterialCount();
}

void CanvasRenderer_Set_Custom_PropPopMaterialCount(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, int value)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->SetPopMaterialCount(value);
}

void CanvasRenderer_CUSTOM_SetPopMaterial(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self,
                                          ReadOnlyScriptingObjectOfType<Vezod::Material> material, int index)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->SetPopMaterial(material.GetPtr(), index);
}

MonoObject* CanvasRenderer_CUSTOM_GetPopMaterial(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, int index)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, nullptr)
    return WrapperOrNull(renderer->GetPopMaterial(index));
}

void CanvasRenderer_CUSTOM_SetTexture(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, ReadOnlyScriptingObjectOfType<Texture> texture)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->SetTexture(texture.GetPtr());
}

void CanvasRenderer_CUSTOM_SetMesh(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, ReadOnlyScriptingObjectOfType<Mesh> mesh)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->SetMesh(mesh.GetPtr());
}

void CanvasRenderer_CUSTOM_Clear(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->Clear();
}

int CanvasRenderer_Get_Custom_PropRelativeDepth(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, -1)
    return renderer->GetRelativeDepth();
}

ScriptingBool CanvasRenderer_Get_Custom_PropCull(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, 0)
    return Bindings::ToScripting(renderer->GetShouldCull());
}

void CanvasRenderer_Set_Custom_PropCull(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self, ScriptingBool value)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer)
    renderer->SetShouldCull(value != 0);
}

int CanvasRenderer_Get_Custom_PropAbsoluteDepth(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, -1)
    return renderer->GetAbsoluteDepth();
}

ScriptingBool CanvasRenderer_Get_Custom_PropHasMoved(ReadOnlyScriptingObjectOfType<UI::CanvasRenderer> self)
{
    RECEIVER_OR_RETURN(UI::CanvasRenderer, renderer, 0)
    return Bindings::ToScripting((renderer->GetDirtySyncTypes() & kMovedSyncTypes) != 0);
}

// ---------------------------------------------------------------------------
// RectTransformUtility

ScriptingBool RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint(ReadOnlyScriptingObjectOfType<UI::RectTransform> rect,
                                                                                     Vector2fIcall& screenPoint,
                                                                                     ReadOnlyScriptingObjectOfType<Camera> cam)
{
    // The test needs a rectangle: a null or destroyed one is the script's error.
    UI::RectTransform* element = rect.GetPtr();
    if (element == nullptr)
    {
        Bindings::SetPendingNullExceptionObject();
        return 0;
    }
    return Bindings::ToScripting(UI::PointInRectangle(Vector2f(screenPoint.x, screenPoint.y), *element, cam.GetPtr()));
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint(Vector2fIcall& point, ReadOnlyScriptingObjectOfType<Transform> elementTransform,
                                                                ReadOnlyScriptingObjectOfType<UI::Canvas> canvas, Vector2fIcall& output)
{
    const Vector2f adjusted = UI::PixelAdjustPoint(Vector2f(point.x, point.y), elementTransform.GetPtr(), canvas.GetPtr());
    output.x = adjusted.x;
    output.y = adjusted.y;
}

void RectTransformUtility_CUSTOM_PixelAdjustRect(ReadOnlyScriptingObjectOfType<UI::RectTransform> rectTransform,
                                                 ReadOnlyScriptingObjectOfType<UI::Canvas> canvas, Rectf& value)
{
    value = UI::PixelAdjustRect(rectTransform.GetPtr(), canvas.GetPtr());
}

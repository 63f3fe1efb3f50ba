/*
 * Keeps a canvas's parent link, rectangle, sort order and alpha in step with the transform
 * hierarchy. A root, or a canvas that overrides sorting, belongs in the CanvasManager's list, and
 * other nested canvases belong in their parent's; m_ParentCanvas and m_OverrideSorting together
 * pick the list. Transform and hierarchy messages lead to SyncTransformParent, which finds the
 * parent again and moves the canvas between lists. Scale, render mode and camera are read from the
 * root, sorting from the nearest overriding canvas. Changes to content or nesting set dirty flags
 * for a later rebuild. On teardown, renderers must forget the canvas before its data is cleared.
 */
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIBatching.h"
#include "Runtime/UI/UIGeometryJobs.h"

namespace UI
{
VEZOD_IMPLEMENT_OBJECT_CLASS(Canvas, kObjectClassSealed)

namespace
{
const TransferMetaFlags kCameraMetaFlags = static_cast<TransferMetaFlags>(0x800);
const TransferMetaFlags kSortingMetaFlags = static_cast<TransferMetaFlags>(1);

void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    // The receiver is read as an Object* first and only then narrowed to Canvas*, so that the
    // second cast can adjust the address if the two types do not start at the same place.
    static_cast<Canvas*>(static_cast<Object*>(receiver))->TransformChanged(data.GetInt());
}

void OnCanvasHierarchyChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<Canvas*>(static_cast<Object*>(receiver))->CanvasHierarchyChanged();
}

void Broadcast(Transform* transform, const MessageIdentifier& message)
{
    // A canvas without a game object has no transform, so its broadcasts end here.
    if (transform == nullptr)
        return;
    MessageData data;
    transform->BroadcastMessageAny(message, data);
}

Camera* ResolveCamera(PPtr<Camera> camera)
{
    // An unset reference has the instance id 0 and gives null without being resolved.
    return camera.GetInstanceID() != 0 ? static_cast<Camera*>(camera) : nullptr;
}
}  // namespace

// ---- Free functions ----

Canvas* FindCanvasAbove(Vezod::GameObject& gameObject)
{
    return static_cast<Canvas*>(FindAncestorComponentExactTypeImpl(gameObject, kCanvasClassID));
}

void SetCanvasDataDirty(Canvas* canvas)
{
    // Null is allowed, so callers can pass a parent canvas that may not exist, as AddToManager
    // does.
    if (canvas != nullptr)
        canvas->SetDirtyFlags(kCanvasDataRebuild | kCanvasDataRebatch);
}

void MarkParentCanvasDirtyAsNeeded(Canvas* canvas)
{
    // Climbs from the parent, not from the canvas itself. Parents with an empty instruction list
    // are marked and passed; the first one that has instructions is marked too and ends the walk,
    // leaving the canvases above it as they are.
    for (Canvas* parent = canvas != nullptr ? canvas->GetParentCanvas() : nullptr; parent != nullptr; parent = parent->GetParentCanvas())
    {
        parent->SetDirtyFlags(kCanvasDataRebuild);
        if (!parent->GetCanvasData().instructions.empty())
            return;
    }
}

// Multiplies the alphas of the enabled groups from one transform up to, but not including, stopAt,
// then applies the inherited alpha. A group that ignores its parents ends the walk and drops the
// inherited part. With groups of 0.5 and, above it, 0.8, and 0.5 inherited, the result is 0.2; if
// the 0.8 group ignores its parents, it is 0.4, because its own alpha still counts.
float CalculateNestedAlpha(Transform* from, const Transform* stopAt, float inherited)
{
    float alpha = 1.0f;
    for (Transform* t = from; t != nullptr && t != stopAt; t = t->GetParent())
    {
        if (!t->IsAttached())
            continue;
        CanvasGroup* group = static_cast<CanvasGroup*>(t->GetGameObject().QueryComponentExactTypeImplementation(kCanvasGroupClassID));
        if (group == nullptr || !group->GetEnabled())
            continue;
        alpha *= group->GetAlpha();
        if (group->GetIgnoreParentGroups())
            return alpha;
    }
    return alpha * inherited;
}

void SendIgnoreNextTransformChangedRecursive(Transform& transform, Canvas* canvas)
{
    if (transform.IsAttached())
    {
        Vezod::GameObject& owner = transform.GetGameObject();
        Object* other = owner.QueryComponentExactTypeImplementation(kCanvasClassID);
        // Another canvas ends the descent: the renderers below it are not this canvas's to mark,
        // so its whole subtree is skipped.
        if (other != nullptr && other != canvas)
            return;
        if (CanvasRenderer* renderer = static_cast<CanvasRenderer*>(owner.QueryComponentExactTypeImplementation(kCanvasRendererClassID)))
            renderer->SetNextTransformChangedTriggeredByCanvas();
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        SendIgnoreNextTransformChangedRecursive(transform.GetChild(i), canvas);
}

// ---- Class ----

void RegisterClass_Canvas()
{
    RegisterInitializeClassCallback(kCanvasClassID, &Canvas::RegisterClass, &Canvas::InitializeClass, nullptr, &Canvas::CleanupClass);
}

void Canvas::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kCanvasClassID, kTransformChanged, OnTransformChangedMessage, kTransformChanged.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kCanvasClassID, kCanvasHierarchyChanged, OnCanvasHierarchyChangedMessage,
                                              kCanvasHierarchyChanged.parameterClassId);
    InitializeCanvasManager();
    InitializeUIPropertyNames();
}

void Canvas::CleanupClass()
{
    CleanupCanvasManager();
}

Canvas::Canvas(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_RenderMode(World), m_PlaneDistance(100), m_PixelPerfect(false), m_ReceivesEvents(true), m_OverrideSorting(false),
      m_OverridePixelPerfect(false), m_SortingLayerID(0), m_SortingOrder(0), m_ScaleFactor(1), m_ReferencePixelsPerUnit(100),
      m_UseDefaultProjection(true), m_ProjectionMatrix(Matrix4x4f::identity), m_ParentCanvas(nullptr), m_NestedDepth(0),
      m_CachedMeshBoundsDirty(true), m_CachedSortingLayerValue(0), m_NestedCanvases(kMemRenderer)
{
    // The canvas data holds a pointer into this same object, so it must not be used after
    // m_Batches is gone; the destructor gives the data back first and the batches second.
    m_CanvasData.batches = &m_Batches;
}

Canvas::~Canvas()
{
    // A canvas destroyed without its clean-up still gives its references back.
    DestroyCanvasData(m_CanvasData);
    m_Batches.Destroy();
}

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The enum goes through a 32-bit integer, so its stored width does not depend on the
    // compiler's choice for the enum, and is written back because the same code also serves for
    // reading.
    int32_t renderMode = m_RenderMode;
    transfer.Transfer(renderMode, "m_RenderMode");
    m_RenderMode = static_cast<RenderMode>(renderMode);
    transfer.Transfer(m_Camera, "m_Camera", kCameraMetaFlags);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    // Pads after the run of bools so that the integer that follows starts aligned. Order, names
    // and this padding make up the stored layout; the scale factor and the reference pixels per
    // unit are not part of it.
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kSortingMetaFlags);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kSortingMetaFlags);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Canvas)

Transform* Canvas::GetTransformPtr() const
{
    return GetGameObjectPtr() != nullptr ? QueryTransform(GetGameObject()) : nullptr;
}

RectTransform* Canvas::GetRectTransform() const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    return static_cast<RectTransform*>(GetGameObject().QueryComponentExactTypeImplementation(kRectTransformClassID));
}

void Canvas::BroadcastHierarchyChanged()
{
    Broadcast(GetTransformPtr(), kCanvasHierarchyChanged);
}

void Canvas::BroadcastDimensionsChanged()
{
    Broadcast(GetTransformPtr(), kOnRectTransformDimensionsChange);
}

// ---- Hierarchy ----

Canvas* Canvas::GetRootCanvas()
{
    // The root is the canvas without a parent link. The link skips canvases that are not in use,
    // so this can differ from the topmost canvas in the transform hierarchy.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

Canvas* Canvas::GetOrderOverrideCanvas()
{
    // Stops at the first canvas, this one included, that overrides sorting, or else at the root.
    // The root's own override flag makes no difference, since the walk ends there anyway.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return canvas;
}

void Canvas::AddToManager()
{
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddCanvas(this);
    // The broadcast can reach this canvas's own handler, which looks up m_ParentCanvas. The matrix
    // and the parent's dirty flags both depend on that link, so they come after it.
    BroadcastHierarchyChanged();
    UpdateCanvasInvMatrix();
    SetCanvasDataDirty(this);
    SetCanvasDataDirty(m_ParentCanvas);
}

void Canvas::RemoveFromManager()
{
    // The same test as in SyncTransformParent tells which list holds the canvas. It reads
    // m_ParentCanvas, so the link may only be reset further down.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->RemoveCanvas(this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(this);
    BroadcastHierarchyChanged();
    m_ParentCanvas = nullptr;
    DestroyCanvasData(m_CanvasData);
}

// Looks up the nearest canvas above that is in use and, if it is not the current parent, moves
// this canvas to the list that fits. Does nothing when the parent is unchanged, which keeps
// repeated hierarchy broadcasts cheap.
void Canvas::SyncTransformParent()
{
    Canvas* found = nullptr;
    Transform* transform = GetTransformPtr();
    for (Transform* at = transform != nullptr ? transform->GetParent() : nullptr; at != nullptr && at->IsAttached();)
    {
        Canvas* candidate = FindCanvasAbove(at->GetGameObject());
        if (candidate == nullptr)
            break;
        if (candidate->IsAddedToManager())
        {
            found = candidate;
            break;
        }
        // A canvas that is not in use cannot be a parent, so the search goes on above it. With A
        // in use, B below it not in use and this canvas below B, the first pass finds B, the
        // second starts at B's parent, and A becomes the parent.
        Transform* candidateTransform = candidate->GetTransformPtr();
        at = candidateTransform != nullptr ? candidateTransform->GetParent() : nullptr;
    }
    if (found == m_ParentCanvas)
        return;

    // The cached bounds of the canvas and of its new parent are both out of date once the nesting
    // changes.
    SetCachedMeshBoundsDirty();
    if (found != nullptr)
        found->SetCachedMeshBoundsDirty();
    CanvasManager* manager = GetCanvasManager();
    // The canvas leaves its old list while m_ParentCanvas still names the old parent; after the
    // store below, this test would pick the wrong list.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveCanvas(this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(this);
    // The new parent is stored before the canvas enters the manager's list, so
    // that its place there follows its new order canvas.
    m_ParentCanvas = found;
    // A canvas that overrides sorting leaves the manager's list and enters it again even if both
    // its parents are real canvases, so its place is worked out anew.
    if (found == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->AddCanvas(this);
    }
    else
        found->AddNestedCanvas(this);
}

void Canvas::CanvasHierarchyChanged()
{
    // The manager is told even when this canvas is not in use; only the search for a parent is
    // limited to canvases in use.
    if (CanvasManager* manager = GetCanvasManager())
        manager->MarkAllCanvasesDirty();
    if (IsAddedToManager())
        SyncTransformParent();
}

void Canvas::TransformChanged(int mask)
{
    if (!IsAddedToManager())
        return;
    // The parent is settled before anything else, because both the sibling-order step and the
    // matrix below go through m_ParentCanvas.
    if (mask & Transform::kChangeParent)
        SyncTransformParent();
    if ((mask & Transform::kChangeSiblingOrder) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->SetDirtyFlags(kCanvasDataRebuild);
    // Renderers under this canvas get told that their next transform change comes from the canvas
    // and not from a move of their own.
    SendIgnoreNextTransformChanged();
    UpdateCanvasInvMatrix();
}

void Canvas::SendIgnoreNextTransformChanged()
{
    if (Transform* transform = GetTransformPtr())
        SendIgnoreNextTransformChangedRecursive(*transform, this);
}

void Canvas::AddNestedCanvas(Canvas* canvas)
{
    m_NestedCanvases.push_back(canvas);
    SetDirtyFlags(kCanvasDataRebuild);
}

void Canvas::RemoveNestedCanvas(Canvas* canvas)
{
    // A canvas that is not in the list is no error: nothing is erased, and the parent is still
    // marked for a rebuild.
    Canvas** found = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), canvas);
    if (found != m_NestedCanvases.end())
        m_NestedCanvases.erase(found);
    SetDirtyFlags(kCanvasDataRebuild);
}

bool Canvas::NestedCanvasListContains(const Canvas* canvas) const
{
    return std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), canvas) != m_NestedCanvases.end();
}

void Canvas::ClearNestedCanvasDepths()
{
    // -1 replaces the depth of the direct children only; canvases nested deeper, and those that
    // override sorting and so are not in this list, keep theirs.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_NestedDepth = -1;
}

Matrix4x4f Canvas::GetRootWorldToLocalMatrix()
{
    // Nested canvases use the root's matrix too, so everything under one root shares a single
    // local space.
    Transform* transform = GetRootCanvas()->GetTransformPtr();
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

Matrix4x4f Canvas::GetRootLocalToWorldMatrix()
{
    Transform* transform = GetRootCanvas()->GetTransformPtr();
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

void Canvas::UpdateCanvasInvMatrix()
{
    // Renderers read the matrix while they sync, after the build has waited.
    m_CanvasData.worldToLocal = GetRootWorldToLocalMatrix();
}

// ---- Rectangle and scale ----

void Canvas::UpdateCanvasRectTransform(bool align)
{
    RectTransform* rect = GetRectTransform();
    if (rect != nullptr)
    {
        // Only a root canvas in a screen mode controls its rectangle. Otherwise control is given
        // up, but only if this canvas holds it, so that another driver is left alone.
        if (m_ParentCanvas != nullptr || m_RenderMode == World)
        {
            if (rect->GetDrivenByObject() == this)
                rect->SetDrivenByObject(nullptr);
        }
        else
        {
            rect->SetDrivenByObject(this);
            rect->SetDrivenProperties(static_cast<RectTransform::DrivenProperties>(-1));
            const Vector2f zero(0, 0), half(0.5f, 0.5f);
            if (rect->GetAnchorMin() != zero || rect->GetAnchorMax() != zero)
            {
                rect->SetAnchorMinInternal(zero);
                rect->SetAnchorMaxInternal(zero);
                rect->DirtyRect();
            }
            if (rect->GetPivot() != half)
                rect->SetPivot(half);

            // This is the effective mode: a camera canvas whose camera is missing counts as an
            // overlay here and is sized to the screen.
            const RenderMode mode = GetRenderMode();
            float width = 0, height = 0, scale = m_ScaleFactor;
            if (mode == ScreenOverlay)
            {
                if (ScreenManager* screen = GetScreenManagerPtr())
                {
                    width = static_cast<float>(screen->GetWidth());
                    height = static_cast<float>(screen->GetHeight());
                }
            }
            else if (Camera* camera = GetRootCamera())
            {
                const Rectf pixels = camera->GetCameraRect(true);
                width = pixels.width;
                height = pixels.height;
                // With a camera rectangle of no height the division is skipped and the scale stays
                // at the plain scale factor.
                if (height != 0)
                {
                    float visible;
                    if (camera->GetOrthographic())
                        visible = camera->GetOrthographicSize() * 2.0f;
                    else
                    {
                        // Half the field of view, turned from degrees to radians: 60 becomes 30 /
                        // 360 * 2 * pi, about 0.524. At a plane distance of 100 the visible height
                        // is then 2 * 100 * tan(0.524), about 115.5 world units.
                        const float halfAngle = camera->GetFov() * 0.5f / 360.0f * 2.0f * static_cast<float>(M_PI);
                        visible = static_cast<float>(2.0 * double(m_PlaneDistance) * std::tan(double(halfAngle)));
                    }
                    // World units per pixel, times the scale factor. With an orthographic size of
                    // 5, a height of 1000 pixels and a factor of 2, the visible height is 10 and
                    // the scale 0.02; the size below becomes 500, and 500 * 0.02 fills the 10
                    // visible units again.
                    scale = visible / height * m_ScaleFactor;
                }
            }

            // The scale factor divides the size here and multiplies the scale above, so the
            // covered area stays the same: 1920 x 1080 at a factor of 2 gives a layout of 960 x
            // 540. The division relies on the factor staying above zero, which SetScaleFactor and
            // CheckConsistency see to.
            const Vector2f size(width / m_ScaleFactor, height / m_ScaleFactor);
            if (rect->GetSizeDelta() != size)
                rect->SetSizeDelta(size);

            // Scale, rotation and position are set without notification and gathered in this mask,
            // so that one message at the end covers them all, and none is sent when nothing
            // changed.
            int mask = 0;
            const Vector3f& localScale = rect->GetLocalScale();
            if (localScale.x != scale || localScale.y != scale || localScale.z != scale)
            {
                rect->SetLocalScaleOnCompareWithoutNotification(Vector3f(scale, scale, scale));
                rect->RecalculateTransformType();
                mask = Transform::kChangeScale;
            }
            if (mode == ScreenOverlay)
            {
                // With the anchors at zero and the pivot in the middle, half the size puts the
                // lower left corner at the origin: 1920 x 1080 is placed at (960, 540).
                rect->SetAnchoredPosition(Vector2f(width * 0.5f, height * 0.5f));
                const Quaternionf rotation = rect->GetRotation();
                if (rotation.x != 0 || rotation.y != 0 || rotation.z != 0 || rotation.w != 1)
                {
                    rect->SetRotationWithoutNotification(Quaternionf::identity());
                    mask |= Transform::kChangeRotation;
                }
            }
            else if (align)
                AlignCanvasRectTransformWithCamera(mask);
            if (mask != 0)
                rect->SendTransformChanged(mask);
        }
    }
    // The children go through the same method, mostly to give up control of rectangles they drove
    // as roots. Canvases that override sorting are not in this list and are not reached from here.
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateCanvasRectTransform(true);
}

// Puts a root camera canvas at the plane distance in front of its camera, with the camera's
// rotation. Adds what it changed to changeMask and sends nothing itself; the caller must send the
// mask.
void Canvas::AlignCanvasRectTransformWithCamera(int& changeMask)
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != ScreenCamera)
        return;
    Camera* camera = GetRootCamera();
    RectTransform* rect = GetRectTransform();
    if (camera == nullptr || rect == nullptr || camera->GetGameObjectPtr() == nullptr)
        return;
    Transform* cameraTransform = QueryTransform(camera->GetGameObject());
    // A camera on or below the canvas would be carried along by the move, so its target would
    // shift with every call; such a canvas is left where it is.
    if (cameraTransform == nullptr || IsChildOrSameTransform(*cameraTransform, *rect))
        return;
    Vector3f position;
    Quaternionf rotation;
    cameraTransform->GetPositionAndRotation(position, rotation);
    // The point straight ahead of the camera: an unrotated camera at (0, 0, -10) with a plane
    // distance of 100 gives (0, 0, 90).
    const Vector3f target = position + RotateVectorByQuat(rotation, Vector3f(0, 0, m_PlaneDistance));
    const Vector3f current = rect->GetPosition();
    if (current.x != target.x || current.y != target.y || current.z != target.z)
    {
        rect->SetPositionWithoutNotification(target);
        changeMask |= Transform::kChangePosition;
    }
    const Quaternionf currentRotation = rect->GetRotation();
    if (currentRotation.x != rotation.x || currentRotation.y != rotation.y || currentRotation.z != rotation.z || currentRotation.w != rotation.w)
    {
        rect->SetRotationWithoutNotification(rotation);
        changeMask |= Transform::kChangeRotation;
    }
}

void Canvas::AlignCanvasRectTransformWithCamera()
{
    int mask = 0;
    AlignCanvasRectTransformWithCamera(mask);
    // This overload is for callers with no mask of their own, so it sends the change message
    // itself, and only if something moved.
    if (mask != 0)
    {
        if (RectTransform* rect = GetRectTransform())
            rect->SendTransformChanged(mask);
    }
}

float Canvas::GetScaleFactor()
{
    return GetRootCanvas()->m_ScaleFactor;
}

void Canvas::SetScaleFactor(float factor)
{
    if (m_ParentCanvas != nullptr)
    {
        // The scale belongs to the root, so a nested canvas passes the value up until it gets
        // there.
        m_ParentCanvas->SetScaleFactor(factor);
        return;
    }
    // NaN has to be caught before the clamp: std::max would hand it back, since every comparison
    // with it is false.
    if (std::isnan(factor))
        return;
    factor = std::max(factor, 0.0001f);
    if (factor == m_ScaleFactor)
        return;
    m_ScaleFactor = factor;
    UpdateCanvasRectTransform(true);
    BroadcastDimensionsChanged();
}

float Canvas::GetReferencePixelsPerUnit()
{
    return GetRootCanvas()->m_ReferencePixelsPerUnit;
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit)
{
    Canvas* root = GetRootCanvas();
    if (!std::isfinite(pixelsPerUnit))
    {
        ErrorString(Format("Canvas reference pixels per unit must be a finite number; %f is ignored.", pixelsPerUnit).c_str());
        return;
    }
    pixelsPerUnit = std::max(pixelsPerUnit, 0.0001f);
    if (pixelsPerUnit == root->m_ReferencePixelsPerUnit)
        return;
    root->m_ReferencePixelsPerUnit = pixelsPerUnit;
    root->BroadcastDimensionsChanged();
}

bool Canvas::GetPixelPerfect()
{
    // A nested canvas uses its own setting only if it overrides it; otherwise the nearest
    // overriding canvas above decides, or the root.
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

void Canvas::SetPixelPerfect(bool pixelPerfect)
{
    if (pixelPerfect == m_PixelPerfect)
        return;
    m_PixelPerfect = pixelPerfect;
    BroadcastDimensionsChanged();
}

void Canvas::SetPlaneDistance(float distance)
{
    if (!std::isfinite(distance))
    {
        ErrorString(Format("Canvas plane distance must be a finite number; %f is ignored.", distance).c_str());
        return;
    }
    // The distance is kept on a nested canvas as well, but takes effect only on a root, which
    // alone is sorted again and marked dirty.
    m_PlaneDistance = distance;
    if (m_ParentCanvas != nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortList();
    SetCanvasDataDirty(this);
}

Rectf Canvas::GetPixelRect()
{
    if (GetRenderMode() == ScreenCamera)
    {
        if (Camera* camera = GetRootCamera())
            return camera->GetCameraRect(true);
    }
    // World canvases also end up here and get the full screen, like overlays. Without a screen
    // manager the rectangle is empty.
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return Rectf(0, 0, 0, 0);
    return Rectf(0, 0, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
}

Canvas::RenderMode Canvas::GetRenderMode()
{
    if (m_ParentCanvas != nullptr)
        return GetRootCanvas()->GetRenderMode();
    // The fallback is worked out on each call and m_RenderMode is left alone, so the canvas
    // returns to camera mode once its camera can be found again.
    if (m_RenderMode == ScreenCamera && ResolveCamera(m_Camera) == nullptr)
        return ScreenOverlay;
    return m_RenderMode;
}

void Canvas::SetRenderMode(RenderMode mode)
{
    Canvas* root = GetRootCanvas();
    // Compares the stored mode, not the effective one, so a camera canvas that now acts as an
    // overlay can still be switched to a real overlay.
    if (root->m_RenderMode == mode)
        return;
    root->m_RenderMode = mode;
    root->UpdateCanvasRectTransform(true);
}

PPtr<Camera> Canvas::GetCamera()
{
    return GetRootCanvas()->m_Camera;
}

Camera* Canvas::GetRootCamera()
{
    return ResolveCamera(GetRootCanvas()->m_Camera);
}

void Canvas::SetCamera(PPtr<Camera> camera)
{
    Canvas* root = GetRootCanvas();
    // Only the reference changes here; the rectangle follows the new camera at the next
    // UpdateCanvasRectTransform.
    if (root->m_Camera != camera)
        root->m_Camera = camera;
}

// ---- Sorting ----

void Canvas::SetOverrideSorting(bool overrideSorting)
{
    // A root is in the manager's list either way, so the request is ignored and its flag stays as
    // it was.
    if (m_ParentCanvas == nullptr || overrideSorting == m_OverrideSorting)
        return;
    // The flag is set before the canvas enters the manager's list, because GetOrderOverrideCanvas
    // reads it to choose whose sorting counts.
    m_OverrideSorting = overrideSorting;
    CanvasManager* manager = GetCanvasManager();
    if (overrideSorting)
    {
        m_ParentCanvas->RemoveNestedCanvas(this);
        if (manager != nullptr)
            manager->AddCanvas(this);
    }
    else
    {
        m_ParentCanvas->AddNestedCanvas(this);
        if (manager != nullptr)
            manager->RemoveCanvas(this);
    }
    BroadcastHierarchyChanged();
    UpdateCanvasInvMatrix();
}

int16_t Canvas::GetSortingOrder()
{
    return GetOrderOverrideCanvas()->m_SortingOrder;
}

void Canvas::SetSortingOrder(int16_t order)
{
    // Without the override the order is read from a canvas further up, so a value set here would
    // have no effect and is dropped.
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    m_SortingOrder = order;
    if (GetRenderMode() == ScreenOverlay)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortList();
    }
}

int Canvas::GetSortingLayerID()
{
    return GetOrderOverrideCanvas()->m_SortingLayerID;
}

void Canvas::SetSortingLayerID(int id)
{
    if (GetRenderMode() == ScreenOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    TagManager* tags = GetTagManager();
    // An unknown layer falls back to 0, which needs no check. Without a tag manager no other id
    // can be verified, so everything becomes 0.
    if (id != 0 && (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    UpdateCachedSortingLayerValue();
}

void Canvas::SetSortingLayerName(const std::string& name)
{
    if (GetRenderMode() == ScreenOverlay || (m_ParentCanvas != nullptr && !m_OverrideSorting))
        return;
    TagManager* tags = GetTagManager();
    SetSortingLayerID(tags != nullptr ? tags->GetSortingLayerUniqueIDFromName(name) : 0);
}

std::string Canvas::GetSortingLayerName() const
{
    TagManager* tags = GetTagManager();
    // Names this canvas's own layer, whereas GetSortingLayerID follows the canvas that decides the
    // sorting.
    return tags != nullptr ? tags->GetSortingLayerNameFromUniqueID(m_SortingLayerID) : std::string();
}

void Canvas::UpdateCachedSortingLayerValue()
{
    TagManager* tags = GetTagManager();
    m_CachedSortingLayerValue = tags != nullptr ? static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID(m_SortingLayerID)) : 0;
}

void Canvas::SyncDepth()
{
    if (m_ParentCanvas != nullptr)
    {
        SetCanvasDataDirty(m_ParentCanvas);
        return;
    }
    Transform* transform = GetTransformPtr();
    // Small shifts in z, up to 0.0001, do not cause a new sort. A nested canvas never gets this
    // far; it only marks its parent.
    if (transform != nullptr && std::fabs(m_NestedDepth - transform->GetPosition().z) > 0.0001f)
    {
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortList();
    }
}

// ---- Alpha ----

float Canvas::CalculateCanvasAlpha()
{
    // The walk stops short of the parent's transform, whose groups are already part of the
    // parent's alpha, so no group counts twice.
    const Transform* stop = m_ParentCanvas != nullptr ? m_ParentCanvas->GetTransformPtr() : nullptr;
    const float inherited = m_ParentCanvas != nullptr ? m_ParentCanvas->CalculateCanvasAlpha() : 1.0f;
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? CalculateNestedAlpha(transform, stop, inherited) : inherited;
}

// ---- Life cycle ----

void Canvas::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetCanvasDataDirty(this);
    if ((mode & (kDidLoadFromDisk | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)) != 0)
    {
        // Layout needs the canvas to be in use, but the layer value is refreshed in any case, so
        // it is ready when the canvas joins later.
        if (IsAddedToManager())
        {
            UpdateCanvasRectTransform(true);
            BroadcastDimensionsChanged();
        }
        UpdateCachedSortingLayerValue();
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // With the constant as the first argument, NaN also becomes 0.001, since the comparison fails
    // and std::max returns its first argument.
    m_ScaleFactor = std::max(0.001f, m_ScaleFactor);
    // Stored values feed the rect transform's scale: a non-finite one becomes the default.
    if (!std::isfinite(m_PlaneDistance))
        m_PlaneDistance = 100;
    if (!std::isfinite(m_ReferencePixelsPerUnit))
        m_ReferencePixelsPerUnit = 100;
    CanvasManager* manager = GetCanvasManager();
    // Loading writes m_OverrideSorting directly, without the move between lists that
    // SetOverrideSorting makes. Comparing the flag with the parent's list finds such a mismatch
    // and makes the move here.
    if (m_ParentCanvas != nullptr)
    {
        const bool listed = m_ParentCanvas->NestedCanvasListContains(this);
        if (listed && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveNestedCanvas(this);
            if (manager != nullptr)
                manager->AddCanvas(this);
        }
        else if (!listed && !m_OverrideSorting)
        {
            m_ParentCanvas->AddNestedCanvas(this);
            if (manager != nullptr)
                manager->RemoveCanvas(this);
        }
    }
    if (GetRenderMode() == ScreenOverlay && manager != nullptr)
        manager->SortList();
    // The screen layout works on a RectTransform, so a game object that lacks one gets it here.
    if (GetGameObjectPtr() != nullptr && GetRectTransform() == nullptr)
        AddComponentUnchecked(GetGameObject(), kRectTransformClassID, nullptr, nullptr, nullptr);
    BroadcastHierarchyChanged();
    SetCanvasDataDirty(this);
}

void Canvas::ClearRendererLinks(bool walkHierarchy)
{
    for (CanvasHandle* handle : m_CanvasData.handles)
    {
        // A renderer may have moved to another canvas while its handle is still listed here; only
        // one that still points to this canvas is told to forget it.
        if (handle != nullptr && handle->renderer != nullptr && handle->renderer->GetCanvas() == this)
            handle->renderer->ForgetCanvas();
    }
    // Renderers that found this canvas since its last rebuild hold no handle yet.
    if (Transform* transform = walkHierarchy ? GetTransformPtr() : nullptr)
    {
        // Uses its own stack instead of recursion, so a deep hierarchy cannot exhaust the call
        // stack. Nested canvases are walked through as well, and the check on GetCanvas leaves
        // their renderers alone.
        dynamic_array<Transform*> pending(kMemTempAlloc);
        pending.push_back(transform);
        while (!pending.empty())
        {
            Transform* at = pending.back();
            pending.pop_back();
            if (at->IsAttached())
            {
                Object* found = at->GetGameObject().QueryComponentExactTypeImplementation(kCanvasRendererClassID);
                CanvasRenderer* renderer = static_cast<CanvasRenderer*>(found);
                if (renderer != nullptr && renderer->GetCanvas() == this)
                    renderer->ForgetCanvas();
            }
            for (int i = 0; i < at->GetChildrenCount(); ++i)
                pending.push_back(&at->GetChild(i));
        }
    }
}

void Canvas::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    ClearRendererLinks(true);
}

void Canvas::MainThreadCleanup()
{
    CanvasManager* manager = GetCanvasManager();
    // Destroyed without leaving its managers first: no list may keep it.
    if (IsAddedToManager())
    {
        // Both lists are cleared of the canvas without asking which one held it.
        if (manager != nullptr)
            manager->RemoveCanvas(this);
        if (m_ParentCanvas != nullptr)
            m_ParentCanvas->RemoveNestedCanvas(this);
        for (Canvas* nested : m_NestedCanvases)
        {
            if (nested->m_ParentCanvas != this)
                continue;
            // Without a parent the child is a root, and roots belong in the manager's list. The
            // link is cut before AddCanvas, so that the child is placed by its own sorting.
            nested->m_ParentCanvas = nullptr;
            if (manager != nullptr && !nested->m_OverrideSorting)
                manager->AddCanvas(nested);
        }
        m_NestedCanvases.clear();
        m_ParentCanvas = nullptr;
    }
    if (manager != nullptr)
        manager->ForgetDirtyRenderers(this);
    // Only through the handles: a hierarchy being destroyed may already have
    // freed the transforms below (its renderers forgot the canvas before
    // anything was freed, in WillDestroyComponent), and a renderer frees its
    // handle when it goes.
    ClearRendererLinks(false);
    // The handles live in this data, so it can be cleared only after the renderers were reached
    // through them.
    ClearCanvasData(m_CanvasData);
    m_Batches.Destroy();
    Super::MainThreadCleanup();
}

void Canvas::UnloadFromGfxDevice()
{
    // Only the batches are dropped; the rest of the canvas data stays in place.
    m_Batches.Destroy();
}
}  // namespace UI

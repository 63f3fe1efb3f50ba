/*
 * Lays out a rectangle from its parent's rectangle, its anchors, anchored position, size delta and
 * pivot. UpdateCachedRect does the work: it writes the resulting pivot point into the local
 * position and caches the rectangle relative to that point. UpdateRectAndNotify uses the bits it
 * returns to decide whether child rectangles are recomputed and dimension messages sent. Control
 * also runs backwards: a local position written from outside reaches OnTransformChanged, which
 * converts it into an anchored position. The self-induced bit on the layout's own writes keeps the
 * two directions from feeding each other.
 */
#include "Runtime/Objects/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"

namespace UI
{
VEZOD_IMPLEMENT_OBJECT_CLASS(RectTransform, kObjectClassSealed)

VEZOD_INTERFACE_SLOT(IRectTransformScripting, s_Scripting, GetRectTransformScripting, SetRectTransformScripting);
VEZOD_INTERFACE_SLOT(IRectTransformSpriteQuery, s_SpriteQuery, GetRectTransformSpriteQuery, SetRectTransformSpriteQuery);

namespace
{
// Slot of the scripting manager in the manager context.
constexpr int kScriptingManagerSlot = 5;
constexpr int kSpriteRendererClassID = 212;

// The tolerance is absolute for small values and relative for large ones, with the switch at a
// magnitude of 80, where 1e-6 * 80 = 8e-5. At 1000 it is 0.001. A NaN on either side compares as
// different.
bool ApproximatelyEqual(float stored, float candidate)
{
    float threshold = std::max(8e-5f, 1e-6f * std::max(std::fabs(stored), std::fabs(candidate)));
    return std::fabs(candidate - stored) < threshold;
}

bool IsRectTransform(const Transform* transform)
{
    return transform != nullptr && transform->IsDerivedFrom(kRectTransformClassID);
}

// The receiver arrives as an untyped pointer to the Object base, so it is cast back to Object
// before the downcast. The int in the message is the change mask.
void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    static_cast<RectTransform*>(static_cast<Object*>(receiver))->OnTransformChanged(data.GetInt());
}

void SendDimensionsChangedTo(Transform& transform)
{
    if (!transform.IsAttached())
        return;
    MessageData data;
    transform.GetGameObject().SendMessageAny(kOnRectTransformDimensionsChange, data);
}
}  // namespace

bool RectTransformValuesApproximatelyEqual(const Vector2f& stored, const Vector2f& candidate)
{
    return ApproximatelyEqual(stored.x, candidate.x) && ApproximatelyEqual(stored.y, candidate.y);
}

// The all-zero cached rectangle marks "not computed yet" for GetRect.
RectTransform::RectTransform(MemLabelId label, ObjectCreationMode mode)
    : Transform(label, mode), m_CachedRect(0, 0, 0, 0), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(0, 0), m_SizeDelta(100, 100), m_Pivot(0.5f, 0.5f)
{
    // The class reacts to its own transform changes, whatever its game object handles.
    m_SupportsTransformChanged = true;
}

RectTransform::~RectTransform()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    // Reading and writing share this sequence, so the base fields come first and the order of the
    // calls is part of the streamed layout.
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(RectTransform)

void RectTransform::InitializeClass()
{
    // Older files call the anchored position "m_Position".
    RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
    Vezod::GameObject::RegisterMessageHandler(kRectTransformClassID, kTransformChanged, OnTransformChangedMessage,
                                              kMessageParameterInt);
}

// ---------------------------------------------------------------------------
// Layout

Rectf RectTransform::GetParentRect()
{
    Transform* parent = GetParent();
    // Without a RectTransform parent the anchors have no effect: they scale a zero-sized rectangle
    // at the origin, and the size is the size delta alone.
    if (!IsRectTransform(parent))
        return Rectf(0, 0, 0, 0);
    return static_cast<RectTransform*>(parent)->GetRect();
}

// Not a plain getter: the first call may move the local position and send a transform change. A
// rectangle that really is all zero looks uncomputed and is worked out again on each call.
Rectf RectTransform::GetRect()
{
    if (m_CachedRect == Rectf(0, 0, 0, 0))
        UpdateCachedRect();
    return m_CachedRect;
}

// The result is in the parent's local space, whose origin is the parent's pivot. Take a parent x
// of -100 and width of 200, with pivot 0.5. Anchors both at 0.5, anchored x 10 and size delta 100
// give x = 10 + 0 - 50 = -40 and width 100. Anchors 0 and 1, anchored x 0 and size delta -20 give
// x = -100 + 10 = -90 and width 200 - 20 = 180.
Rectf RectTransform::CalculateRectInParentSpace()
{
    Rectf parent = GetParentRect();
    float minX = parent.x + parent.width * m_AnchorMin.x;
    float minY = parent.y + parent.height * m_AnchorMin.y;
    float maxX = parent.x + parent.width * m_AnchorMax.x;
    float maxY = parent.y + parent.height * m_AnchorMax.y;
    return Rectf(m_AnchoredPosition.x + minX - m_Pivot.x * m_SizeDelta.x,
                 m_AnchoredPosition.y + minY - m_Pivot.y * m_SizeDelta.y,
                 maxX - minX + m_SizeDelta.x,
                 maxY - minY + m_SizeDelta.y);
}

// The size delta cancels out of x and y, so resizing leaves the pivot point in place. The z value
// is not part of the layout and passes through unchanged.
Vector3f RectTransform::CalculateLocalPosition()
{
    Rectf r = CalculateRectInParentSpace();
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, m_LocalPosition.z);
}

// Returns which of the two results changed, as kLocalPositionChanged and kRectChanged bits, and
// leaves it to the caller to inform children and the game object.
int RectTransform::UpdateCachedRect()
{
    int result = 0;
    Rectf r = CalculateRectInParentSpace();
    float pivotX = r.x + r.width * m_Pivot.x;
    float pivotY = r.y + r.height * m_Pivot.y;
    if (pivotX != m_LocalPosition.x || pivotY != m_LocalPosition.y)
    {
        m_LocalPosition.x = pivotX;
        m_LocalPosition.y = pivotY;
        m_PendingChangeMask |= kChangePosition;
        // Self-induced, so this transform and its descendants do not take the
        // write for a user's move of the rectangle.
        SendTransformChanged(kChangePosition | kChangeSelfInduced);
        result |= kLocalPositionChanged;
    }
    // Measured from the pivot, so moving the rectangle without resizing it normally leaves the
    // cache equal and sets no kRectChanged. With x -40, width 100 and the pivot point at 10, the
    // cached x is -50.
    Rectf relative(r.x - pivotX, r.y - pivotY, r.width, r.height);
    if (relative != m_CachedRect)
    {
        m_CachedRect = relative;
        result |= kRectChanged;
    }
    return result;
}

void RectTransform::SendDimensionsChanged()
{
    SendDimensionsChangedTo(*this);
}

void RectTransform::UpdateRectAndNotify()
{
    if (UpdateCachedRect() & kRectChanged)
    {
        // Descendants are brought up to date before this object's own message goes out, so its
        // handlers see child rectangles that already match.
        DirtyRectRecurse(*this);
        SendDimensionsChanged();
    }
}

void RectTransform::DirtyRect()
{
    UpdateRectAndNotify();
}

// The descent stops at a child whose relative rectangle did not change, since its own children
// depend on nothing else of it. The child's position has still been updated by then. Children that
// are not RectTransforms are passed over with everything below them.
void RectTransform::DirtyRectRecurse(Transform& transform)
{
    // By index: a message handler may change the children.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        if (!IsRectTransform(&child))
            continue;
        RectTransform& rectChild = static_cast<RectTransform&>(child);
        if (rectChild.UpdateCachedRect() & kRectChanged)
        {
            DirtyRectRecurse(rectChild);
            SendDimensionsChangedTo(rectChild);
        }
    }
}

void RectTransform::SetAnchoredPosition(const Vector2f& position)
{
    if (RectTransformValuesApproximatelyEqual(m_AnchoredPosition, position))
        return;
    m_AnchoredPosition = position;
    DirtyRect();
}

void RectTransform::SetSizeDelta(const Vector2f& size)
{
    if (RectTransformValuesApproximatelyEqual(m_SizeDelta, size))
        return;
    m_SizeDelta = size;
    DirtyRect();
}

// Where both anchors coincide, the pivot point stays put and the rectangle shifts around it: going
// from pivot 0.5 to 0 at width 100 moves the cached x from -50 to 0.
void RectTransform::SetPivot(const Vector2f& pivot)
{
    if (RectTransformValuesApproximatelyEqual(m_Pivot, pivot))
        return;
    m_Pivot = pivot;
    DirtyRect();
}

void RectTransform::OnTransformChanged(int mask)
{
    // A new parent keeps the anchored values and recomputes the position from them. Returning here
    // stops a position bit in the same mask from being taken for an outside move.
    if (mask & kChangeParent)
    {
        UpdateRectAndNotify();
        return;
    }
    // A position written from outside (not the layout's own write, not a sibling
    // reorder) moves the anchored position so the layout lands where it was put.
    if ((mask & (kChangePosition | kChangeSelfInduced | kChangeSiblingOrder)) != kChangePosition)
        return;
    // Adds to the anchored position the distance between the written position and the one the
    // layout would give. With anchors at parent x 100 and anchored x 10 the layout gives 110; a
    // write of 125 makes the anchored x 125 + 10 - 110 = 25, which lays out at 125.
    Rectf r = CalculateRectInParentSpace();
    SetAnchoredPosition(Vector2f(m_LocalPosition.x + m_AnchoredPosition.x - (r.x + r.width * m_Pivot.x),
                                 m_LocalPosition.y + m_AnchoredPosition.y - (r.y + r.height * m_Pivot.y)));
}

// ---------------------------------------------------------------------------
// World space

void RectTransform::GetWorldSpace(Vector3f& position, Rectf& rect)
{
    position = GetPosition();
    rect = GetRect();
}

void RectTransform::SetWorldSpace(const Vector3f& position, const Rectf& rect)
{
    // Brings the cached size in line with the current parent first, because the size delta is
    // corrected by the difference from it. With a cached width of 180, a size delta of -20 and a
    // wanted width of 200, the delta becomes 0.
    UpdateCachedRect();
    m_SizeDelta.x += rect.width - m_CachedRect.width;
    m_SizeDelta.y += rect.height - m_CachedRect.height;
    // Applies the new size before GetPosition is read below, so that the remaining offset is
    // measured from the current layout.
    UpdateCachedRect();

    Vector3f delta = position - GetPosition();
    Transform* parent = GetParent();
    Matrix4x4f worldToLocal = parent != nullptr ? parent->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // The offset is a direction, not a point, so only the rotation and scale part of the matrix is
    // applied and its translation left out. The z result is dropped because the layout has only x
    // and y.
    m_AnchoredPosition.x += worldToLocal.Get(0, 0) * delta.x + worldToLocal.Get(0, 1) * delta.y + worldToLocal.Get(0, 2) * delta.z;
    m_AnchoredPosition.y += worldToLocal.Get(1, 0) * delta.x + worldToLocal.Get(1, 1) * delta.y + worldToLocal.Get(1, 2) * delta.z;
    UpdateRectAndNotify();
}

void RectTransform::GetWorldSpaceForReparent(ReparentWorldSpace& record) const
{
    // Reading the rectangle may compute it for the first time.
    const_cast<RectTransform*>(this)->GetWorldSpace(record.position, record.rect);
}

// Restores the recorded position and size under the new parent by changing the size delta and
// anchored position; anchors and pivot stay as they are.
void RectTransform::SetWorldSpaceAfterReparent(const ReparentWorldSpace& record)
{
    SetWorldSpace(record.position, record.rect);
}

// Corners run from minimum x and y to maximum y, then maximum x, then back to minimum y, relative
// to the pivot. A rectangle of (-50, -50, 100, 100) gives (-50, -50), (-50, 50), (50, 50), (50,
// -50).
void RectTransform::GetLocalCorners(Vector3f corners[4])
{
    Rectf r = GetRect();
    corners[0] = Vector3f(r.x, r.y, 0);
    corners[1] = Vector3f(r.x, r.y + r.height, 0);
    corners[2] = Vector3f(r.x + r.width, r.y + r.height, 0);
    corners[3] = Vector3f(r.x + r.width, r.y, 0);
}

void RectTransform::GetWorldCorners(Vector3f corners[4])
{
    GetLocalCorners(corners);
    for (int i = 0; i < 4; ++i)
        corners[i] = TransformPoint(corners[i]);
}

// ---------------------------------------------------------------------------
// Life cycle

void RectTransform::Reset()
{
    Transform::Reset();
    // These are the constructor's defaults, assigned directly rather than through the setters, so
    // the assignments themselves trigger no layout or messages.
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0, 0);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void RectTransform::FitToSprite(const SpriteFit* sprite)
{
    if (sprite == nullptr)
    {
        SetSizeDelta(Vector2f(1, 1));
        return;
    }
    // Pixels to units: a 200 by 100 sprite at 100 pixels per unit gives a size of (2, 1).
    Vector2f size(sprite->rectSize.x / sprite->pixelsToUnits, sprite->rectSize.y / sprite->pixelsToUnits);
    SetSizeDelta(size);
    // The pivot below divides by the size, so an empty sprite keeps the old pivot.
    if (size.x == 0 || size.y == 0)
        return;
    // The pivot is the distance from the lower bounds edge to the origin, as a fraction of the
    // size. With extent 1, centre 0.5 and width 2, the edge lies at -0.5 and the pivot is 0.5 / 2
    // = 0.25.
    SetPivot(Vector2f((sprite->boundsExtents.x - sprite->boundsCenter.x) / size.x,
                      (sprite->boundsExtents.y - sprite->boundsCenter.y) / size.y));
}

void RectTransform::SmartReset()
{
    if (!IsAttached())
        return;
    Vezod::Component* spriteRenderer = GetGameObject().QueryComponentExactTypeImplementation(kSpriteRendererClassID);
    if (spriteRenderer == nullptr)
        return;
    SpriteFit sprite;
    // A sprite renderer without a sprite, or with no sprite query installed, falls back to the 1
    // by 1 size in FitToSprite. Without a renderer nothing is changed at all.
    bool hasSprite = s_SpriteQuery != nullptr && s_SpriteQuery->QuerySpriteFit(*spriteRenderer, sprite);
    FitToSprite(hasSprite ? &sprite : nullptr);
}

void RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Transform::AwakeFromLoad(mode);
    // The cached rectangle is not serialized, so it has to be computed from the loaded fields,
    // after the base class has awoken.
    UpdateRectAndNotify();
    SendReapplyDrivenProperties();
}

// Ignores the new message set and keeps the flag on, because OnTransformChanged is needed even
// when no other component handles transform changes.
void RectTransform::SupportedMessagesDidChange(int)
{
    m_SupportsTransformChanged = true;
}

void RectTransform::Deactivate(Vezod::DeactivateOperation operation)
{
    // Removal is broadcast only when this component alone is being destroyed; the other kinds of
    // deactivation just ask for driven properties to be reapplied.
    if (operation == Vezod::kWillDestroySingleComponentDeactivate)
    {
        MessageData data;
        BroadcastMessageAny(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SendReapplyDrivenProperties()
{
    // Does nothing until both the scripting hook and the scripting manager exist, so loading and
    // deactivating also work without scripting.
    if (s_Scripting != nullptr && IsManagerContextAvailable(kScriptingManagerSlot))
        s_Scripting->SendReapplyDrivenProperties(*this);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterClass_RectTransform()
{
    RegisterInitializeClassCallback(kRectTransformClassID, &RectTransform::RegisterClass, &RectTransform::InitializeClass,
                                    nullptr, &RectTransform::CleanupClass);
}
}  // namespace UI

void RegisterClass_RectTransform()
{
    UI::RegisterClass_RectTransform();
}

// Constructed during static initialization, which hands over the class ID and its registration
// function before main runs.
static CoreClassRegistration s_RectTransformRegistration(kRectTransformClassID, RegisterClass_RectTransform);

// The transform of UI game objects: besides the local position, rotation and
// scale of Transform it lays a rectangle out inside its parent's rectangle.
//
// Two anchors pin the rectangle's corners to fractions of the parent rectangle;
// the anchored position offsets the pivot from the anchors' reference point and
// the size delta is added to the distance between the anchors. From these the
// rect transform derives its rectangle (kept relative to its pivot) and the
// local position of its pivot, and keeps both up to date when the layout values,
// the parent or the parent's rectangle change. Whoever changes a rectangle's
// size tells the UI code and scripts with "OnRectTransformDimensionsChange".
//
// Scripts write the anchors directly and then call DirtyRect.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Transform.h"

namespace UI
{
class RectTransform : public Transform
{
    VEZOD_DECLARE_OBJECT_CLASS(RectTransform, Transform)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    // UpdateCachedRect's answer.
    enum UpdateResult
    {
        kLocalPositionChanged = 1,
        kRectChanged = 2
    };

    // Which properties a layout component drives; this player keeps none.
    enum DrivenProperties
    {
        kDrivenNone = 0
    };

    RectTransform(MemLabelId label, ObjectCreationMode mode);
    ~RectTransform() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Vezod::DeactivateOperation operation) override;

    static void InitializeClass();
    static void CleanupClass() {}

    // The rectangle relative to the pivot, computed first when it never was.
    Rectf GetRect();
    // The rectangle in the parent's local space.
    Rectf CalculateRectInParentSpace();
    // The laid-out pivot position with the current local z.
    Vector3f CalculateLocalPosition();
    // Recomputes the rectangle and the pivot's local position; bits of UpdateResult.
    int UpdateCachedRect();
    // After the layout values were changed directly.
    void DirtyRect();
    // Updates every rect-transform child of transform and, for those whose rectangle
    // changed, their own children, telling each changed one's game object.
    static void DirtyRectRecurse(Transform& transform);

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Scripts write the anchors directly and then call DirtyRect.
    void SetAnchorMinInternal(const Vector2f& anchor) { m_AnchorMin = anchor; }
    void SetAnchorMaxInternal(const Vector2f& anchor) { m_AnchorMax = anchor; }
    // Nothing happens for a value approximately equal to the stored one.
    void SetAnchoredPosition(const Vector2f& position);
    void SetSizeDelta(const Vector2f& size);
    void SetPivot(const Vector2f& pivot);
    const Rectf& GetCachedRectInternal() const { return m_CachedRect; }

    // The reaction to "OnTransformChanged".
    void OnTransformChanged(int mask);

    void GetWorldSpace(Vector3f& position, Rectf& rect);
    // Makes the rectangle's size and the world position those given.
    void SetWorldSpace(const Vector3f& position, const Rectf& rect);
    // Bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vector3f corners[4]);
    void GetWorldCorners(Vector3f corners[4]);

    // Asks the managed side to re-apply the properties layout components drive.
    void SendReapplyDrivenProperties();

    // Driven properties are not stored in this player.
    void SetDrivenByObject(Object*) {}
    Object* GetDrivenByObject() const { return nullptr; }
    void SetDrivenProperties(DrivenProperties) {}
    DrivenProperties GetDrivenProperties() const { return kDrivenNone; }

    // The sprite facts the fit to a sprite renderer needs.
    struct SpriteFit
    {
        Vector2f rectSize;       // the sprite's rectangle in pixels
        float pixelsToUnits;
        Vector3f boundsCenter;   // the sprite's bounds at pivot (0, 0)
        Vector3f boundsExtents;
    };
    // Fits the size delta and pivot to a sprite; a null sprite gives size (1, 1).
    void FitToSprite(const SpriteFit* sprite);

protected:
    void GetWorldSpaceForReparent(ReparentWorldSpace& record) const override;
    void SetWorldSpaceAfterReparent(const ReparentWorldSpace& record) override;

private:
    Rectf GetParentRect();
    // UpdateCachedRect, and on a changed rectangle the children and the message.
    void UpdateRectAndNotify();
    void SendDimensionsChanged();

    Rectf m_CachedRect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
};

// Approximate equality of the layout setters: per component the difference is
// below max(8e-5, 1e-6 * the larger magnitude).
bool RectTransformValuesApproximatelyEqual(const Vector2f& stored, const Vector2f& candidate);

// What a rect transform asks of the layers above the object model: the
// scripting host for the managed notice that driven properties are to be
// applied again, the sprites for the sprite a renderer shows. Each is registered
// by its layer at start-up; without one the managed call is skipped and no
// sprite is found.
class IRectTransformScripting
{
public:
    virtual ~IRectTransformScripting() {}
    virtual void SendReapplyDrivenProperties(RectTransform& rectTransform) = 0;
};

class IRectTransformSpriteQuery
{
public:
    virtual ~IRectTransformSpriteQuery() {}
    // Fills the sprite of a sprite renderer; false when it has none.
    virtual bool QuerySpriteFit(Vezod::Component& spriteRenderer, RectTransform::SpriteFit& sprite) = 0;
};

IRectTransformScripting* GetRectTransformScripting();
void SetRectTransformScripting(IRectTransformScripting* scripting);
IRectTransformSpriteQuery* GetRectTransformSpriteQuery();
void SetRectTransformSpriteQuery(IRectTransformSpriteQuery* query);

void RegisterClass_RectTransform();
}  // namespace UI

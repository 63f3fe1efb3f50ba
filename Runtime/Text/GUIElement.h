// The base of the legacy screen-space GUI's elements: elements placed by their
// transform in a camera's viewport (x and y in viewport units, z the drawing
// depth, scale a size in viewport units, plus a pixel inset). The camera's
// GUILayer (Runtime/IMGUI/GUIElements.h) draws the registered elements after
// the camera's scene and answers which one lies under a screen point. Camera
// pixels, y upwards.
#pragma once

#include <set>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"

// The abstract element (class 133): registered with the layers while active
// and enabled.
class GUIElement : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)

public:
    GUIElement(MemLabelId label, ObjectCreationMode mode);
    ~GUIElement() override;
    void ThreadedCleanup() {}

    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // Camera pixels relative to the camera rectangle's lower-left corner.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
    // Left and bottom edges in, right and top edges out.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    // The registry of the elements the layers draw, which lives while the
    // layer class does. Elements recorded since the last render join or leave
    // the set then.
    static void ApplyDelayedChanges();
    // The registered elements by instance ID; null outside the registry's life.
    static const std::set<int>* RegisteredElements();
    static void CreateElementRegistry();
    static void DestroyElementRegistry();

private:
    static void RecordElement(GUIElement& element, bool add);
};

void RegisterClass_GUIElement();

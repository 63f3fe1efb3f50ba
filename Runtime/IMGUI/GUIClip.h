// The clip stack of the immediate-mode GUI: the rectangles of the groups,
// scroll views and windows that GUI code is inside, with the GUI matrix.
//
// Every change of the stack or the matrix rewrites the current event's mouse
// position and delta into the top clip's content space, so GUI code never
// converts them itself. During repaint events applying a clip also sets the
// device's viewport and projection so that drawing in clip coordinates lands
// at its place on screen; the clipping itself is done by the GUI shaders
// through a clip texture (see GUIStyle.h), never by scissor rectangles.
// Main thread only.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

struct InputEvent;

struct GUIClip
{
    // The rectangle in absolute GUI space (before the GUI matrix), cut by the parent's.
    Rectf m_PhysicalRect;
    // The rectangle as pushed, in the parent's content space.
    Rectf m_Rect;
    // The content origin's offset from the physical corner, with what the parent cut off.
    Vector2f m_ScrollOffset;
    Vector2f m_GlobalScrollOffset;
    // Subtracted from positions when drawing.
    Vector2f m_RenderOffset;

    GUIClip() : m_ScrollOffset(0, 0), m_GlobalScrollOffset(0, 0), m_RenderOffset(0, 0) {}
    GUIClip(const Rectf& rect, const Rectf& physicalRect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
            const Vector2f& globalScrollOffset)
        : m_PhysicalRect(physicalRect), m_Rect(rect), m_ScrollOffset(scrollOffset), m_GlobalScrollOffset(globalScrollOffset), m_RenderOffset(renderOffset)
    {
    }
};

class GUIClipState
{
public:
    GUIClipState();

    // A fresh root clip (content origin at absolute (0, 0)) and identity matrices.
    void BeginOnGUI(InputEvent& event);
    // Pops the root; an unbalanced stack is reported unless the event is ignored or used.
    void EndOnGUI(InputEvent& event);
    // After an exception in GUI code: the stack is emptied without a word.
    void EndThroughException();
    void Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset);
    void Pop(InputEvent& event);
    void Reapply(InputEvent& event);
    // A matrix that cannot be inverted is refused (logged) and the old one kept.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }

    Vector2f Clip(const Vector2f& absolute) const;
    Vector2f Unclip(const Vector2f& position) const;
    Rectf Clip(const Rectf& absolute) const;
    Rectf Unclip(const Rectf& rect) const;
    Rectf GetTopRect() const;
    Rectf GetTopMostPhysicalRect() const;
    Vector2f GetOffset() const;
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsClipEnabled() const { return m_ClipEnabled != 0; }
    size_t GetClipCount() const { return m_GUIClips.size(); }
    const GUIClip& GetTopClip() const { return m_GUIClips.back(); }

    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    void SetAbsoluteMousePosition(const Vector2f& position) { m_AbsoluteMousePosition = position; }
    const Vector2f& GetAbsoluteLastMousePosition() const { return m_AbsoluteLastMousePosition; }

    void CalculateMouseValues(InputEvent& event);
    void Apply(InputEvent& event, const GUIClip& clip);
    // The device's projection becomes the pixel matrix of the rectangle times the
    // matrix (half-texel offsets applied); its view matrix the identity.
    static void LoadPixelMatrix(float left, float right, float top, float bottom, const Matrix4x4f& matrix);

    // Whole-state copies for the GUI state's push and pop.
    void CopyFrom(const GUIClipState& other);

private:
    dynamic_array<GUIClip> m_GUIClips;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsoluteLastMousePosition;
    Rectf m_VisibleRect;
    int m_ClipEnabled;
};

// M(p): the point (x, y, 0, 1) through the matrix, divided by w; (0, 0) when |w|
// is not above 1e-7.
Vector2f MultiplyGUIPoint(const Matrix4x4f& matrix, const Vector2f& point);

/*
 * Keeps a stack of nested GUI clip rectangles, converts the mouse into the coordinates of the
 * innermost one and, on repaint, loads the device matrices that draw there. BeginOnGUI saves the
 * absolute mouse and pushes a root clip, Push and Pop nest inside it, and EndOnGUI removes the
 * root and gives the event its absolute values back. Changes to the stack or the matrix in between
 * go through Apply, which recomputes from the saved mouse and not from the event, so nesting adds
 * no drift.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Input/InputEvent.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// Reaches far beyond the screen on all sides, so clips partly off screen aren't cut by the root.
// BeginOnGUI pairs it with a scroll offset of 10000, which cancels the origin: a child at 5 lands
// at 5 - 10000 + 10000 = 5.
const Rectf kRootRect(-10000.0f, -10000.0f, 40000.0f, 40000.0f);

// Left and top edges are inside, right and bottom edges outside, so of two touching rectangles
// only one holds a point on the shared edge, and an empty one holds none.
bool RectContains(const Rectf& rect, const Vector2f& point)
{
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

// The size drawing lands in: the active render texture's, else the screen's.
bool GetTargetSize(float& width, float& height)
{
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = static_cast<float>(active->GetWidth());
        height = static_cast<float>(active->GetHeight());
        return true;
    }
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return false;
    width = static_cast<float>(screen->GetWidth());
    height = static_cast<float>(screen->GetHeight());
    return true;
}
}  // namespace

// Treats the point as lying at z = 0 and divides by w, so matrices with perspective work too. A w
// near zero answers (0, 0) instead of infinities.
Vector2f MultiplyGUIPoint(const Matrix4x4f& matrix, const Vector2f& point)
{
    const Vector4f r = matrix.MultiplyVector4(Vector4f(point.x, point.y, 0.0f, 1.0f));
    if (std::fabs(r.w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(r.x / r.w, r.y / r.w);
}

GUIClipState::GUIClipState()
    : m_GUIClips(kMemEditorGui), m_AbsoluteMousePosition(0, 0), m_AbsoluteLastMousePosition(0, 0), m_VisibleRect(0, 0, 0, 0), m_ClipEnabled(0)
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
}

// The event must still hold absolute values here, since Apply overwrites them at the end. The
// earlier position is rebuilt as position minus delta: 100 with a delta of 4 gives 96. Clips left
// over from an earlier pass are dropped.
void GUIClipState::BeginOnGUI(InputEvent& event)
{
    m_AbsoluteMousePosition = event.mousePosition;
    m_AbsoluteLastMousePosition = event.mousePosition - event.delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_GUIClips.clear();
    m_GUIClips.push_back(GUIClip(kRootRect, kRootRect, Vector2f(10000.0f, 10000.0f), Vector2f(0, 0), Vector2f(0, 0)));
    Apply(event, m_GUIClips.back());
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // Imbalance is reported only for events that are neither used nor ignored.
    const bool quiet = event.type == InputEvent::kIgnore || event.type == InputEvent::kUsed;
    if (m_GUIClips.size() != 1 && !quiet)
    {
        if (m_GUIClips.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_GUIClips.empty())
        m_GUIClips.pop_back();
    // Position minus last position is the delta the event came in with, also for a scroll wheel,
    // where it was never a movement.
    event.mousePosition = m_AbsoluteMousePosition;
    event.delta = m_AbsoluteMousePosition - m_AbsoluteLastMousePosition;
}

void GUIClipState::EndThroughException()
{
    // Drops the root too, without messages and without restoring the event; Push then fails and
    // the conversions answer zero until the next BeginOnGUI.
    m_GUIClips.clear();
}

// The rectangle is relative to the parent's scrolled content. With a parent at 100, 200 wide and
// unscrolled, a child at x -20 with width 100 would start at 80; it is cut to start at 100, its
// scroll becomes -20, and it ends at 180, so it is 80 wide. Its content origin is still 100 - 20 =
// 80.
void GUIClipState::Push(InputEvent& event, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset)
{
    if (m_GUIClips.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    // Refers into the stack, so everything taken from the parent is worked out before push_back,
    // which can move the elements.
    const GUIClip& parent = m_GUIClips.back();
    Vector2f scroll = scrollOffset;
    float x0 = rect.x + parent.m_PhysicalRect.x + parent.m_ScrollOffset.x;
    float y0 = rect.y + parent.m_PhysicalRect.y + parent.m_ScrollOffset.y;
    // What the parent cuts off moves into the scroll offset, so the content
    // stays where it was on screen.
    if (x0 < parent.m_PhysicalRect.x)
    {
        scroll.x += x0 - parent.m_PhysicalRect.x;
        x0 = parent.m_PhysicalRect.x;
    }
    if (y0 < parent.m_PhysicalRect.y)
    {
        scroll.y += y0 - parent.m_PhysicalRect.y;
        y0 = parent.m_PhysicalRect.y;
    }
    // The far edges come from the uncut rectangle, so a cut on the left doesn't move the right
    // edge. A child wholly outside gets size 0, not a negative one: from 350 to 400 in a parent
    // ending at 300, x1 is 300 and is raised to 350.
    float x1 = std::min(parent.m_PhysicalRect.x + parent.m_PhysicalRect.width, rect.x + rect.width + parent.m_PhysicalRect.x + parent.m_ScrollOffset.x);
    float y1 = std::min(parent.m_PhysicalRect.y + parent.m_PhysicalRect.height, rect.y + rect.height + parent.m_PhysicalRect.y + parent.m_ScrollOffset.y);
    x1 = std::max(x0, x1);
    y1 = std::max(y0, y1);
    const Rectf physical(x0, y0, x1 - x0, y1 - y0);
    const Vector2f global = parent.m_GlobalScrollOffset + scroll;
    // With resetOffset the parent's render offset is dropped and the clip's own origin and scroll
    // take its place; Apply subtracts this from the physical position. Otherwise offsets add up
    // along the stack.
    const Vector2f render = resetOffset ? Vector2f(x0 + scroll.x + renderOffset.x, y0 + scroll.y + renderOffset.y) : parent.m_RenderOffset + renderOffset;
    m_GUIClips.push_back(GUIClip(rect, physical, scroll, render, global));
    Apply(event, m_GUIClips.back());
}

void GUIClipState::Pop(InputEvent& event)
{
    // The root stays until EndOnGUI, so a Pop without its Push is refused here.
    if (m_GUIClips.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_GUIClips.pop_back();
    Apply(event, m_GUIClips.back());
}

void GUIClipState::Reapply(InputEvent& event)
{
    if (!m_GUIClips.empty())
        Apply(event, m_GUIClips.back());
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverted into a local first: on failure both members keep their old values, so the matrix
    // and its inverse stay a pair. Reapply then refreshes the mouse and projection that depend on
    // them.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4_Full(matrix.GetPtr(), inverse.GetPtr()))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Reapply(event);
}

// Undoes the GUI matrix, then takes off the clip's origin and scroll. With an identity matrix, an
// origin of 100 and a scroll of -20, a mouse at 130 becomes 50.
Vector2f GUIClipState::Clip(const Vector2f& absolute) const
{
    if (m_GUIClips.empty())
        return Vector2f(0, 0);
    const GUIClip& top = m_GUIClips.back();
    const Vector2f p = MultiplyGUIPoint(m_InverseMatrix, absolute);
    return Vector2f(p.x - top.m_PhysicalRect.x - top.m_ScrollOffset.x, p.y - top.m_PhysicalRect.y - top.m_ScrollOffset.y);
}

Vector2f GUIClipState::Unclip(const Vector2f& position) const
{
    if (m_GUIClips.empty())
        return Vector2f(0, 0);
    const GUIClip& top = m_GUIClips.back();
    const Vector2f p = MultiplyGUIPoint(m_Matrix, position);
    return Vector2f(p.x + top.m_ScrollOffset.x + top.m_PhysicalRect.x, p.y + top.m_ScrollOffset.y + top.m_PhysicalRect.y);
}

// Only moves the rectangle: the GUI matrix isn't applied and the size isn't cut to the clip.
Rectf GUIClipState::Clip(const Rectf& absolute) const
{
    if (m_GUIClips.empty())
        return Rectf(0, 0, 0, 0);
    const GUIClip& top = m_GUIClips.back();
    return Rectf(absolute.x - top.m_GlobalScrollOffset.x - top.m_PhysicalRect.x, absolute.y - top.m_GlobalScrollOffset.y - top.m_PhysicalRect.y,
                 absolute.width, absolute.height);
}

Rectf GUIClipState::Unclip(const Rectf& rect) const
{
    if (m_GUIClips.empty())
        return Rectf(0, 0, 0, 0);
    const GUIClip& top = m_GUIClips.back();
    return Rectf(rect.x + top.m_ScrollOffset.x + top.m_PhysicalRect.x, rect.y + top.m_ScrollOffset.y + top.m_PhysicalRect.y, rect.width, rect.height);
}

// The rectangle as it was passed to Push, relative to the parent and uncut; GetTopMostPhysicalRect
// gives the cut one.
Rectf GUIClipState::GetTopRect() const
{
    return m_GUIClips.empty() ? Rectf(0, 0, 0, 0) : m_GUIClips.back().m_Rect;
}

Rectf GUIClipState::GetTopMostPhysicalRect() const
{
    return m_GUIClips.empty() ? Rectf(0, 0, 0, 0) : m_GUIClips.back().m_PhysicalRect;
}

// Measured from the first clip above the root, which is element 1, so fewer than three elements
// mean no offset. A first clip at 50 and a top one at 120 give 70.
Vector2f GUIClipState::GetOffset() const
{
    if (m_GUIClips.size() < 3)
        return Vector2f(0, 0);
    const Rectf& top = m_GUIClips.back().m_PhysicalRect;
    const Rectf& first = m_GUIClips[1].m_PhysicalRect;
    return Vector2f(top.x - first.x, top.y - first.y);
}

void GUIClipState::CalculateMouseValues(InputEvent& event)
{
    if (m_GUIClips.empty())
        return;
    event.mousePosition = Clip(m_AbsoluteMousePosition);
    // Physical rectangles are in the space before the GUI matrix, so the mouse is taken back
    // through the inverse but keeps its clip offsets.
    m_ClipEnabled = RectContains(m_GUIClips.back().m_PhysicalRect, MultiplyGUIPoint(m_InverseMatrix, m_AbsoluteMousePosition)) ? 1 : 0;
    // A scroll wheel event's delta is the scroll amount, not a movement.
    if (event.type != InputEvent::kScrollWheel)
        event.delta = Clip(m_AbsoluteMousePosition) - Clip(m_AbsoluteLastMousePosition);
}

// Mouse values and the visible rectangle are updated for all events, the device and the style's
// clip rectangle only on repaint. The visible rectangle is in the clip's own coordinates: a scroll
// of -20 makes it start at 20.
void GUIClipState::Apply(InputEvent& event, const GUIClip& clip)
{
    CalculateMouseValues(event);
    m_VisibleRect = Rectf(-clip.m_ScrollOffset.x, -clip.m_ScrollOffset.y, clip.m_PhysicalRect.width, clip.m_PhysicalRect.height);
    if (event.type != InputEvent::kRepaint)
        return;

    const float w = std::max(0.0f, clip.m_PhysicalRect.width);
    const float h = std::max(0.0f, clip.m_PhysicalRect.height);
    float targetWidth = 0.0f, targetHeight = 0.0f;
    GfxDevice* device = GetUncheckedGfxDevice();
    // A target or a clip without area would give a projection of infinities;
    // the zero clip rectangle below already keeps every pixel out.
    if (device != nullptr && GetTargetSize(targetWidth, targetHeight) && targetWidth > 0.0f && targetHeight > 0.0f && w > 0.0f && h > 0.0f)
    {
        // The viewport covers the whole target while the pixel matrix below spans just the clip,
        // so coordinates shrink by clip size over target size. At one pixel per point and without
        // offsets, a 200 wide clip on an 800 wide target scales by 0.25: 400 becomes 100, the
        // middle of the clip's span and so of the target.
        const Vector3f scale(w / targetWidth, h / targetHeight, 1.0f);
        const Vector2f a = MultiplyGUIPoint(m_Matrix, Vector2f(clip.m_PhysicalRect.x - clip.m_RenderOffset.x, clip.m_PhysicalRect.y - clip.m_RenderOffset.y));
        Matrix4x4f transform;
        transform.SetScale(scale);
        transform.SetPosition(Vector3f(a.x * scale.x, a.y * scale.y, 0.0f));
        const Vector2f b = MultiplyGUIPoint(m_Matrix, Vector2f(-clip.m_ScrollOffset.x, -clip.m_ScrollOffset.y));
        const Vector2f bs(b.x * scale.x, b.y * scale.y);

        device->SetViewport(RectInt(0, 0, static_cast<int>(targetWidth), static_cast<int>(targetHeight)));
        const GUIState* state = GetGUIStatePtr();
        const float pixelsPerPoint = state != nullptr && state->m_PixelsPerPoint > 0.0f ? state->m_PixelsPerPoint : 1.0f;
        Matrix4x4f pixel;
        // At 2 pixels per point a 200 pixel clip spans 100 units. Starting at the far edge with a
        // negative height makes y grow downwards.
        CalcPixelMatrix(Rectf(bs.x, bs.y + clip.m_PhysicalRect.height / pixelsPerPoint, clip.m_PhysicalRect.width / pixelsPerPoint,
                              -clip.m_PhysicalRect.height / pixelsPerPoint),
                        pixel);
        // The GUI matrix acts on a vertex first, the clip's scale and offset next, the pixel
        // matrix last. The view matrix is identity because the projection carries it all.
        Matrix4x4f projection = pixel * transform * m_Matrix;
        ApplyTexelOffsetsToPixelMatrix(true, projection);
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(Matrix4x4f::identity);
    }
    GUIStyle::SetGUIClipRect(m_VisibleRect);
}

// Leaves the viewport, the stack and m_Matrix alone, so the next Apply on repaint that loads
// matrices replaces what is set here.
void GUIClipState::LoadPixelMatrix(float left, float right, float top, float bottom, const Matrix4x4f& matrix)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    Matrix4x4f pixel;
    CalcPixelMatrix(Rectf(left, top, right - left, bottom - top), pixel);
    Matrix4x4f projection = pixel * matrix;
    ApplyTexelOffsetsToPixelMatrix(true, projection);
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(Matrix4x4f::identity);
}

// Copies the state without applying it: the event, the device and the style's clip rectangle keep
// their values until something such as Reapply runs.
void GUIClipState::CopyFrom(const GUIClipState& other)
{
    m_GUIClips = other.m_GUIClips;
    m_Matrix = other.m_Matrix;
    m_InverseMatrix = other.m_InverseMatrix;
    m_AbsoluteMousePosition = other.m_AbsoluteMousePosition;
    m_AbsoluteLastMousePosition = other.m_AbsoluteLastMousePosition;
    m_VisibleRect = other.m_VisibleRect;
    m_ClipEnabled = other.m_ClipEnabled;
}

/*
 * Moves points and rectangle edges of a UI element onto its canvas's pixel grid, tests screen
 * points against an element's rectangle, and creates the default UI material. Both pixel-adjust
 * functions ask MakeSnapSpace for the matrices, scale and grid corner, and hand back the unsnapped
 * geometry if it refuses. Otherwise they add the ancestors' rounding offset, go to canvas space,
 * round there and come back. The hit test works on world-space corners instead. The cached
 * material is the only state kept between calls.
 */
#include "Runtime/UI/UIUtility.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace
{
Vezod::Material* gUIMaterial = nullptr;

// (M (q, 1)).xyz / w; a degenerate w gives the origin.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& q)
{
    const float x = m.Get(0, 0) * q.x + m.Get(0, 1) * q.y + m.Get(0, 2) * q.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * q.x + m.Get(1, 1) * q.y + m.Get(1, 2) * q.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * q.x + m.Get(2, 1) * q.y + m.Get(2, 2) * q.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * q.x + m.Get(3, 1) * q.y + m.Get(3, 2) * q.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

// A canvas-space point onto the canvas's pixel grid (the rectangle's corner
// enters unscaled).
Vector3f SnapToPixel(const Vector3f& p, float scale, const Vector2f& corner)
{
    // Rounds to whole pixels counted from the corner, not from the origin. With scale 2, corner
    // -100.5 and p.x 3.3: 6.6 + 100.5 + 0.5 floors to 107, less 100.5 is 6.5, and divided by 2
    // gives 3.25.
    return Vector3f((std::floor(p.x * scale - corner.x + 0.5f) + corner.x) / scale,
                    (std::floor(p.y * scale - corner.y + 0.5f) + corner.y) / scale, p.z);
}

// The round trip from element space to canvas space and back; usable only after MakeSnapSpace has
// returned true, since Snap divides by the scale.
struct SnapSpace
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    float scale = 0;
    Vector2f corner;
    Transform* canvasTransform = nullptr;

    Vector3f Snap(const Vector3f& elementPoint) const
    {
        return ProjectPoint(fromCanvas, SnapToPixel(ProjectPoint(toCanvas, elementPoint), scale, corner));
    }
};

// False where no snapping applies: no canvas or element, a world canvas, a
// scale factor of 0, a canvas without a rect transform.
bool MakeSnapSpace(Transform* element, Canvas* canvas, SnapSpace& space)
{
    if (canvas == nullptr || element == nullptr || canvas->GetRenderMode() == Canvas::World)
        return false;
    space.scale = canvas->GetScaleFactor();
    RectTransform* canvasRect = canvas->GetRectTransform();
    // Rejecting a zero scale here protects the divisions in SnapToPixel and
    // GetInheritedPixelAdjustment.
    if (space.scale == 0 || canvasRect == nullptr)
        return false;
    space.canvasTransform = canvasRect;
    space.toCanvas = canvasRect->GetWorldToLocalMatrix() * element->GetLocalToWorldMatrix();
    InvertMatrix4x4_Full(space.toCanvas.GetPtr(), space.fromCanvas.GetPtr());
    const Rectf rect = canvasRect->GetRect();
    space.corner = Vector2f(rect.x, rect.y);
    return true;
}
}  // namespace

Vector3f GetInheritedPixelAdjustment(Transform* element, Transform* stop, float scale)
{
    Vector3f sum(0, 0, 0);
    if (element == nullptr)
        return sum;
    // 0.4999 rather than a half: a position exactly between two pixels rounds down.
    for (Transform* t = element->GetParent(); t != nullptr && t != stop; t = t->GetParent())
    {
        // Adds up the shift each ancestor would get from rounding, in pixels. At scale 1, 10.3
        // contributes -0.3 and 10.7 contributes +0.3. The element's own position is not counted,
        // as the walk starts at its parent.
        const Vector3f& p = t->GetLocalPosition();
        sum.x += std::floor(p.x * scale + 0.4999f) - p.x * scale;
        sum.y += std::floor(p.y * scale + 0.4999f) - p.y * scale;
    }
    return sum * (1.0f / scale);
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    SnapSpace space;
    if (!MakeSnapSpace(element, canvas, space))
        return point;
    const Vector3f inherited = GetInheritedPixelAdjustment(element, space.canvasTransform, space.scale);
    const Vector3f snapped = space.Snap(Vector3f(point.x, point.y, 0) + inherited);
    return Vector2f(snapped.x, snapped.y);
}

Rectf PixelAdjustRect(RectTransform* element, Canvas* canvas)
{
    if (element == nullptr)
        return Rectf(0, 0, 0, 0);
    const Rectf r = element->GetRect();
    SnapSpace space;
    if (!MakeSnapSpace(element, canvas, space))
        return r;
    const Vector3f d = GetInheritedPixelAdjustment(element, space.canvasTransform, space.scale);
    // Each edge is snapped through its midpoint, and only the coordinate across that edge is used.
    // The size then follows from the snapped edges: at scale 1 with the corner at 0, edges at 0.4
    // and 10.6 become 0 and 11, so the width is 11 and not a rounded 10.2.
    const Vector3f left = space.Snap(Vector3f(r.x + d.x, r.y + r.height * 0.5f + d.y, 0));
    const Vector3f bottom = space.Snap(Vector3f(r.x + r.width * 0.5f + d.x, r.y + d.y, 0));
    const Vector3f right = space.Snap(Vector3f(r.x + r.width + d.x, r.y + r.height * 0.5f + d.y, 0));
    const Vector3f top = space.Snap(Vector3f(r.x + r.width * 0.5f + d.x, r.y + r.height + d.y, 0));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}

float DistancePointToLineSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    const float lengthSquared = Dot(d, d);
    if (lengthSquared == 0)
        return Magnitude(p - a);
    // The position of the nearest point along the segment, 0 at a and 1 at b. For a (0,0), b
    // (10,0) and p (3,4), t is 30 / 100 = 0.3, the nearest point is (3,0) and the distance 4.
    const float t = Dot(d, p - a) / lengthSquared;
    if (t < 0)
        return Magnitude(p - a);
    if (t > 1)
        return Magnitude(p - b);
    return Magnitude(p - (a + d * t));
}

float DistanceToRectangle(const Vector3f corners[4], const Vector2f& point)
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f& a = corners[i];
        const Vector3f& b = corners[j];
        // Even-odd test: each edge crossed to the right of the point flips the result. The
        // comparison of the y values must come first, because it rules out horizontal edges, for
        // which the division would be by zero.
        if ((a.y > point.y) != (b.y > point.y) && (a.x - b.x) * (point.y - b.y) / (a.y - b.y) + b.x > point.x)
            inside = !inside;
    }
    if (inside)
        return 0;
    const Vector3f p(point.x, point.y, 0);
    float best = INFINITY;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f a(corners[i].x, corners[i].y, 0);
        const Vector3f b(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0);
        best = std::fmin(best, DistancePointToLineSegment(p, a, b));
    }
    return best;
}

bool PointInRectangle(const Vector2f& screenPoint, RectTransform& element, Camera* camera)
{
    const Rectf r = element.GetRect();
    // The corners run around the perimeter. The two triangles below share the diagonal from corner
    // 0 to corner 2, and DistanceToRectangle takes neighbouring entries as edges, so both depend
    // on this order.
    Vector3f corners[4] = {Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0), Vector3f(r.x + r.width, r.y + r.height, 0),
                           Vector3f(r.x + r.width, r.y, 0)};
    for (Vector3f& corner : corners)
        corner = element.TransformPoint(corner);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) || IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    return DistanceToRectangle(corners, screenPoint) == 0;
}

Vezod::Material* GetDefaultUIMaterial()
{
    if (gUIMaterial == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("UI/Default") : nullptr;
        // A failed lookup is not remembered, so a later call tries again; callers must be ready
        // for null.
        if (shader == nullptr)
            return nullptr;
        gUIMaterial = Vezod::Material::CreateMaterial(*shader, 61);
        gUIMaterial->SetName("Default UI Material");
    }
    return gUIMaterial;
}
}  // namespace UI

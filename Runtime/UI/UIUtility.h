// What scripts reach through the rect transform utility and the canvas:
// snapping points and rectangles of an element to the screen's pixel grid
// for screen-space canvases, whether a screen point lies in a rect
// transform's rectangle, and the canvas elements' default material.
#pragma once

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
class Transform;
namespace Vezod
{
class Material;
}

namespace UI
{
class Canvas;
class RectTransform;

// The point (in the element's local space) moved onto a pixel of the canvas;
// unchanged without canvas or element, for world canvases, a scale factor of 0
// or a canvas without a rect transform.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
// The element's rectangle with its edges snapped; (0, 0, 0, 0) for no element.
Rectf PixelAdjustRect(RectTransform* element, Canvas* canvas);
// The offset the rounding of the element's ancestors' positions adds, in local
// units, walking up to the stop transform (exclusive).
Vector3f GetInheritedPixelAdjustment(Transform* element, Transform* stop, float scale);
// With a camera, the ray through the point against the rectangle's two
// triangles; without one (overlay: world units are pixels), distance 0.
bool PointInRectangle(const Vector2f& screenPoint, RectTransform& element, Camera* camera);
float DistanceToRectangle(const Vector3f corners[4], const Vector2f& point);
float DistancePointToLineSegment(const Vector3f& point, const Vector3f& a, const Vector3f& b);
// Made on first use from "UI/Default" and kept for the process.
Vezod::Material* GetDefaultUIMaterial();
}  // namespace UI

// A render loop for tests and tools, until the engine's render loops exist:
// it syncs the culling fences, then fills each visible node's screen
// rectangle (the bounds of its world box's eight projected corners) with a
// flat colour of its own, through the device's scissored clear.
#pragma once

#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

class BaseRenderer;
class Camera;
class CullResults;

namespace testloop
{
// The colour node i of a frame is filled with.
ColorRGBAf NodeColor(int index);

// The pixel rectangle the loop fills for a renderer's world box (empty when a
// corner is behind the camera).
RectInt ProjectedRect(const Camera& camera, const BaseRenderer& renderer);

// What the last frame of each camera drew: the renderers in visible order.
struct DrawnFrame
{
    const Camera* camera;
    std::vector<const BaseRenderer*> renderers;
};
std::vector<DrawnFrame>& DrawnFrames();

// The CustomRenderLoopFunc.
void RenderVisibleNodes(Camera& camera, CullResults& results);
}  // namespace testloop

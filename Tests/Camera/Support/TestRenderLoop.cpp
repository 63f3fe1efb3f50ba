/*
 * Draws culling results as flat-coloured rectangles and records what was visited. Each visible
 * node's world box is projected to a screen rectangle, clipped to the viewport and cleared to a
 * colour picked by its place in the list. The renderers, in that order, go into a function-local
 * static list shared by all callers.
 */
#include "Tests/Camera/Support/TestRenderLoop.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

namespace testloop
{
ColorRGBAf NodeColor(int index)
{
    // Distinct, exactly representable in 8 bits, never the clear colours used.
    static const ColorRGBAf kColors[] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(1, 1, 0, 1),
                                         ColorRGBAf(1, 0, 1, 1), ColorRGBAf(0, 1, 1, 1), ColorRGBAf(1, 1, 1, 1)};
    // Colours repeat after six nodes: index 7 gives 7 % 6 = 1, the same green as node 1.
    return kColors[index % 6];
}

RectInt ProjectedRect(const Camera& camera, const BaseRenderer& renderer)
{
    const AABB& box = const_cast<BaseRenderer&>(renderer).GetTransformInfo().worldAABB;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // Each bit of the corner number picks one axis sign: corner 5 (binary 101) is +x, -y, +z.
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f e = box.GetExtent();
        const Vector3f p = box.GetCenter() + Vector3f((corner & 1) ? e.x : -e.x, (corner & 2) ? e.y : -e.y, (corner & 4) ? e.z : -e.z);
        bool ok = false;
        const Vector3f screen = camera.WorldToScreenPoint(p, &ok);
        // One failing corner empties the whole result, since the remaining corners would not bound
        // the box.
        if (!ok || screen.z <= 0.0f)
            return RectInt(0, 0, 0, 0);
        minX = std::min(minX, screen.x);
        minY = std::min(minY, screen.y);
        maxX = std::max(maxX, screen.x);
        maxY = std::max(maxY, screen.y);
    }
    // Rounds outwards to cover partly touched pixels: 10.2 to 12.1 gives x 10, width 3.
    const int x0 = static_cast<int>(std::floor(minX)), y0 = static_cast<int>(std::floor(minY));
    return RectInt(x0, y0, static_cast<int>(std::ceil(maxX)) - x0, static_cast<int>(std::ceil(maxY)) - y0);
}

std::vector<DrawnFrame>& DrawnFrames()
{
    static std::vector<DrawnFrame> s_Frames;
    return s_Frames;
}

void RenderVisibleNodes(Camera& camera, CullResults& results)
{
    SyncFenceCullResults(results);
    DrawnFrame frame{&camera, {}};
    int index = 0;
    for (const VisibleNode& node : results.visibleNodes)
    {
        frame.renderers.push_back(node.renderer);
        RectInt rect = ProjectedRect(camera, *node.renderer);
        // Clipped to the camera's viewport, as drawing would be; both are
        // relative to the camera's target, as the scissor is.
        const RectInt viewport = camera.GetScreenViewportRectInt();
        // The far edges need the unclipped x and y, so they are taken before those move. With x
        // -5, width 20 and a viewport from 0 to 100, x1 is 15 and the width becomes 15.
        const int x1 = std::min(rect.x + rect.width, viewport.x + viewport.width);
        const int y1 = std::min(rect.y + rect.height, viewport.y + viewport.height);
        rect.x = std::max(rect.x, viewport.x);
        rect.y = std::max(rect.y, viewport.y);
        rect.width = x1 - rect.x;
        rect.height = y1 - rect.y;
        if (rect.width > 0 && rect.height > 0)
            ClearFramebuffer(kGfxClearColor, Rectf(float(rect.x), float(rect.y), float(rect.width), float(rect.height)), NodeColor(index));
        // Nodes without a visible rectangle count too, so renderers[i] always pairs with
        // NodeColor(i).
        ++index;
    }
    DrawnFrames().push_back(frame);
}
}  // namespace testloop

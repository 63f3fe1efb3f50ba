/*
 * Blends line colours on bytes and expands a polyline into vertex pairs in a single pass.
 * Build3DLine transforms each point once, carries it over to the next step, and asks for the
 * colour at the point's fraction of the sequence. Results leave through the pointers in
 * LineParameters, which the caller must set first.
 */
#include "Runtime/Sprites/LineBuilder.h"

#include <cmath>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"

namespace
{
inline uint8_t BlendChannel(uint8_t start, uint8_t end, float t)
{
    const float v = (start / 255.0f) * (1.0f - t) + (end / 255.0f) * t;
    // Written as a negation so that a NaN also ends up as 0 and never reaches the cast.
    if (!(v > 0.0f))
        return 0;
    if (v > 1.0f)
        return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// floor(difference * f / 256) for a difference in [-255, 255].
inline int FloorStep(int difference, int f)
{
    const int product = difference * f;
    // Integer division truncates towards zero, so negative products are rounded away from it by
    // hand: -3 * 100 = -300 gives -(555 / 256) = -2, where plain division would give -1.
    return product >= 0 ? product / 256 : -((-product + 255) / 256);
}
inline ColorRGBA32 Blend(ColorRGBA32 start, ColorRGBA32 end, float t)
{
    return ColorRGBA32(BlendChannel(start.r, end.r, t), BlendChannel(start.g, end.g, t), BlendChannel(start.b, end.b, t),
                       BlendChannel(start.a, end.a, t));
}
}  // namespace

ColorRGBA32 LineColorAt(ColorRGBA32 start, ColorRGBA32 end, float t)
{
    return Blend(start, end, t);
}

ColorRGBA32 LineGradientColorAt(const ColorRGBA32* keys, float t)
{
    // Clamped so that a t a hair outside [0, 1] cannot pick a key past the five.
    const float scaled = t * 262143.0f;
    const uint32_t q = scaled > 0.0f ? (scaled < 262143.0f ? static_cast<uint32_t>(scaled) : 262143u) : 0u;
    // q is at most 262143, so s is at most 3 and s + 1 stays within the keys. At t = 0.5, q is
    // 131071, s is 1 and f is 255: almost key 2.
    const uint32_t s = q / 65536;
    const int f = static_cast<int>((q / 256) % 256);
    const ColorRGBA32& a = keys[s];
    const ColorRGBA32& b = keys[s + 1];
    return ColorRGBA32(static_cast<uint8_t>(a.r + FloorStep(b.r - a.r, f)), static_cast<uint8_t>(a.g + FloorStep(b.g - a.g, f)),
                       static_cast<uint8_t>(a.b + FloorStep(b.b - a.b, f)), static_cast<uint8_t>(a.a + FloorStep(b.a - a.a, f)));
}

void Build3DLine(LineParameters* parameters, const Vector3f* points, int n)
{
    if (n < 2)
        return;
    // Everything the loop reads is copied first: the vertex stores could
    // otherwise alias the parameters and the box and force reloads.
    const Matrix4x4f m = parameters->cameraMatrix;
    LineVertex* out = parameters->outVertices;
    const ColorRGBA32* gradient = parameters->gradientColors;
    const ColorRGBA32 startColor = parameters->m_StartColor, endColor = parameters->m_EndColor;
    const float startWidth = parameters->startWidth, endWidth = parameters->endWidth;
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
    MinMaxAABB box = *parameters->outAABB;
    const float last = static_cast<float>(n - 1);
    Vector3f next = m.MultiplyPoint3(points[0]);
    Vector3f direction(0, 0, 0);
    for (int i = 0; i < n; ++i)
    {
        const Vector3f p = next;
        if (i < n - 1)
        {
            next = m.MultiplyPoint3(points[i + 1]);
            // The last point has no successor and keeps the direction of the segment before it.
            direction = p - next;
        }
        // Cross product of the view ray (the camera sits at the origin) and the line direction;
        // just x and y are kept, so both vertices stay at the point's depth.
        float sx = p.y * direction.z - p.z * direction.y;
        float sy = p.z * direction.x - p.x * direction.z;
        const float t = static_cast<float>(i) / last;
        const float half = ((1.0f - t) * startWidth + t * endWidth) * 0.5f;
        const float lengthSquared = sx * sx + sy * sy;
        // Zero for repeated points or a segment seen end-on; the pair then collapses onto the
        // point instead of dividing by zero.
        if (lengthSquared != 0.0f)
        {
            const float scale = half / std::sqrt(lengthSquared);
            sx *= scale;
            sy *= scale;
        }
        else
            sx = sy = 0.0f;
        ColorRGBA32 color = gradient != nullptr ? LineGradientColorAt(gradient, t) : Blend(startColor, endColor, t);
        if (swizzle)
            color = ColorRGBA32(color.b, color.g, color.r, color.a);
        out[2 * i] = LineVertex{Vector3f(p.x - sx, p.y - sy, p.z), color, Vector2f(t, 1.0f)};
        out[2 * i + 1] = LineVertex{Vector3f(p.x + sx, p.y + sy, p.z), color, Vector2f(t, 0.0f)};
        // Takes the point as passed in, not its camera-space copy.
        box.Encapsulate(points[i]);
    }
    *parameters->outAABB = box;
}

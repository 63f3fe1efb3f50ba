/*
 * Keeps a grid of pixels that starts as checked background and paints convex polygons into it in
 * call order. For each pixel centre near a polygon, FillPolygon joins the side tests of Cross with
 * the outline distance from SegmentDistance, and from these decides two separate things: the
 * pixel's colour and whether it may be compared. CountCovered reads the finished grid.
 */
#include "Tests/Particles/Support/ParticleReference.h"

#include <algorithm>
#include <cmath>

namespace particletest
{
namespace
{
float Cross(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    // Positive when p lies to the left of the line from a to b: a (0, 0), b (1, 0), p (0, 1) gives
    // 1.
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

float SegmentDistance(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    // Two equal corners give an edge of length 0; t = 0 then measures to that corner instead of
    // dividing by 0.
    float t = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float ex = a.x + dx * t - p.x, ey = a.y + dy * t - p.y;
    return std::sqrt(ex * ex + ey * ey);
}
}  // namespace

ReferenceImage::ReferenceImage(int width, int height, ColorRGBA32 background)
    : m_Width(width), m_Height(height), m_Background(background),
      m_Pixels(size_t(width) * height, ReferencePixel{true, background.r, background.g, background.b})
{
}

void ReferenceImage::FillPolygon(const Vector2f* corners, int count, ColorRGBA32 color, float band)
{
    if (count < 2)
        return;
    float area = 0.0f;
    for (int i = 0; i < count; ++i)
        area += Cross(Vector2f(0, 0), corners[i], corners[(i + 1) % count]);
    // Clockwise corners make the area negative; the sign turns the side tests round so that either
    // winding fills.
    const float sign = area < 0.0f ? -1.0f : 1.0f;
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (int i = 1; i < count; ++i)
    {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    // The box is widened past the band so that pixels just outside the outline are visited too,
    // then cut to the image. A polygon wholly outside leaves an empty loop.
    const int x0 = std::max(0, int(std::floor(minX - band - 1))), x1 = std::min(m_Width - 1, int(std::ceil(maxX + band + 1)));
    const int y0 = std::max(0, int(std::floor(minY - band - 1))), y1 = std::min(m_Height - 1, int(std::ceil(maxY + band + 1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const Vector2f p(x + 0.5f, y + 0.5f);
            bool inside = count >= 3 && std::fabs(area) > 1e-6f;
            float distance = 1e30f;
            for (int i = 0; i < count; ++i)
            {
                const Vector2f& a = corners[i];
                const Vector2f& b = corners[(i + 1) % count];
                // Being inside every edge at once describes only a convex shape.
                inside = inside && Cross(a, b, p) * sign > 0.0f;
                distance = std::min(distance, SegmentDistance(a, b, p));
            }
            ReferencePixel& pixel = m_Pixels[size_t(y) * m_Width + x];
            // An opaque polygon decides what it covers well inside: a band of
            // one drawn earlier no longer matters there.
            if (distance < band)
                pixel.checked = false;
            else if (inside)
                pixel.checked = true;
            if (inside)
            {
                pixel.r = color.r;
                pixel.g = color.g;
                pixel.b = color.b;
            }
        }
}

int ReferenceImage::CountCovered() const
{
    int covered = 0;
    for (const ReferencePixel& p : m_Pixels)
        covered += p.checked && (p.r != m_Background.r || p.g != m_Background.g || p.b != m_Background.b);
    return covered;
}
}  // namespace particletest

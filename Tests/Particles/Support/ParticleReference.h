// The particle pictures' independent reference: opaque convex polygons
// rasterised at pixel centres on the CPU from corners the caller computes by
// hand from the particles' state, later polygons covering earlier ones.
// Pixel centres within a band of a polygon's outline are left unchecked, as
// rasterisers may round either way there. Shared by the particle GL tests
// and vezod-particle-scene.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"

namespace particletest
{
struct ReferencePixel
{
    bool checked;
    uint8_t r, g, b;
};

// Rows from the bottom, pixel (x, y) covering [x, x + 1) × [y, y + 1).
class ReferenceImage
{
public:
    ReferenceImage(int width, int height, ColorRGBA32 background);

    // Corners in pixel coordinates, in either winding; fewer than three, or
    // no area, draw nothing (but still leave the band unchecked).
    void FillPolygon(const Vector2f* corners, int count, ColorRGBA32 color, float band = 1.0f);
    void FillTriangle(const Vector2f& a, const Vector2f& b, const Vector2f& c, ColorRGBA32 color, float band = 1.0f)
    {
        const Vector2f corners[3] = {a, b, c};
        FillPolygon(corners, 3, color, band);
    }

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    const ReferencePixel& At(int x, int y) const { return m_Pixels[size_t(y) * m_Width + x]; }
    // Checked pixels some polygon covers.
    int CountCovered() const;

private:
    int m_Width, m_Height;
    ColorRGBA32 m_Background;
    std::vector<ReferencePixel> m_Pixels;
};

// Checked pixels more than tolerance away from the reference in a channel;
// the first few go to the report. Pixel has int-convertible r, g, b members,
// rows from the bottom.
template<class Pixel>
int CountMismatches(const ReferenceImage& reference, const std::vector<Pixel>& pixels, int tolerance, std::string& report)
{
    if (pixels.size() != size_t(reference.Width()) * reference.Height())
    {
        report = "the picture has " + std::to_string(pixels.size()) + " pixels";
        return reference.Width() * reference.Height();
    }
    std::ostringstream text;
    int wrong = 0;
    for (int y = 0; y < reference.Height(); ++y)
        for (int x = 0; x < reference.Width(); ++x)
        {
            const ReferencePixel& e = reference.At(x, y);
            if (!e.checked)
                continue;
            const Pixel& p = pixels[size_t(y) * reference.Width() + x];
            if (std::abs(int(p.r) - e.r) > tolerance || std::abs(int(p.g) - e.g) > tolerance || std::abs(int(p.b) - e.b) > tolerance)
            {
                if (wrong < 5)
                    text << " (" << x << "," << y << "): " << int(p.r) << " " << int(p.g) << " " << int(p.b) << " expected " << int(e.r)
                         << " " << int(e.g) << " " << int(e.b);
                ++wrong;
            }
        }
    report = text.str();
    return wrong;
}
}  // namespace particletest

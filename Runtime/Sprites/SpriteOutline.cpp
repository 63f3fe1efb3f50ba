/*
 * Builds a sprite's outline polygons, tight mesh, trimmed rectangle and UV transform from the
 * alpha of a texture rectangle. The pixels of the rectangle are copied into a block,
 * SpriteMeshGenerator turns the block into paths, and the results are moved from block pixels to
 * units around the pivot. Each output pointer may be null, and the mesh needs both of its arrays.
 * Early failures return before any output is written, while a mesh refused for its size still
 * leaves the other outputs filled.
 */
#include "Runtime/Sprites/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteMeshGenerator.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// 16-bit indices address at most this many points.
const size_t kMaxTightMeshPoints = 65536;
}

SpriteOutlineResult GenerateSpriteOutline(PPtr<Texture2D> texturePtr, float pixelsPerUnit, const Rectf& rect, const Vector2f& offset, float detail,
                                          unsigned char alphaTolerance, bool holeDetection, unsigned extrude, int simplifyMode,
                                          Polygon2D::TPaths* outline, dynamic_array<SpriteVertex>* vertices, dynamic_array<uint16_t>* indices,
                                          Rectf* trimmedRect, Vector4f* uvTransform)
{
    Texture2D* texture = texturePtr;
    if (texture == nullptr)
        return kSpriteOutlineNothing;
    const int W = texture->GetDataWidth(), H = texture->GetDataHeight();
    int x0, y0, x1, y1;
    // NaN would pass the size comparisons, so finiteness is tested first.
    if (!(std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height)) ||
        std::fabs(rect.x) > 1e8f || std::fabs(rect.y) > 1e8f || std::fabs(rect.width) > 1e8f || std::fabs(rect.height) > 1e8f)
        return kSpriteOutlineNothing;
    if (GetSpriteMeshRectPixelBounds(W, H, rect, x0, y0, x1, y1))
        return kSpriteOutlineNothing;
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return kSpriteOutlineNothing;

    std::vector<ColorRGBA32> block;
    {
        // The inner scope frees the copy of the whole texture before the generator allocates its
        // masks.
        std::vector<ColorRGBA32> all(size_t(W) * size_t(H));
        if (!texture->GetPixels32(0, all.data(), static_cast<int>(all.size())))
        {
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?");
            return kSpriteOutlineNothing;
        }
        block.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            std::copy_n(all.begin() + (size_t(y0 + y) * size_t(W) + size_t(x0)), size_t(w), block.begin() + size_t(y) * size_t(w));
    }

    // Detail runs the other way in the generator: 1 here becomes 0, which keeps the most vertices,
    // and 0.25 becomes 0.75. A negative value passes through and selects automatic detail.
    const float strength = detail >= 0 ? 1.0f - std::min(detail, 1.0f) : detail;
    // At least one pixel of extrusion is applied, even when 0 is asked for.
    const unsigned used = std::min(32u, std::max(1u, extrude));
    SpriteMeshGenerator generator;
    generator.MakeShape(block.data(), w, h, strength, alphaTolerance, holeDetection, used, 1.0f, simplifyMode);
    if (generator.Aborted())
    {
        WarningString(Format("Sprite mesh generation of a %d x %d rectangle ran past its work bound; the sprite keeps its quad.", w, h).c_str());
        return kSpriteOutlineMeshRefused;
    }

    // The pivot in block pixels. The last term makes up for a rectangle that does not start on a
    // whole pixel: rect.x 10.5, x0 10, w 20 and no offset give 10 - 0.5 = 9.5, and rect.x + px is
    // then 20, the middle of the block in the texture.
    const float px = 0.5f * float(w) + offset.x - (rect.x - float(x0));
    const float py = 0.5f * float(h) + offset.y - (rect.y - float(y0));
    if (uvTransform != nullptr)
        *uvTransform = Vector4f(pixelsPerUnit, rect.x + px, pixelsPerUnit, rect.y + py);

    if (outline != nullptr)
    {
        const size_t count = generator.GetPaths().size();
        outline->resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const SpriteMeshGenerator::path p = generator.GetOptimizedPath(static_cast<int>(i));
            Polygon2D::TPath& out = (*outline)[i];
            out.clear();
            for (const SpriteMeshGenerator::vertex& v : p.vertices)
                out.push_back(Vector2f((v.x - px) / pixelsPerUnit, (v.y - py) / pixelsPerUnit));
        }
    }

    SpriteOutlineResult result = kSpriteOutlineDone;
    if (vertices != nullptr && indices != nullptr)
    {
        std::vector<Vector2f> points;
        std::vector<int> triangles;
        size_t pathPoints = 0;
        for (const SpriteMeshGenerator::path& p : generator.GetPaths())
            pathPoints += p.vertices.size();
        // The tessellator's time grows about quadratically with its input, so
        // an oversized mesh is refused before it runs.
        if (pathPoints <= kMaxTightMeshPoints)
            generator.Decompose(points, triangles);
        else
            points.resize(pathPoints);
        // An oversized input was given a points array of its own size above, so it fails here as
        // well. The test is also needed after a normal run, as the tessellator can add points
        // where edges cross. Exactly 65536 points still fit, with indices 0 to 65535.
        if (points.size() > kMaxTightMeshPoints)
        {
            WarningString(Format("A tight sprite mesh would need %d points, more than 16-bit indices address; the sprite keeps its quad.",
                                 static_cast<int>(points.size()))
                              .c_str());
            result = kSpriteOutlineMeshRefused;
        }
        else if (!triangles.empty())
        {
            vertices->clear();
            indices->clear();
            indices->reserve(triangles.size());
            // Reading backwards reverses the winding of each triangle: 0 1 2, 2 1 3 becomes 3 1 2,
            // 2 1 0.
            for (auto it = triangles.rbegin(); it != triangles.rend(); ++it)
                indices->push_back(static_cast<uint16_t>(*it));
            vertices->reserve(points.size());
            for (const Vector2f& p : points)
                vertices->push_back(SpriteVertex{Vector3f((p.x - px) / pixelsPerUnit, (p.y - py) / pixelsPerUnit, 0.0f), Vector2f(0, 0)});
        }
    }
    // The rectangle is relative to the block, not the texture; without paths it covers the whole
    // block.
    if (trimmedRect != nullptr && !generator.FindBounds(*trimmedRect))
        *trimmedRect = Rectf(0, 0, float(w), float(h));
    return result;
}

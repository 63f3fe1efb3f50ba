// Turns the alpha of a block of RGBA pixels into closed paths: the outlines
// of the opaque regions and the outlines of holes inside them. The alpha is
// thresholded and dilated into a mask on the grid of pixel corners, every
// region boundary is traced, smoothed and offset, then decimated to a level
// of detail by removing the vertices that add the least area without letting
// a path cross itself. Pixel units of the block, x right, y up (row 0 first).
//
// The run is bounded: each step of tracing, decimation and intersection
// testing counts against a work budget, and a run past it ends with no paths
// and Aborted() set, so a hostile texture cannot stall a load.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

class SpriteMeshGenerator
{
public:
    // 32 bytes: also the record stride handed to the tessellator.
    struct vertex
    {
        float x = 0, y = 0;
        float nx = 0, ny = 0;
        int32_t turn = 0;   // +1 concave, -1 convex (for an outline)
        float penalty = 0, cost = 0, offset = 0;
    };

    struct mask
    {
        int width = 0, height = 0;
        std::vector<uint8_t> bits;   // one byte a cell, row-major
        bool get(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && bits[size_t(x) + size_t(y) * size_t(width)] != 0; }
        void set(int x, int y, bool on)
        {
            if (x >= 0 && y >= 0 && x < width && y < height)
                bits[size_t(x) + size_t(y) * size_t(width)] = on ? 1 : 0;
        }
        void invert(int x, int y)
        {
            if (x >= 0 && y >= 0 && x < width && y < height)
                bits[size_t(x) + size_t(y) * size_t(width)] ^= 1;
        }
    };

    struct path
    {
        std::vector<vertex> vertices;
        int width = 0, height = 0;
        char sign = '+';
        float area = 0;
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        std::vector<vertex> optimized;
        std::vector<int> pending;
    };

    // Work units a run may spend before it gives up.
    static constexpr uint64_t kDefaultWorkBudget = 400000000ull;

    explicit SpriteMeshGenerator(uint64_t workBudget = kDefaultWorkBudget) : m_Budget(workBudget) {}

    // Detail: 0 keeps the most vertices, 1 the fewest, negative chooses it.
    void MakeShape(const ColorRGBA32* pixels, int width, int height, float detail, uint8_t alphaTolerance, bool holeDetection, unsigned extrude,
                   float offsetScale, int mode);
    // The bounding rectangle of all paths; false (rect untouched) without paths.
    bool FindBounds(Rectf& rect) const;
    // A copy of the path whose vertices went through ProcessVertices.
    path GetOptimizedPath(int index) const;
    // Triangulates all paths (non-zero winding; holes stay empty). Both
    // outputs are left as they were without paths. False when the
    // tessellator failed (outputs then cleared).
    bool Decompose(std::vector<Vector2f>& points, std::vector<int>& indices) const;

    const std::vector<path>& GetPaths() const { return m_Paths; }
    const mask& GetMask() const { return m_Mask; }
    bool Aborted() const { return m_Aborted; }
    uint64_t WorkSpent() const { return m_Spent; }

    // Removes vertices within 1e-4 of the segment of their two neighbours.
    static void ProcessVertices(std::vector<vertex>& vertices);
    // The mask of a pixel block (alpha above the tolerance, dilated by the
    // extrude), on the (w + 1) x (h + 1) corner grid.
    static void BuildMask(mask& out, const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance, unsigned extrude);

private:
    bool Spend(uint64_t units)
    {
        m_Spent += units;
        if (m_Spent > m_Budget)
            m_Aborted = true;
        return !m_Aborted;
    }
    bool contour(std::vector<vertex>& vertices, char& sign, float& area);
    void invmask(const std::vector<vertex>& vertices);
    void opt(path& p, float scale);
    void simplify(path& p, float detail, int mode);
    bool select(path& p);
    bool self_intersect(const path& p, const vertex& a, const vertex& b);

    std::vector<path> m_Paths;
    mask m_Mask;
    mask m_WorkMask;
    size_t m_SearchFrom = 0;
    uint64_t m_Budget;
    uint64_t m_Spent = 0;
    bool m_Aborted = false;
};

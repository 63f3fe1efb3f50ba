/*
 * Stores outlines as lists of points, replaces or edits them, and searches them for the point or
 * edge nearest to a position. A new polygon starts as the square made by Reset, while GenerateFrom
 * refills the paths through a function pointer shared by all polygons, which must be installed
 * first. Both searches scan every path and write their output arguments only when they have a
 * candidate, so callers must check the result before reading them.
 */
#include "Runtime/GraphicsDevice/Utilities/Polygon2D.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
    Polygon2D::OutlineGenerator s_OutlineGenerator = nullptr;
}

void Polygon2D::SetOutlineGenerator(OutlineGenerator generator)
{
    s_OutlineGenerator = generator;
}

void Polygon2D::Reset()
{
    const Vector2f square[4] = {Vector2f(-1.0f, -1.0f), Vector2f(-1.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, -1.0f)};
    SetPoints(square, 4);
}

void Polygon2D::SetPoints(const Vector2f* points, size_t count)
{
    // The old paths go before the points are read, so the points must not lie in this polygon's
    // own paths.
    m_Paths.clear();
    m_Paths.emplace_back();
    m_Paths[0].assign(points, points + count);
}

void Polygon2D::SetPathCount(int count)
{
    // A negative count is taken as 0; without the clamp the cast to size_t would ask for a huge
    // number of paths.
    m_Paths.resize(static_cast<size_t>(std::max(count, 0)));
}

void Polygon2D::SetPath(int index, const TPath& path)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.emplace_back();
    if (index < 0 || index >= GetPathCount())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    // The caller may pass the reference GetPath returned for this same index; assigning an array
    // from its own range is avoided.
    if (&m_Paths[index] == &path)
        return;
    m_Paths[index].assign(path.begin(), path.end());
}

void Polygon2D::CopyFrom(const Polygon2D& other)
{
    if (&other == this)
        return;
    m_Paths.resize(other.m_Paths.size());
    for (size_t i = 0; i < other.m_Paths.size(); ++i)
        m_Paths[i].assign(other.m_Paths[i].begin(), other.m_Paths[i].end());
}

void Polygon2D::GenerateFrom(Sprite* sprite, const Vector2f& offset, float detail, unsigned char alphaTolerance, bool holeDetection)
{
    // Clearing first means a null sprite or a lacking generator leaves no paths rather than the
    // previous outline.
    m_Paths.clear();
    if (!sprite || !s_OutlineGenerator)
        return;
    s_OutlineGenerator(*sprite, detail, alphaTolerance, holeDetection, m_Paths);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (TPath& path : m_Paths)
        for (Vector2f& p : path)
            p += offset;
}

size_t Polygon2D::GetTotalPointCount() const
{
    size_t count = 0;
    for (const TPath& path : m_Paths)
        count += path.size();
    return count;
}

bool Polygon2D::GetNearestPoint(const Vector2f& point, int& pathIndex, int& pointIndex, float& distance) const
{
    bool found = false;
    float best = 0.0f;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        for (size_t i = 0; i < path.size(); ++i)
        {
            // Squared distances order the points just as distances do, so one square root at the
            // end is enough.
            const float squared = SqrMagnitude(path[i] - point);
            if (!found || squared < best)
            {
                found = true;
                best = squared;
                pathIndex = static_cast<int>(p);
                pointIndex = static_cast<int>(i);
            }
        }
    }
    if (found)
        distance = std::sqrt(best);
    return found;
}

bool Polygon2D::GetNearestEdge(const Vector2f& point, int& pathIndex, int& startIndex, int& endIndex, float& distance, bool closed) const
{
    bool found = false;
    float best = 0.0f;
    for (size_t p = 0; p < m_Paths.size(); ++p)
    {
        const TPath& path = m_Paths[p];
        const int count = static_cast<int>(path.size());
        // An open path of n points has n - 1 edges. An empty path gives 0 or -1, so the loop body
        // never runs and the modulo below never divides by zero.
        const int edges = closed ? count : count - 1;
        for (int j = 0; j < edges; ++j)
        {
            const int next = (j + 1) % count;
            const Vector2f& start = path[j];
            Vector2f direction = path[next] - start;
            const float length = Magnitude(direction);
            // Coinciding points, or a closed path of one point, give an edge of almost no length;
            // dividing by it is skipped, and the distance is then in effect that to the start
            // point.
            if (length > Vector2f::epsilon)
                direction /= length;
            // Clamping keeps the projection on the segment. For the edge (0, 0) to (4, 0) and the
            // point (7, 4), the projection 7 becomes 4, the nearest position is (4, 0) and the
            // distance is 5.
            const float along = std::min(std::max(Dot(point - start, direction), 0.0f), length);
            const float d = Magnitude(point - (start + direction * along));
            if (!found || d < best)
            {
                found = true;
                best = d;
                pathIndex = static_cast<int>(p);
                startIndex = j;
                endIndex = next;
            }
        }
    }
    if (found)
        distance = best;
    return found;
}

// A set of closed 2D paths: the outlines of sprites and of 2D polygon colliders.
// Each path is a list of points; its last point connects to its first.
#pragma once

#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

class Sprite;

class Polygon2D
{
public:
    typedef dynamic_array<Vector2f> TPath;
    typedef std::vector<TPath> TPaths;

    // The sprite code fills a path list with the outline of a sprite's opaque
    // pixels (detail, alpha tolerance, hole detection); installed by the sprite
    // subsystem when it starts.
    typedef void (*OutlineGenerator)(Sprite& sprite, float detail, unsigned char alphaTolerance, bool holeDetection, TPaths& paths);
    static void SetOutlineGenerator(OutlineGenerator generator);

    Polygon2D() { Reset(); }

    // Exactly one path: (-1, -1), (-1, 1), (1, 1), (1, -1).
    void Reset();
    // Exactly one path holding a copy of the points.
    void SetPoints(const Vector2f* points, size_t count);
    // Keeps the first count paths or adds empty ones.
    void SetPathCount(int count);
    // Path index becomes a copy of the points. On a polygon without paths,
    // index 0 adds one; an index out of bounds logs an error and changes nothing.
    void SetPath(int index, const TPath& path);
    void CopyFrom(const Polygon2D& other);
    // Replaces the paths by the sprite's outline, moved by offset. Without an
    // installed outline generator the polygon is left without paths.
    void GenerateFrom(Sprite* sprite, const Vector2f& offset, float detail, unsigned char alphaTolerance, bool holeDetection);

    int GetPathCount() const { return static_cast<int>(m_Paths.size()); }
    const TPath& GetPath(int index) const { return m_Paths[index]; }
    size_t GetTotalPointCount() const;

    // The point of all paths nearest to the given one (the first found on ties);
    // false when there are no points.
    bool GetNearestPoint(const Vector2f& point, int& pathIndex, int& pointIndex, float& distance) const;
    // The edge nearest to the point over every path, the closing edge included
    // when closed is set (the first found on ties); false when no edge was examined.
    bool GetNearestEdge(const Vector2f& point, int& pathIndex, int& startIndex, int& endIndex, float& distance, bool closed) const;

    // Stored as "m_Paths": a vector of paths, each a vector of points.
    static const char* GetTypeString() { return "Polygon2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Paths, "m_Paths");
    }

private:
    TPaths m_Paths;
};

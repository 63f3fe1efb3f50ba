// The box and the circle collider, and the polygon collider with its
// decomposition into convex pieces. The polygon validation here guards every
// polygon before it reaches the library, which aborts on a degenerate one.
#pragma once

#include "Runtime/GraphicsDevice/Utilities/Polygon2D.h"
#include "Runtime/Physics2D/Collider2D.h"

class BoxCollider2D : public Collider2D
{
    VEZOD_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    BoxCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~BoxCollider2D() override;

    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    void CreateInternal(Rigidbody2D* ignore) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);

private:
    Vector2f m_Size;
};

class CircleCollider2D : public Collider2D
{
    VEZOD_DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    CircleCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~CircleCollider2D() override;

    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    void CreateInternal(Rigidbody2D* ignore) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);

private:
    float m_Radius;
};

class PolygonCollider2D : public Collider2D
{
    VEZOD_DECLARE_OBJECT_CLASS(PolygonCollider2D, Collider2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    PolygonCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void Reset() override;
    void SmartReset() override;
    void CreateInternal(Rigidbody2D* ignore) override;

    Polygon2D& GetPoly() { return m_Polygon; }
    const Polygon2D& GetPoly() const { return m_Polygon; }
    void RefreshPoly() { RecreateCollider(true, nullptr); }
    void CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& center, bool rebuild);

    // q = M·(p + offset); 0 for a rejected path, else the points written.
    static int TransformPoints(const Polygon2D::TPath& path, const Matrix4x4f& matrix, const Vector2f& offset, b2Vec2* out);
    // True for a polygon the library can build. welded (b2_maxPolygonVertices
    // entries) receives the points the check kept, welded closer than the
    // library itself welds: build the shape from those, since from the points
    // as given the library's own hull can fail where the welded one holds (two
    // corners 8 mm apart beside a long edge).
    static bool ValidatePolygonShape(const b2Vec2* points, int count, b2Vec2* welded = nullptr, int* weldedCount = nullptr);
    // Fills shapes with the convex pieces of the paths mapped by matrix;
    // returns the block holding them (free with FreeConvexShapes) or null.
    b2PolygonShape* ExtractConvexShapes(std::vector<b2Shape*>& shapes, const Matrix4x4f& matrix);
    static void FreeConvexShapes(b2PolygonShape* block);

private:
    Polygon2D m_Polygon;
};

// The edge collider: an open strip of two or more points, one chain fixture
// whose children are the segments between consecutive points. The library's
// chain edges collide from one side only; ours meet bodies and rays from both
// sides, as ground lines and walls need, and keep the library's smoothing
// across inner vertices (RegisterTwoSidedChainContacts).
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Physics2D/Collider2D.h"

class EdgeCollider2D : public Collider2D
{
    VEZOD_DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef dynamic_array<Vector2f> Points;

    EdgeCollider2D(MemLabelId label, ObjectCreationMode mode);
    ~EdgeCollider2D() override;

    void Reset() override;
    void SmartReset() override;
    void CreateInternal(Rigidbody2D* ignore) override;

    const Points& GetPoints() const { return m_Points; }
    int GetPointCount() const { return static_cast<int>(m_Points.size()); }
    int GetEdgeCount() const { return m_Points.empty() ? 0 : static_cast<int>(m_Points.size()) - 1; }
    // Fewer than two points change nothing and answer false.
    bool SetPoints(const Vector2f* points, size_t count);
    // The points mapped into body space and welded; answers the count kept.
    int TransformPoints(const Matrix4x4f& matrix, b2Vec2* out) const;

private:
    Points m_Points;
};

// Replaces the library's chain contacts by ones that meet bodies from both
// sides. Runs once, before the first contact is made.
void RegisterTwoSidedChainContacts();
// A chain child as a two-sided edge (the library's are one-sided), for rays
// and casts.
void GetTwoSidedChainEdge(const b2ChainShape& chain, int32 child, b2EdgeShape& edge);
// A chain child for a contact with a shape whose centre is otherCentre (in the
// chain's body space): the library's one-sided edge with its neighbours'
// vertices, turned to face that centre, so bodies moving along the chain pass
// its inner vertices smoothly from either side. The chain's ends have no
// neighbour (they collide as a single edge's ends).
void GetFacingChainEdge(const b2ChainShape& chain, int32 child, const b2Vec2& otherCentre, b2EdgeShape& edge);

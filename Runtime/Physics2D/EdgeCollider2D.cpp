#include "Runtime/Physics2D/EdgeCollider2D.h"

#include <box2d/b2_contact.h>

#include <cmath>
#include <utility>
#include <new>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DStoredForm.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(EdgeCollider2D, kObjectClassSealed)

namespace
{
using Physics2DStoredForm::kEdgeWeldSquared;
// 1999 bytes of stack: 8 a point and 23 of alignment slack.
constexpr int kStackPoints = 247;

// The library's chain contacts, with the child edge turned towards the other
// shape (GetFacingChainEdge).
template<class Other>
class TwoSidedChainContact : public b2Contact
{
public:
    static b2Contact* Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB, b2BlockAllocator* allocator)
    {
        void* memory = allocator->Allocate(sizeof(TwoSidedChainContact));
        return new (memory) TwoSidedChainContact(fixtureA, indexA, fixtureB, indexB);
    }
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator)
    {
        static_cast<TwoSidedChainContact*>(contact)->~TwoSidedChainContact();
        allocator->Free(contact, sizeof(TwoSidedChainContact));
    }
    static void Register(b2Shape::Type otherType)
    {
        // The library fills its table on its first contact unless told it is
        // filled; ours goes in over its own entries.
        if (!s_initialized)
        {
            InitializeRegisters();
            s_initialized = true;
        }
        AddType(&Create, &Destroy, b2Shape::e_chain, otherType);
    }

    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override;

private:
    TwoSidedChainContact(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB) : b2Contact(fixtureA, indexA, fixtureB, indexB) {}
};

template<>
void TwoSidedChainContact<b2CircleShape>::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2CircleShape* circle = static_cast<b2CircleShape*>(m_fixtureB->GetShape());
    b2EdgeShape edge;
    GetFacingChainEdge(*static_cast<b2ChainShape*>(m_fixtureA->GetShape()), m_indexA, b2MulT(xfA, b2Mul(xfB, circle->m_p)), edge);
    b2CollideEdgeAndCircle(manifold, &edge, xfA, circle, xfB);
}

template<>
void TwoSidedChainContact<b2PolygonShape>::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape* polygon = static_cast<b2PolygonShape*>(m_fixtureB->GetShape());
    b2EdgeShape edge;
    GetFacingChainEdge(*static_cast<b2ChainShape*>(m_fixtureA->GetShape()), m_indexA, b2MulT(xfA, b2Mul(xfB, polygon->m_centroid)), edge);
    b2CollideEdgeAndPolygon(manifold, &edge, xfA, polygon, xfB);
}
}  // namespace

void RegisterTwoSidedChainContacts()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    TwoSidedChainContact<b2CircleShape>::Register(b2Shape::e_circle);
    TwoSidedChainContact<b2PolygonShape>::Register(b2Shape::e_polygon);
}

void GetTwoSidedChainEdge(const b2ChainShape& chain, int32 child, b2EdgeShape& edge)
{
    chain.GetChildEdge(&edge, child);
    edge.m_oneSided = false;
}

void GetFacingChainEdge(const b2ChainShape& chain, int32 child, const b2Vec2& otherCentre, b2EdgeShape& edge)
{
    // One-sided, with the neighbouring vertices: the library then keeps a body
    // that slides or rolls across an inner vertex from catching on the next
    // edge's end (a two-sided edge knows no neighbours and bumps it).
    chain.GetChildEdge(&edge, child);
    // The chain's ends have no neighbour. The library's ghost vertices there
    // would hand the region beyond an end to an edge that does not exist, and
    // a body meeting the end point from outside would pass through; the end
    // point itself as its own neighbour smooths nothing, so the ends collide
    // as a single edge's do.
    if (child == 0)
        edge.m_vertex0 = edge.m_vertex1;
    if (child == chain.GetChildCount() - 1)
        edge.m_vertex3 = edge.m_vertex2;
    // The library's edge faces right of its direction. A centre on the other
    // side gets the edge reversed, neighbours and all, so both sides collide
    // with the same smoothing.
    const b2Vec2 along = edge.m_vertex2 - edge.m_vertex1;
    if (b2Dot(b2Vec2(along.y, -along.x), otherCentre - edge.m_vertex1) < 0.0f)
    {
        std::swap(edge.m_vertex1, edge.m_vertex2);
        std::swap(edge.m_vertex0, edge.m_vertex3);
    }
}

void RegisterClass_EdgeCollider2D()
{
    RegisterInitializeClassCallback(kEdgeCollider2DClassID, &EdgeCollider2D::RegisterClass, nullptr, nullptr, nullptr);
}

EdgeCollider2D::EdgeCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode), m_Points(kMemPhysics2D)
{
}

EdgeCollider2D::~EdgeCollider2D() = default;

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    Physics2DStoredForm::TransferEdgeFields(transfer, m_Points);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)

void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() == nullptr || !CalculateLocalAABB(GetGameObject(), bounds))
        return;
    const Vector3f center = bounds.GetCenter(), extent = bounds.GetExtent();
    m_Points.clear();
    if (extent.x < kEdgeWeldSquared)
    {
        m_Points.push_back(Vector2f(-0.5f, 0.0f));
        m_Points.push_back(Vector2f(0.5f, 0.0f));
        return;
    }
    const float y = ((center.y - extent.y) + (center.y + extent.y)) / 2.0f;
    m_Points.push_back(Vector2f(center.x - extent.x, y));
    m_Points.push_back(Vector2f(center.x + extent.x, y));
    RecreateCollider(true, nullptr);
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.clear();
    for (size_t i = 0; i < count; ++i)
        m_Points.push_back(points[i]);
    RecreateCollider(true, nullptr);
    return true;
}

int EdgeCollider2D::TransformPoints(const Matrix4x4f& matrix, b2Vec2* out) const
{
    const Vector2f offset = GetOffset();
    int kept = 0;
    for (const Vector2f& point : m_Points)
    {
        const b2Vec2 q = MapPoint(matrix, point.x + offset.x, point.y + offset.y);
        kept = Physics2DStoredForm::WeldEdgePoint(q, out, kept);
    }
    return kept;
}

void EdgeCollider2D::CreateInternal(Rigidbody2D* ignore)
{
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    if (!BeginCreate(&body, matrix, ignore))
        return;
    if (m_Points.size() < 2)
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2Vec2 stackPoints[kStackPoints];
    std::vector<b2Vec2> heapPoints;
    b2Vec2* points = stackPoints;
    if (m_Points.size() > static_cast<size_t>(kStackPoints))
    {
        heapPoints.resize(m_Points.size());
        points = heapPoints.data();
    }
    const int count = TransformPoints(matrix, points);
    if (count < 2)
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2Vec2 previous, next;
    if (!Physics2DStoredForm::EdgeGhostPoints(points, count, previous, next))
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2ChainShape chain;
    chain.CreateChain(points, count, previous, next);
    chain.m_radius = GetPhysics2DPolygonRadius();
    std::vector<b2Shape*> shapes(1, &chain);
    b2FixtureDef definition;
    FinalizeCreate(matrix, definition, body, &shapes);
}

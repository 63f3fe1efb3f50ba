/*
 * Turns the stored size, radius or outline of a collider into Box2D shapes on a body. Each
 * CreateInternal takes the same path: BeginCreate yields body and matrix, the geometry is mapped
 * into body space and checked, and FinalizeCreate receives the result; geometry that fails its
 * check sets kErrorNoShape and stops there. Box corners and tessellated polygon pieces pass
 * through the same ValidatePolygonShape, and the points it welds are the ones the shape is built
 * from. Setters store a value and then ask for a rebuild, while Reset and SmartReset here only
 * store.
 */
#include "Runtime/Physics2D/PrimitiveColliders2D.h"

#include <algorithm>
#include <cmath>

#include "External/Tess2/Tess2.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(BoxCollider2D, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(CircleCollider2D, kObjectClassSealed)
VEZOD_IMPLEMENT_OBJECT_CLASS(PolygonCollider2D, kObjectClassSealed)

namespace
{
constexpr TransferMetaFlags kShapeVectorFlag = static_cast<TransferMetaFlags>(0x200000);
constexpr TransferMetaFlags kMetaFlagPolygon = static_cast<TransferMetaFlags>(0x10);
// Lower bound for a box side and a circle radius, so neither can be stored by a setter as zero or
// negative.
constexpr float kMinSize = 0.0001f;
constexpr float kMaxRadius = 1000000.0f;
constexpr float kMaxPolygonReach = 1000000.0f;
// A squared distance, as the code compares it without a root: points within 0.005 units of the
// last kept one are dropped.
constexpr float kPathWeld = 2.5e-5f;
// Points a stack scratch buffer holds: 1999 bytes, 8 a point plus alignment slack.
constexpr int kStackPoints = 248;

// Version 1 data held the offset as "m_Center" after the shape's own field.
template<class TransferFunction>
void ReadOldCenter(TransferFunction&, Collider2D&)
{
}

// Being no template, this overload wins for SafeBinaryRead; other transfer types get the empty
// template above, so they neither read nor write the old field.
void ReadOldCenter(SafeBinaryRead& transfer, Collider2D& collider)
{
    if (!transfer.IsOldVersion(1))
        return;
    Vector2f center(0.0f, 0.0f);
    transfer.Transfer(center, "m_Center");
    if (!transfer.DidReadLastProperty())
        return;
    // The value comes straight from stored data, so one non-finite component discards the whole
    // centre.
    if (!std::isfinite(center.x) || !std::isfinite(center.y))
        center = Vector2f(0.0f, 0.0f);
    collider.SetOffsetWithoutRebuild(center);
}

bool LocalBounds(Vezod::GameObject& gameObject, AABB& bounds)
{
    return CalculateLocalAABB(gameObject, bounds);
}
}  // namespace

void RegisterClass_BoxCollider2D()
{
    RegisterInitializeClassCallback(kBoxCollider2DClassID, &BoxCollider2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_CircleCollider2D()
{
    RegisterInitializeClassCallback(kCircleCollider2DClassID, &CircleCollider2D::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_PolygonCollider2D()
{
    RegisterInitializeClassCallback(kPolygonCollider2DClassID, &PolygonCollider2D::RegisterClass, &PolygonCollider2D::InitializeClass, nullptr,
                                    &PolygonCollider2D::CleanupClass);
}

// ---------------------------------------------------------------------------
// Box

BoxCollider2D::BoxCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode), m_Size(1.0f, 1.0f)
{
}

BoxCollider2D::~BoxCollider2D() = default;

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", kShapeVectorFlag);
    // Runs after SetVersion, which the old-version test depends on, and after Super::Transfer, so
    // an old centre is applied over whatever the base class read.
    ReadOldCenter(transfer, *this);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() == nullptr || !LocalBounds(GetGameObject(), bounds))
        return;
    // Extents are half sizes: an extent of (0.5, 1) gives a box of (1, 2).
    m_Size = Vector2f(2.0f * bounds.GetExtent().x, 2.0f * bounds.GetExtent().y);
    SetOffsetWithoutRebuild(Vector2f(bounds.GetCenter().x, bounds.GetCenter().y));
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad component resets both: (NaN, 3) becomes (1, 1). Finite sizes are only raised to the
    // minimum below, so (-2, 3) becomes (0.0001, 3).
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
        m_Size = Vector2f(1.0f, 1.0f);
    m_Size.x = std::max(kMinSize, m_Size.x);
    m_Size.y = std::max(kMinSize, m_Size.y);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    // NaN would pass the tolerance test; it is refused like any non-finite size.
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
        return;
    // The request is compared before it is clamped. With (0.0001, 0.0001) stored, asking for (0,
    // 0) still differs by about 0.00014, more than the 0.00001 tolerance, and rebuilds the
    // collider with the same size.
    const float dx = size.x - m_Size.x, dy = size.y - m_Size.y;
    if (dx * dx + dy * dy <= 1e-5f * 1e-5f)
        return;
    m_Size = Vector2f(std::max(kMinSize, size.x), std::max(kMinSize, size.y));
    RecreateCollider(true, nullptr);
}

void BoxCollider2D::CreateInternal(Rigidbody2D* ignore)
{
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    if (!BeginCreate(&body, matrix, ignore))
        return;
    const Vector2f offset = GetOffset();
    const float hw = m_Size.x * 0.5f, hh = m_Size.y * 0.5f;
    // The offset is added in local space and the matrix applied afterwards, so the transform moves
    // the offset as well. A size of (2, 4) with offset (1, 0) has local corners from (0, -2) to
    // (2, 2).
    const b2Vec2 corners[4] = {MapPoint(matrix, offset.x - hw, offset.y - hh), MapPoint(matrix, offset.x + hw, offset.y - hh),
                               MapPoint(matrix, offset.x + hw, offset.y + hh), MapPoint(matrix, offset.x - hw, offset.y + hh)};
    b2Vec2 welded[b2_maxPolygonVertices];
    int weldedCount = 0;
    // Checked after mapping, because the matrix can flatten a box whose stored size is fine. A box
    // mapped to 0.04 by 1 has its short sides welded away, leaving two corners and no shape.
    if (!PolygonCollider2D::ValidatePolygonShape(corners, 4, welded, &weldedCount))
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2PolygonShape shape;
    shape.Set(welded, weldedCount);
    // Box2D's constructor gives the shape the library's own skin radius, so the engine's value has
    // to be written on each shape made.
    shape.m_radius = GetPhysics2DPolygonRadius();
    b2FixtureDef definition;
    definition.shape = &shape;
    // Box2D clones the shape when it makes a fixture, so this local one only has to last until the
    // call returns.
    FinalizeCreate(matrix, definition, body, nullptr);
}

// ---------------------------------------------------------------------------
// Circle

CircleCollider2D::CircleCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode), m_Radius(0.5f)
{
}

CircleCollider2D::~CircleCollider2D() = default;

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    ReadOldCenter(transfer, *this);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() == nullptr || !LocalBounds(GetGameObject(), bounds))
        return;
    // The larger half extent is taken so that the circle spans the wider axis: extents (1, 3) give
    // a radius of 3.
    m_Radius = std::min(kMaxRadius, std::max(kMinSize, std::max(bounds.GetExtent().x, bounds.GetExtent().y)));
    SetOffsetWithoutRebuild(Vector2f(bounds.GetCenter().x, bounds.GetCenter().y));
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Only NaN takes the default; an infinite radius is clamped to kMaxRadius.
    if (std::isnan(m_Radius))
        m_Radius = 0.5f;
    m_Radius = std::min(kMaxRadius, std::max(kMinSize, m_Radius));
}

void CircleCollider2D::SetRadius(float radius)
{
    // NaN fails the tolerance test, and std::max would then turn it into kMinSize because it keeps
    // its first argument. The explicit test leaves the old radius in place instead.
    if (std::isnan(radius) || std::fabs(radius - m_Radius) <= 1e-6f)
        return;
    m_Radius = std::min(kMaxRadius, std::max(kMinSize, radius));
    // Without shapes the radius is just stored, and the next CreateInternal picks it up.
    if (GetShapeCount() > 0)
        RecreateCollider(true, nullptr);
}

void CircleCollider2D::CreateInternal(Rigidbody2D* ignore)
{
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    if (!BeginCreate(&body, matrix, ignore))
        return;
    const Vector2f offset = GetOffset();
    const Vector3f scale = GetTransform().GetWorldScaleLossy();
    // A circle cannot become an ellipse, so the larger axis scale wins and its sign is dropped:
    // radius 0.5 under scale (-2, 1) becomes 1.
    float radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    // This test must come before the clamp, which would turn an infinite radius into kMaxRadius
    // and NaN into kMinSize and so hide the bad scale.
    if (!std::isfinite(radius))
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    radius = std::min(kMaxRadius, std::max(kMinSize, radius));
    b2CircleShape shape;
    shape.m_p = MapPoint(matrix, offset.x, offset.y);
    shape.m_radius = radius;
    // A finite radius says nothing about the centre, which also depends on the offset and the
    // transform's position.
    if (!std::isfinite(shape.m_p.x) || !std::isfinite(shape.m_p.y))
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2FixtureDef definition;
    definition.shape = &shape;
    FinalizeCreate(matrix, definition, body, nullptr);
}

// ---------------------------------------------------------------------------
// Polygon

PolygonCollider2D::PolygonCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode)
{
}

PolygonCollider2D::~PolygonCollider2D() = default;

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Polygon, "m_Points", kMetaFlagPolygon);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)

void PolygonCollider2D::Reset()
{
    Super::Reset();
    // The default outline is a pentagon of radius 1 about the origin, stored without a rebuild.
    CreatePrimitive(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
}

void PolygonCollider2D::SmartReset()
{
    Super::SmartReset();
    // A sprite's outline would come first; the sprite renderer is not in the
    // player yet, so the polygon sizes itself from the renderer's bounds.
    float size = 1.0f;
    Vector2f center(0.0f, 0.0f);
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && LocalBounds(GetGameObject(), bounds))
    {
        size = std::max(bounds.GetExtent().y, bounds.GetExtent().x);
        // The negated test also catches NaN; flat or empty bounds fall back to a unit polygon.
        if (!(size > 0.0f))
            size = 1.0f;
        center = Vector2f(bounds.GetCenter().x, bounds.GetCenter().y);
    }
    CreatePrimitive(5, Vector2f(size, size), center, false);
}

// Replaces the outline with one path of sides points on an ellipse, starting at the top and going
// clockwise: five sides at scale (1, 1) begin (0, 1), (0.95, 0.31), (0.59, -0.81). Fewer than
// three sides store a path that CreateInternal turns down.
void PolygonCollider2D::CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& center, bool rebuild)
{
    Polygon2D::TPath path;
    float angle = 0.0f;
    for (int k = 0; k < sides; ++k)
    {
        path.push_back(Vector2f(center.x + scale.x * std::sin(angle), center.y + scale.y * std::cos(angle)));
        angle += 6.2831855f / static_cast<float>(sides);
    }
    // Setting the count first drops further paths, which would otherwise be tessellated along with
    // the new one.
    m_Polygon.SetPathCount(1);
    m_Polygon.SetPath(0, path);
    if (rebuild)
        RecreateCollider(true, nullptr);
}

// The caller must give out room for as many points as path holds, since nothing may be welded
// away.
int PolygonCollider2D::TransformPoints(const Polygon2D::TPath& path, const Matrix4x4f& matrix, const Vector2f& offset, b2Vec2* out)
{
    int written = 0;
    for (const Vector2f& point : path)
    {
        const Vector3f q = matrix.MultiplyPoint3(Vector3f(point.x + offset.x, point.y + offset.y, 0.0f));
        // One bad point rejects the whole path, because leaving it out would change the outline.
        // The limit is a squared length, so a million units from the origin; z counts here
        // although it is not written out.
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || q.x * q.x + q.y * q.y + q.z * q.z > 1e12f)
            return 0;
        if (written > 0)
        {
            // Compared with the last written point, not the last one read. For x values 0, 0.003
            // and 0.006 the second is dropped and the third kept, being 0.006 from the first. The
            // last point is not compared with the first.
            const float dx = q.x - out[written - 1].x, dy = q.y - out[written - 1].y;
            if (dx * dx + dy * dy <= kPathWeld)
                continue;
        }
        out[written++].Set(q.x, q.y);
    }
    return written;
}

// Goes through the steps b2PolygonShape::Set would take (weld, wrap a hull, measure it) and
// returns false where Set would assert. The input order does not matter. Welded receives the
// points left after welding, not the hull, so interior points may be among them; when it is given,
// weldedCount must be given too.
bool PolygonCollider2D::ValidatePolygonShape(const b2Vec2* points, int count, b2Vec2* welded, int* weldedCount)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 taken[b2_maxPolygonVertices];
    int takenCount = 0;
    // The limits are tested as !(x <= limit) so that NaN, which fails any ordered comparison, is
    // refused as well.
    for (int i = 0; i < count; ++i)
    {
        // Past a million metres the library's own hull and centroid lose the
        // precision this check relies on, and its assertions fire.
        if (!(std::fabs(points[i].x) <= kMaxPolygonReach) || !(std::fabs(points[i].y) <= kMaxPolygonReach))
            return false;
        bool unique = true;
        // Tested against each point taken so far, not just the neighbour. The limit is 0.05 units
        // squared: beside (0, 0), a point at (0.03, 0) is dropped.
        for (int j = 0; j < takenCount && unique; ++j)
            unique = b2DistanceSquared(points[i], taken[j]) >= 0.0025f;
        if (unique)
            taken[takenCount++] = points[i];
    }
    if (takenCount < 3)
        return false;
    // The rightmost point, the lowest one on a tie, is certain to be a hull corner, so the walk
    // can start and end there.
    int start = 0;
    for (int i = 1; i < takenCount; ++i)
    {
        if (taken[i].x > taken[start].x || (taken[i].x == taken[start].x && taken[i].y < taken[start].y))
            start = i;
    }
    int hull[b2_maxPolygonVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // A hull closes within takenCount steps. If rounding keeps the walk from returning to its
        // start, this stops it before hull overflows.
        if (hullCount == b2_maxPolygonVertices)
            return false;
        hull[hullCount++] = current;
        int candidate = 0;
        for (int j = 1; j < takenCount; ++j)
        {
            // The corner being left cannot be its own successor, so the next point takes its place
            // without a cross product.
            if (candidate == current)
            {
                candidate = j;
                continue;
            }
            const b2Vec2 r = taken[candidate] - taken[current];
            const b2Vec2 v = taken[j] - taken[current];
            // A negative cross product means j lies to the right of the line to the candidate, so
            // j replaces it. On a tie the farther point wins, which keeps points in the middle of
            // an edge off the hull. For (0,0), (1,0), (1,1), (0,1) the walk visits (1,0), (1,1),
            // (0,1), (0,0).
            const float c = b2Cross(r, v);
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                candidate = j;
        }
        current = candidate;
        if (current == start)
            break;
    }
    // Points on one line end here: (0,0), (1,0), (2,0) give only the corners (2,0) and (0,0).
    if (hullCount < 3)
        return false;
    // The area as the library sums it, in triangles from the first corner (a
    // sum about the origin cancels for a polygon far out and could pass a
    // sliver the library then refuses with an assertion).
    float area = 0.0f;
    const b2Vec2 first = taken[hull[0]];
    for (int i = 0; i < hullCount; ++i)
    {
        const b2Vec2& a = taken[hull[i]];
        const b2Vec2& b = taken[hull[(i + 1) % hullCount]];
        if (b2DistanceSquared(a, b) <= 1.4210855e-14f)
            return false;
        area += 0.5f * b2Cross(a - first, b - first);
    }
    // The walk turns clockwise, so the signed area comes out negative: its
    // size is what counts.
    area = std::fabs(area);
    if (!(std::isfinite(area) && area > 1.1920929e-7f))
        return false;
    if (welded != nullptr)
    {
        std::copy(taken, taken + takenCount, welded);
        *weldedCount = takenCount;
    }
    return true;
}

// Shapes receives pointers into the returned block, so it must not be used after the block is
// freed. Null means that no piece was made, and then shapes is empty and there is nothing to free.
// A piece that fails validation is left out and flagged, while the others stay.
b2PolygonShape* PolygonCollider2D::ExtractConvexShapes(std::vector<b2Shape*>& shapes, const Matrix4x4f& matrix)
{
    shapes.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    bool anyPath = false;
    int contourPoints = 0;
    b2Vec2 stackScratch[kStackPoints];
    std::vector<b2Vec2> heapScratch;
    for (int p = 0; p < m_Polygon.GetPathCount(); ++p)
    {
        const Polygon2D::TPath& path = m_Polygon.GetPath(p);
        if (path.size() < 3)
            continue;
        anyPath = true;
        b2Vec2* scratch = stackScratch;
        if (path.size() > static_cast<size_t>(kStackPoints))
        {
            // The pointer is taken after the resize, which may move the buffer.
            heapScratch.resize(path.size());
            scratch = heapScratch.data();
        }
        // A rejected path writes 0 points, yet still counts as a path; the tessellator then simply
        // gets nothing from it.
        const int written = TransformPoints(path, matrix, GetOffset(), scratch);
        tessAddContour(tess, 2, scratch, sizeof(b2Vec2), written);
        contourPoints += written;
    }
    if (!anyPath)
    {
        tessDeleteTess(tess);
        return nullptr;
    }
    // The odd winding rule makes a path inside another one a hole. The polygon mode merges
    // triangles into convex pieces of up to b2_maxPolygonVertices corners, so each can become one
    // Box2D shape.
    tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, b2_maxPolygonVertices, 2, nullptr);
    const int elementCount = tessGetElementCount(tess);
    if (elementCount <= 0)
    {
        // The tessellator's work grows with the square of a general outline's
        // points, so a stored or scripted outline past its bound is refused:
        // said here, as the collider is left without a shape for it.
        if (tessGetStatus(tess) == TESS_STATUS_TOO_MANY_VERTICES)
            DebugStringToFile(Format("PolygonCollider2D: an outline of %d points that is not a single convex path is more than the %d points "
                                     "it may have; the collider has no shape.",
                                     contourPoints, TESS_MAX_SWEEP_VERTICES)
                                  .c_str(),
                              0, __FILE__, __LINE__, kError, GetInstanceID());
        tessDeleteTess(tess);
        return nullptr;
    }
    const TESSreal* vertices = tessGetVertices(tess);
    const TESSindex* elements = tessGetElements(tess);
    // Sized once for the largest possible result, because shapes holds addresses into it and
    // growing would break them.
    b2PolygonShape* block = new b2PolygonShape[static_cast<size_t>(elementCount)];
    int made = 0;
    for (int e = 0; e < elementCount; ++e)
    {
        b2Vec2 kept[b2_maxPolygonVertices];
        int keptCount = 0;
        for (int k = 0; k < b2_maxPolygonVertices; ++k)
        {
            // Each element fills a fixed number of slots and pads the rest with TESS_UNDEF. With 8
            // slots, element 2 starts at slot 16, and index 5 names the coordinates at 10 and 11.
            const TESSindex index = elements[e * b2_maxPolygonVertices + k];
            if (index == TESS_UNDEF)
                break;
            const b2Vec2 vertex(vertices[index * 2], vertices[index * 2 + 1]);
            if (keptCount > 0 && b2DistanceSquared(vertex, kept[keptCount - 1]) <= kPathWeld)
                continue;
            kept[keptCount++] = vertex;
        }
        b2Vec2 welded[b2_maxPolygonVertices];
        int weldedCount = 0;
        if (keptCount < 3 || !ValidatePolygonShape(kept, keptCount, welded, &weldedCount))
        {
            SetErrorState(kErrorRemovedShapes);
            continue;
        }
        // The counter advances only for accepted pieces, so the used shapes sit together at the
        // front of the block.
        b2PolygonShape& shape = block[made++];
        shape.Set(welded, weldedCount);
        shape.m_radius = GetPhysics2DPolygonRadius();
        shapes.push_back(&shape);
    }
    // The vertex and element arrays belong to the tessellator, so it can go only after the loop
    // has read them.
    tessDeleteTess(tess);
    if (made == 0)
    {
        delete[] block;
        return nullptr;
    }
    return block;
}

void PolygonCollider2D::FreeConvexShapes(b2PolygonShape* block)
{
    delete[] block;
}

void PolygonCollider2D::CreateInternal(Rigidbody2D* ignore)
{
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    if (!BeginCreate(&body, matrix, ignore))
        return;
    // Tests the first path only; later paths of under three points are just skipped during
    // extraction.
    if (m_Polygon.GetPathCount() == 0 || m_Polygon.GetPath(0).size() <= 2)
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    std::vector<b2Shape*> shapes;
    b2PolygonShape* block = ExtractConvexShapes(shapes, matrix);
    if (block == nullptr)
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2FixtureDef definition;
    // The shapes travel in the list, so the definition carries none of its own. The block is freed
    // only after this call, as the list points into it.
    FinalizeCreate(matrix, definition, body, &shapes);
    FreeConvexShapes(block);
}

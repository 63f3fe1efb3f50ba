#include "External/Tess2/Tess2.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

struct TESStesselator
{
    // Every vertex: the contours' first, then those GLU's combine step made.
    std::vector<double> coordinates;  // x, y, z per vertex
    std::vector<int> contourStarts;
    std::vector<int> contourCounts;
    // Output.
    std::vector<TESSreal> outVertices;
    std::vector<TESSindex> outElements;
    int elementCount = 0;
    // While GLU runs.
    std::vector<int> triangleCorners;
    std::vector<int> pendingPolygon;
    bool failed = false;
    // A contour held a coordinate that is not finite: GLU's sweep cannot
    // order such a vertex and reads out of its own structures.
    bool nonFiniteInput = false;
    int polySize = 3;
    int status = TESS_STATUS_OK;
};

namespace
{
// GLU hands the vertex data pointers back; they carry vertex indices, and
// combined vertices get new indices. Indices are stored in pointer-sized slots
// so that a growing vertex array never moves what GLU holds.
struct Context
{
    TESStesselator* tess;
};

void* IndexToData(int index)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1);
}

int DataToIndex(void* data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data) - 1);
}

void GLAPIENTRY OnBegin(GLenum, void* user)
{
    static_cast<Context*>(user)->tess->pendingPolygon.clear();
}

void GLAPIENTRY OnVertex(void* vertex, void* user)
{
    TESStesselator* tess = static_cast<Context*>(user)->tess;
    tess->pendingPolygon.push_back(DataToIndex(vertex));
    if (tess->pendingPolygon.size() == 3)
    {
        tess->triangleCorners.insert(tess->triangleCorners.end(), tess->pendingPolygon.begin(), tess->pendingPolygon.end());
        tess->pendingPolygon.clear();
    }
}

void GLAPIENTRY OnEnd(void*) {}

// With an edge-flag callback GLU emits separate triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user)
{
    TESStesselator* tess = static_cast<Context*>(user)->tess;
    const int index = static_cast<int>(tess->coordinates.size() / 3);
    tess->coordinates.insert(tess->coordinates.end(), {coords[0], coords[1], coords[2]});
    *out = IndexToData(index);
}

void GLAPIENTRY OnError(GLenum, void* user)
{
    static_cast<Context*>(user)->tess->failed = true;
}

double Cross(const std::vector<double>& c, int o, int a, int b)
{
    return (c[a * 3] - c[o * 3]) * (c[b * 3 + 1] - c[o * 3 + 1]) - (c[a * 3 + 1] - c[o * 3 + 1]) * (c[b * 3] - c[o * 3]);
}

// A convex piece: at most 8 corners here (the element size asked for is
// capped at kMaxCorners), counter-clockwise.
constexpr int kMaxCorners = 16;
struct Piece
{
    int corners[kMaxCorners];
    int count;
};

// Whether the polygon turns left (or runs straight) at corner k.
bool ConvexAt(const std::vector<double>& c, const int* polygon, int n, int k)
{
    return Cross(c, polygon[(k + n - 1) % n], polygon[k], polygon[(k + 1) % n]) >= 0.0;
}

uint64_t EdgeKey(int a, int b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

struct HalfEdge
{
    uint64_t key;
    int triangle;
    bool operator<(const HalfEdge& other) const { return key < other.key; }
};

int Find(std::vector<int>& owner, int t)
{
    while (owner[static_cast<size_t>(t)] != t)
    {
        owner[static_cast<size_t>(t)] = owner[static_cast<size_t>(owner[static_cast<size_t>(t)])];
        t = owner[static_cast<size_t>(t)];
    }
    return t;
}

// Greedy merge of counter-clockwise triangles across shared edges into convex
// polygons of at most maxSize corners. Each triangle starts as a piece; a
// piece absorbs the piece across one of its edges when the union stays convex
// and small enough. The piece across an edge is found through the triangle on
// the edge's other side and the union-find of which piece holds it.
std::vector<Piece> MergeTriangles(const std::vector<double>& c, const std::vector<int>& corners, int maxSize)
{
    std::vector<Piece> pieces;
    pieces.reserve(corners.size() / 3);
    for (size_t i = 0; i + 2 < corners.size(); i += 3)
    {
        Piece triangle;
        triangle.corners[0] = corners[i];
        triangle.corners[1] = corners[i + 1];
        triangle.corners[2] = corners[i + 2];
        triangle.count = 3;
        const double area = Cross(c, triangle.corners[0], triangle.corners[1], triangle.corners[2]);
        if (area == 0.0)
            continue;
        if (area < 0.0)
            std::swap(triangle.corners[1], triangle.corners[2]);
        pieces.push_back(triangle);
    }
    maxSize = std::min(maxSize, kMaxCorners);
    if (maxSize <= 3)
        return pieces;
    std::vector<HalfEdge> edges;
    edges.reserve(pieces.size() * 3);
    for (size_t p = 0; p < pieces.size(); ++p)
    {
        for (int i = 0; i < 3; ++i)
            edges.push_back(HalfEdge{EdgeKey(pieces[p].corners[i], pieces[p].corners[(i + 1) % 3]), static_cast<int>(p)});
    }
    std::sort(edges.begin(), edges.end());
    auto across = [&edges](int from, int to) -> int {
        const HalfEdge probe{EdgeKey(to, from), 0};
        auto found = std::lower_bound(edges.begin(), edges.end(), probe);
        return found != edges.end() && found->key == probe.key ? found->triangle : -1;
    };
    std::vector<int> owner(pieces.size());
    for (size_t p = 0; p < owner.size(); ++p)
        owner[p] = static_cast<int>(p);
    std::vector<bool> alive(pieces.size(), true);
    for (size_t p = 0; p < pieces.size(); ++p)
    {
        if (!alive[p])
            continue;
        for (int i = 0; i < pieces[p].count; ++i)
        {
            Piece& a = pieces[p];
            const int from = a.corners[i], to = a.corners[(i + 1) % a.count];
            const int triangle = across(from, to);
            if (triangle < 0)
                continue;
            const int q = Find(owner, triangle);
            if (q == static_cast<int>(p) || !alive[static_cast<size_t>(q)])
                continue;
            const Piece& b = pieces[static_cast<size_t>(q)];
            if (a.count + b.count - 2 > maxSize)
                continue;
            // a runs ... from, to ...; b runs ... to, from ...: splice b's
            // other corners between from and to.
            int j = 0;
            while (j < b.count && b.corners[j] != to)
                ++j;
            if (j == b.count)
                continue;
            Piece candidate;
            candidate.count = 0;
            for (int k = 0; k <= i; ++k)
                candidate.corners[candidate.count++] = a.corners[k];
            for (int k = 2; k < b.count; ++k)
                candidate.corners[candidate.count++] = b.corners[(j + k) % b.count];
            for (int k = i + 1; k < a.count; ++k)
                candidate.corners[candidate.count++] = a.corners[k];
            // Both pieces are convex, so the union can only bend the wrong
            // way where they meet: at from and at to.
            if (!ConvexAt(c, candidate.corners, candidate.count, i) || !ConvexAt(c, candidate.corners, candidate.count, (i + b.count - 1) % candidate.count))
                continue;
            a = candidate;
            alive[static_cast<size_t>(q)] = false;
            owner[static_cast<size_t>(q)] = static_cast<int>(p);
            i = -1;
        }
    }
    std::vector<Piece> result;
    for (size_t p = 0; p < pieces.size(); ++p)
    {
        if (alive[p])
            result.push_back(pieces[p]);
    }
    return result;
}

// ---------------------------------------------------------------------------
// A single convex contour

// The corners of the tessellator's one contour when it is the only one with
// vertices and it is convex and simple: counter-clockwise, repeated corners
// and corners on a straight run dropped. False otherwise (the general path
// then takes it).
bool SingleConvexRing(const TESStesselator& tess, std::vector<int>& ring)
{
    int contour = -1;
    for (size_t c = 0; c < tess.contourCounts.size(); ++c)
    {
        if (tess.contourCounts[c] == 0)
            continue;
        if (contour >= 0)
            return false;
        contour = static_cast<int>(c);
    }
    if (contour < 0 || tess.contourCounts[size_t(contour)] < 3)
        return false;
    const std::vector<double>& c = tess.coordinates;
    const int start = tess.contourStarts[size_t(contour)], count = tess.contourCounts[size_t(contour)];
    auto same = [&c](int a, int b) { return c[size_t(a) * 3] == c[size_t(b) * 3] && c[size_t(a) * 3 + 1] == c[size_t(b) * 3 + 1]; };
    ring.clear();
    for (int i = start; i < start + count; ++i)
        if (ring.empty() || !same(ring.back(), i))
            ring.push_back(i);
    while (ring.size() > 1 && same(ring.back(), ring.front()))
        ring.pop_back();
    if (ring.size() < 3)
        return false;
    double area = 0.0;
    for (size_t i = 0; i < ring.size(); ++i)
        area += Cross(c, ring[0], ring[i], ring[(i + 1) % ring.size()]);
    if (!(area != 0.0))
        return false;
    if (area < 0.0)
        std::reverse(ring.begin(), ring.end());
    // Every turn to the left (or none), and once round in all: a star turns
    // the same way at every corner but goes round twice. The corners came as
    // floats: a finely sampled circle turns by less than their rounding, so a
    // turn to the right within the rounding of its corners still counts as
    // straight on.
    std::vector<int> kept;
    kept.reserve(ring.size());
    double turning = 0.0;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
    {
        const int a = ring[(i + n - 1) % n], b = ring[i], d = ring[(i + 1) % n];
        const double ex = c[size_t(b) * 3] - c[size_t(a) * 3], ey = c[size_t(b) * 3 + 1] - c[size_t(a) * 3 + 1];
        const double fx = c[size_t(d) * 3] - c[size_t(b) * 3], fy = c[size_t(d) * 3 + 1] - c[size_t(b) * 3 + 1];
        const double cross = ex * fy - ey * fx, dot = ex * fx + ey * fy;
        double magnitude = 0.0;
        for (int corner : {a, b, d})
            magnitude = std::max({magnitude, std::fabs(c[size_t(corner) * 3]), std::fabs(c[size_t(corner) * 3 + 1])});
        // Eight float steps of the largest coordinate, over both edges.
        const double rounding = (std::sqrt(ex * ex + ey * ey) + std::sqrt(fx * fx + fy * fy)) * magnitude * 0x1p-21;
        if (cross < -rounding || (cross <= rounding && dot < 0.0))
            return false;
        turning += std::atan2(cross, dot);
        // A corner exactly on the line of its neighbours adds nothing.
        if (cross != 0.0)
            kept.push_back(b);
    }
    if (std::fabs(turning - 2.0 * 3.14159265358979323846) > 1e-3 || kept.size() < 3)
        return false;
    ring.swap(kept);
    return true;
}

// How many edges of the outline each of `branches` stretches must be able to
// cover for all of them to cover `edges`: a piece of `size` corners covers
// size - 1 edges, and each level below it multiplies that by size - 1.
size_t StretchReach(size_t edges, int size, size_t branches)
{
    size_t reach = size_t(size - 1);
    while (reach * branches < edges)
        reach *= size_t(size - 1);
    return reach;
}

// Corners at `count` + 1 positions from `from` to `to`, the edges between
// them shared out evenly.
void SpreadPicks(size_t from, size_t to, size_t count, size_t* picks)
{
    const size_t edges = to - from;
    for (size_t k = 0; k <= count; ++k)
        picks[k] = from + edges / count * k + std::min(k, edges % count);
}

// The corners ring[from..to] (to may be the ring's size, standing for its
// first corner again) and the chord that closes them, in pieces of at most
// `size` corners: one piece of corners spread from `from` to `to`, as few as
// let the stretches between them be covered by the levels below, and those
// stretches the same way.
void SplitConvexArc(const std::vector<int>& ring, size_t from, size_t to, int size, std::vector<Piece>& pieces)
{
    const size_t edges = to - from;
    if (edges < 2)
        return;
    size_t picks[kMaxCorners + 1];
    size_t stretches = edges;
    if (edges + 1 > size_t(size))
    {
        const size_t reach = StretchReach(edges, size, size_t(size - 1));
        stretches = (edges + reach - 1) / reach;
    }
    SpreadPicks(from, to, stretches, picks);
    Piece piece;
    piece.count = static_cast<int>(stretches + 1);
    for (size_t k = 0; k <= stretches; ++k)
        piece.corners[k] = ring[picks[k] % ring.size()];
    pieces.push_back(piece);
    if (stretches == edges)
        return;
    for (size_t k = 0; k < stretches; ++k)
        SplitConvexArc(ring, picks[k], picks[k + 1], size, pieces);
}

// A convex counter-clockwise ring in pieces of at most `size` corners, in time
// linear in its corners. Every piece is a run of the ring's corners in order,
// so it is convex; the pieces tile the ring, in about as few pieces as a fan
// would take. Pieces shrink towards the outline (the first spans the whole
// ring), so a finely sampled circle keeps wide pieces inside where a fan or a
// strip would leave only slivers.
std::vector<Piece> SplitConvexRing(const std::vector<int>& ring, int size)
{
    std::vector<Piece> pieces;
    const size_t n = ring.size();
    size = std::min(size, kMaxCorners);
    Piece piece;
    if (n <= size_t(size) || n <= size_t(2 * size - 2))
    {
        // One piece, or two: the first `size` corners and the rest.
        piece.count = static_cast<int>(std::min(n, size_t(size)));
        std::copy(ring.begin(), ring.begin() + piece.count, piece.corners);
        pieces.push_back(piece);
        if (n > size_t(size))
            SplitConvexArc(ring, size_t(size - 1), n, size, pieces);
        return pieces;
    }
    pieces.reserve(n / size_t(size - 2) + 1);
    // The first piece spans the whole ring: its stretches meet at corner 0.
    const size_t reach = StretchReach(n, size, size_t(size));
    const size_t stretches = std::max<size_t>(3, (n + reach - 1) / reach);
    size_t picks[kMaxCorners + 1];
    SpreadPicks(0, n, stretches, picks);
    piece.count = static_cast<int>(stretches);
    for (size_t k = 0; k < stretches; ++k)
        piece.corners[k] = ring[picks[k]];
    pieces.push_back(piece);
    for (size_t k = 0; k < stretches; ++k)
        SplitConvexArc(ring, picks[k], picks[k + 1], size, pieces);
    return pieces;
}
}  // namespace

TESStesselator* tessNewTess(TESSalloc*)
{
    return new TESStesselator();
}

void tessDeleteTess(TESStesselator* tess)
{
    delete tess;
}

void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count)
{
    if (tess == nullptr || count < 0 || (count > 0 && pointer == nullptr) || size < 2 || stride < static_cast<int>(size * sizeof(TESSreal)))
        return;
    tess->contourStarts.push_back(static_cast<int>(tess->coordinates.size() / 3));
    tess->contourCounts.push_back(count);
    const unsigned char* bytes = static_cast<const unsigned char*>(pointer);
    for (int i = 0; i < count; ++i)
    {
        TESSreal xy[2];
        std::memcpy(xy, bytes + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof(xy));
        if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]))
            tess->nonFiniteInput = true;
        tess->coordinates.insert(tess->coordinates.end(), {static_cast<double>(xy[0]), static_cast<double>(xy[1]), 0.0});
    }
}

namespace
{
// The pieces as the output vertices and elements.
void WriteOutput(TESStesselator* tess, const std::vector<Piece>& pieces, int polySize)
{
    // Output vertices: only those the pieces use, renumbered.
    std::vector<int> renumber(tess->coordinates.size() / 3, -1);
    for (const Piece& piece : pieces)
    {
        for (int k = 0; k < piece.count; ++k)
        {
            const size_t corner = static_cast<size_t>(piece.corners[k]);
            if (renumber[corner] < 0)
            {
                renumber[corner] = static_cast<int>(tess->outVertices.size() / 2);
                tess->outVertices.push_back(static_cast<TESSreal>(tess->coordinates[corner * 3]));
                tess->outVertices.push_back(static_cast<TESSreal>(tess->coordinates[corner * 3 + 1]));
            }
        }
        for (int k = 0; k < polySize; ++k)
            tess->outElements.push_back(k < piece.count ? renumber[static_cast<size_t>(piece.corners[k])] : TESS_UNDEF);
    }
    tess->elementCount = static_cast<int>(pieces.size());
}

int TesselateContours(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize)
{
    if (tess == nullptr)
        return 0;
    tess->outVertices.clear();
    tess->outElements.clear();
    tess->elementCount = 0;
    tess->triangleCorners.clear();
    tess->failed = false;
    tess->status = TESS_STATUS_OK;
    if (elementType != TESS_POLYGONS || vertexSize != 2 || polySize < 3 || tess->nonFiniteInput)
    {
        tess->status = TESS_STATUS_INVALID_INPUT;
        return 0;
    }
    tess->polySize = polySize;

    // One contour alone is the inside under both of these rules.
    std::vector<int> ring;
    if ((windingRule == TESS_WINDING_ODD || windingRule == TESS_WINDING_NONZERO) && SingleConvexRing(*tess, ring))
    {
        WriteOutput(tess, SplitConvexRing(ring, polySize), polySize);
        return 1;
    }
    if (tess->coordinates.size() / 3 > size_t(TESS_MAX_SWEEP_VERTICES))
    {
        tess->status = TESS_STATUS_TOO_MANY_VERTICES;
        return 0;
    }

    static const GLdouble kRules[] = {GLU_TESS_WINDING_ODD, GLU_TESS_WINDING_NONZERO, GLU_TESS_WINDING_POSITIVE, GLU_TESS_WINDING_NEGATIVE,
                                      GLU_TESS_WINDING_ABS_GEQ_TWO};
    const GLdouble rule = windingRule >= 0 && windingRule <= 4 ? kRules[windingRule] : GLU_TESS_WINDING_ODD;
    GLUtesselator* glu = gluNewTess();
    if (glu == nullptr)
    {
        tess->status = TESS_STATUS_FAILED;
        return 0;
    }
    Context context{tess};
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, rule);
    gluTessNormal(glu, 0.0, 0.0, 1.0);
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&OnBegin));
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    gluTessCallback(glu, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&OnEnd));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&OnCombine));
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&OnError));
    // GLU keeps pointers to the coordinates it is given: the contours' copy
    // must not move while it runs, and combine appends only after it.
    const std::vector<double> input = tess->coordinates;
    gluTessBeginPolygon(glu, &context);
    for (size_t contour = 0; contour < tess->contourStarts.size(); ++contour)
    {
        gluTessBeginContour(glu);
        const int start = tess->contourStarts[contour];
        for (int i = 0; i < tess->contourCounts[contour]; ++i)
        {
            const int index = start + i;
            gluTessVertex(glu, const_cast<GLdouble*>(&input[static_cast<size_t>(index) * 3]), IndexToData(index));
        }
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    if (tess->failed)
    {
        tess->triangleCorners.clear();
        tess->status = TESS_STATUS_FAILED;
        return 0;
    }
    WriteOutput(tess, MergeTriangles(tess->coordinates, tess->triangleCorners, polySize), polySize);
    return 1;
}
}  // namespace

// The contours are consumed, as the calls' usual contract has it: the next
// tessellation starts from the contours added after this one.
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize, const TESSreal*)
{
    const int result = TesselateContours(tess, windingRule, elementType, polySize, vertexSize);
    if (tess != nullptr)
    {
        tess->coordinates.clear();
        tess->contourStarts.clear();
        tess->contourCounts.clear();
        tess->nonFiniteInput = false;
    }
    return result;
}

int tessGetStatus(TESStesselator* tess)
{
    return tess != nullptr ? tess->status : TESS_STATUS_INVALID_INPUT;
}

int tessGetVertexCount(TESStesselator* tess)
{
    return tess != nullptr ? static_cast<int>(tess->outVertices.size() / 2) : 0;
}

const TESSreal* tessGetVertices(TESStesselator* tess)
{
    return tess != nullptr && !tess->outVertices.empty() ? tess->outVertices.data() : nullptr;
}

int tessGetElementCount(TESStesselator* tess)
{
    return tess != nullptr ? tess->elementCount : 0;
}

const TESSindex* tessGetElements(TESStesselator* tess)
{
    return tess != nullptr && !tess->outElements.empty() ? tess->outElements.data() : nullptr;
}

/*
 * Turns the alpha of a pixel block into closed paths and, on request, triangles. MakeShape drives
 * the run: BuildMask fills m_Mask, contour takes one boundary after another out of its copy
 * m_WorkMask, opt smooths and offsets each, and simplify removes vertices one at a time through
 * select. m_Mask stays unchanged while tracing, because contour reads from it whether a boundary
 * is an outline or a hole. Outlines run counter-clockwise and holes clockwise; normals, costs and
 * winding depend on that. Spend sets m_Aborted once the budget is passed, and MakeShape then
 * returns without paths.
 */
#include "Runtime/Sprites/SpriteMeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "External/Tess2/Tess2.h"

namespace
{
typedef SpriteMeshGenerator::vertex Vertex;
typedef SpriteMeshGenerator::path Path;

// Neighbour directions by number, and the first direction examined for each
// classification k = 4 + 3 sx - sy of the previous point (none at 4).
const int kDirX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int kDirY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// Each entry is one step past the direction that points back at the previous point, so a scan of
// all eight tries the previous point last. With the previous point directly left, k = 4 - 3 = 1
// and the scan starts at direction 1, down-left, and goes on counter-clockwise.
const int kFirstDirection[9] = {0, 1, 2, 7, -1, 3, 6, 5, 4};

int Sign(float v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int Classify(float prevX, float prevY, float curX, float curY)
{
    return 4 + 3 * Sign(prevX - curX) - Sign(prevY - curY);
}

// Positive when b points to the left of a (y up), and in size twice the area of the triangle they
// span. The cost functions below compare these doubled areas directly.
float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// Zero or within 10 representable steps of it.
bool NearZero(float v)
{
    // Clearing the sign bit makes -0 and +0 equal. The remaining bits grow with the magnitude, so
    // only zero and the ten smallest denormals pass; 1e-6 does not.
    int32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    bits &= 0x7FFFFFFF;
    return bits <= 10;
}

int Wrap(int i, int n)
{
    // The remainder of a negative number is negative in C++: with n = 5, -1 stays -1 and becomes 4
    // here. n must not be zero.
    i %= n;
    return i < 0 ? i + n : i;
}

// The unit right-hand normals of the two edges at vertex i, summed and normalised.
void Dec(Path& p, int i)
{
    const int n = static_cast<int>(p.vertices.size());
    const Vertex& P = p.vertices[Wrap(i - 1, n)];
    Vertex& V = p.vertices[Wrap(i, n)];
    const Vertex& N = p.vertices[Wrap(i + 1, n)];
    float sx = 0, sy = 0;
    auto addEdge = [&](const Vertex& a, const Vertex& b) {
        // The edge direction turned right: (1, 0) gives (0, -1). That points away from the region
        // on a counter-clockwise outline and into the hole on a clockwise one.
        const float ex = b.y - a.y, ey = a.x - b.x;
        const float len = std::sqrt(ex * ex + ey * ey);
        // Coinciding points have no direction; the other edge then sets the normal alone.
        if (len > 1e-5f)
        {
            sx += ex / len;
            sy += ey / len;
        }
    };
    addEdge(P, V);
    addEdge(V, N);
    const float len = std::sqrt(sx * sx + sy * sy);
    // At a spike the two normals cancel. The zero normal keeps opt from moving the vertex and
    // makes ConvexCost refuse the vertices next to it.
    if (len > 1e-5f)
    {
        V.nx = sx / len;
        V.ny = sy / len;
    }
    else
        V.nx = V.ny = 0;
}

// t is positive when V lies left of the chord from P to N, which is inside a counter-clockwise
// outline. P (0, 0), N (4, 0) and V (2, 1) give 4, so concave; V (2, -1) gives -4, so convex. A
// vertex exactly on the chord is settled by the chord's direction: concave if it runs up or, when
// level, to the left.
void Inf(Path& p, int i)
{
    const int n = static_cast<int>(p.vertices.size());
    const Vertex& P = p.vertices[Wrap(i - 1, n)];
    Vertex& V = p.vertices[Wrap(i, n)];
    const Vertex& N = p.vertices[Wrap(i + 1, n)];
    const float t = (V.x - P.x) * (P.y - N.y) + (V.y - P.y) * (N.x - P.x);
    const bool concave = t > 0 || (t == 0 && (P.y == N.y ? N.x < P.x : P.y < N.y));
    V.turn = concave ? 1 : -1;
}

// Dropping a concave vertex joins its neighbours directly and adds the triangle P, V, N, so twice
// that area is the cost. No neighbour moves, hence offset 0. A cost of -1 marks a vertex that
// MinCost passes over.
void ConcaveCost(Path& p, int i)
{
    const int n = static_cast<int>(p.vertices.size());
    const Vertex& P = p.vertices[Wrap(i - 1, n)];
    Vertex& V = p.vertices[Wrap(i, n)];
    const Vertex& N = p.vertices[Wrap(i + 1, n)];
    float k = Cross(N.x - P.x, N.y - P.y, V.x - P.x, V.y - P.y);
    if (NearZero(k))
        k = 0;
    V.offset = 0;
    V.cost = k >= 0 ? k : -1.0f;
}

// Cutting off a convex vertex would lose covered area, so both neighbours are to be pushed along
// their normals by the same distance t, until the line between them passes through V. The cost is
// the area this adds; offset hands t to select.
void ConvexCost(Path& p, int i)
{
    const int n = static_cast<int>(p.vertices.size());
    Vertex& V = p.vertices[Wrap(i, n)];
    V.cost = -1.0f;
    V.offset = 0;
    // With fewer than five vertices PP, P, V, N and NN would not all be different.
    if (n < 5)
        return;
    const Vertex& PP = p.vertices[Wrap(i - 2, n)];
    const Vertex& P = p.vertices[Wrap(i - 1, n)];
    const Vertex& N = p.vertices[Wrap(i + 1, n)];
    const Vertex& NN = p.vertices[Wrap(i + 2, n)];
    const float ax = P.nx, ay = P.ny, bx = N.nx, by = N.ny;
    const float dot = ax * bx + ay * by;
    if (dot < 0 || NearZero(dot))
        return;
    // Putting P + t a, V and N + t b on one line gives A t^2 - B t + D = 0. P (0, 0), V (2, -1), N
    // (4, 0) with both normals (0, -1) give A = 0, B = 4, D = 4, so t = 1 and the new edge at y =
    // -1 runs through V.
    const float A = Cross(bx, by, ax, ay);
    const float B = Cross(bx - ax, by - ay, V.x - P.x, V.y - P.y) - Cross(N.x - P.x, N.y - P.y, ax, ay);
    const float D = -Cross(N.x - P.x, N.y - P.y, V.x - P.x, V.y - P.y);
    float t;
    // For nearly parallel normals the quadratic term vanishes, and the linear equation B t = D
    // avoids a division by almost zero.
    if (std::fabs(A) < 1e-5f)
    {
        if (std::fabs(B) <= 1e-5f)
            return;
        t = D / B;
    }
    else
    {
        const float disc = B * B - 4.0f * A * D;
        if (disc < 0)
            return;
        const float root = std::sqrt(disc);
        const float r1 = (B + root) * (0.5f / A), r2 = (B - root) * (0.5f / A);
        // Of two positive roots the smaller is the shorter push. Otherwise the larger is taken,
        // which the next test refuses if it is negative.
        t = (r1 > 0 && r2 > 0) ? std::min(r1, r2) : std::max(r1, r2);
    }
    // The negated form refuses NaN along with negative distances.
    if (!(t >= 0 || NearZero(t)))
        return;
    V.offset = t;
    const float p1x = P.x + t * ax, p1y = P.y + t * ay, n1x = N.x + t * bx, n1y = N.y + t * by;
    // Sums twice the areas of the four slivers between the old edges and the new ones, so the
    // result compares directly with ConcaveCost. A negative sum leaves the vertex unremovable.
    V.cost = Cross(p1x - PP.x, p1y - PP.y, P.x - PP.x, P.y - PP.y) + Cross(V.x - p1x, V.y - p1y, P.x - p1x, P.y - p1y) +
             Cross(n1x - V.x, n1y - V.y, N.x - V.x, N.y - V.y) + Cross(n1x - N.x, n1y - N.y, NN.x - n1x, NN.y - n1y);
}

// Ranks by cost plus penalty, where the penalty is the cost that earlier removals left on their
// neighbours; this spreads removals along the path. On a tie the lowest index wins, and -1 means
// that no vertex can go.
int MinCost(const Path& p)
{
    int best = -1;
    float bestValue = 0;
    for (size_t i = 0; i < p.vertices.size(); ++i)
    {
        const Vertex& v = p.vertices[i];
        if (!(v.cost >= 0))
            continue;
        const float value = v.cost + v.penalty;
        if (best < 0 || value < bestValue)
        {
            best = static_cast<int>(i);
            bestValue = value;
        }
    }
    return best;
}

// One Sutherland-Hodgman pass; side 0 left (x >= bound), 1 right (x <= bound),
// 2 bottom (y >= bound), 3 top (y <= bound).
bool ClipTest(const Vertex& v, int side, float bound)
{
    switch (side)
    {
        case 0: return v.x >= bound;
        case 1: return v.x <= bound;
        case 2: return v.y >= bound;
        default: return v.y <= bound;
    }
}

Vertex ClipIntersection(const Vertex& a, const Vertex& b, int side, float bound)
{
    Vertex out;
    // ClipEdge calls this only for an edge with one end on each side of the boundary, so dx is not
    // zero against a vertical one.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    if (side < 2)
    {
        // Against a vertical boundary: y follows the edge's slope.
        const double slope = dy / dx;
        out.x = bound;
        out.y = static_cast<float>(a.y + slope * (bound - double(a.x)));
    }
    else
    {
        // From (0, 0) to (4, 8) with bound 4 the slope is 2, so the crossing lies at x = 4 / 2 =
        // 2.
        const double slope = dy / dx;
        out.y = bound;
        // A vertical edge (infinite or undefined slope) keeps its x.
        if (!std::isfinite(slope) || slope == 0.0)
            out.x = a.x;
        else
            out.x = static_cast<float>(a.x + (bound - double(a.y)) / slope);
    }
    return out;
}

// Walks the closed path edge by edge, starting with the one from the last vertex to the first. An
// edge inside emits its end, a leaving one the crossing, an entering one the crossing and its end,
// and one outside nothing, so a path wholly outside becomes empty. Emitted vertices carry a
// position only; their normals and costs are zero again.
void ClipEdge(std::vector<Vertex>& vertices, int side, float bound)
{
    if (vertices.empty())
        return;
    std::vector<Vertex> out;
    out.reserve(vertices.size() + 4);
    Vertex prev = vertices.back();
    for (const Vertex& cur : vertices)
    {
        const bool prevIn = ClipTest(prev, side, bound), curIn = ClipTest(cur, side, bound);
        Vertex plain;
        if (prevIn && curIn)
        {
            plain.x = cur.x, plain.y = cur.y;
            out.push_back(plain);
        }
        else if (prevIn)
            out.push_back(ClipIntersection(prev, cur, side, bound));
        else if (curIn)
        {
            out.push_back(ClipIntersection(prev, cur, side, bound));
            plain.x = cur.x, plain.y = cur.y;
            out.push_back(plain);
        }
        prev = cur;
    }
    vertices.swap(out);
}

double SegmentDistance(const Vertex& X, const Vertex& U, const Vertex& W)
{
    const double ux = double(W.x) - U.x, uy = double(W.y) - U.y;
    const double len2 = ux * ux + uy * uy;
    // t is where X projects onto the segment, 0 at U and 1 at W; beyond that the nearer end
    // counts. Coinciding ends give t = 0, the distance to U.
    const double t = len2 > 0 ? ((double(X.x) - U.x) * ux + (double(X.y) - U.y) * uy) / len2 : 0.0;
    double cx, cy;
    if (t <= 0)
        cx = U.x, cy = U.y;
    else if (t >= 1)
        cx = W.x, cy = W.y;
    else
        cx = U.x + t * ux, cy = U.y + t * uy;
    return std::sqrt((X.x - cx) * (X.x - cx) + (X.y - cy) * (X.y - cy));
}
}  // namespace

void SpriteMeshGenerator::BuildMask(mask& out, const ColorRGBA32* pixels, int w, int h, uint8_t tolerance, unsigned extrude)
{
    std::vector<uint8_t> set(size_t(w) * size_t(h), 0);
    // Alpha has to exceed the tolerance, so 255 leaves every pixel unset.
    for (size_t i = 0; i < set.size(); ++i)
        set[i] = pixels[i].a > tolerance ? 1 : 0;
    if (extrude != 0)
    {
        // City-block distance to the nearest set pixel in two passes.
        const uint32_t far = static_cast<uint32_t>(w) + static_cast<uint32_t>(h);
        // The starting value w + h is more than the w + h - 2 steps between opposite corners, so
        // it loses to any real distance.
        std::vector<uint32_t> dist(set.size());
        for (size_t i = 0; i < set.size(); ++i)
            dist[i] = set[i] ? 0 : far;
        // This pass carries distances from lower rows and columns, the next from higher ones; the
        // nearest set pixel can lie either way, so both are needed. Extrude 1 grows a lone pixel
        // into a plus of five.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint32_t& d = dist[size_t(x) + size_t(y) * w];
                if (y > 0)
                    d = std::min(d, dist[size_t(x) + size_t(y - 1) * w] + 1);
                if (x > 0)
                    d = std::min(d, dist[size_t(x - 1) + size_t(y) * w] + 1);
            }
        for (int y = h - 1; y >= 0; --y)
            for (int x = w - 1; x >= 0; --x)
            {
                uint32_t& d = dist[size_t(x) + size_t(y) * w];
                if (y + 1 < h)
                    d = std::min(d, dist[size_t(x) + size_t(y + 1) * w] + 1);
                if (x + 1 < w)
                    d = std::min(d, dist[size_t(x + 1) + size_t(y) * w] + 1);
            }
        for (size_t i = 0; i < set.size(); ++i)
            set[i] = dist[i] <= extrude ? 1 : 0;
    }
    // A set pixel sets its four corners. A lone pixel thus becomes a 2 x 2 block of cells whose
    // traced outline has area 1, the area of the pixel.
    out.width = w + 1;
    out.height = h + 1;
    out.bits.assign(size_t(out.width) * size_t(out.height), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (set[size_t(x) + size_t(y) * w])
            {
                out.set(x, y, true);
                out.set(x + 1, y, true);
                out.set(x, y + 1, true);
                out.set(x + 1, y + 1, true);
            }
}

// Finds the next set cell of m_WorkMask, follows the boundary until it is back at that cell and
// lets invmask take it out, so that the next call finds another one. False means either that no
// set cell is left or that the budget ran out; m_Aborted tells which.
bool SpriteMeshGenerator::contour(std::vector<vertex>& vertices, char& sign, float& area)
{
    for (;;)
    {
        // Tracing and inversion never set a bit before the last start (a
        // region's cells all lie at or after its first cell in row-major
        // order), so the search resumes there.
        const size_t count = m_WorkMask.bits.size();
        size_t at = m_SearchFrom;
        while (at < count && m_WorkMask.bits[at] == 0)
            ++at;
        if (!Spend(at - m_SearchFrom + 1))
            return false;
        m_SearchFrom = at;
        if (at >= count)
            return false;
        const int sx = static_cast<int>(at % size_t(m_WorkMask.width)), sy = static_cast<int>(at / size_t(m_WorkMask.width));
        // invmask flips what a boundary encloses, so a cell that is set in the work mask but clear
        // in m_Mask belongs to a hole.
        sign = m_Mask.get(sx, sy) ? '+' : '-';

        vertices.clear();
        double signedArea = 0;
        // The start is the first set cell in row order, so the cell to its left is clear, or off
        // the grid at column 0, and can stand in as the previous point.
        int prevX = sx - 1, prevY = sy, curX = sx, curY = sy;
        // A boundary visits each corner at most a few times; past this the
        // trace is not closing and the run gives up.
        const size_t limit = 4 * count + 16;
        for (;;)
        {
            vertex v;
            v.x = static_cast<float>(curX);
            v.y = static_cast<float>(curY);
            vertices.push_back(v);
            if (vertices.size() > limit || !Spend(8))
            {
                m_Aborted = true;
                return false;
            }
            const int k = Classify(float(prevX), float(prevY), float(curX), float(curY));
            if (k == 4)
                break;
            const int first = kFirstDirection[k];
            int nextX = 0, nextY = 0;
            bool found = false;
            for (int i = 0; i < 8 && !found; ++i)
            {
                const int d = (first + i) & 7;
                nextX = curX + kDirX[d];
                nextY = curY + kDirY[d];
                found = m_WorkMask.get(nextX, nextY);
            }
            // A lone cell ends here as a path of one vertex with area 0, which invmask still
            // clears.
            if (!found)
                break;
            // Shoelace sum, positive for a counter-clockwise path.
            signedArea += (double(curX) * nextY - double(curY) * nextX) * 0.5;
            if (nextX == sx && nextY == sy)
                break;
            prevX = curX, prevY = curY;
            curX = nextX, curY = nextY;
        }
        // Has to come before the area test and the reversal: a small region left in the mask would
        // be found again without end, and invmask relies on the traced order and first vertex.
        invmask(vertices);
        area = static_cast<float>(signedArea);
        // A square of 2 x 2 pixels has area 4 and stays; anything smaller is dropped without a
        // path.
        if (std::fabs(area) < 4.0f)
            continue;
        if ((sign == '+' && area < 0) || (sign == '-' && area > 0))
            std::reverse(vertices.begin(), vertices.end());
        area = std::fabs(area);
        return true;
    }
}

// Flips the cells enclosed by the path, then clears the path itself. On each row the cells between
// a fixed column and each crossing of the path are inverted, so a cell outside is flipped an even
// number of times and one inside an odd number. The region disappears while holes in it become
// set, ready to be traced next.
void SpriteMeshGenerator::invmask(const std::vector<vertex>& v)
{
    if (v.empty())
        return;
    const size_t n = v.size();
    const int anchor = static_cast<int>(v[0].x);
    // r holds the row of the run before. The path is closed, so the first run is judged against
    // the last vertex.
    int r = static_cast<int>(v[n - 1].y);
    auto invertSpan = [&](int row, int lo, int hi) {
        for (int x = lo; x < hi; ++x)
            m_WorkMask.invert(x, row);
    };
    size_t i = 0;
    while (i < n)
    {
        const int row = static_cast<int>(v[i].y);
        size_t end = i;   // the vertex whose column closes the run's span
        size_t j = i;
        while (j + 1 < n && static_cast<int>(v[j + 1].y) == row)
        {
            // A run going right after coming from below, or left after coming from above, closes
            // at its far end; otherwise the column of its first vertex counts.
            const bool right = v[j + 1].x > v[j].x, left = v[j + 1].x < v[j].x;
            if ((right && r < row) || (left && r > row))
                end = j + 1;
            ++j;
        }
        const int col = static_cast<int>(v[end].x);
        const int lo = std::min(anchor, col), hi = std::max(anchor, col);
        invertSpan(row, lo, hi);
        Spend(uint64_t(hi - lo) + 1);
        // A path that leaves a row towards the side it came from only touches it, so a second
        // inversion cancels the first. For a 3 x 3 block of cells at (0, 0), vertex (2, 1) flips
        // cells 0 and 1 of row 1, while the top row is flipped twice and stays.
        if (j + 1 < n && row != r && lo < hi && static_cast<int>(v[j + 1].y) == r)
            invertSpan(row, lo, hi);
        r = row;
        i = j + 1;
    }
    // The spans are half-open and treat left and right borders differently, so the border cells
    // are cleared one by one; any left set would be traced again.
    for (const vertex& p : v)
        m_WorkMask.set(static_cast<int>(p.x), static_cast<int>(p.y), false);
}

// Turns the traced staircase into a few straight edges, then moves each kept vertex by scale along
// its normal. The contour is first cut into pieces of similar direction, so that corners survive
// as piece ends, and each piece is then fitted with chords.
void SpriteMeshGenerator::opt(path& p, float scale)
{
    std::vector<vertex>& v = p.vertices;
    const int n = static_cast<int>(v.size());
    if (n < 3)
        return;
    // Pieces of at most two neighbouring directions.
    std::vector<int> splits{0};
    int pieceDirection = -1;
    uint8_t noted = 0;
    auto notedCount = [&]() {
        int c = 0;
        for (int b = 0; b < 8; ++b)
            c += (noted >> b) & 1;
        return c;
    };
    for (int i = 0; i < n; ++i)
    {
        const vertex& a = v[i];
        const vertex& b = v[Wrap(i + 1, n)];
        const int k = Classify(a.x, a.y, b.x, b.y);
        // The table entry serves as a direction number. It is turned by a constant against the
        // real direction, which leaves differences between edges intact. A repeated point takes
        // the current direction and cannot cause a split.
        const int d = k == 4 ? (pieceDirection < 0 ? 0 : pieceDirection) : kFirstDirection[k];
        if (pieceDirection < 0)
        {
            pieceDirection = d;
            noted = uint8_t(1u << d);
            continue;
        }
        noted |= uint8_t(1u << d);
        const int diff = std::abs(d - pieceDirection);
        // Directions form a ring: 7 and 0 differ by 7 but are min(7, 8 - 7) = 1 step apart.
        const int steps = std::min(diff, 8 - diff);
        if (steps > 1 || notedCount() > 2)
        {
            if (i != splits.back())
                splits.push_back(i);
            // The edge after this one sets the direction of the new piece.
            noted = 0;
            pieceDirection = -1;
        }
    }
    Spend(uint64_t(n));

    // Chord fitting, with an explicit stack so long contours cannot exhaust it.
    std::vector<int> retained;
    // Splits a chord at the vertex farthest from it until the rest lie close enough. A finished
    // chord enters only its last vertex, so the ends shared by neighbouring pieces are kept once,
    // and vertex 0 comes last, from the closing piece.
    auto fit = [&](int firstIndex, int lastIndex) {
        std::vector<std::pair<int, int>> stack{{firstIndex, lastIndex}};
        while (!stack.empty())
        {
            const std::pair<int, int> segment = stack.back();
            stack.pop_back();
            const int f = segment.first, l = segment.second;
            if (l == Wrap(f + 1, n) || l == f)
            {
                retained.push_back(l);
                continue;
            }
            const vertex& F = v[f];
            const vertex& L = v[l];
            double worst = -1;
            int worstIndex = f;
            for (int i = f;; i = Wrap(i + 1, n))
            {
                const vertex& x = v[i];
                const double dev = std::fabs(double(x.x) * (F.y - L.y) + double(x.y) * (L.x - F.x) - double(F.x) * (F.y - L.y) - double(F.y) * (L.x - F.x));
                if (dev > worst)
                {
                    worst = dev;
                    worstIndex = i;
                }
                if (i == l)
                    break;
            }
            Spend(uint64_t(Wrap(l - f, n)) + 1);
            // worst is a distance times the chord's length, so this limit allows half a pixel
            // measured along the chord's shorter axis. From (0, 0) to (10, 0) the limit is 5; a
            // vertex at (5, 1) gives 10 and splits the chord.
            const double limit = std::max(std::fabs(double(L.x) - F.x), std::fabs(double(F.y) - L.y)) * 0.5;
            // Splitting at an end would put the same segment back on the stack, and the loop would
            // not finish.
            if (worst <= limit || worstIndex == f || worstIndex == l)
            {
                retained.push_back(l);
                continue;
            }
            // The first half is processed first so the retained order follows the path.
            stack.push_back({worstIndex, l});
            stack.push_back({f, worstIndex});
        }
    };
    for (size_t s = 0; s + 1 < splits.size(); ++s)
        fit(splits[s], splits[s + 1]);
    fit(splits.back(), splits.front());

    std::vector<vertex> kept;
    kept.reserve(retained.size());
    for (int index : retained)
        kept.push_back(v[index]);
    v.swap(kept);
    if (v.size() < 3)
        return;
    // All normals are worked out before any vertex moves; a moved neighbour would skew them.
    path normals = p;
    for (int i = 0; i < static_cast<int>(v.size()); ++i)
        Dec(normals, i);
    for (size_t i = 0; i < v.size(); ++i)
    {
        v[i].nx = normals.vertices[i].nx;
        v[i].ny = normals.vertices[i].ny;
        // With a positive scale outlines grow and holes shrink.
        v[i].x += scale * v[i].nx;
        v[i].y += scale * v[i].ny;
    }
}

bool SpriteMeshGenerator::self_intersect(const path& p, const vertex& a, const vertex& b)
{
    const std::vector<vertex>& v = p.vertices;
    const size_t n = v.size();
    Spend(n);
    auto same = [](const vertex& x, const vertex& y) { return x.x == y.x && x.y == y.y; };
    for (size_t i = 0; i < n; ++i)
    {
        const vertex& S = v[(i + n - 1) % n];
        const vertex& E = v[i];
        // Edges that begin or end exactly at a or b meet the segment there anyway and do not count
        // as crossings.
        if (same(S, a) || same(S, b) || same(E, a) || same(E, b))
            continue;
        const float den = (E.y - S.y) * (b.x - a.x) - (E.x - S.x) * (b.y - a.y);
        if (std::fabs(den) < 1e-5f)
            continue;
        // ua is the position along a to b, ub along S to E. For a (0, 0), b (4, 0), S (2, -1), E
        // (2, 1), den is 8 and both are 0.5, a crossing. Touching at 0 or 1 counts too.
        const float ua = ((a.y - S.y) * (E.x - S.x) - (a.x - S.x) * (E.y - S.y)) / den;
        const float ub = ((b.x - a.x) * (a.y - S.y) - (a.x - S.x) * (b.y - a.y)) / den;
        if (ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1)
            return true;
    }
    return false;
}

// Removes the cheapest vertex whose new edges pass self_intersect, and leaves in pending the
// vertices that simplify has to recompute. Turns, normals and costs must be current on entry. At
// least four vertices remain.
bool SpriteMeshGenerator::select(path& p)
{
    std::vector<vertex>& v = p.vertices;
    const int n = static_cast<int>(v.size());
    if (n < 5)
        return false;
    // Each refused vertex gets cost -1 and drops out of the choice, so after at most n refusals
    // MinCost returns -1.
    for (int attempt = 0; attempt <= n && !m_Aborted; ++attempt)
    {
        Spend(uint64_t(n));
        const int i = MinCost(p);
        if (i < 0)
            return false;
        const int iPP = Wrap(i - 2, n), iP = Wrap(i - 1, n), iN = Wrap(i + 1, n), iNN = Wrap(i + 2, n);
        vertex& V = v[i];
        const bool convex = V.turn < 1;
        vertex P1 = v[iP], N1 = v[iN];
        if (convex)
        {
            P1.x += V.offset * v[iP].nx;
            P1.y += V.offset * v[iP].ny;
            N1.x += V.offset * v[iN].nx;
            N1.y += V.offset * v[iN].ny;
            // The three new edges are tested before anything is moved, so a refusal leaves the
            // shape as it was.
            if (self_intersect(p, v[iPP], P1) || self_intersect(p, P1, N1) || self_intersect(p, N1, v[iNN]))
            {
                V.cost = -1;
                continue;
            }
            v[iP].x = P1.x, v[iP].y = P1.y;
            v[iN].x = N1.x, v[iN].y = N1.y;
        }
        else if (self_intersect(p, v[iP], v[iN]))
        {
            V.cost = -1;
            continue;
        }
        // Must happen before the erase, after which V no longer refers to this vertex.
        v[iP].penalty += V.cost;
        v[iN].penalty += V.cost;
        v.erase(v.begin() + i);
        // Indices behind the erased one drop by one: with i = 2, neighbour 3 becomes 2.
        auto renumber = [i](int index) { return index > i ? index - 1 : index; };
        // A convex removal moves P and N and so also changes the edges at PP and NN; a concave one
        // moves no vertex.
        if (convex)
            p.pending = {renumber(iPP), renumber(iP), renumber(iN), renumber(iNN)};
        else
            p.pending = {renumber(iP), renumber(iN)};
        return true;
    }
    return false;
}

// Starts again from p.optimized, the path as opt left it. Only mode 1 removes vertices and clips;
// with any other value that path is the result.
void SpriteMeshGenerator::simplify(path& p, float detail, int mode)
{
    p.vertices = p.optimized;
    const int n = static_cast<int>(p.vertices.size());
    if (n >= 5 && mode == 1)
    {
        const float d = std::min(1.0f, std::max(0.0f, detail));
        // Detail 0.5 on 20 vertices gives a target of 10, and the target is never below 5.
        const int target = std::max(5, static_cast<int>((1.0f - d) * static_cast<float>(n)));
        p.pending.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            p.pending[size_t(i)] = i;
        for (;;)
        {
            // ConvexCost reads the normals of both neighbours, so all pending normals are renewed
            // before the first cost.
            for (int index : p.pending)
            {
                Dec(p, index);
                Inf(p, index);
            }
            for (int index : p.pending)
            {
                if (p.vertices[size_t(index)].turn < 1)
                    ConvexCost(p, index);
                else
                    ConcaveCost(p, index);
            }
            p.pending.clear();
            // Counted before the removal: with target 10, the removal from 10 vertices still takes
            // place and is the last.
            const int before = static_cast<int>(p.vertices.size());
            const bool removed = select(p);
            if (!removed || before <= target || m_Aborted)
                break;
        }
    }
    // The offset is already part of the stored bounds, but convex removals push vertices further
    // out; clipping brings outlines back inside. Holes are not clipped.
    if (mode == 1 && p.sign == '+')
    {
        ClipEdge(p.vertices, 0, p.minX);
        ClipEdge(p.vertices, 1, p.maxX);
        ClipEdge(p.vertices, 2, p.minY);
        ClipEdge(p.vertices, 3, p.maxY);
    }
}

void SpriteMeshGenerator::MakeShape(const ColorRGBA32* pixels, int w, int h, float detail, uint8_t tolerance, bool holes, unsigned extrude,
                                    float scale, int mode)
{
    m_Paths.clear();
    m_Aborted = false;
    m_Spent = 0;
    m_SearchFrom = 0;
    if (pixels == nullptr || w <= 0 || h <= 0)
        return;
    // Charged before any mask is allocated. At four units a pixel the default budget turns away
    // blocks of more than 100 million pixels here.
    if (!Spend(uint64_t(w) * uint64_t(h) * 4))
        return;
    BuildMask(m_Mask, pixels, w, h, tolerance, extrude);
    m_WorkMask = m_Mask;
    const float quarter = float(w) * float(h) * 0.25f;
    double areaSum = 0;
    std::vector<vertex> traced;
    char sign;
    float area;
    while (!m_Aborted && contour(traced, sign, area))
    {
        // Skipped only after tracing: contour has by then flipped the hole's inside, so an island
        // in it is set again and still gets its own outline.
        if (sign == '-' && !holes)
            continue;
        // With automatic detail, holes under a quarter of the block are left out, for 64 x 64
        // pixels those below 1024.
        if (sign == '-' && area < quarter && detail < 0)
            continue;
        areaSum += sign == '+' ? area : -area;
        path p;
        p.width = w;
        p.height = h;
        p.sign = sign;
        p.area = area;
        p.vertices = traced;
        opt(p, scale);
        if (!p.vertices.empty())
        {
            // Bounds of the smoothed, offset path, clamped to the block. simplify clips to them
            // and FindBounds reports them, so the detail does not affect the reported rectangle.
            float x0 = p.vertices[0].x, x1 = x0, y0 = p.vertices[0].y, y1 = y0;
            for (const vertex& v : p.vertices)
            {
                x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
                y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            }
            auto clamp = [](float value, float size) { return value < 0 ? 0 : (value > size ? size : value); };
            p.minX = clamp(x0, float(w)), p.maxX = clamp(x1, float(w));
            p.minY = clamp(y0, float(h)), p.maxY = clamp(y1, float(h));
        }
        p.optimized = p.vertices;
        m_Paths.push_back(std::move(p));
    }
    if (m_Aborted)
    {
        m_Paths.clear();
        return;
    }
    // Needs the totals of all paths, which is why simplify runs in a later loop. The more area
    // there is per counted triangle, the lower the detail and the more vertices stay. One outline
    // of 20 vertices with area 4096 counts 18, giving 1 - 1.667 / 18, about 0.907.
    if (detail < 0)
    {
        double count = 0;
        for (const path& p : m_Paths)
            count += p.sign == '-' ? 2.0 : double(p.vertices.size()) - 2.0;
        double automatic = count != 0 ? 1.0 + areaSum * (-0.00040690103) / count : 1.0;
        detail = static_cast<float>(std::min(1.0, std::max(0.0, automatic)));
    }
    for (path& p : m_Paths)
    {
        simplify(p, detail, mode);
        if (m_Aborted)
        {
            m_Paths.clear();
            return;
        }
    }
    // Rounding comes last so that costs and crossing tests work on fractional positions. Halves go
    // up: 2.5 becomes 3 and -2.5 becomes -2.
    for (path& p : m_Paths)
        for (vertex& v : p.vertices)
        {
            v.x = std::floor(v.x + 0.5f);
            v.y = std::floor(v.y + 0.5f);
        }
}

bool SpriteMeshGenerator::FindBounds(Rectf& rect) const
{
    if (m_Paths.empty())
        return false;
    float x0 = m_Paths[0].minX, y0 = m_Paths[0].minY, x1 = m_Paths[0].maxX, y1 = m_Paths[0].maxY;
    for (const path& p : m_Paths)
    {
        x0 = std::min(x0, p.minX), y0 = std::min(y0, p.minY);
        x1 = std::max(x1, p.maxX), y1 = std::max(y1, p.maxY);
    }
    rect = Rectf(x0, y0, x1 - x0, y1 - y0);
    return true;
}

SpriteMeshGenerator::path SpriteMeshGenerator::GetOptimizedPath(int index) const
{
    // Copies the decimated, rounded vertices; despite the method's name the member optimized is
    // not the source. The index is not checked and must be below the number of paths.
    path p = m_Paths[size_t(index)];
    ProcessVertices(p.vertices);
    return p;
}

void SpriteMeshGenerator::ProcessVertices(std::vector<vertex>& v)
{
    const double kTolerance = 1e-4;
    size_t i = 0;
    // After a removal i stays, so the same start is tried with the next vertex: (0, 0), (1, 0),
    // (2, 0), (2, 2) loses (1, 0) and keeps (2, 0). The tip of a spike lies off the segment
    // between its neighbours and stays.
    while (i + 2 < v.size())
    {
        if (SegmentDistance(v[i + 1], v[i], v[i + 2]) <= kTolerance)
            v.erase(v.begin() + long(i) + 1);
        else
            ++i;
    }
    // The loop never tests the first and last vertex, whose neighbours lie across the seam.
    if (v.size() >= 3 && SegmentDistance(v[0], v.back(), v[1]) <= kTolerance)
        v.erase(v.begin());
    if (v.size() >= 3 && SegmentDistance(v.back(), v[v.size() - 2], v[0]) <= kTolerance)
        v.pop_back();
}

bool SpriteMeshGenerator::Decompose(std::vector<Vector2f>& points, std::vector<int>& indices) const
{
    if (m_Paths.empty())
        return true;
    points.clear();
    indices.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return false;
    for (const path& p : m_Paths)
    {
        std::vector<vertex> copy = p.vertices;
        ProcessVertices(copy);
        // The tessellator reads two floats at the start of each record and skips the rest by the
        // stride, so x and y must stay the first members of vertex.
        if (!copy.empty())
            tessAddContour(tess, 2, &copy[0].x, sizeof(vertex), static_cast<int>(copy.size()));
    }
    // Outlines wind +1 and holes -1, so the sum inside a hole is 0 and the non-zero rule leaves it
    // empty.
    if (!tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr))
    {
        tessDeleteTess(tess);
        return false;
    }
    // These arrays belong to the tessellator, so it is deleted only after the last read.
    const TESSreal* corners = tessGetVertices(tess);
    const TESSindex* elements = tessGetElements(tess);
    const int triangles = tessGetElementCount(tess);
    // Corners merge with the earliest point within 1e-5 on both axes. Points
    // are bucketed by 1e-5 cells, so only the 3 x 3 neighbouring cells hold
    // candidates; the smallest matching index among them is the one a plain
    // scan of all earlier points would find.
    std::unordered_map<uint64_t, std::vector<int>> cells;
    auto cellOf = [](float value) { return static_cast<int64_t>(std::floor(double(value) * 1e5)); };
    // Two cells may end up with the same key; that only adds candidates, since the coordinate test
    // decides.
    auto cellKey = [](int64_t cx, int64_t cy) { return (uint64_t(cx) * 0x9E3779B97F4A7C15ull) ^ uint64_t(cy); };
    for (int t = 0; t < triangles; ++t)
        for (int c = 0; c < 3; ++c)
        {
            const TESSindex corner = elements[t * 3 + c];
            const float x = corners[corner * 2], y = corners[corner * 2 + 1];
            const int64_t cx = cellOf(x), cy = cellOf(y);
            int found = -1;
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dx = -1; dx <= 1; ++dx)
                {
                    auto it = cells.find(cellKey(cx + dx, cy + dy));
                    if (it == cells.end())
                        continue;
                    for (int i : it->second)
                        if ((found < 0 || i < found) && std::fabs(points[size_t(i)].x - x) <= 1e-5f && std::fabs(points[size_t(i)].y - y) <= 1e-5f)
                            found = i;
                }
            if (found < 0)
            {
                found = static_cast<int>(points.size());
                points.push_back(Vector2f(x, y));
                cells[cellKey(cx, cy)].push_back(found);
            }
            indices.push_back(found);
        }
    // Merging is finished by now, so points that round to the same place remain separate and the
    // indices stay valid.
    for (Vector2f& point : points)
    {
        point.x = std::floor(point.x + 0.5f);
        point.y = std::floor(point.y + 0.5f);
    }
    tessDeleteTess(tess);
    return true;
}

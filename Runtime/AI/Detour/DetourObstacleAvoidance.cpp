/*
 * Picks a velocity for one agent by gathering obstacles around it and scoring trial velocities
 * against them. The order is reset, then the add methods, then sampleVelocityAdaptive, or prepare
 * followed by processSample. Circles, capsules and boxes are widened by the radius from reset, so
 * the agent can be tested as a moving point. Both routes end in penalty, which weighs the earliest
 * impact against the distance from the desired and current velocities.
 */
#include "Runtime/AI/Detour/DetourObstacleAvoidance.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/Detour/DetourCommon.h"
#include "Runtime/AI/NavMeshObstacleShapes.h"

namespace Nav
{
namespace
{
// 0.05 squared, as the single-precision product the touching test has always
// used.
const float kWallTouchSqr = 0.05f * 0.05f;
const float kMinRelSpeedSqr = 0.0001f;
const float kWallEpsilon = 0.000001f;
const float kEdgeEpsilon = 0.000001f;
// A box's outline within a slab: at most its 8 corners and two crossings on
// each of its 12 edges.
const int kMaxBoxOutline = 32;
const int kMaxPatternOffsets = 1 + 7 * 3;

// Squared x/z distance from a point to a segment, all given as (x, z) pairs.
float DistPtSegSqr2(const float* pt, const float* p, const float* q)
{
    const float dx = q[0] - p[0];
    const float dz = q[1] - p[1];
    const float d = dx * dx + dz * dz;
    float t = dx * (pt[0] - p[0]) + dz * (pt[1] - p[1]);
    if (d > 0)
        t /= d;
    t = dtClamp(t, 0.0f, 1.0f);
    const float ex = p[0] + t * dx - pt[0];
    const float ez = p[1] + t * dz - pt[1];
    return ex * ex + ez * ez;
}

float Len2(float x, float z) { return std::sqrt(x * x + z * z); }
}  // namespace

dtObstacleAvoidanceQuery::dtObstacleAvoidanceQuery()
    : m_radius(0), m_height(0), m_horizon(0), m_invHorizon(0), m_invVmax(0), m_ncircles(0), m_nsegments(0), m_nedges(0)
{
    memset(&m_params, 0, sizeof(m_params));
    dtVset(m_pos, 0, 0, 0);
}

void dtObstacleAvoidanceQuery::reset(const float* pos, float radius, float height)
{
    m_ncircles = 0;
    m_nsegments = 0;
    m_nedges = 0;
    dtVcopy(m_pos, pos);
    m_radius = radius;
    m_height = height;
}

void dtObstacleAvoidanceQuery::addCircle(const float* pos, float radius, float responsibility, const float* vel, const float*)
{
    // Obstacles past the 104th are dropped silently, so the order of adding decides which ones
    // count.
    if (m_ncircles >= kMaxObstacles)
        return;
    Circle& c = m_circles[m_ncircles++];
    c.p[0] = pos[0];
    c.p[1] = pos[2];
    c.vel[0] = vel[0];
    c.vel[1] = vel[2];
    c.rad = radius + m_radius;
    c.responsibility = responsibility;
}

void dtObstacleAvoidanceQuery::addBoundarySegment(const float* p, const float* q)
{
    if (m_nsegments >= kMaxObstacles)
        return;
    const float agent[2] = {m_pos[0], m_pos[2]};
    const float a[2] = {p[0], p[2]};
    const float b[2] = {q[0], q[2]};
    const bool touch = DistPtSegSqr2(agent, a, b) < kWallTouchSqr;
    // Walls with the agent behind them do not block it.
    const float side = (agent[0] - a[0]) * (b[1] - a[1]) - (agent[1] - a[1]) * (b[0] - a[0]);
    // For a wall from (0, 0) to (0, 1) side equals the agent's x, so x = 1 keeps the wall and x =
    // -1 drops it. A wall closer than 0.05 is kept from either side.
    if (!touch && side < 0.0f)
        return;
    Segment& s = m_segments[m_nsegments++];
    s.p[0] = a[0];
    s.p[1] = a[1];
    s.q[0] = b[0];
    s.q[1] = b[1];
    // Impact times are divided by this, so a wall hit after 1 second scores as one after 2.
    s.divisor = 0.5f;
    s.touch = touch;
}

void dtObstacleAvoidanceQuery::addCircleRadius(float x, float z, float rad, const float* vel)
{
    if (m_ncircles >= kMaxObstacles)
        return;
    Circle& c = m_circles[m_ncircles++];
    c.p[0] = x;
    c.p[1] = z;
    c.vel[0] = vel[0];
    c.vel[1] = vel[2];
    c.rad = rad;
    // With 1 the relative velocity uses the obstacle's velocity alone and none of the agent's own,
    // so the agent does all the avoiding.
    c.responsibility = 1.0f;
}

void dtObstacleAvoidanceQuery::addEdge(const float* p, const float* q, float rad, const float* vel)
{
    if (m_nedges >= kMaxObstacles)
        return;
    Edge& e = m_edges[m_nedges++];
    e.p[0] = p[0];
    e.p[1] = p[1];
    e.q[0] = q[0];
    e.q[1] = q[1];
    e.vel[0] = vel[0];
    e.vel[1] = vel[2];
    // Placeholders until setup works them out, so setup has to run after the last edge is added.
    e.mid[0] = e.mid[1] = 0.0f;
    e.dir[0] = e.dir[1] = 0.0f;
    e.halfLength = 0.0f;
    e.rad = rad;
    e.responsibility = 1.0f;
}

void dtObstacleAvoidanceQuery::addCapsule(const float* pos, const float* extents, const float* axisY, const float* vel)
{
    float points[4];
    float r = 0.0f;
    // The points come back as (x, z) pairs. One point gives a single circle; two give a circle at
    // each end and the widened edge between them; none leaves the obstacle out.
    const int n = CalculateClippedCapsule(points, &r, pos, extents, axisY, m_pos[1], m_pos[1] + m_height);
    for (int i = 0; i < n; ++i)
        addCircleRadius(points[2 * i + 0], points[2 * i + 1], r + m_radius, vel);
    if (n == 2)
        addEdge(&points[0], &points[2], r + m_radius, vel);
}

void dtObstacleAvoidanceQuery::addBox(const float* pos, const float* extents, const float* axisX, const float* axisY, const float* axisZ,
                                      const float* vel)
{
    float corners[24];
    CalculateOrientedBoxCorners(corners, pos, extents, axisX, axisY, axisZ);
    float moved[kMaxBoxOutline * 4];
    float verts[kMaxBoxOutline * 2];
    const int n = CalculateExpandedClippedBoxConvexHull(moved, verts, corners, m_pos[1], m_pos[1] + m_height, m_radius);
    if (n < 3)
        return;
    const float agent[2] = {m_pos[0], m_pos[2]};
    bool active[kMaxBoxOutline];
    for (int k = 0; k < n; ++k)
    {
        const float* a = &verts[2 * k];
        const float* b = &verts[2 * (k + 1 == n ? 0 : k + 1)];
        // The outline runs clockwise seen from above: an edge the agent is
        // not inside of faces it.
        const float side = (agent[0] - a[0]) * (b[1] - a[1]) - (agent[1] - a[1]) * (b[0] - a[0]);
        // Opposite in sign to the wall test: here an edge counts when the agent is on its outer
        // side. Touching is measured to the k-th edge in moved, not to the one in verts.
        active[k] = side <= 0.0f || DistPtSegSqr2(agent, &moved[4 * k], &moved[4 * k + 2]) < kWallTouchSqr;
    }
    for (int k = 0; k < n; ++k)
    {
        // Each pass handles the edge ending at corner k, and k = 0 closes the outline. With only
        // edge 0 active, pass 0 adds corner 0, and pass 1 adds the edge and corner 1.
        const int prev = k == 0 ? n - 1 : k - 1;
        if (active[prev])
            addEdge(&verts[2 * prev], &verts[2 * k], m_radius, vel);
        if (active[prev] || active[k])
            addCircleRadius(verts[2 * k], verts[2 * k + 1], m_radius, vel);
    }
}

void dtObstacleAvoidanceQuery::setup(float vmax, float horizon, const dtObstacleAvoidanceParams* params)
{
    for (int i = 0; i < m_nedges; ++i)
    {
        Edge& e = m_edges[i];
        e.mid[0] = (e.p[0] + e.q[0]) * 0.5f;
        e.mid[1] = (e.p[1] + e.q[1]) * 0.5f;
        const float dx = e.q[0] - e.p[0];
        const float dz = e.q[1] - e.p[1];
        const float len = std::sqrt(dx * dx + dz * dz);
        // Too short for a reliable direction, so a zero half length sends the edge to the circle
        // test in penalty instead.
        if (len < kEdgeEpsilon)
        {
            e.dir[0] = e.dir[1] = 0.0f;
            e.halfLength = 0.0f;
        }
        else
        {
            e.dir[0] = dx / len;
            e.dir[1] = dz / len;
            e.halfLength = len * 0.5f;
        }
    }
    m_params = *params;
    m_horizon = horizon;
    // horizon must be above zero; sampleVelocityAdaptive returns before this for less than
    // 0.00001.
    m_invHorizon = 1.0f / horizon;
    m_invVmax = vmax > 0.0f ? 1.0f / vmax : FLT_MAX;
}

void dtObstacleAvoidanceQuery::prepare(const float*, const float*, float, float, float vmax, float horizon,
                                       const dtObstacleAvoidanceParams* params)
{
    setup(vmax, horizon, params);
}

void dtObstacleAvoidanceQuery::prepareCircles(CircleTerm* terms, const float* pos, const float* vel) const
{
    for (int i = 0; i < m_ncircles; ++i)
    {
        const Circle& c = m_circles[i];
        const float w = c.responsibility;
        CircleTerm& t = terms[i];
        // The candidate is measured against a blend of both velocities. With responsibility 0.5,
        // an agent at 2 and a circle at 0 give 1, so the agent makes only half of the change.
        t.vx = (1.0f - w) * vel[0] + w * c.vel[0];
        t.vz = (1.0f - w) * vel[1] + w * c.vel[1];
        t.sx = c.p[0] - pos[0];
        t.sz = c.p[1] - pos[1];
        t.e = t.sx * t.sx + t.sz * t.sz - c.rad * c.rad;
    }
}

float dtObstacleAvoidanceQuery::processSample(const float* vcand, const float* pos, const float* vel, const float* dvel, float) const
{
    CircleTerm terms[kMaxObstacles];
    prepareCircles(terms, pos, vel);
    return penalty(vcand, pos, vel, dvel, terms);
}

float dtObstacleAvoidanceQuery::penalty(const float* vcand, const float* pos, const float* vel, const float* dvel,
                                        const CircleTerm* terms) const
{
    // Starting at the horizon makes later impacts cost the same as none.
    float tmin = m_horizon;

    for (int i = 0; i < m_ncircles; ++i)
    {
        // The parts that do not depend on the candidate are worked out once
        // per agent.
        const CircleTerm& c = terms[i];
        const float vx = vcand[0] - c.vx;
        const float vz = vcand[1] - c.vz;
        const float a = vx * vx + vz * vz;
        // A zero relative speed never reaches the circle.
        if (a < kMinRelSpeedSqr)
            continue;
        const float sx = c.sx;
        const float sz = c.sz;
        // Impact times solve a*t*t - 2*b*t + e = 0. Closing at speed 1 on a circle of radius 1
        // whose centre is 5 away gives a = 1, b = 5, e = 24, d = 1, so contact lasts from t = 4 to
        // t = 6. A negative d means the path misses.
        const float b = vx * sx + vz * sz;
        const float e = c.e;
        const float d = b * b - a * e;
        if (d < 0.0f)
            continue;
        const float rd = std::sqrt(d);
        float t = (b - rd) / a;
        const float t2 = (b + rd) / a;
        // Already overlapping: moving deeper in still counts as an impact.
        if (t < 0.0f && t2 > 0.0f)
            t = -2.0f * t / t2;
        // An overlap from -1 to 3 has become 2/3, an urgent impact, while one from -3 to 1 has
        // become 6, so leaving the circle is favoured over crossing it.
        if (t >= 0.0f && t < tmin)
            tmin = t;
    }

    for (int i = 0; i < m_nedges; ++i)
    {
        const Edge& e = m_edges[i];
        const float w = e.responsibility;
        const float vx = vcand[0] - ((1.0f - w) * vel[0] + w * e.vel[0]);
        const float vz = vcand[1] - ((1.0f - w) * vel[1] + w * e.vel[1]);
        float entry = 0.0f;
        float exit = 0.0f;
        if (e.halfLength >= kEdgeEpsilon)
        {
            // The rectangle around the edge as two slabs, along and across.
            float slabs[2][3];
            // Each slab holds the agent's signed offset from the edge's middle, its relative speed
            // on that axis and the half width.
            const float along = pos[0] * e.dir[0] + pos[1] * e.dir[1] - (e.mid[0] * e.dir[0] + e.mid[1] * e.dir[1]);
            slabs[0][0] = along;
            slabs[0][1] = vx * e.dir[0] + vz * e.dir[1];
            slabs[0][2] = e.halfLength;
            const float across = (e.dir[0] * pos[1] - e.dir[1] * pos[0]) - (e.dir[0] * e.mid[1] - e.dir[1] * e.mid[0]);
            slabs[1][0] = across;
            slabs[1][1] = vz * e.dir[0] - vx * e.dir[1];
            slabs[1][2] = e.rad;
            entry = -FLT_MAX;
            exit = FLT_MAX;
            bool used = false;
            bool outside = false;
            for (const float* slab : slabs)
            {
                if (std::fabs(slab[1]) <= kEdgeEpsilon)
                {
                    // Moving along a slab never enters it from outside.
                    outside = outside || std::fabs(slab[0]) > slab[2];
                    continue;
                }
                // Solves for the times at which the agent crosses the slab's two sides; the sign
                // of the speed decides which comes first. Offset -5, speed 1 and half width 1 give
                // 6 and 4, so entry is 4 and exit 6.
                const float t1 = -(slab[0] - slab[2]) / slab[1];
                const float t2 = -(slab[0] + slab[2]) / slab[1];
                entry = dtMax(entry, dtMin(t1, t2));
                exit = dtMin(exit, dtMax(t1, t2));
                used = true;
            }
            // The rectangle is hit only while the agent is within both slabs at once, so the
            // latest entry must not come after the earliest exit.
            if (!used || outside || entry > exit)
                continue;
        }
        else
        {
            const float a = vx * vx + vz * vz;
            if (a < kMinRelSpeedSqr)
                continue;
            const float sx = e.mid[0] - pos[0];
            const float sz = e.mid[1] - pos[1];
            const float b = vx * sx + vz * sz;
            const float c = sx * sx + sz * sz - e.rad * e.rad;
            const float d = b * b - a * c;
            if (d < 0.0f)
                continue;
            const float rd = std::sqrt(d);
            entry = (b - rd) / a;
            exit = (b + rd) / a;
        }
        if (entry < 0.0f && exit > 0.0f)
            entry = -2.0f * entry / exit;
        // Hits near the middle of the edge count as up to twice as close.
        const float ux = e.q[0] - e.p[0];
        const float uz = e.q[1] - e.p[1];
        const float len2 = ux * ux + uz * uz;
        float u = 0.0f;
        if (len2 > 0.0f)
            u = ((pos[0] + vx * entry - e.p[0]) * ux + (pos[1] + vz * entry - e.p[1]) * uz) / len2;
        // k runs from 0 to 2 along the edge, so the factor on the next line is 1 at both ends and
        // 0.5 at the middle: entry 4 at u = 0.5 counts as 2.
        const float k = u < 0.0f ? 0.0f : (u > 1.0f ? 2.0f : 2.0f * u);
        const float t = entry * (dtSqr(1.0f - k) * 0.5f + 0.5f);
        if (t >= 0.0f && t < tmin)
            tmin = t;
    }

    for (int i = 0; i < m_nsegments; ++i)
    {
        const Segment& s = m_segments[i];
        const float ux = s.q[0] - s.p[0];
        const float uz = s.q[1] - s.p[1];
        if (s.touch)
        {
            // A touched wall allows only candidates that move off to its front. Sliding exactly
            // along it or standing still also counts as an immediate impact, and nothing can be
            // earlier, so the search stops.
            if (uz * vcand[0] - ux * vcand[1] <= 0.0f)
            {
                tmin = 0.0f;
                break;
            }
            continue;
        }
        const float denom = vcand[1] * ux - vcand[0] * uz;
        if (std::fabs(denom) < kWallEpsilon)
            continue;
        const float wx = pos[0] - s.p[0];
        const float wz = pos[1] - s.p[1];
        // t is when the agent's centre reaches the wall's line and u where along it, from 0 at p
        // to 1 at q. The agent's radius plays no part here.
        const float t = (uz * wx - ux * wz) / denom;
        const float u = (wx * vcand[1] - wz * vcand[0]) / denom;
        if (t < 0.0f || u < 0.0f || u > 1.0f)
            continue;
        const float scaled = t / s.divisor;
        if (scaled <= tmin)
            tmin = scaled;
    }

    const float vpen = m_params.desiredVelocityWeight * Len2(vcand[0] - dvel[0], vcand[1] - dvel[1]) * m_invVmax;
    const float vcpen = m_params.currentVelocityWeight * Len2(vcand[0] - vel[0], vcand[1] - vel[1]) * m_invVmax;
    // The 0.1 keeps this finite: an immediate impact costs 10 times the weight, and none within
    // the horizon costs weight / 1.1, about 0.91 of it.
    const float tpen = m_params.impactTimeWeight / (tmin * m_invHorizon + 0.1f);
    return vpen + vcpen + tpen;
}

int dtObstacleAvoidanceQuery::sampleVelocityAdaptive(const float* vel, const float* dvel, float, float, float vmax, float* nvel,
                                                     float horizon, const dtObstacleAvoidanceParams* params, dtCrowdAgentDebugInfo*)
{
    // Edges need no test here, since the capsule and box adders never leave one without any
    // circle.
    if (horizon < 0.00001f || (m_ncircles == 0 && m_nsegments == 0))
    {
        dtVcopy(nvel, dvel);
        return 0;
    }
    dtVset(nvel, 0, 0, 0);
    if (vmax < 0.00001f)
        return 0;

    setup(vmax, horizon, params);
    // At least one division and ring avoid dividing by zero, and the upper limits keep the pattern
    // array from overflowing.
    const int ndivs = dtClamp(static_cast<int>(params->divisions), 1, 7);
    const int nrings = dtClamp(static_cast<int>(params->rings), 1, 3);
    const int depth = params->depth;

    float pattern[kMaxPatternOffsets * 2];
    int npat = 0;
    pattern[npat * 2 + 0] = 0.0f;
    pattern[npat * 2 + 1] = 0.0f;
    ++npat;
    const float step = 6.2831855f / static_cast<float>(ndivs);
    const float a0 = std::atan2(dvel[2], dvel[0]);
    for (int j = 0; j < nrings; ++j)
    {
        // Rings go from the outside in: three rings have radii 1, 2/3 and 1/3. Odd rings turn by
        // half a step so their directions fall between those of the neighbouring rings.
        const float r = static_cast<float>(nrings - j) / static_cast<float>(nrings);
        const float offset = (j & 1) != 0 ? step * 0.5f : 0.0f;
        for (int i = 0; i < ndivs; ++i)
        {
            const float a = a0 + static_cast<float>(i) * step + offset;
            pattern[npat * 2 + 0] = std::cos(a) * r;
            pattern[npat * 2 + 1] = std::sin(a) * r;
            ++npat;
        }
    }

    const float pos[2] = {m_pos[0], m_pos[2]};
    const float v[2] = {vel[0], vel[2]};
    const float dv[2] = {dvel[0], dvel[2]};
    CircleTerm terms[kMaxObstacles];
    prepareCircles(terms, pos, v);
    // A slight turn to one side breaks the tie of agents meeting head on.
    float centre[2] = {m_params.velocityBias * dv[0] + 0.04f * dv[1], m_params.velocityBias * dv[1] - 0.04f * dv[0]};
    // Centre and radius together reach about vmax: with bias 0.4, vmax 5 and a desired speed of 5,
    // the centre sits near 2 and the radius is 3.
    float cr = (1.0f - m_params.velocityBias) * vmax;
    const float limitSqr = dtSqr(vmax + 0.001f);
    int nsamples = 0;
    for (int k = 0; k < depth; ++k)
    {
        float best[2] = {0.0f, 0.0f};
        float minPenalty = FLT_MAX;
        for (int i = 0; i < npat; ++i)
        {
            float cand[2];
            if (k == 0 && i == 0)
            {
                // The desired velocity itself is always weighed first, even
                // when it is faster than the limit.
                cand[0] = dv[0];
                cand[1] = dv[1];
            }
            else
            {
                cand[0] = centre[0] + pattern[i * 2 + 0] * cr;
                cand[1] = centre[1] + pattern[i * 2 + 1] * cr;
                if (cand[0] * cand[0] + cand[1] * cand[1] > limitSqr)
                    continue;
            }
            const float score = penalty(cand, pos, v, dv, terms);
            ++nsamples;
            if (score < minPenalty)
            {
                minPenalty = score;
                best[0] = cand[0];
                best[1] = cand[1];
            }
        }
        // The next round searches around this winner at half the radius: 3, 1.5, 0.75. With depth
        // 0 no round runs and the biased centre itself is returned.
        centre[0] = best[0];
        centre[1] = best[1];
        cr *= 0.5f;
    }
    dtVset(nvel, centre[0], 0.0f, centre[1]);
    return nsamples;
}

dtObstacleAvoidanceQuery* dtAllocObstacleAvoidanceQuery()
{
    // The object is built in place in dtAlloc memory, so it must go back through
    // dtFreeObstacleAvoidanceQuery and not through delete; null means the allocation failed.
    void* memory = dtAlloc(static_cast<int>(sizeof(dtObstacleAvoidanceQuery)));
    return memory != nullptr ? new (memory) dtObstacleAvoidanceQuery() : nullptr;
}

void dtFreeObstacleAvoidanceQuery(dtObstacleAvoidanceQuery* query)
{
    if (query == nullptr)
        return;
    query->~dtObstacleAvoidanceQuery();
    dtFree(query);
}
}  // namespace Nav

// Local avoidance: the penalty against an independent double-precision
// scorer, the adaptive choice against a brute-force sampler of the same
// penalty (its own pattern replayed, and a dense grid), and the degenerate
// inputs (no obstacles, zero speeds, overlaps, touching walls, full lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "Runtime/AI/Detour/DetourObstacleAvoidance.h"
#include "Tests/AI/NavTestSupport.h"

using namespace Nav;

namespace
{
class ObstacleAvoidance : public NavTest::NavFixture
{
};

struct Scene
{
    double pos[2];
    double radius;
    struct Circle
    {
        double p[2], v[2], r, w;
    };
    struct Wall
    {
        double p[2], q[2];
        bool touch;
    };
    std::vector<Circle> circles;
    std::vector<Wall> walls;
    double horizon, vmax;
    dtObstacleAvoidanceParams params;
};

// Earliest time the moving point pos + v t enters the circle |x - c| <= r, by
// the quadratic in its textbook form; an overlap scores -2 t1 / t2.
bool CircleTime(const double* s, const double* v, double r, double& t)
{
    const double a = v[0] * v[0] + v[1] * v[1];
    if (a < 0.0001)
        return false;
    const double b = -2.0 * (v[0] * s[0] + v[1] * s[1]);
    const double c = s[0] * s[0] + s[1] * s[1] - r * r;
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return false;
    const double t1 = (-b - std::sqrt(disc)) / (2 * a);
    const double t2 = (-b + std::sqrt(disc)) / (2 * a);
    t = t1;
    if (t1 < 0 && t2 > 0)
        t = -2 * t1 / t2;
    return t >= 0;
}

// The earliest impact time over the scene's circles and walls, the horizon
// when nothing is met.
double OracleImpactTime(const Scene& sc, const double* cand, const double* vel)
{
    double tmin = sc.horizon;
    for (const auto& c : sc.circles)
    {
        const double v[2] = {cand[0] - ((1 - c.w) * vel[0] + c.w * c.v[0]), cand[1] - ((1 - c.w) * vel[1] + c.w * c.v[1])};
        const double s[2] = {c.p[0] - sc.pos[0], c.p[1] - sc.pos[1]};
        double t;
        if (CircleTime(s, v, c.r + sc.radius, t) && t < tmin)
            tmin = t;
    }
    for (const auto& w : sc.walls)
    {
        const double u[2] = {w.q[0] - w.p[0], w.q[1] - w.p[1]};
        if (w.touch)
        {
            // Leading into (or along) the wall's side.
            if (u[1] * cand[0] - u[0] * cand[1] <= 0)
            {
                tmin = 0;
                break;
            }
            continue;
        }
        // pos + cand t = p + u s, solved by Cramer's rule.
        const double det = cand[0] * (-u[1]) - (-u[0]) * cand[1];
        if (std::fabs(det) < 0.000001)
            continue;
        const double rx = w.p[0] - sc.pos[0], rz = w.p[1] - sc.pos[1];
        const double t = (rx * (-u[1]) - (-u[0]) * rz) / det;
        const double s = (cand[0] * rz - cand[1] * rx) / det;
        if (t >= 0 && s >= 0 && s <= 1 && t / 0.5 <= tmin)
            tmin = t / 0.5;
    }
    return tmin;
}

double PenaltyFor(const Scene& sc, double tmin, const double* cand, const double* vel, const double* dvel)
{
    const double dd = std::hypot(cand[0] - dvel[0], cand[1] - dvel[1]);
    const double dc = std::hypot(cand[0] - vel[0], cand[1] - vel[1]);
    return sc.params.desiredVelocityWeight * dd / sc.vmax + sc.params.currentVelocityWeight * dc / sc.vmax +
           sc.params.impactTimeWeight / (tmin / sc.horizon + 0.1);
}

double OraclePenalty(const Scene& sc, const double* cand, const double* vel, const double* dvel)
{
    return PenaltyFor(sc, OracleImpactTime(sc, cand, vel), cand, vel, dvel);
}

dtObstacleAvoidanceParams Params(unsigned char divs, unsigned char rings, unsigned char depth)
{
    return dtObstacleAvoidanceParams{0.7f, 0.2f, 0.1f, 2.0f, divs, rings, depth};
}

// A random scene loaded into both the query and the oracle.
Scene MakeScene(std::mt19937& rng, dtObstacleAvoidanceQuery& q)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Scene sc;
    sc.pos[0] = 0;
    sc.pos[1] = 0;
    sc.radius = 0.5;
    sc.horizon = 2.0;
    sc.vmax = 3.0;
    sc.params = Params(7, 3, 3);
    const float pos[3] = {0, 0, 0};
    q.reset(pos, 0.5f, 2.0f);
    const int ncircles = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < ncircles; ++i)
    {
        const float p[3] = {3.0f * u(rng), 0, 3.0f * u(rng)};
        const float v[3] = {u(rng), 0, u(rng)};
        const float r = 0.3f + 0.3f * (u(rng) + 1);
        const float w = (i % 2) != 0 ? 0.5f : 1.0f;
        q.addCircle(p, r, w, v, v);
        sc.circles.push_back({{p[0], p[2]}, {v[0], v[2]}, r, w});
    }
    const int nwalls = static_cast<int>(rng() % 3);
    for (int i = 0; i < nwalls; ++i)
    {
        const float a[3] = {2.0f * u(rng), 0, 2.0f * u(rng)};
        const float b[3] = {a[0] + 2.0f * u(rng), 0, a[2] + 2.0f * u(rng)};
        q.addBoundarySegment(a, b);
        // Touching within 0.05 of the agent; otherwise kept only with the
        // agent on the wall's front side.
        const double ux = b[0] - a[0], uz = b[2] - a[2];
        double t = -(a[0] * ux + a[2] * uz) / std::max(ux * ux + uz * uz, 1e-12);
        t = std::min(1.0, std::max(0.0, t));
        const double dist = std::hypot(a[0] + t * ux, a[2] + t * uz);
        const bool touch = dist < 0.05;
        const double side = (0 - a[0]) * uz - (0 - a[2]) * ux;
        if (touch || side >= 0)
            sc.walls.push_back({{a[0], a[2]}, {b[0], b[2]}, touch});
    }
    EXPECT_EQ(static_cast<int>(sc.walls.size()), q.getSegmentCount());
    return sc;
}
}  // namespace

TEST_F(ObstacleAvoidance, PenaltyMatchesAnIndependentScorer)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    dtObstacleAvoidanceQuery q;
    int compared = 0;
    for (int scene = 0; scene < 200; ++scene)
    {
        const Scene sc = MakeScene(rng, q);
        const float vel[3] = {u(rng) / 2, 0, u(rng) / 2};
        const float dvel[3] = {u(rng), 0, u(rng)};
        q.prepare(nullptr, dvel, 0.5f, 2.0f, 3.0f, 2.0f, &sc.params);
        for (int k = 0; k < 20; ++k)
        {
            const float cand[2] = {u(rng), u(rng)};
            const float pos[2] = {0, 0};
            const float v2[2] = {vel[0], vel[2]};
            const float d2[2] = {dvel[0], dvel[2]};
            const double cd[2] = {cand[0], cand[1]}, vd[2] = {vel[0], vel[2]}, dd[2] = {dvel[0], dvel[2]};
            const double expected = OraclePenalty(sc, cd, vd, dd);
            const float got = q.processSample(cand, pos, v2, d2, 0.0f);
            ASSERT_TRUE(std::isfinite(got));
            EXPECT_NEAR(expected, got, 2e-3 * expected) << "scene " << scene << " sample " << k;
            ++compared;
        }
    }
    EXPECT_EQ(4000, compared);
}

TEST_F(ObstacleAvoidance, AdaptiveChoiceAgainstBruteForceSamplers)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    dtObstacleAvoidanceQuery q;
    std::vector<double> gaps;
    for (int scene = 0; scene < 100; ++scene)
    {
        const Scene sc = MakeScene(rng, q);
        const float vel[3] = {u(rng) / 2, 0, u(rng) / 2};
        const float dvel[3] = {u(rng), 0, u(rng)};
        float chosen[3];
        const int samples = q.sampleVelocityAdaptive(vel, dvel, 0.5f, 2.0f, 3.0f, chosen, 2.0f, &sc.params, nullptr);
        ASSERT_GT(samples, 0);
        ASSERT_LE(samples, 3 * 22);
        EXPECT_EQ(0.0f, chosen[1]);
        const double vd[2] = {vel[0], vel[2]}, dd[2] = {dvel[0], dvel[2]};
        const double cd[2] = {chosen[0], chosen[2]};
        const double chosenPenalty = OraclePenalty(sc, cd, vd, dd);

        // The adaptive pattern replayed by brute force: each round's best is
        // the candidate of least penalty, the next round centres on it.
        double centre[2] = {0.7 * dd[0] + 0.04 * dd[1], 0.7 * dd[1] - 0.04 * dd[0]};
        double cr = 0.3 * sc.vmax;
        const double a0 = std::atan2(dd[1], dd[0]);
        for (int round = 0; round < 3; ++round)
        {
            double best[2] = {0, 0};
            double bestPenalty = DBL_MAX;
            std::vector<std::array<double, 2>> cands;
            cands.push_back(round == 0 ? std::array<double, 2>{dd[0], dd[1]} : std::array<double, 2>{centre[0], centre[1]});
            for (int ring = 0; ring < 3; ++ring)
            {
                const double r = (3.0 - ring) / 3.0;
                for (int i = 0; i < 7; ++i)
                {
                    const double a = a0 + (i + ((ring & 1) != 0 ? 0.5 : 0.0)) * 2 * M_PI / 7;
                    cands.push_back({centre[0] + std::cos(a) * r * cr, centre[1] + std::sin(a) * r * cr});
                }
            }
            for (size_t i = 0; i < cands.size(); ++i)
            {
                if (i > 0 || round > 0)
                {
                    if (cands[i][0] * cands[i][0] + cands[i][1] * cands[i][1] > (sc.vmax + 0.001) * (sc.vmax + 0.001))
                        continue;
                }
                const double p = OraclePenalty(sc, cands[i].data(), vd, dd);
                if (p < bestPenalty)
                {
                    bestPenalty = p;
                    best[0] = cands[i][0];
                    best[1] = cands[i][1];
                }
            }
            centre[0] = best[0];
            centre[1] = best[1];
            cr *= 0.5;
        }
        const double replayed = OraclePenalty(sc, centre, vd, dd);
        EXPECT_NEAR(replayed, chosenPenalty, 1e-3 * replayed + 1e-4) << "scene " << scene;

        // A dense grid over the disc of reachable speeds.
        double gridBest = DBL_MAX;
        for (int i = -60; i <= 60; ++i)
        {
            for (int j = -60; j <= 60; ++j)
            {
                const double g[2] = {sc.vmax * i / 60.0, sc.vmax * j / 60.0};
                if (g[0] * g[0] + g[1] * g[1] > sc.vmax * sc.vmax)
                    continue;
                gridBest = std::min(gridBest, OraclePenalty(sc, g, vd, dd));
            }
        }
        gaps.push_back((chosenPenalty - gridBest) / gridBest);
    }
    // The pattern is local: a few scenes settle in a worse valley than the
    // grid's best, but nine in ten come within 1% of it.
    std::sort(gaps.begin(), gaps.end());
    EXPECT_LT(gaps[gaps.size() / 2], 0.001);
    EXPECT_LT(gaps[gaps.size() * 9 / 10 - 1], 0.01);
}

TEST_F(ObstacleAvoidance, DegenerateInputs)
{
    const dtObstacleAvoidanceParams params = Params(7, 3, 3);
    const float origin[3] = {0, 0, 0};
    const float zero[3] = {0, 0, 0};
    dtObstacleAvoidanceQuery q;

    // Nothing around: the desired velocity exactly, with no samples.
    q.reset(origin, 0.5f, 2.0f);
    const float dvel[3] = {1.25f, 0.5f, -0.75f};
    float out[3];
    EXPECT_EQ(0, q.sampleVelocityAdaptive(zero, dvel, 0.5f, 2.0f, 3.0f, out, 2.0f, &params, nullptr));
    EXPECT_EQ(0, memcmp(dvel, out, sizeof(out)));

    // A desired speed of zero with one still neighbour: zero. A neighbour at
    // the agent's own position and speed (zero relative speed) never makes a
    // NaN.
    const float away[3] = {3, 0, 0};
    q.addCircle(away, 0.5f, 0.5f, zero, zero);
    q.addCircle(origin, 0.5f, 0.5f, zero, zero);
    EXPECT_GT(q.sampleVelocityAdaptive(zero, zero, 0.5f, 2.0f, 3.0f, out, 2.0f, &params, nullptr), 0);
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(0.0f, out[2]);
    // No speed allowed: zero and no samples.
    EXPECT_EQ(0, q.sampleVelocityAdaptive(zero, dvel, 0.5f, 2.0f, 0.0f, out, 2.0f, &params, nullptr));
    EXPECT_EQ(0.0f, out[0]);

    // Overlapping a circle: moving deeper in scores a positive impact time,
    // worse than moving out.
    q.reset(origin, 0.5f, 2.0f);
    const float near[3] = {0.5f, 0, 0};
    q.addCircle(near, 0.5f, 1.0f, zero, zero);
    q.prepare(origin, zero, 0.5f, 2.0f, 3.0f, 2.0f, &params);
    const float pos2[2] = {0, 0}, zero2[2] = {0, 0};
    const float in[2] = {1, 0}, outward[2] = {-1, 0};
    const float pin = q.processSample(in, pos2, zero2, zero2, 0);
    const float pout = q.processSample(outward, pos2, zero2, zero2, 0);
    EXPECT_GT(pin, pout);
    EXPECT_LT(pin, params.impactTimeWeight / 0.1f + 1.0f);

    // A wall within 0.05: every candidate that does not lead away from it gets
    // the full impact term; one leading away does not.
    q.reset(origin, 0.5f, 2.0f);
    const float wp[3] = {-2, 0, 0.04f}, wq[3] = {2, 0, 0.04f};
    q.addBoundarySegment(wp, wq);
    ASSERT_EQ(1, q.getSegmentCount());
    q.prepare(origin, zero, 0.5f, 2.0f, 3.0f, 2.0f, &params);
    const float intoWall[2] = {0, 1}, along[2] = {1, 0}, awayFrom[2] = {0, -1};
    EXPECT_FLOAT_EQ(params.impactTimeWeight / 0.1f + 0.3f / 3.0f, q.processSample(intoWall, pos2, zero2, zero2, 0));
    EXPECT_FLOAT_EQ(params.impactTimeWeight / 0.1f + 0.3f / 3.0f, q.processSample(along, pos2, zero2, zero2, 0));
    EXPECT_FLOAT_EQ(params.impactTimeWeight / 1.1f + 0.3f / 3.0f, q.processSample(awayFrom, pos2, zero2, zero2, 0));
    // A wall the agent stands behind is ignored.
    const float bp[3] = {-2, 0, -1}, bq[3] = {2, 0, -1};
    q.addBoundarySegment(bp, bq);
    EXPECT_EQ(1, q.getSegmentCount());

    // The first sample is the desired velocity even beyond the speed limit:
    // with depth 1 and a far neighbour it wins.
    q.reset(origin, 0.5f, 2.0f);
    const float far[3] = {50, 0, 50};
    q.addCircle(far, 0.5f, 1.0f, zero, zero);
    const float fast[3] = {5, 0, 0};
    const dtObstacleAvoidanceParams once = Params(7, 3, 1);
    EXPECT_GT(q.sampleVelocityAdaptive(fast, fast, 0.5f, 2.0f, 5.0f, out, 2.0f, &once, nullptr), 1);
    EXPECT_FLOAT_EQ(5.0f, out[0]);
    EXPECT_EQ(1, q.sampleVelocityAdaptive(fast, fast, 0.5f, 2.0f, 0.001f, out, 2.0f, &once, nullptr));
    EXPECT_FLOAT_EQ(5.0f, out[0]);

    // The 105th circle is ignored.
    q.reset(origin, 0.5f, 2.0f);
    for (int i = 0; i < dtObstacleAvoidanceQuery::kMaxObstacles; ++i)
        q.addCircle(far, 0.5f, 1.0f, zero, zero);
    q.addCircle(near, 0.5f, 1.0f, zero, zero);
    EXPECT_EQ(dtObstacleAvoidanceQuery::kMaxObstacles, q.getCircleCount());
    q.prepare(origin, zero, 0.5f, 2.0f, 3.0f, 2.0f, &params);
    EXPECT_FLOAT_EQ(params.impactTimeWeight / 1.1f + 0.3f / 3.0f, q.processSample(in, pos2, zero2, zero2, 0));

    dtObstacleAvoidanceQuery* allocated = dtAllocObstacleAvoidanceQuery();
    ASSERT_NE(nullptr, allocated);
    EXPECT_EQ(0, allocated->getCircleCount());
    dtFreeObstacleAvoidanceQuery(allocated);
    dtFreeObstacleAvoidanceQuery(nullptr);
}

namespace
{
// An obstacle edge as the oracle sees it: a rounded rectangle's straight part
// around p-q (half width rad), hit by the relative motion of the agent.
struct EdgeObstacle
{
    double p[2], q[2], v[2], rad;
};

// Liang-Barsky clipping of the agent's relative ray against the rectangle in
// the edge's own frame: entry and exit times, or false when it misses.
bool RectangleTimes(const double* pos, const double* v, const EdgeObstacle& e, double& entry, double& exit)
{
    const double dx = e.q[0] - e.p[0], dz = e.q[1] - e.p[1];
    const double len = std::hypot(dx, dz);
    const double mid[2] = {(e.p[0] + e.q[0]) / 2, (e.p[1] + e.q[1]) / 2};
    if (len / 2 < 1e-6)
    {
        // Too short for a direction: a disc at the middle.
        const double s[2] = {pos[0] - mid[0], pos[1] - mid[1]};
        const double a = v[0] * v[0] + v[1] * v[1];
        if (a < 0.0001)
            return false;
        const double b = 2 * (s[0] * v[0] + s[1] * v[1]);
        const double c = s[0] * s[0] + s[1] * s[1] - e.rad * e.rad;
        const double disc = b * b - 4 * a * c;
        if (disc < 0)
            return false;
        entry = (-b - std::sqrt(disc)) / (2 * a);
        exit = (-b + std::sqrt(disc)) / (2 * a);
        return true;
    }
    const double u[2] = {dx / len, dz / len};
    const double n[2] = {-u[1], u[0]};
    const double r[2] = {pos[0] - mid[0], pos[1] - mid[1]};
    // Position and speed along each axis of the frame, with the half size.
    const double axes[2][3] = {{r[0] * u[0] + r[1] * u[1], v[0] * u[0] + v[1] * u[1], len / 2},
                               {r[0] * n[0] + r[1] * n[1], v[0] * n[0] + v[1] * n[1], e.rad}};
    entry = -DBL_MAX;
    exit = DBL_MAX;
    bool constrained = false;
    for (const auto& a : axes)
    {
        if (std::fabs(a[1]) <= 1e-6)
        {
            if (std::fabs(a[0]) > a[2])
                return false;
            continue;
        }
        const double t0 = (-a[2] - a[0]) / a[1], t1 = (a[2] - a[0]) / a[1];
        entry = std::max(entry, std::min(t0, t1));
        exit = std::min(exit, std::max(t0, t1));
        constrained = true;
    }
    return constrained && entry <= exit;
}

// The impact time an edge scores: overlaps as for circles, and hits near the
// middle count up to twice as close.
bool EdgeTime(const double* pos, const double* v, const EdgeObstacle& e, double& t)
{
    double entry, exit;
    if (!RectangleTimes(pos, v, e, entry, exit))
        return false;
    if (entry < 0 && exit > 0)
        entry = -2 * entry / exit;
    const double dx = e.q[0] - e.p[0], dz = e.q[1] - e.p[1];
    const double len2 = dx * dx + dz * dz;
    double along = 0;
    if (len2 > 0)
        along = ((pos[0] + v[0] * entry - e.p[0]) * dx + (pos[1] + v[1] * entry - e.p[1]) * dz) / len2;
    const double k = along < 0 ? 0 : (along > 1 ? 2 : 2 * along);
    t = entry * ((1 - k) * (1 - k) * 0.5 + 0.5);
    return t >= 0;
}

struct ObstacleScene
{
    Scene base;
    std::vector<EdgeObstacle> edges;
};

double ObstaclePenalty(const ObstacleScene& sc, const double* cand, const double* vel, const double* dvel)
{
    double tmin = OracleImpactTime(sc.base, cand, vel);
    for (const EdgeObstacle& e : sc.edges)
    {
        const double v[2] = {cand[0] - e.v[0], cand[1] - e.v[1]};
        double t;
        if (EdgeTime(sc.base.pos, v, e, t) && t < tmin)
            tmin = t;
    }
    return PenaltyFor(sc.base, tmin, cand, vel, dvel);
}

// Obstacles the oracle can take apart by hand: boxes turned about y within
// the agent's height (their sides are the outline), capsules lying level
// at the agent's height (two end discs and the axis edge) and upright ones.
ObstacleScene MakeObstacleScene(std::mt19937& rng, dtObstacleAvoidanceQuery& q)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    ObstacleScene sc;
    sc.base.pos[0] = sc.base.pos[1] = 0;
    sc.base.radius = 0.5;
    sc.base.horizon = 2.0;
    sc.base.vmax = 3.0;
    sc.base.params = Params(7, 3, 3);
    const float agent[3] = {0, 0, 0};
    q.reset(agent, 0.5f, 2.0f);
    const int count = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < count; ++i)
    {
        const float c[3] = {3.0f * u(rng), 1.0f, 3.0f * u(rng)};
        const float v[3] = {0.5f * u(rng), 0, 0.5f * u(rng)};
        const int kind = static_cast<int>(rng() % 3);
        if (kind == 0)
        {
            const float yaw = 3.14159265f * u(rng);
            const float ax[3] = {std::cos(yaw), 0, std::sin(yaw)};
            const float ay[3] = {0, 1, 0};
            const float az[3] = {-std::sin(yaw), 0, std::cos(yaw)};
            // Wholly inside the span: a slab cutting the upright edges would
            // add crossings a rounding apart from each other.
            const float ext[3] = {0.3f + 0.5f * (u(rng) + 1), 0.5f, 0.3f + 0.5f * (u(rng) + 1)};
            q.addBox(c, ext, ax, ay, az, v);
            // The four corners around the footprint, and which sides face the
            // agent or come within 0.05 of it once widened by its radius.
            double corners[4][2];
            const double sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k)
            {
                corners[k][0] = c[0] + sx[k] * ext[0] * ax[0] + sz[k] * ext[2] * az[0];
                corners[k][1] = c[2] + sx[k] * ext[0] * ax[2] + sz[k] * ext[2] * az[2];
            }
            bool active[4];
            for (int k = 0; k < 4; ++k)
            {
                const double* a = corners[k];
                const double* b = corners[(k + 1) % 4];
                const double ex = b[0] - a[0], ez = b[1] - a[1], len = std::hypot(ex, ez);
                // Outward: away from the centre.
                double nx = -ez / len, nz = ex / len;
                if ((a[0] - c[0]) * nx + (a[1] - c[2]) * nz < 0)
                {
                    nx = -nx;
                    nz = -nz;
                }
                const double dist = (0 - a[0]) * nx + (0 - a[1]) * nz;
                const double ma[2] = {a[0] + nx * 0.5, a[1] + nz * 0.5};
                double t = (-(ma[0]) * ex - (ma[1]) * ez) / (len * len);
                t = std::min(1.0, std::max(0.0, t));
                const double gap = std::hypot(ma[0] + t * ex, ma[1] + t * ez);
                active[k] = dist >= 0 || gap < 0.05;
            }
            for (int k = 0; k < 4; ++k)
            {
                if (active[k])
                    sc.edges.push_back({{corners[k][0], corners[k][1]}, {corners[(k + 1) % 4][0], corners[(k + 1) % 4][1]}, {v[0], v[2]}, 0.5});
                if (active[k] || active[(k + 3) % 4])
                    sc.base.circles.push_back({{corners[k][0], corners[k][1]}, {v[0], v[2]}, 0.0, 1.0});
            }
        }
        else
        {
            const float r = 0.2f + 0.2f * (u(rng) + 1);
            if (kind == 1)
            {
                const float yaw = 3.14159265f * u(rng);
                const float axis[3] = {std::cos(yaw), 0, std::sin(yaw)};
                const float half = 0.5f + (u(rng) + 1);
                const float ext[3] = {r, half + r, r};
                q.addCapsule(c, ext, axis, v);
                const double p0[2] = {c[0] - half * axis[0], c[2] - half * axis[2]};
                const double p1[2] = {c[0] + half * axis[0], c[2] + half * axis[2]};
                sc.base.circles.push_back({{p0[0], p0[1]}, {v[0], v[2]}, r, 1.0});
                sc.base.circles.push_back({{p1[0], p1[1]}, {v[0], v[2]}, r, 1.0});
                sc.edges.push_back({{p0[0], p0[1]}, {p1[0], p1[1]}, {v[0], v[2]}, r + 0.5});
            }
            else
            {
                // Upright through the whole span: both cut ends stand on the
                // same spot, an edge of no length between them.
                const float axis[3] = {0, 1, 0};
                const float ext[3] = {r, 4.0f, r};
                q.addCapsule(c, ext, axis, v);
                sc.base.circles.push_back({{c[0], c[2]}, {v[0], v[2]}, r, 1.0});
                sc.base.circles.push_back({{c[0], c[2]}, {v[0], v[2]}, r, 1.0});
                sc.edges.push_back({{c[0], c[2]}, {c[0], c[2]}, {v[0], v[2]}, r + 0.5});
            }
        }
    }
    EXPECT_EQ(static_cast<int>(sc.edges.size()), q.getEdgeCount());
    EXPECT_EQ(static_cast<int>(sc.base.circles.size()), q.getCircleCount());
    return sc;
}
}  // namespace

TEST_F(ObstacleAvoidance, BoxesAndCapsulesScoreAsTheirDiscsAndEdges)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    // Desired speeds within the limit, so later rounds may weigh them again.
    std::uniform_real_distribution<float> ud(-2.0f, 2.0f);
    dtObstacleAvoidanceQuery q;
    int edgeHits = 0;
    for (int scene = 0; scene < 200; ++scene)
    {
        const ObstacleScene sc = MakeObstacleScene(rng, q);
        const float vel[3] = {u(rng) / 2, 0, u(rng) / 2};
        const float dvel[3] = {ud(rng), 0, ud(rng)};
        q.prepare(nullptr, dvel, 0.5f, 2.0f, 3.0f, 2.0f, &sc.base.params);
        const double vd[2] = {vel[0], vel[2]}, dd[2] = {dvel[0], dvel[2]};
        for (int k = 0; k < 20; ++k)
        {
            const float cand[2] = {u(rng), u(rng)};
            const float pos[2] = {0, 0};
            const float v2[2] = {vel[0], vel[2]};
            const float d2[2] = {dvel[0], dvel[2]};
            const double cd[2] = {cand[0], cand[1]};
            const double expected = ObstaclePenalty(sc, cd, vd, dd);
            const float got = q.processSample(cand, pos, v2, d2, 0.0f);
            ASSERT_TRUE(std::isfinite(got));
            EXPECT_NEAR(expected, got, 2e-3 * expected) << "scene " << scene << " sample " << k;
            edgeHits += expected > OraclePenalty(sc.base, cd, vd, dd) + 1e-6 ? 1 : 0;
        }

        // The adaptive choice is the best of its own pattern under the same
        // penalty: its first round's candidates are scored by the oracle.
        float chosen[3];
        q.sampleVelocityAdaptive(vel, dvel, 0.5f, 2.0f, 3.0f, chosen, 2.0f, &sc.base.params, nullptr);
        const double cd[2] = {chosen[0], chosen[2]};
        const double chosenPenalty = ObstaclePenalty(sc, cd, vd, dd);
        const double desiredPenalty = ObstaclePenalty(sc, dd, vd, dd);
        EXPECT_LE(chosenPenalty, desiredPenalty * (1 + 1e-3) + 1e-4) << "scene " << scene;
    }
    // Edges decide the impact time for a fair share of the samples.
    EXPECT_GT(edgeHits, 200);
}

TEST_F(ObstacleAvoidance, ObstacleShapesAtTheEdgesOfTheirCases)
{
    const dtObstacleAvoidanceParams params = Params(7, 3, 3);
    const float origin[3] = {0, 0, 0};
    const float zero[3] = {0, 0, 0};
    const float ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
    dtObstacleAvoidanceQuery q;

    // A box above the agent's head, or below its feet, adds nothing.
    q.reset(origin, 0.5f, 2.0f);
    const float high[3] = {2, 3.5f, 0}, low[3] = {2, -1.5f, 0}, ext[3] = {1, 0.5f, 1};
    q.addBox(high, ext, ax, ay, az, zero);
    q.addBox(low, ext, ax, ay, az, zero);
    EXPECT_EQ(0, q.getCircleCount());
    EXPECT_EQ(0, q.getEdgeCount());
    // One reaching into its span: the two sides facing the agent at (0, 0)
    // from a box centred at (2, 2), and the three corners they touch.
    const float diagonal[3] = {2, 1, 2};
    q.addBox(diagonal, ext, ax, ay, az, zero);
    EXPECT_EQ(2, q.getEdgeCount());
    EXPECT_EQ(3, q.getCircleCount());

    // An upright capsule whose rounded top alone reaches into the agent's
    // span is one disc; one lying level across the span is two discs and the
    // edge between them; one above it adds nothing.
    q.reset(origin, 0.5f, 2.0f);
    const float capExt[3] = {0.25f, 1.0f, 0.25f};
    const float upright[3] = {3, -0.85f, 0};
    q.addCapsule(upright, capExt, ay, zero);
    EXPECT_EQ(1, q.getCircleCount());
    EXPECT_EQ(0, q.getEdgeCount());
    const float level[3] = {-3, 1, 0};
    q.addCapsule(level, capExt, az, zero);
    EXPECT_EQ(3, q.getCircleCount());
    EXPECT_EQ(1, q.getEdgeCount());
    const float above[3] = {0, 4, 3};
    q.addCapsule(above, capExt, az, zero);
    EXPECT_EQ(3, q.getCircleCount());

    // Moving level beside a long edge, outside its band, meets nothing; the
    // same speed straight at it meets it.
    q.reset(origin, 0.5f, 2.0f);
    const float wallCentre[3] = {0, 1, 2};
    const float wallExt[3] = {0.25f, 50.25f, 0.25f};
    q.addCapsule(wallCentre, wallExt, ax, zero);
    ASSERT_EQ(1, q.getEdgeCount());
    q.prepare(origin, zero, 0.5f, 2.0f, 3.0f, 2.0f, &params);
    const float pos2[2] = {0, 0}, zero2[2] = {0, 0};
    const float beside[2] = {1, 0}, towards[2] = {0, 1};
    EXPECT_FLOAT_EQ(params.impactTimeWeight / 1.1f + 0.3f / 3.0f, q.processSample(beside, pos2, zero2, zero2, 0));
    EXPECT_GT(q.processSample(towards, pos2, zero2, zero2, 0), params.impactTimeWeight / 1.1f + 0.3f / 3.0f + 0.5f);
}

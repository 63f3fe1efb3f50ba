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

double OraclePenalty(const Scene& sc, const double* cand, const double* vel, const double* dvel)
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
    const double dd = std::hypot(cand[0] - dvel[0], cand[1] - dvel[1]);
    const double dc = std::hypot(cand[0] - vel[0], cand[1] - vel[1]);
    return sc.params.desiredVelocityWeight * dd / sc.vmax + sc.params.currentVelocityWeight * dc / sc.vmax +
           sc.params.impactTimeWeight / (tmin / sc.horizon + 0.1);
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

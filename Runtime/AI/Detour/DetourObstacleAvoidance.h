// Local avoidance: for one agent at a time, a velocity close to the one
// steering wants that runs into no neighbour, obstacle or wall within a time
// horizon. Neighbours are circles, box and capsule obstacles become circles
// and rounded edges, and walls are segments, all on x and z; candidate
// velocities are sampled on an adaptive polar pattern and scored by a penalty
// mixing closeness to the desired and current velocities with the time to the
// first impact.
//
// A query holds one agent's state between reset and sampling, so each thread
// uses its own.
#pragma once

namespace Nav
{
struct dtCrowdAgentDebugInfo;

struct dtObstacleAvoidanceParams
{
    float velocityBias;
    float desiredVelocityWeight;
    float currentVelocityWeight;
    float impactTimeWeight;
    unsigned char divisions;
    unsigned char rings;
    unsigned char depth;
};

class dtObstacleAvoidanceQuery
{
public:
    static constexpr int kMaxObstacles = 104;

    dtObstacleAvoidanceQuery();
    ~dtObstacleAvoidanceQuery() {}

    void reset(const float* pos, float radius, float height);
    void addCircle(const float* pos, float radius, float responsibility, const float* vel, const float* dvel);
    void addBoundarySegment(const float* p, const float* q);
    // An upright-ish capsule (radius max(extent x, extent z) around its y
    // axis) cut to the agent's vertical span: its axis points as circles, and
    // the axis segment as an edge.
    void addCapsule(const float* pos, const float* extents, const float* axisY, const float* vel);
    // A box cut to the agent's vertical span: the outline's corners as circles
    // and the edges facing (or touching) the agent as edges, each widened by
    // the agent's radius.
    void addBox(const float* pos, const float* extents, const float* axisX, const float* axisY, const float* axisZ, const float* vel);

    void prepare(const float* pos, const float* dvel, float radius, float height, float vmax, float horizon,
                 const dtObstacleAvoidanceParams* params);
    // Candidate, position, current and desired velocity as (x, z) pairs.
    float processSample(const float* vcand, const float* pos, const float* vel, const float* dvel, float unused) const;
    int sampleVelocityAdaptive(const float* vel, const float* dvel, float radius, float height, float vmax, float* nvel, float horizon,
                               const dtObstacleAvoidanceParams* params, dtCrowdAgentDebugInfo* debug);

    int getCircleCount() const { return m_ncircles; }
    int getSegmentCount() const { return m_nsegments; }
    int getEdgeCount() const { return m_nedges; }

private:
    struct Circle
    {
        float p[2];
        float vel[2];
        float rad;
        float responsibility;
    };
    struct Segment
    {
        float p[2];
        float q[2];
        float divisor;
        bool touch;
    };

    struct Edge
    {
        float p[2];
        float q[2];
        float vel[2];
        // Filled by setup: the middle, the unit direction and half the length.
        float mid[2];
        float dir[2];
        float halfLength;
        float rad;
        float responsibility;
    };

    // A circle's candidate-free terms: the velocity it is avoided relative
    // to, its offset from the agent and the constant of the quadratic.
    struct CircleTerm
    {
        float vx, vz;
        float sx, sz;
        float e;
    };

    void prepareCircles(CircleTerm* terms, const float* pos, const float* vel) const;
    float penalty(const float* vcand, const float* pos, const float* vel, const float* dvel, const CircleTerm* terms) const;
    void addCircleRadius(float x, float z, float rad, const float* vel);
    void addEdge(const float* p, const float* q, float rad, const float* vel);
    void setup(float vmax, float horizon, const dtObstacleAvoidanceParams* params);

    Circle m_circles[kMaxObstacles];
    Segment m_segments[kMaxObstacles];
    Edge m_edges[kMaxObstacles];
    dtObstacleAvoidanceParams m_params;
    float m_pos[3];
    float m_radius;
    float m_height;
    float m_horizon;
    float m_invHorizon;
    float m_invVmax;
    int m_ncircles;
    int m_nsegments;
    int m_nedges;
};

dtObstacleAvoidanceQuery* dtAllocObstacleAvoidanceQuery();
void dtFreeObstacleAvoidanceQuery(dtObstacleAvoidanceQuery* query);
}  // namespace Nav

// Local avoidance: for one agent at a time, a velocity close to the one
// steering wants that runs into no neighbour or wall within a time horizon.
// Neighbours are circles and walls are segments, all on x and z; candidate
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

    void prepare(const float* pos, const float* dvel, float radius, float height, float vmax, float horizon,
                 const dtObstacleAvoidanceParams* params);
    // Candidate, position, current and desired velocity as (x, z) pairs.
    float processSample(const float* vcand, const float* pos, const float* vel, const float* dvel, float unused) const;
    int sampleVelocityAdaptive(const float* vel, const float* dvel, float radius, float height, float vmax, float* nvel, float horizon,
                               const dtObstacleAvoidanceParams* params, dtCrowdAgentDebugInfo* debug);

    int getCircleCount() const { return m_ncircles; }
    int getSegmentCount() const { return m_nsegments; }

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

    void setup(float vmax, float horizon, const dtObstacleAvoidanceParams* params);

    Circle m_circles[kMaxObstacles];
    Segment m_segments[kMaxObstacles];
    dtObstacleAvoidanceParams m_params;
    float m_pos[3];
    float m_radius;
    float m_height;
    float m_horizon;
    float m_invHorizon;
    float m_invVmax;
    int m_ncircles;
    int m_nsegments;
};

dtObstacleAvoidanceQuery* dtAllocObstacleAvoidanceQuery();
void dtFreeObstacleAvoidanceQuery(dtObstacleAvoidanceQuery* query);
}  // namespace Nav

// The system's crowd on the system's tile mesh, both built from the same bake
// as the engine's, for the crowd benchmark. Its types stay inside the source
// file: its headers share names with the engine's navigation kit.
#pragma once

#include <memory>
#include <vector>

#include "Tools/NavMeshBake/NavMeshRecastBake.h"

namespace NavBench
{
struct CrowdAgentSpec
{
    float start[3];
    float target[3];
    float radius;
    float height;
    float maxAcceleration;
    float maxSpeed;
};

class SystemCrowd
{
public:
    // The mesh from the bake's tiles; a crowd for `maxAgents` whose placement
    // half extents follow `agentRadius` as the engine's crowd does.
    SystemCrowd(const NavBuild::BakeResult& bake, const NavBuild::BakeSettings& settings, int maxAgents, float agentRadius);
    ~SystemCrowd();
    SystemCrowd(const SystemCrowd&) = delete;
    SystemCrowd& operator=(const SystemCrowd&) = delete;

    bool Ok() const;
    // A new crowd with these agents, each asked for its target: the agents
    // added and the targets requested.
    int Populate(const std::vector<CrowdAgentSpec>& agents, int* requested);
    void Update(float dt);
    // Each agent's horizontal distance left to its target, in the order given
    // to Populate.
    std::vector<float> DistancesToTargets(const std::vector<CrowdAgentSpec>& agents);

private:
    struct State;
    std::unique_ptr<State> m_State;
};
}  // namespace NavBench

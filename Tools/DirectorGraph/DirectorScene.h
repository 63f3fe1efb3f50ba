// The director scene shared by the tests, the benchmarks and
// vezod-director-graph: a concrete player (a class ID of the test
// range), native nodes that record their visits, and a reference walker over
// an adjacency list that the graph's own walk is held against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Director/Playable.h"

constexpr ClassIDType kTestDirectorPlayerClassID = static_cast<ClassIDType>(317);

// One recorded call of a stage function, a topology hook or a visit.
struct DirectorEvent
{
    std::string what;
    const void* who;
    float weight;
    int jobs;
};
std::vector<DirectorEvent>& DirectorEvents();
// Appends an event; safe from job threads (nodes are prepared in jobs).
// Readers look at DirectorEvents() only once the jobs have completed.
void RecordDirectorEvent(DirectorEvent event);

class TestDirectorPlayer : public DirectorPlayer
{
    VEZOD_DECLARE_OBJECT_CLASS(TestDirectorPlayer, DirectorPlayer)

public:
    TestDirectorPlayer(MemLabelId label, ObjectCreationMode mode);

    void GetStages(dynamic_array<StageDesc>& stages) override;
    void PostProcessTopologyChangeMultithreaded(const FrameData& frame, Playable* root, int outputIndex) override;
    void SetTimeUpdateMode(DirectorUpdateMode mode) override { m_Mode = mode; }
    DirectorUpdateMode GetTimeUpdateMode() const override { return m_Mode; }
    void SetPrepareStage() override;

    // Stage functions: A in stage m_StageA, B in stage 4; the process pass of
    // the base player in stage 2 when m_UseBaseStage is set.
    static void StageA(const dynamic_array<DirectorJob>& jobs);
    static void StageB(const dynamic_array<DirectorJob>& jobs);

    DirectorUpdateMode m_Mode = kDirectorUpdateModeGameTime;
    DirectorStage m_PrepareStageChoice = kDirectorStageUpdate;
    DirectorStage m_StageA = kDirectorStageAnimationBegin;
    bool m_UseBaseStage = true;
    bool m_UseOwnStages = true;
    int m_TopologyHooks = 0;
};

// Adds the test player's class to the classes the runtime registers: call it
// before the classes are registered (before the runtime starts).
void RegisterTestDirectorPlayer();
TestDirectorPlayer* NewTestDirectorPlayer();
void DestroyTestDirectorPlayer(TestDirectorPlayer* player);

// A native node that records its prepare and process visits (with the weight
// the walk reached it with, taken from the recorded parent chain).
class RecordingNode : public Playable
{
public:
    explicit RecordingNode(std::string name, bool multithreadable = true) : m_Name(std::move(name)), m_Multithreadable(multithreadable) {}
    bool IsMultithreadable() override { return m_Multithreadable; }
    void PrepareFrame(const FrameData& frame, Playable* parent) override;
    void Process(int outputIndex, const FrameData& frame, DirectorPlayer* player, void* userData) override;

    std::string m_Name;
    bool m_Multithreadable;
    int m_Prepares = 0;
    int m_Processes = 0;
    uint32_t m_LastFrameID = 0;
};

// A graph as an adjacency list: node i's inputs name other nodes (or -1 for an
// empty input) with their weights.
struct ReferenceGraph
{
    struct Input
    {
        int node;
        float weight;
    };
    struct Node
    {
        std::vector<Input> inputs;
        bool playing = true;
    };
    std::vector<Node> nodes;
};

// The visits one pass makes: node index and weight, in walk order.
struct ReferenceVisit
{
    int node;
    float weight;
};
std::vector<ReferenceVisit> ReferenceWalk(const ReferenceGraph& graph, int root, bool visitPlayingInputs);
// The topology hash computed with the node serials given, in 64-bit arithmetic
// done bit by bit (no shared code with the engine's hash).
uint64_t ReferenceHash(const ReferenceGraph& graph, int root, const std::vector<uint32_t>& serials, bool visitPlayingInputs);

// Builds the graph out of RecordingNodes (inputs set directly, so a node may
// feed several parents); the caller deletes them with DeleteNodes.
std::vector<RecordingNode*> BuildNodes(const ReferenceGraph& graph);
void DeleteNodes(std::vector<RecordingNode*>& nodes);
ReferenceGraph RandomGraph(uint32_t seed, int nodeCount);

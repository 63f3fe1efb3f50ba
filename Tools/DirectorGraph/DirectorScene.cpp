/*
 * Records what a director player's stages and its nodes' visits do, and computes the same visits
 * and topology hash independently from a plain adjacency list. Stage functions, the topology hook
 * and RecordingNode append to one process-wide event list through RecordDirectorEvent. BuildNodes
 * turns a ReferenceGraph into live nodes at the same indices, so a ReferenceVisit's index also
 * names a node in the returned vector. RegisterTestDirectorPlayer has to run before the classes
 * are registered, and thus before NewTestDirectorPlayer.
 */
#include "Tools/DirectorGraph/DirectorScene.h"

#include <mutex>
#include <random>
#include <utility>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TestDirectorPlayer, kObjectClassFlagsNone)

std::vector<DirectorEvent>& DirectorEvents()
{
    // Built on the first call and kept for the process, so events pile up across scenes until a
    // caller clears the list through the returned reference.
    static std::vector<DirectorEvent> s_Events;
    return s_Events;
}

void RecordDirectorEvent(DirectorEvent event)
{
    // One lock shared by all callers, since push_back may move the whole list. It covers writers
    // only: reading through DirectorEvents() takes no lock.
    static std::mutex s_Lock;
    std::lock_guard<std::mutex> hold(s_Lock);
    DirectorEvents().push_back(std::move(event));
}

TestDirectorPlayer::TestDirectorPlayer(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

// Appends to stages without clearing it. The two flags are independent: with both set the base
// player's stages come first, with m_UseOwnStages alone only StageA and StageB are added.
void TestDirectorPlayer::GetStages(dynamic_array<StageDesc>& stages)
{
    if (m_UseBaseStage)
        DirectorPlayer::GetStages(stages);
    if (!m_UseOwnStages)
        return;
    stages.push_back({&TestDirectorPlayer::StageA, m_StageA});
    stages.push_back({&TestDirectorPlayer::StageB, kDirectorStageAnimationEnd});
}

void TestDirectorPlayer::PostProcessTopologyChangeMultithreaded(const FrameData&, Playable* root, int)
{
    ++m_TopologyHooks;
    RecordDirectorEvent({"topology", root, 0.0f, 0});
}

void TestDirectorPlayer::SetPrepareStage()
{
    if (m_PlayableController != nullptr)
        m_PlayableController->SetPrepareStage(m_PrepareStageChoice);
}

void TestDirectorPlayer::StageA(const dynamic_array<DirectorJob>& jobs)
{
    // Stage functions are static and know no player, so the event's who is null and only the job
    // count is kept.
    RecordDirectorEvent({"StageA", nullptr, 0.0f, static_cast<int>(jobs.size())});
}

void TestDirectorPlayer::StageB(const dynamic_array<DirectorJob>& jobs)
{
    RecordDirectorEvent({"StageB", nullptr, 0.0f, static_cast<int>(jobs.size())});
}

void RegisterTestDirectorPlayer()
{
    // Makes repeated calls harmless: the class callback is handed over once per process.
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterInitializeClassCallback(kTestDirectorPlayerClassID, &TestDirectorPlayer::RegisterClass, nullptr, nullptr, nullptr);
}

TestDirectorPlayer* NewTestDirectorPlayer()
{
    // Reset and then AwakeFromLoad follow by hand, as the object is not read from a file. The cast
    // below holds because the class ID asked for is this class's own.
    Object* object = Object::Produce(kTestDirectorPlayerClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    object->AwakeFromLoad(kDefaultAwakeFromLoad);
    return static_cast<TestDirectorPlayer*>(object);
}

void DestroyTestDirectorPlayer(TestDirectorPlayer* player)
{
    // The object's destruction runs the player's main-thread clean-up.
    DestroySingleObject(player);
}

void RecordingNode::PrepareFrame(const FrameData& frame, Playable* parent)
{
    // The base runs first, so the counter, the frame ID and the event are written only after it
    // has returned.
    Playable::PrepareFrame(frame, parent);
    ++m_Prepares;
    m_LastFrameID = frame.m_FrameID;
    RecordDirectorEvent({"prepare " + m_Name, this, 0.0f, 0});
}

void RecordingNode::Process(int outputIndex, const FrameData& frame, DirectorPlayer* player, void* userData)
{
    Playable::Process(outputIndex, frame, player, userData);
    ++m_Processes;
    RecordDirectorEvent({"process " + m_Name, this, 0.0f, 0});
}

namespace
{
// Depth first, each node before its inputs, with the weight multiplied along the path: inputs of
// 0.5 and then 0.25 give visits of 1, 0.5 and 0.125. A node with two parents is visited once per
// path. With visitPlaying a playing input of weight 0 is entered, yet nothing below it is
// recorded, as the product stays 0. The recursion ends only on a graph without cycles.
void Walk(const ReferenceGraph& graph, int node, float weight, bool visitPlaying, std::vector<ReferenceVisit>& out)
{
    if (weight > 0.0f)
        out.push_back({node, weight});
    for (const ReferenceGraph::Input& input : graph.nodes[node].inputs)
    {
        if (input.node < 0)
            continue;
        const bool enter = (visitPlaying && graph.nodes[input.node].playing) || input.weight > 0.0f;
        if (enter)
            Walk(graph, input.node, weight * input.weight, visitPlaying, out);
    }
}

// Multiplication modulo 2^64 by shifts and adds, and rotation one bit at a time.
uint64_t MultiplyBitwise(uint64_t a, uint64_t b)
{
    uint64_t result = 0;
    // For a = 5 and b = 3, bit 0 adds 5 and bit 1 adds 10, giving 15; bits shifted past the top
    // drop out, which is the modulo.
    for (int bit = 0; bit < 64; ++bit)
        if ((b >> bit) & 1u)
            result += a << bit;
    return result;
}

uint64_t RotateLeftStepwise(uint64_t value, int count)
{
    // A count of 65 takes one step, like a count of 1; the top bit re-enters at the bottom.
    for (int i = 0; i < count % 64; ++i)
        value = (value << 1) | (value >> 63);
    return value;
}

// Mixes each input's serial, rotated by its slot plus one, then descends under the same condition
// as Walk. An input that is not entered still adds its own serial, while the root's serial is
// never mixed in. As the mixing is XOR, a node entered along two paths adds its inputs' terms
// twice and they cancel.
void HashWalk(const ReferenceGraph& graph, int node, float weight, const std::vector<uint32_t>& serials, bool visitPlaying,
              uint64_t& hash)
{
    const std::vector<ReferenceGraph::Input>& inputs = graph.nodes[node].inputs;
    for (size_t k = 0; k < inputs.size(); ++k)
    {
        const int child = inputs[k].node;
        // An empty input mixes in 0 and changes nothing, but it keeps its slot: in the inputs {-1,
        // 3} node 3 is rotated by 2, not 1.
        const uint64_t serial = child < 0 ? 0 : serials[child];
        hash ^= RotateLeftStepwise(MultiplyBitwise(serial, 0x106689D45497FDB5ull), static_cast<int>(k + 1));
        if (child < 0)
            continue;
        if ((visitPlaying && graph.nodes[child].playing) || inputs[k].weight > 0.0f)
            HashWalk(graph, child, weight * inputs[k].weight, serials, visitPlaying, hash);
    }
}
}  // namespace

std::vector<ReferenceVisit> ReferenceWalk(const ReferenceGraph& graph, int root, bool visitPlayingInputs)
{
    std::vector<ReferenceVisit> visits;
    Walk(graph, root, 1.0f, visitPlayingInputs, visits);
    return visits;
}

uint64_t ReferenceHash(const ReferenceGraph& graph, int root, const std::vector<uint32_t>& serials, bool visitPlayingInputs)
{
    uint64_t hash = 0;
    HashWalk(graph, root, 1.0f, serials, visitPlayingInputs, hash);
    return hash;
}

std::vector<RecordingNode*> BuildNodes(const ReferenceGraph& graph)
{
    std::vector<RecordingNode*> nodes;
    // Play states first: a node passes its state on to its inputs.
    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        nodes.push_back(VEZOD_NEW(RecordingNode, kMemDirector)("n" + std::to_string(i)));
        nodes.back()->SetPlayState(graph.nodes[i].playing ? kPlayStatePlaying : kPlayStatePaused);
    }
    // A second loop, because inputs refer to nodes by index and all of them must exist before the
    // first connection.
    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        for (const ReferenceGraph::Input& input : graph.nodes[i].inputs)
        {
            nodes[i]->SetInputConnection(input.node < 0 ? nullptr : nodes[input.node], -1);
            // The weight goes to the last slot, so it must be set straight after its connection,
            // before the next input is added.
            nodes[i]->SetInputWeight(nodes[i]->GetInputCount() - 1, input.weight);
        }
    }
    return nodes;
}

void DeleteNodes(std::vector<RecordingNode*>& nodes)
{
    for (RecordingNode*& node : nodes)
        VEZOD_DELETE(node, kMemDirector);
    nodes.clear();
}

ReferenceGraph RandomGraph(uint32_t seed, int nodeCount)
{
    // The standard fixes this generator's sequence, and plain remainders are used instead of
    // library distributions, so a seed gives the same graph on every platform. Adding or
    // reordering draws changes the graph of every seed.
    std::mt19937 random(seed);
    const float weights[] = {0.0f, 0.25f, 0.5f, 1.0f, 2.0f};
    ReferenceGraph graph;
    graph.nodes.resize(nodeCount);
    for (int i = 0; i < nodeCount; ++i)
    {
        graph.nodes[i].playing = random() % 4 != 0;
        // The last node gets no inputs: it has no later node to name, and the remainder below
        // would divide by zero. With 5 nodes, node 2 draws from nodes 3 and 4.
        const int inputs = i + 1 < nodeCount ? static_cast<int>(random() % 4) : 0;
        for (int k = 0; k < inputs; ++k)
        {
            // Inputs name only later nodes, so the graph has no cycle; a later
            // node may feed several parents.
            const int child = random() % 6 == 0 ? -1 : i + 1 + static_cast<int>(random() % (nodeCount - i - 1));
            graph.nodes[i].inputs.push_back({child, weights[random() % 5]});
        }
    }
    return graph;
}

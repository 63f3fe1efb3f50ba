// Playable nodes, their ports and the walk over a graph: the port rules and
// their messages, the cycle refusal, and the prepare and process passes with
// their topology hash held against a reference walker on random graphs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Tools/DirectorGraph/DirectorScene.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Keeps the nodes a test makes and runs single walks over them. The nodes record their visits in
// one shared list, DirectorEvents, so a walk has to empty it before it starts and TearDown empties
// it again; otherwise visits from an earlier walk would show up in the next comparison.
class PlayableGraph : public ::testing::Test
{
protected:
    void TearDown() override
    {
        DeleteNodes(m_Nodes);
        DirectorEvents().clear();
    }
    RecordingNode* Node(const std::string& name)
    {
        m_Nodes.push_back(VEZOD_NEW(RecordingNode, kMemDirector)(name));
        return m_Nodes.back();
    }
    static std::vector<std::string> Visits(const std::vector<DirectorEvent>& events)
    {
        std::vector<std::string> names;
        for (const DirectorEvent& event : events)
            names.push_back(event.what);
        return names;
    }
    static std::vector<std::string> Walk(Playable* root, bool prepare)
    {
        DirectorEvents().clear();
        FrameData frame;
        RecursivePlayableTraverser traverser(prepare ? &Playable::PrepareFrameVisitor : &Playable::ProcessVisitor, prepare);
        traverser.Traverse(frame, root, nullptr, nullptr, 0, nullptr, 1.0f);
        return Visits(DirectorEvents());
    }
    // Runs a whole prepare pass and keeps only its hash. The traverser is new for each call, so no
    // hash carries over; visits recorded here stay in DirectorEvents until the next Walk or
    // TearDown.
    static uint64_t Hash(Playable* root)
    {
        FrameData frame;
        RecursivePlayableTraverser traverser(&Playable::PrepareFrameVisitor, true);
        traverser.Traverse(frame, root, nullptr, nullptr, 0, nullptr, 1.0f);
        return traverser.m_TopologyHash;
    }
    // Both passes over the graph built from the reference, and its hash, as
    // the reference walker has them.
    static void ExpectReferenceWalks(const ReferenceGraph& graph, const std::string& what)
    {
        // These nodes are not in m_Nodes, so they have to be deleted here. The checks in between
        // are EXPECTs, which do not return on failure, so the deletion is still reached.
        std::vector<RecordingNode*> nodes = BuildNodes(graph);
        // The hash depends on the serials, and each node gets its own when it is made, so the
        // reference has to be given the serials of these very nodes, at the same indices as in the
        // graph.
        std::vector<uint32_t> serials;
        for (RecordingNode* node : nodes)
            serials.push_back(node->GetSerial());
        for (bool prepare : {true, false})
        {
            std::vector<std::string> expected;
            for (const ReferenceVisit& visit : ReferenceWalk(graph, 0, prepare))
                expected.push_back((prepare ? "prepare " : "process ") + nodes[visit.node]->m_Name);
            EXPECT_EQ(expected, Walk(nodes[0], prepare)) << what << (prepare ? ", prepare" : ", process");
        }
        EXPECT_EQ(ReferenceHash(graph, 0, serials, true), Hash(nodes[0])) << what;
        DeleteNodes(nodes);
    }

    std::vector<RecordingNode*> m_Nodes;
};

TEST_F(PlayableGraph, ANewNodeHasOneEmptyOutputAndNoInputs)
{
    RecordingNode* node = Node("a");
    EXPECT_EQ(0, node->GetInputCount());
    EXPECT_EQ(1, node->GetOutputCount());
    EXPECT_EQ(nullptr, node->GetOutput(0));
    // A port that does not exist answers -1, which no stored weight can be, since negative weights
    // are refused.
    EXPECT_EQ(-1.0f, node->GetInputWeight(0));
    EXPECT_EQ(kPlayStatePlaying, node->GetPlayState());
    EXPECT_EQ(-1, node->GetScriptMethodsIndex());
    EXPECT_TRUE(node->Playable::IsMultithreadable());
    EXPECT_EQ(0.0, node->GetTime());
    EXPECT_NE(Node("b")->GetSerial(), node->GetSerial());
}

TEST_F(PlayableGraph, AppendingMovesTheListUpABucketBeforeItFills)
{
    struct Case
    {
        int inputs;
        int bucket;
        size_t capacity;
    };
    // A list moves up when the next input would fill it: 3 inputs fit the 4 places of bucket 0,
    // the 4th moves the list to bucket 1 with 8, the 8th to bucket 2 with 16. With 70 inputs the
    // bucket stays at 4, whose lists start at 64, and the storage itself grows to 128.
    const Case cases[] = {{3, 0, 4}, {4, 1, 8}, {7, 1, 8}, {8, 2, 16}, {31, 3, 32}, {63, 4, 64}, {70, 4, 128}};
    for (const Case& c : cases)
    {
        RecordingNode* node = Node("root");
        std::vector<RecordingNode*> sources;
        for (int i = 0; i < c.inputs; ++i)
        {
            sources.push_back(Node("s"));
            ASSERT_TRUE(Playable::Connect(sources.back(), node, -1, -1));
            node->SetInputWeight(i, 0.5f + i);
        }
        EXPECT_EQ(c.bucket, node->GetConnections().m_Bucket) << c.inputs;
        EXPECT_EQ(c.capacity, node->GetConnections().m_Inputs.capacity()) << c.inputs;
        ASSERT_EQ(c.inputs, node->GetInputCount());
        for (int i = 0; i < c.inputs; ++i)
        {
            EXPECT_EQ(sources[i], node->GetInput(i));
            EXPECT_EQ(0.5f + i, node->GetInputWeight(i));
            EXPECT_EQ(node, sources[i]->GetOutput(0));
        }
        EXPECT_EQ(1, node->GetOutputCount()) << "the output port moves with the inputs";
    }
}

TEST_F(PlayableGraph, WeightsOutsideTheRangeOrOnMissingPortsAreIgnored)
{
    RecordingNode* root = Node("root");
    Playable::Connect(Node("a"), root, -1, -1);
    Playable::Connect(Node("b"), root, -1, -1);
    struct Case
    {
        int port;
        float weight;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // On port 0 a negative weight or NaN leaves the 1 set before each case, while 0 and infinity
    // are taken. Ports -2, -1, 2 and 3 do not exist on a node with two inputs and read back as -1.
    const Case cases[] = {{0, -0.5f, 1.0f}, {0, nan, 1.0f}, {0, infinity, infinity}, {0, 0.0f, 0.0f}, {-2, 3.0f, -1.0f},
                          {-1, 3.0f, -1.0f}, {2, 3.0f, -1.0f}, {3, 3.0f, -1.0f}};
    for (const Case& c : cases)
    {
        // Puts port 0 back to 1, so a refused weight reads as 1 and not as the infinity of an
        // earlier case.
        root->SetInputWeight(0, 1.0f);
        root->SetInputWeight(c.port, c.weight);
        EXPECT_EQ(c.expected, root->GetInputWeight(c.port < 0 || c.port > 1 ? c.port : 0)) << c.port << " " << c.weight;
    }
    // A weight of 0 makes the process pass skip the input.
    root->SetInputWeight(0, 0.0f);
    EXPECT_EQ((std::vector<std::string>{"process root", "process b"}), Walk(root, false));
}

TEST_F(PlayableGraph, PortErrorsAreLoggedAndLeaveTheGraphAsItWas)
{
    RecordingNode* a = Node("a");
    RecordingNode* b = Node("b");
    RecordingNode* c = Node("c");
    LogCapture log;
    ASSERT_TRUE(Playable::Connect(a, b, 0, -1));
    // Output 0 of a is taken: the second connection fails, but keeps the input
    // it already set on c.
    EXPECT_FALSE(Playable::Connect(a, c, 0, -1));
    EXPECT_TRUE(log.Contains("Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first"));
    EXPECT_EQ(1, c->GetInputCount());
    EXPECT_EQ(b, a->GetOutput(0));
    EXPECT_FALSE(a->SetOutputConnection(c, 1));
    EXPECT_TRUE(log.Contains("attempting to explicitely set an output connection to a non-existing port"));
    EXPECT_FALSE(b->SetInputConnection(c, 5));
    EXPECT_FALSE(b->SetInputConnection(c, -2));
    Playable::Disconnect(b, 5);
    EXPECT_TRUE(log.Contains("Attempt to disconnect invalid input (5)"));
    Playable::Disconnect(b, -1);
    EXPECT_TRUE(log.Contains("Attempt to disconnect invalid input (-1)"));
    Playable::Disconnect(nullptr, 0);
    EXPECT_EQ(a, b->GetInput(0));
    // Four calls logged: the taken output, the missing output port and the two bad disconnects.
    // The refused SetInputConnection calls and the disconnect on a null node stay silent.
    EXPECT_EQ(4u, log.Errors().size());

    // Clears both ends of the link but does not shrink the input list, so the numbers of the other
    // ports would not shift.
    Playable::Disconnect(b, 0);
    EXPECT_EQ(nullptr, b->GetInput(0));
    EXPECT_EQ(1.0f, b->GetInputWeight(0)) << "the port and its weight stay";
    EXPECT_EQ(nullptr, a->GetOutput(0));
}

TEST_F(PlayableGraph, ThePlayerSentinelIsNoNodeAndCanBeReplacedOnlyOnOutputs)
{
    RecordingNode* root = Node("root");
    RecordingNode* parent = Node("parent");
    // The sentinel stands for a player in an output port and is not the address of a node, so code
    // that follows an output has to compare against it before using the pointer.
    ASSERT_TRUE(Playable::Connect(root, kPlayerSentinel, -1, -1));
    EXPECT_EQ(kPlayerSentinel, root->GetOutput(0));
    EXPECT_EQ(nullptr, Playable::GetScriptInstance(kPlayerSentinel));
    // A bound root can still be connected as an input of another node.
    EXPECT_TRUE(Playable::Connect(root, parent, -1, -1));
    EXPECT_EQ(parent, root->GetOutput(0));
    // An input holding the sentinel is not replaced.
    parent->SetInputConnection(kPlayerSentinel, -1);
    EXPECT_FALSE(parent->SetInputConnection(root, 1));
}

TEST_F(PlayableGraph, ConnectionsThatWouldCloseACycleAreRefused)
{
    RecordingNode* a = Node("a");
    RecordingNode* b = Node("b");
    RecordingNode* c = Node("c");
    LogCapture log;
    EXPECT_FALSE(Playable::Connect(a, a, -1, -1)) << "a node into itself";
    ASSERT_TRUE(Playable::Connect(b, a, -1, -1));
    EXPECT_FALSE(Playable::Connect(a, b, -1, -1)) << "two nodes";
    ASSERT_TRUE(Playable::Connect(c, b, -1, -1));
    // Leaves a with an empty port 0, which the next call fills by naming it. With -1 it would add
    // a second port, and the input count checked below would be 2.
    Playable::Disconnect(a, 0);
    ASSERT_TRUE(Playable::Connect(b, a, 0, 0));
    EXPECT_FALSE(Playable::Connect(a, c, -1, -1)) << "three nodes";
    EXPECT_EQ(3u, log.Errors().size());
    EXPECT_TRUE(log.Contains("Cannot connect a playable into its own inputs: the graph would hold a cycle"));
    EXPECT_EQ(0, c->GetInputCount());
    EXPECT_EQ(1, a->GetInputCount());
    EXPECT_EQ(nullptr, a->GetOutput(0));
    EXPECT_EQ((std::vector<std::string>{"prepare a", "prepare b", "prepare c"}), Walk(a, true));
}

TEST_F(PlayableGraph, AWalkThatMeetsAHandMadeCycleStopsAtTheDepthBound)
{
    RecordingNode* a = Node("a");
    RecordingNode* b = Node("b");
    // Ports set directly, past the cycle check of Connect.
    a->SetInputConnection(b, -1);
    b->SetInputConnection(a, -1);
    LogCapture log;
    FrameData frame;
    RecursivePlayableTraverser traverser(&Playable::PrepareFrameVisitor, true);
    traverser.Traverse(frame, a, nullptr, nullptr, 0, nullptr, 1.0f);
    // Each level of the walk prepares one node, a and b in turn, so the two counters together have
    // to reach the bound exactly. The stop is reported once, not at every level on the way back.
    EXPECT_EQ(RecursivePlayableTraverser::kMaxDepth, a->m_Prepares + b->m_Prepares);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_TRUE(log.Contains("A playable graph is deeper than 16384 nodes; the nodes below are skipped"));
}

TEST_F(PlayableGraph, PrepareEntersPlayingInputsOfWeightZeroWithoutPreparingThem)
{
    RecordingNode* root = Node("root");
    RecordingNode* first = Node("first");
    RecordingNode* second = Node("second");
    RecordingNode* below = Node("below");
    Playable::Connect(first, root, -1, -1);
    Playable::Connect(second, root, -1, -1);
    Playable::Connect(below, second, -1, -1);
    root->SetInputWeight(0, 0.5f);
    root->SetInputWeight(1, 0.0f);
    // second is entered but not recorded, and neither is below, although its own port on second
    // still has the default weight of 1.
    EXPECT_EQ((std::vector<std::string>{"prepare root", "prepare first"}), Walk(root, true));
    EXPECT_EQ((std::vector<std::string>{"process root", "process first"}), Walk(root, false));
    // The prepare pass still saw below the zero-weight input: rewiring there
    // changes the hash.
    const uint64_t before = Hash(root);
    Playable::Disconnect(second, 0);
    EXPECT_NE(before, Hash(root));
    // A paused input of weight 0 is not entered at all.
    second->SetPlayState(kPlayStatePaused);
    Playable::Connect(below, second, 0, 0);
    const uint64_t paused = Hash(root);
    Playable::Disconnect(second, 0);
    EXPECT_EQ(paused, Hash(root));
}

TEST_F(PlayableGraph, RewiringChangesTheHashAndWeightsDoNot)
{
    RecordingNode* root = Node("root");
    RecordingNode* a = Node("a");
    RecordingNode* b = Node("b");
    Playable::Connect(a, root, -1, -1);
    const uint64_t wired = Hash(root);
    root->SetInputWeight(0, 0.75f);
    EXPECT_EQ(wired, Hash(root));
    Playable::Disconnect(root, 0);
    Playable::Connect(b, root, -1, 0);
    EXPECT_NE(wired, Hash(root));
    Playable::Disconnect(root, 0);
    Playable::Connect(a, root, -1, 0);
    EXPECT_EQ(wired, Hash(root));
    // Nothing wired contributes nothing.
    Playable::Disconnect(root, 0);
    EXPECT_EQ(0u, Hash(root));
}

TEST_F(PlayableGraph, BothPassesMatchTheReferenceWalkerOnRandomGraphs)
{
    // The size is 3 plus the seed modulo 23: seed 22 gives the largest graph, 25 nodes, and seed
    // 23 starts again at 3. The seed goes into the message, so a failure names its graph.
    for (uint32_t seed = 1; seed <= 40; ++seed)
        ExpectReferenceWalks(RandomGraph(seed, 3 + static_cast<int>(seed % 23)), "seed " + std::to_string(seed));
}

// A spine 1,500 nodes deep whose nodes each take the next spine node first
// and a leaf second (some leaves of weight 0, some paused): every ancestor is
// taken up again at its second port on the way back, at every depth.
TEST_F(PlayableGraph, DeepGraphsWalkAsTheReferenceWalkerDoes)
{
    constexpr int kSpine = 1500;
    ReferenceGraph graph;
    // Spine node i sits at index 2i and its leaf at 2i + 1, which makes 3,000 nodes. The depth has
    // to stay below the traverser's bound, or the walk would be cut short.
    graph.nodes.resize(2 * kSpine);
    for (int i = 0; i < kSpine; ++i)
    {
        if (i + 1 < kSpine)
            graph.nodes[2 * i].inputs.push_back({2 * (i + 1), i % 5 == 0 ? 0.5f : 1.0f});
        graph.nodes[2 * i].inputs.push_back({2 * i + 1, i % 7 == 0 ? 0.0f : 0.25f});
        // The two leaf patterns overlap in part: at i = 0 and i = 21 the leaf is paused and has
        // weight 0, at i = 3 it is only paused, and at i = 7 only its weight is 0.
        graph.nodes[2 * i + 1].playing = i % 3 != 0;
    }
    ExpectReferenceWalks(graph, "spine");
}

TEST_F(PlayableGraph, ClearInputsDisconnectsEveryInputAndLeavesNoPorts)
{
    RecordingNode* root = Node("root");
    RecordingNode* a = Node("a");
    RecordingNode* b = Node("b");
    Playable::Connect(a, root, -1, -1);
    Playable::Connect(b, root, -1, -1);
    // Drops the node's own output port along with the inputs and goes back to bucket 0. The
    // sources have to be cleared as well, or a and b would keep an output to a node that no longer
    // lists them.
    root->ClearInputs();
    EXPECT_EQ(0, root->GetInputCount());
    EXPECT_EQ(0, root->GetOutputCount());
    EXPECT_EQ(nullptr, a->GetOutput(0));
    EXPECT_EQ(nullptr, b->GetOutput(0));
    EXPECT_EQ(0, root->GetConnections().m_Bucket);
}

TEST_F(PlayableGraph, TimeStateAndDataTravelToEveryConnectedInput)
{
    RecordingNode* root = Node("root");
    RecordingNode* a = Node("a");
    RecordingNode* b = Node("b");
    Playable::Connect(a, root, -1, -1);
    // Adds an empty port that the spreading of state and time has to step over. b hangs below a,
    // so it is reached only if the call goes past the first level.
    root->SetInputConnection(nullptr, -1);
    Playable::Connect(b, a, -1, -1);
    root->SetPlayState(kPlayStatePaused);
    EXPECT_EQ(kPlayStatePaused, b->GetPlayState());
    root->SetTime(4.0);
    EXPECT_EQ(0.0, b->GetTime()) << "the base node keeps no time";
}

TEST_F(PlayableGraph, EveryLiveNodeHoldsExactlyOneList)
{
    const int before = DirectorManager::m_ConnectionPool.NumInFlightConnections();
    RecordingNode* root = Node("root");
    for (int i = 0; i < 9; ++i)
        Playable::Connect(Node("s"), root, -1, -1);
    // One list for the root and one for each of its nine sources. The root went from bucket 0
    // through 1 to 2 on the way, so each move has to give the old list back.
    EXPECT_EQ(before + 10, DirectorManager::m_ConnectionPool.NumInFlightConnections());
    root->ClearInputs();
    EXPECT_EQ(before + 10, DirectorManager::m_ConnectionPool.NumInFlightConnections());
    DeleteNodes(m_Nodes);
    EXPECT_EQ(before, DirectorManager::m_ConnectionPool.NumInFlightConnections());
}
}  // namespace

// A node of a playable graph: numbered input ports (a weight and the node that
// feeds it) and output ports (the node it feeds), kept in a pooled connection
// list. Native nodes derive from Playable; script playables are managed objects
// of a class derived from the managed "Playable", whose overridden methods the
// node calls on the main thread.
//
// A graph is walked from its root through input ports only, depth first, in
// port order; the walk also computes a hash of the topology it saw, so the
// manager notices rewiring without comparing graphs.
#pragma once

#include <cstdint>

#include "Runtime/Director/ConnectionPool.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"

class DirectorPlayer;
class Playable;

enum PlayState
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1
};

// Per controller; passed by reference to every visit.
struct FrameData
{
    // Bit 0 of m_FrameFlags: a prepare pass found a changed topology.
    static constexpr uint32_t kTopologyChanged = 1;

    uint32_t m_FrameID = 0;
    double m_Time = 0.0;
    double m_LastTime = 0.0;
    float m_TimeScale = 1.0f;
    bool m_IsMultithreadable = true;
    uint32_t m_FrameFlags = 0;
    MonoObject* m_UserData = nullptr;
};

// The managed frame data handed to "PrepareFrame" and "ProcessFrame": 24 bytes
// packed on 4, as the engine assembly declares it.
#pragma pack(push, 4)
struct ScriptingFrameData
{
    uint32_t frameID;
    double time;
    double lastTime;
    float timeScale;
};
#pragma pack(pop)
static_assert(sizeof(ScriptingFrameData) == 24, "the managed frame data is 24 bytes");
static_assert(offsetof(ScriptingFrameData, time) == 4 && offsetof(ScriptingFrameData, lastTime) == 12 &&
                  offsetof(ScriptingFrameData, timeScale) == 20,
              "the managed frame data's fields");

ScriptingFrameData MakeScriptingFrameData(const FrameData& frame);

typedef void (*PlayableVisitor)(const FrameData& frame, Playable* node, Playable* parent, DirectorPlayer* player,
                                int outputIndex, void* userData);

// The state of one walk over a graph.
struct RecursivePlayableTraverser
{
    // Deeper walks stop there and log; refusing cycles keeps graphs far below it.
    static constexpr int kMaxDepth = 16384;

    explicit RecursivePlayableTraverser(PlayableVisitor visitor, bool visitPlayingInputs)
        : m_Visitor(visitor), m_VisitPlayingInputs(visitPlayingInputs)
    {
    }

    void Traverse(const FrameData& frame, Playable* node, Playable* parent, DirectorPlayer* player, int outputIndex,
                  void* userData, float weight);

    PlayableVisitor m_Visitor;
    bool m_IsMultithreadable = true;
    uint64_t m_TopologyHash = 0;
    bool m_VisitPlayingInputs;
    // Set on job workers: nodes that need the main thread are walked but not
    // visited (their managed methods must not run there).
    bool m_SkipMainThreadNodes = false;

private:
    // The walk keeps its own stack of the nodes whose inputs it is going
    // through: a chain thousands of nodes deep would otherwise return through
    // as many native frames, each return mispredicted.
    struct Step
    {
        Playable* node;
        float weight;
        int nextPort;
    };
    enum
    {
        kOtherVisitor,
        kPrepareVisitor,
        kProcessVisitor
    };
    template<int kVisitor>
    void Walk(Playable* node, Playable* parent, float weight);
    // Steps 1 to 4 for one node; true when its inputs are to be walked.
    template<int kVisitor>
    bool Enter(Playable* node, Playable* parent, float weight, int depth, bool& multithreadable);
    __attribute__((noinline, cold)) void ReportDepth();
    template<int kVisitor>
    void CallVisitor(Playable* node, Playable* parent);
    // What stays the same over one walk is kept here.
    const FrameData* m_Frame = nullptr;
    DirectorPlayer* m_Player = nullptr;
    int m_OutputIndex = 0;
    void* m_UserData = nullptr;
    bool m_DepthReported = false;
};

// One input slot's share of the topology hash: the serial times a 64-bit odd
// constant, rotated left by the port.
inline uint64_t TopologyHashTerm(uint32_t serial, int oneBasedPort)
{
    const uint64_t h = static_cast<uint64_t>(serial) * 0x106689D45497FDB5ull;
    const unsigned r = static_cast<unsigned>(oneBasedPort) & 63u;
    return r == 0 ? h : (h << r) | (h >> (64u - r));
}

class Playable
{
public:
    // A native node, or a node bound to an existing managed object (null for none).
    explicit Playable(MonoObject* instance = nullptr);
    // A node with a new managed object of the class (null for none).
    explicit Playable(MonoClass* klass);
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    virtual bool IsMultithreadable();
    virtual void PrepareFrame(const FrameData& frame, Playable* parent);
    virtual void SetTime(double time);
    virtual double GetTime() const;
    virtual void SetPlayState(PlayState state);
    virtual PlayState GetPlayState() const;
    virtual void SetData(uint64_t key, void* data);
    virtual void Process(int outputIndex, const FrameData& frame, DirectorPlayer* player, void* userData);
    virtual void DeallocateResources();
    virtual bool SetInputConnection(Playable* source, int port);
    virtual bool SetOutputConnection(Playable* destination, int port);

    void ScheduleForDestruction();

    static bool Connect(Playable* source, Playable* destination, int sourceOutputPort, int destinationInputPort);
    static void Disconnect(Playable* node, int inputPort);
    void ClearInputs();
    // Removes this node from the ports of every node it feeds or is fed by, so
    // nothing follows it once it is gone.
    void DisconnectFromNeighbours();

    void SetInputWeight(int port, float weight);
    float GetInputWeight(int port) const;
    static MonoObject* GetScriptInstance(const Playable* node);

    int GetInputCount() const { return static_cast<int>(m_Connections->m_Inputs.size()); }
    int GetOutputCount() const { return static_cast<int>(m_Connections->m_Outputs.size()); }
    Playable* GetInput(int port) const { return m_Connections->m_Inputs[port].m_Playable; }
    Playable* GetOutput(int port) const { return m_Connections->m_Outputs[port].m_Playable; }
    const ConnectionList& GetConnections() const { return *m_Connections; }

    MonoObject* GetScriptInstanceField() const { return m_ScriptInstance; }
    int16_t GetScriptMethodsIndex() const { return m_ScriptMethodsIndex; }
    // A serial unique among the nodes of the run (1, 2, 3, ...): stable across
    // runs, unlike an address, and never shared by two live nodes.
    uint32_t GetSerial() const { return m_Serial; }
    // The node is an animation node (the animation library's base): graph
    // walks find their animation inputs without a cast through the class
    // tree on every port.
    bool IsAnimationNode() const { return m_AnimationNode; }

    static void PrepareFrameVisitor(const FrameData& frame, Playable* node, Playable* parent, DirectorPlayer* player,
                                    int outputIndex, void* userData);
    static void ProcessVisitor(const FrameData& frame, Playable* node, Playable* parent, DirectorPlayer* player,
                               int outputIndex, void* userData);

protected:
    void SetUpPorts();

    MonoObject* m_ScriptInstance;
    ConnectionList* m_Connections;
    PlayState m_PlayState;
    int16_t m_ScriptMethodsIndex;
    bool m_AnimationNode;
    uint32_t m_GCHandle;
    uint32_t m_Serial;
};

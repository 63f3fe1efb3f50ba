#include "Runtime/Director/Playable.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <vector>

#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

namespace
{
std::atomic<uint32_t> s_NextSerial{0};

// Managed code may run only on the main thread: a job worker that reached a
// script node (a graph rewired after its controller chose job preparation)
// skips the call instead of entering the runtime from a foreign thread.
bool MayCallScript()
{
    if (CurrentThread::IsMainThread())
        return true;
    assert(!"a script playable's method was reached off the main thread");
    ErrorString("A script playable's method was reached off the main thread; the call is skipped.");
    return false;
}

const PlayableScriptMethods* ScriptMethodsOf(int16_t index)
{
    if (index <= 0)
        return nullptr;
    DirectorManager* manager = GetDirectorManagerPtr();
    return manager != nullptr ? manager->GetScriptMethods(index) : nullptr;
}

// Whether the destination is reachable from the source through inputs (or is
// the source itself): connecting the source into the destination would then
// close a cycle that every walk would follow without end.
bool ReachesThroughInputs(const Playable* source, const Playable* destination)
{
    std::vector<const Playable*> pending{source};
    std::vector<const Playable*> seen;
    while (!pending.empty())
    {
        const Playable* node = pending.back();
        pending.pop_back();
        if (node == destination)
            return true;
        bool visited = false;
        for (const Playable* done : seen)
            visited = visited || done == node;
        if (visited)
            continue;
        seen.push_back(node);
        const ConnectionList& list = node->GetConnections();
        for (const PortConnection& input : list.m_Inputs)
            if (IsPlayableNode(input.m_Playable))
                pending.push_back(input.m_Playable);
    }
    return false;
}
}  // namespace

ScriptingFrameData MakeScriptingFrameData(const FrameData& frame)
{
    ScriptingFrameData data;
    data.frameID = frame.m_FrameID;
    data.time = frame.m_Time;
    data.lastTime = frame.m_LastTime;
    data.timeScale = frame.m_TimeScale;
    return data;
}

// ---------------------------------------------------------------------------
// Construction

void Playable::SetUpPorts()
{
    m_Connections = DirectorManager::m_ConnectionPool.Allocate(0);
    m_Connections->m_Outputs.push_back({0.0f, nullptr});
}

Playable::Playable(MonoObject* instance)
    : m_ScriptInstance(instance), m_Connections(nullptr), m_PlayState(kPlayStatePlaying), m_ScriptMethodsIndex(-1),
      m_AnimationNode(false), m_GCHandle(0), m_Serial(++s_NextSerial)
{
    SetUpPorts();
    if (instance == nullptr)
        return;
    m_GCHandle = scripting_gchandle_new(instance);
    DirectorManager& manager = GetDirectorManager();
    m_ScriptMethodsIndex = manager.CacheScriptingMethodsForClass(scripting_object_get_class(instance));
    manager.ScheduleForInsertion(this);
}

Playable::Playable(MonoClass* klass)
    : m_ScriptInstance(nullptr), m_Connections(nullptr), m_PlayState(kPlayStatePlaying), m_ScriptMethodsIndex(-1),
      m_AnimationNode(false), m_GCHandle(0), m_Serial(++s_NextSerial)
{
    SetUpPorts();
    if (klass == nullptr)
        return;
    m_ScriptInstance = scripting_object_new(klass);
    if (m_ScriptInstance == nullptr)
        return;
    m_GCHandle = scripting_gchandle_new(m_ScriptInstance);
    DirectorManager& manager = GetDirectorManager();
    manager.ScheduleForInsertion(this);
    m_ScriptMethodsIndex = manager.CacheScriptingMethodsForClass(klass);
}

Playable::~Playable()
{
    DirectorManager::m_ConnectionPool.Free(m_Connections);
    m_Connections = nullptr;
}

void Playable::ScheduleForDestruction()
{
    GetDirectorManager().ScheduleForDestruction(this);
}

void Playable::DeallocateResources()
{
    if (m_GCHandle != 0)
        scripting_gchandle_free(m_GCHandle);
    m_GCHandle = 0;
}

// ---------------------------------------------------------------------------
// Ports

bool Playable::SetInputConnection(Playable* source, int port)
{
    dynamic_array<PortConnection>& inputs = m_Connections->m_Inputs;
    if (port == -1)
    {
        if (inputs.size() + 1 >= m_Connections->m_Inputs.capacity())
            m_Connections = DirectorManager::m_ConnectionPool.SwitchBucket(m_Connections);
        m_Connections->m_Inputs.push_back({1.0f, source});
        return true;
    }
    if (port < 0 || port >= static_cast<int>(inputs.size()))
        return false;
    if (inputs[port].m_Playable == kPlayerSentinel)
        return false;
    inputs[port].m_Playable = source;
    return true;
}

bool Playable::SetOutputConnection(Playable* destination, int port)
{
    if (port == -1)
        port = 0;
    dynamic_array<PortConnection>& outputs = m_Connections->m_Outputs;
    if (port < 0 || port >= static_cast<int>(outputs.size()))
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    if (IsPlayableNode(outputs[port].m_Playable))
    {
        ErrorString(Format("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", port).c_str());
        return false;
    }
    outputs[port].m_Playable = destination;
    return true;
}

bool Playable::Connect(Playable* source, Playable* destination, int sourceOutputPort, int destinationInputPort)
{
    if (IsPlayableNode(destination))
    {
        if (IsPlayableNode(source) && ReachesThroughInputs(source, destination))
        {
            ErrorString("Cannot connect a playable into its own inputs: the graph would hold a cycle");
            return false;
        }
        if (!destination->SetInputConnection(source, destinationInputPort))
            return false;
    }
    if (source != nullptr && !source->SetOutputConnection(destination, sourceOutputPort))
        return false;
    return true;
}

void Playable::Disconnect(Playable* node, int inputPort)
{
    if (node == nullptr)
        return;
    dynamic_array<PortConnection>& inputs = node->m_Connections->m_Inputs;
    if (inputPort < 0 || inputPort >= static_cast<int>(inputs.size()))
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", inputPort).c_str());
        return;
    }
    Playable* source = inputs[inputPort].m_Playable;
    if (IsPlayableNode(source) && source->GetOutputCount() > 0)
        source->m_Connections->m_Outputs[0].m_Playable = nullptr;
    inputs[inputPort].m_Playable = nullptr;
}

void Playable::ClearInputs()
{
    for (int port = 0; port < GetInputCount(); ++port)
        Disconnect(this, port);
    DirectorManager::m_ConnectionPool.Free(m_Connections);
    m_Connections = DirectorManager::m_ConnectionPool.Allocate(0);
}

void Playable::DisconnectFromNeighbours()
{
    for (PortConnection& input : m_Connections->m_Inputs)
    {
        Playable* source = input.m_Playable;
        if (IsPlayableNode(source) && source != this)
            for (PortConnection& output : source->m_Connections->m_Outputs)
                if (output.m_Playable == this)
                    output.m_Playable = nullptr;
        input.m_Playable = nullptr;
    }
    for (PortConnection& output : m_Connections->m_Outputs)
    {
        Playable* destination = output.m_Playable;
        if (IsPlayableNode(destination) && destination != this)
            for (PortConnection& input : destination->m_Connections->m_Inputs)
                if (input.m_Playable == this)
                    input.m_Playable = nullptr;
        if (destination != kPlayerSentinel)
            output.m_Playable = nullptr;
    }
}

void Playable::SetInputWeight(int port, float weight)
{
    // The negated test also refuses NaN.
    if (port < 0 || port >= GetInputCount() || !(weight >= 0.0f))
        return;
    m_Connections->m_Inputs[port].m_Weight = weight;
}

float Playable::GetInputWeight(int port) const
{
    if (port < 0 || port >= GetInputCount())
        return -1.0f;
    return m_Connections->m_Inputs[port].m_Weight;
}

MonoObject* Playable::GetScriptInstance(const Playable* node)
{
    return IsPlayableNode(node) ? node->m_ScriptInstance : nullptr;
}

// ---------------------------------------------------------------------------
// The base behaviour of the virtual operations

bool Playable::IsMultithreadable()
{
    return m_ScriptMethodsIndex == -1;
}

void Playable::PrepareFrame(const FrameData& frame, Playable* /*parent*/)
{
    const PlayableScriptMethods* methods = ScriptMethodsOf(m_ScriptMethodsIndex);
    if (methods == nullptr || methods->prepareFrame.IsNull() || !MayCallScript())
        return;
    ScriptingFrameData data = MakeScriptingFrameData(frame);
    ScriptingInvocation invocation(methods->prepareFrame);
    invocation.object = m_ScriptInstance;
    invocation.arguments.AddStruct(&data);
    invocation.Invoke();
}

void Playable::SetTime(double time)
{
    if (const PlayableScriptMethods* methods = ScriptMethodsOf(m_ScriptMethodsIndex))
    {
        if (methods->onSetTime.IsNull())
            return;
        if (MayCallScript())
        {
            ScriptingInvocation invocation(methods->onSetTime);
            invocation.object = m_ScriptInstance;
            invocation.arguments.AddFloat(static_cast<float>(time));
            invocation.Invoke();
        }
    }
    for (int port = 0; port < GetInputCount(); ++port)
        if (Playable* input = GetInput(port); IsPlayableNode(input))
            input->SetTime(time);
}

double Playable::GetTime() const
{
    return 0.0;
}

void Playable::SetPlayState(PlayState state)
{
    m_PlayState = state;
    if (const PlayableScriptMethods* methods = ScriptMethodsOf(m_ScriptMethodsIndex))
    {
        if (methods->onSetPlayState.IsNull())
            return;
        if (MayCallScript())
        {
            ScriptingInvocation invocation(methods->onSetPlayState);
            invocation.object = m_ScriptInstance;
            invocation.arguments.AddEnum(static_cast<int>(state));
            invocation.Invoke();
        }
    }
    for (int port = 0; port < GetInputCount(); ++port)
        if (Playable* input = GetInput(port); IsPlayableNode(input))
            input->SetPlayState(state);
}

PlayState Playable::GetPlayState() const
{
    return m_PlayState;
}

void Playable::SetData(uint64_t key, void* data)
{
    for (int port = 0; port < GetInputCount(); ++port)
        if (Playable* input = GetInput(port); IsPlayableNode(input))
            input->SetData(key, data);
}

void Playable::Process(int /*outputIndex*/, const FrameData& frame, DirectorPlayer* /*player*/, void* /*userData*/)
{
    const PlayableScriptMethods* methods = ScriptMethodsOf(m_ScriptMethodsIndex);
    if (methods == nullptr || methods->processFrame.IsNull() || !MayCallScript())
        return;
    ScriptingFrameData data = MakeScriptingFrameData(frame);
    ScriptingInvocation invocation(methods->processFrame);
    invocation.object = m_ScriptInstance;
    invocation.arguments.AddStruct(&data);
    invocation.arguments.AddObject(frame.m_UserData);
    invocation.Invoke();
}

void Playable::PrepareFrameVisitor(const FrameData& frame, Playable* node, Playable* parent, DirectorPlayer*, int, void*)
{
    node->PrepareFrame(frame, parent);
}

void Playable::ProcessVisitor(const FrameData& frame, Playable* node, Playable*, DirectorPlayer* player, int outputIndex,
                              void* userData)
{
    node->Process(outputIndex, frame, player, userData);
}

// ---------------------------------------------------------------------------
// Traversal

// The two visitors of the engine's own passes are called directly, which
// spares an indirect call per node.
// The choice is made once per walk (Walk is instantiated per kind).
template<int kVisitor>
inline void RecursivePlayableTraverser::CallVisitor(Playable* node, Playable* parent)
{
    if constexpr (kVisitor == kPrepareVisitor)
        node->PrepareFrame(*m_Frame, parent);
    else if constexpr (kVisitor == kProcessVisitor)
        node->Process(m_OutputIndex, *m_Frame, m_Player, m_UserData);
    else
        m_Visitor(*m_Frame, node, parent, m_Player, m_OutputIndex, m_UserData);
}

void RecursivePlayableTraverser::ReportDepth()
{
    if (!m_DepthReported)
        ErrorString(Format("A playable graph is deeper than %d nodes; the nodes below are skipped", kMaxDepth).c_str());
    m_DepthReported = true;
}

template<int kVisitor>
inline bool RecursivePlayableTraverser::Enter(Playable* node, Playable* parent, float weight, int depth, bool& multithreadable)
{
    if (!IsPlayableNode(node))
        return false;
    if (__builtin_expect(depth >= kMaxDepth, 0))
    {
        ReportDepth();
        return false;
    }
    bool nodeIsMultithreadable = true;
    if (parent == nullptr || multithreadable)
    {
        nodeIsMultithreadable = node->IsMultithreadable();
        multithreadable = multithreadable && nodeIsMultithreadable;
    }
    else if (m_SkipMainThreadNodes)
    {
        nodeIsMultithreadable = node->IsMultithreadable();
    }
    if (weight > 0.0f && (nodeIsMultithreadable || !m_SkipMainThreadNodes))
        CallVisitor<kVisitor>(node, parent);
    return true;
}

void RecursivePlayableTraverser::Traverse(const FrameData& frame, Playable* node, Playable* parent, DirectorPlayer* player,
                                          int outputIndex, void* userData, float weight)
{
    if (parent == nullptr)
    {
        m_TopologyHash = 0;
        m_IsMultithreadable = true;
        m_DepthReported = false;
    }
    m_Frame = &frame;
    m_Player = player;
    m_OutputIndex = outputIndex;
    m_UserData = userData;
    if (m_Visitor == &Playable::PrepareFrameVisitor)
        Walk<kPrepareVisitor>(node, parent, weight);
    else if (m_Visitor == &Playable::ProcessVisitor)
        Walk<kProcessVisitor>(node, parent, weight);
    else
        Walk<kOtherVisitor>(node, parent, weight);
}

template<int kVisitor>
void RecursivePlayableTraverser::Walk(Playable* node, Playable* parent, float weight)
{
    // The result is kept in a local over the walk: as a member it would be
    // loaded and stored around every node's calls.
    bool multithreadable = m_IsMultithreadable;
    if (!Enter<kVisitor>(node, parent, weight, 0, multithreadable))
    {
        m_IsMultithreadable = multithreadable;
        return;
    }

    // The nodes being walked, the deepest last. Graphs rarely go deeper than
    // the steps kept here; deeper ones continue in blocks of temporary memory
    // taken as the walk first needs them, so no step is ever moved. The walk
    // steps within the current run of steps (the inline ones or one block)
    // by pointer and looks a run up only when it crosses into another.
    constexpr int kInlineSteps = 64;
    constexpr int kPrefetchedInputs = 8;
    constexpr int kBlockShift = 10;
    constexpr int kBlockSteps = 1 << kBlockShift;
    constexpr int kBlocks = (kMaxDepth + kBlockSteps - 1) / kBlockSteps;
    Step inlineSteps[kInlineSteps];
    // Blocks are taken in depth order, so the first blocksTaken are the ones.
    Step* blocks[kBlocks];
    int blocksTaken = 0;
    // The run holding the deepest step: -1 for the inline steps, else a block.
    int run = -1;
    Step* runBegin = inlineSteps;
    Step* runEnd = inlineSteps + kInlineSteps;
    const bool visitPlaying = m_VisitPlayingInputs;
    // Kept in a register over the walk: the visitors' calls would otherwise
    // make every port reload and store it.
    uint64_t hash = m_TopologyHash;
    int count = 1;
    Step* step = &inlineSteps[0];
    *step = Step{node, weight, 0};
    while (count > 0)
    {
        Playable* const current = step->node;
        // The count and the list are read again at every port: a script's
        // "PrepareFrame" may rewire the node it runs for.
        const ConnectionList& connections = current->GetConnections();
        const int inputCount = static_cast<int>(connections.m_Inputs.size());
        const int k = step->nextPort;
        if (k >= inputCount)
        {
            --count;
            if (count == 0)
                break;
            if (step != runBegin)
            {
                --step;
                continue;
            }
            // Back into the run above this one.
            --run;
            runBegin = run < 0 ? inlineSteps : blocks[run];
            runEnd = run < 0 ? inlineSteps + kInlineSteps : blocks[run] + kBlockSteps;
            step = runEnd - 1;
            continue;
        }
        step->nextPort = k + 1;
        const PortConnection* inputs = connections.m_Inputs.data();
        // The inputs' nodes are read one after the other: asked for all at
        // once, their cache misses overlap instead of adding up.
        if (k == 0)
        {
            const int prefetched = std::min(inputCount, kPrefetchedInputs);
            for (int p = 1; p < prefetched; ++p)
                __builtin_prefetch(inputs[p].m_Playable);
        }
        const PortConnection input = inputs[k];
        const bool isNode = IsPlayableNode(input.m_Playable);
        hash ^= TopologyHashTerm(isNode ? input.m_Playable->GetSerial() : 0u, k + 1);
        const bool enterPlaying = isNode && visitPlaying && input.m_Playable->GetPlayState() == kPlayStatePlaying;
        if (!enterPlaying && !(input.m_Weight > 0.0f))
            continue;
        const float inputWeight = step->weight * input.m_Weight;
        if (!Enter<kVisitor>(input.m_Playable, current, inputWeight, count, multithreadable))
            continue;
        Step* next = step + 1;
        if (next == runEnd)
        {
            // Into the next run: a block taken now if the walk never went
            // this deep before.
            if (run + 1 == blocksTaken)
            {
                Step* block = static_cast<Step*>(VEZOD_MALLOC_NULL(kMemTempAlloc, sizeof(Step) * kBlockSteps));
                // Out of memory (reported): the node was visited, its inputs are not.
                if (block == nullptr)
                    continue;
                blocks[blocksTaken++] = block;
            }
            ++run;
            runBegin = blocks[run];
            runEnd = runBegin + kBlockSteps;
            next = runBegin;
        }
        *next = Step{input.m_Playable, inputWeight, 0};
        step = next;
        ++count;
    }
    m_TopologyHash = hash;
    m_IsMultithreadable = multithreadable;
    // Given back in the reverse order of taking, as temporary memory prefers.
    while (blocksTaken > 0)
        VEZOD_FREE(kMemTempAlloc, blocks[--blocksTaken]);
}


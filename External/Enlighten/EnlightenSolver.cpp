/*
 * Solves radiosity on the CPU for the systems and probe sets held by MultithreadCpuUpdateManager.
 * Host calls become commands that run in order on one worker thread, started by the first Update;
 * before that they run at once on the caller. Solve averages direct light per cluster, takes one
 * Jacobi step, encodes the outputs into staging buffers and gathers the probes. Publish copies
 * finished staging buffers to the memory the host reads, and m_SolveInFlight keeps it apart from a
 * running solve. m_StateMutex covers structural changes to the system and probe set maps.
 */
#include "External/Enlighten/EnlightenSolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Enlighten
{
namespace
{
// Size of one task in the per-cluster phases, so that threads share large systems instead of
// taking one each.
constexpr int kClustersPerTask = 16;
// Albedo of each cluster until the host sets images, and afterwards of clusters no albedo texel
// maps to.
constexpr float kDefaultAlbedo = 0.5f;
// Must keep the order in which the precompute stored the six openness bytes of a point.
const float kAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// The helpers of the per-point and per-form-factor loops are inlined even
// where the optimiser would call them: a call per point or form factor costs
// more than the arithmetic.
[[gnu::always_inline]] inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// How open the point is towards a unit direction, from its six axis values.
[[gnu::always_inline]] inline float Openness(const PrecomputedVisibilityData* vis, size_t point, const float* dir)
{
    // Without visibility the point counts as fully open rather than dark.
    if (!vis || point >= size_t(vis->numPoints))
        return 1.0f;
    float open = 0;
    for (int a = 0; a < 6; ++a)
    {
        // The squares of a unit vector's components add up to 1, so this is a weighted mean of at
        // most three axes: (0.6, 0.8, 0) takes 0.36 of +x and 0.64 of +y.
        float d = std::max(0.0f, Dot(dir, kAxes[a]));
        open += d * d * (vis->openness[point * 6 + a] / 255.0f);
    }
    return open;
}

// The Rec. 709 weights for linear colour.
[[gnu::always_inline]] inline float Luminance(const float* c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

// The interpolated table value at s (Lookup). The interval is found at once
// rather than searched for: it is the one past every sample below s (the
// samples are sixteenths, exact in float, up to the last interval's end at 1).
[[gnu::always_inline]] inline float LookupFalloff(const float* table, float s)
{
    // Written as a negation so that NaN also lands here instead of reaching the conversion to int.
    if (!(s >= 0))
        return table[0];
    // Light ends at its radius whatever the last table entry holds.
    if (s >= 1)
        return 0;
    // For s = 0.9, ceil(14.4) - 1 is 14, the interval from 0.875 to 1, and t becomes 0.2.
    int i = int(std::ceil(s * 16.0f)) - 1;
    // The lower clamp serves s = 0, which gives -1. The upper one serves s above 0.9375, which
    // gives 15, because the last interval is two sixteenths wide.
    i = i < 0 ? 0 : i > 14 ? 14 : i;
    const float* at = InputLightFalloffTable::g_TableSampleIndices;
    float a = at[i], b = at[i + 1];
    float t = (s - a) / (b - a);
    return table[i] + (table[i + 1] - table[i]) * t;
}
}  // namespace

// Stores a shared multiplier in alpha and the colour relative to it in the other bytes. range must
// be positive; channels brighter than range are cut off at it.
void EncodeRgbm(const float rgb[3], uint8_t out[4], float range)
{
    float m = std::max(std::max(rgb[0], rgb[1]), rgb[2]) / range;
    // NaN compares false both ways and ends as 0.
    m = m > 0.0f ? std::min(m, 1.0f) : 0.0f;
    // Rounded up so that the stored multiplier is never below the largest channel, up to range,
    // and the quotients below stay within a byte. With range 1, a maximum of 0.5 gives 128.
    int a = int(std::ceil(m * 255.0f));
    // Black leaves early, as the multiplier would be 0 and is divided by below.
    if (a <= 0)
    {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    float multiplier = a / 255.0f * range;
    // Dividing by the rounded multiplier makes up for its error: with range 1, 0.5 is stored as
    // 254 next to alpha 128, and decodes to 0.5 again.
    for (int i = 0; i < 3; ++i)
        out[i] = uint8_t(std::min(255.0f, std::max(0.0f, rgb[i] / multiplier * 255.0f + 0.5f)));
    out[3] = uint8_t(a);
}

// Inverse of EncodeRgbm up to byte rounding, provided the same range is passed.
void DecodeRgbm(const uint8_t in[4], float rgb[3], float range)
{
    float m = in[3] / 255.0f * range;
    for (int i = 0; i < 3; ++i)
        rgb[i] = in[i] / 255.0f * m;
}

namespace
{
// Per-cluster means of the albedo texels (R, G, B bytes) and of the emission
// texels (RGBM of the given range); clusters without texels keep their albedo
// and get no emission. A null image leaves that half unchanged.
void AverageAlbedoIntoClusters(const std::vector<int32_t>& map, const uint8_t* albedo, const uint8_t* emission, float range,
                               std::vector<float>& clusterAlbedo, std::vector<float>& clusterEmission)
{
    size_t clusters = clusterAlbedo.size() / 3;
    std::vector<float> sumA(clusters * 3, 0), sumE(clusters * 3, 0);
    std::vector<int> count(clusters, 0);
    for (size_t t = 0; t < map.size(); ++t)
    {
        int32_t c = map[t];
        // Gutter texels carry -1, and a map made for another cluster count must not index past the
        // sums.
        if (c < 0 || size_t(c) >= clusters)
            continue;
        // Counted once per texel, not per channel, and shared by both images because they use the
        // same map.
        ++count[c];
        for (int k = 0; k < 3; ++k)
        {
            if (albedo)
                sumA[c * 3 + k] += albedo[t * 4 + k] / 255.0f;
            // RGBM is decoded before summing: means of the encoded bytes would be wrong where
            // texels differ in alpha.
            if (emission)
                sumE[c * 3 + k] += emission[t * 4 + k] / 255.0f * (emission[t * 4 + 3] / 255.0f) * range;
        }
    }
    for (size_t c = 0; c < clusters; ++c)
        for (int k = 0; k < 3; ++k)
        {
            if (count[c] && albedo)
                clusterAlbedo[c * 3 + k] = sumA[c * 3 + k] / count[c];
            if (emission)
                clusterEmission[c * 3 + k] = count[c] ? sumE[c * 3 + k] / count[c] : 0.0f;
        }
}

// A cluster's incoming light direction: the sums over its form factors of
// each one's direction weighted by its value and the luminance of the
// cluster it reaches, and of those weights. Kept apart from the caller so
// that the sums stay in registers over the row.
[[gnu::noinline]] void DirectionSums(const FormFactor* begin, const FormFactor* end, const float* luminance, float sum[3], float& total)
{
    float sx = 0, sy = 0, sz = 0, t = 0;
    for (const FormFactor* ff = begin; ff != end; ++ff)
    {
        // Brighter sources pull the direction harder; a black cluster adds nothing to either sum.
        float w = ff->value * luminance[size_t(ff->target)];
        t += w;
        sx += w * ff->direction[0];
        sy += w * ff->direction[1];
        sz += w * ff->direction[2];
    }
    sum[0] = sx;
    sum[1] = sy;
    sum[2] = sz;
    // The length of sum divided by total tells how one-sided the light is: 1 when it all comes
    // from one direction, near 0 when opposite directions cancel out.
    total = t;
}

bool FiniteValue(float v) { return std::isfinite(v); }

// Non-finite values become 0; true when any did.
bool ZeroNonFinite(float* values, size_t count)
{
    bool changed = false;
    for (size_t i = 0; i < count; ++i)
        if (!FiniteValue(values[i]))
        {
            values[i] = 0.0f;
            changed = true;
        }
    return changed;
}
}  // namespace

// Averages the images into the clusters during the call and keeps no pointer to them. It needs a
// core and an albedo workspace, otherwise nothing changes. Marking the inputs as changed makes the
// next solve recompute direct light and keeps the system from counting as settled.
void CpuSystem::SetAlbedoData(const SystemAlbedoData& data)
{
    if (!m_Core || !m_AlbedoWorkspace)
        return;
    AverageAlbedoIntoClusters(m_AlbedoWorkspace->texelCluster, data.m_Albedo, data.m_Emissive, data.m_EmissiveRange, m_Albedo, m_Emission);
    m_InputsChanged = true;
    m_Lighting.m_Static = false;
}

// LookupFalloff computes its interval from this spacing, so the two have to change together:
// sixteenths up to 0.875, then straight to 1.
const float InputLightFalloffTable::g_TableSampleIndices[16] = {0.0f,  0.0625f, 0.125f, 0.1875f, 0.25f,  0.3125f, 0.375f, 0.4375f,
                                                                0.5f,  0.5625f, 0.625f, 0.6875f, 0.75f, 0.8125f, 0.875f, 1.0f};

InputLightFalloffTable::InputLightFalloffTable()
{
    // Inverse-square falloff brought to zero at the range, until the host fills
    // in its own curve.
    for (int i = 0; i < 16; ++i)
    {
        float s = g_TableSampleIndices[i];
        // At s = 0.5 this is 0.75 / 7.25, about 0.103.
        m_Table[i] = (1.0f - s * s) / (1.0f + 25.0f * s * s);
    }
}

float InputLightFalloffTable::Lookup(float s) const { return LookupFalloff(m_Table, s); }

CpuSystem::CpuSystem()
{
    for (auto& p : m_Pending)
        p.store(0);
}

CpuSystem::~CpuSystem() {}

// The object lives in a block from Geo::AlignedMalloc, so the destructor is called by hand and the
// block returned to the matching function; delete would not fit. The pointer is dead afterwards.
void CpuSystem::Release()
{
    this->~CpuSystem();
    Geo::AlignedFree(this);
}

// Keeps pointers to the precomputed data instead of copying it, so the core, workspace and
// visibility have to outlive the system. On false the system is unchanged.
bool CpuSystem::Init(const RadSystemCore* core, const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility)
{
    // Input points name clusters by index, so both parts must agree on how many there are.
    if (!core || !workspace || workspace->numClusters != core->numClusters)
        return false;
    m_Core = core;
    m_Workspace = workspace;
    // Visibility that does not describe this workspace's points is ignored.
    m_Visibility = visibility && visibility->numPoints == int32_t(workspace->points.size()) ? visibility : nullptr;
    m_Id = core->header.guid;
    // Three floats, R, G and B, per cluster in each of the arrays below.
    size_t n = size_t(core->numClusters) * 3;
    m_Albedo.assign(n, kDefaultAlbedo);
    m_Emission.assign(n, 0.0f);
    // Both exitance buffers start black, so bounced light builds up over several solves.
    m_Exitance.assign(n, 0.0f);
    m_NextExitance.assign(n, 0.0f);
    m_Irradiance.assign(n, 0.0f);
    m_Incident.assign(n, 0.0f);
    m_Lighting.m_Direct.assign(n, 0.0f);
    m_Lighting.m_Environment.assign(n, 0.0f);
    return true;
}

bool CpuSystem::AllocateSolutionSpaces(IGpuTextureAllocator* allocator)
{
    return AllocateSolutionSpace(allocator, ENLIGHTEN_OUTPUT_IRRADIANCE, TextureFormat_A8R8G8B8) &&
           AllocateSolutionSpace(allocator, ENLIGHTEN_OUTPUT_DIRECTIONAL, TextureFormat_A8R8G8B8);
}

// Gives the system its own zeroed image of four bytes per texel; the allocator and the format play
// no part. Calling it again clears the image.
bool CpuSystem::AllocateSolutionSpace(IGpuTextureAllocator*, int outputType, TextureFormat)
{
    if (!m_Core || outputType < 0 || outputType > 1)
        return false;
    m_OwnOutput[outputType].assign(size_t(m_Core->outputWidth) * m_Core->outputHeight * 4, 0);
    return true;
}

// Null until AllocateSolutionSpace has run for the type. Solve uses this to tell which outputs to
// produce.
uint8_t* CpuSystem::GetOutputPointer(int outputType) const
{
    if (outputType < 0 || outputType > 1 || m_OwnOutput[outputType].empty())
        return nullptr;
    return const_cast<uint8_t*>(m_OwnOutput[outputType].data());
}

// Rows are packed without padding, and the value is 0 before Init.
int CpuSystem::GetOutputPitchInBytes(int) const { return m_Core ? m_Core->outputWidth * 4 : 0; }

// Clears the pending marks. Update does this for each system after it has published.
void CpuSystem::UpdateGpuTexture()
{
    for (auto& p : m_Pending)
        p.store(0);
}

// A single body is a list of one phase.
void MultithreadCpuWorkerCommon::Begin(size_t taskCount, Body body)
{
    std::vector<Phase> phases;
    phases.push_back(Phase{taskCount, std::move(body)});
    Begin(std::move(phases));
}

// Lays the phases end to end in one task numbering: counts of 2, 0 and 5 give starts 0 and 2 and a
// total of 7. No thread may be inside DoNextTask meanwhile, since the lists and counters are
// rebuilt.
void MultithreadCpuWorkerCommon::Begin(std::vector<Phase> phases)
{
    m_Phases.clear();
    m_PhaseStart.clear();
    m_TaskCount = 0;
    for (Phase& phase : phases)
    {
        // Empty phases are dropped, so each start kept belongs to at least one task.
        if (phase.taskCount == 0)
            continue;
        m_PhaseStart.push_back(m_TaskCount);
        m_TaskCount += phase.taskCount;
        m_Phases.push_back(std::move(phase));
    }
    m_Finished.store(0);
    m_Next.store(0);
}

// Takes the next task, waits until all tasks of earlier phases have finished, runs it, and returns
// false once none are left. Threads call it in a loop, which lets phases follow each other without
// a new hand-out to the processor.
bool MultithreadCpuWorkerCommon::DoNextTask(int threadIndex)
{
    // The atomic add gives each index to exactly one thread. The counter may run past the total;
    // those calls just return false.
    const size_t task = m_Next.fetch_add(1);
    if (task >= m_TaskCount)
        return false;
    // The last phase that starts at or before the task owns it: with starts 0, 2 and 7, task 5
    // belongs to phase 1.
    size_t phase = m_Phases.size() - 1;
    while (m_PhaseStart[phase] > task)
        --phase;
    const size_t start = m_PhaseStart[phase];
    // Every task ahead of this one has been handed out and is running: the
    // wait ends once the longest of them does.
    auto ready = [&] { return m_Finished.load(std::memory_order_acquire) >= start; };
    // A short spin comes first because phases are often close to done; the condition variable
    // takes over for longer waits.
    if (!ready() && !Geo::SpinBriefly(ready))
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_PhaseDone.wait(lock, ready);
    }
    // Bodies see an index counted from the start of their own phase.
    m_Phases[phase].body(task - start, threadIndex);
    // The release half makes this task's results visible to threads whose acquire load in ready
    // sees the new count.
    const size_t finished = m_Finished.fetch_add(1, std::memory_order_acq_rel) + 1;
    // Each add returns a different number, so just one thread sees the count that completes the
    // phase and does the waking. After the last phase nobody waits.
    if (finished == start + m_Phases[phase].taskCount && phase + 1 < m_Phases.size())
    {
        // Taken so that a thread between its last look and its wait cannot
        // miss the signal.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_PhaseDone.notify_all();
    }
    return true;
}

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void*) : m_Properties(properties)
{
    m_Worker = UpdateManagerWorkerProperties{1, 1.0f, 1.0f, 0.75f, 1.0f, 0.0625f, 1.0f, {false, false, true, true, true, false}};
}

// Joins the worker before any release, because a running solve holds pointers to the systems and
// sets. The task processor goes last, since the worker's exit still calls its Shutdown.
MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    StopWorking();
    for (auto& s : m_Systems)
        s.second->Release();
    for (auto& p : m_ProbeSets)
        p.second->Release();
    m_Systems.clear();
    m_ProbeSets.clear();
    if (m_Properties.m_TaskProcessor)
        m_Properties.m_TaskProcessor->Release();
}

// Counterpart of an allocation with Geo::AlignedMalloc, as in CpuSystem::Release.
void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::AlignedFree(this);
}

// Constructs in aligned memory, which CpuSystem::Release gives back with Geo::AlignedFree.
CpuSystem* MultithreadCpuUpdateManager::AllocateSystemInternal()
{
    void* block = Geo::AlignedMalloc(sizeof(CpuSystem), 16, "CpuSystem");
    return block ? new (block) CpuSystem() : nullptr;
}

// Returns a system that is not yet part of any solve; EnqueueAddSystem does that. A system that
// fails halfway is released here, so null leaves nothing behind.
CpuSystem* MultithreadCpuUpdateManager::AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                                                       const PrecomputedVisibilityData* visibility, int)
{
    if (!core || !workspace)
        return nullptr;
    CpuSystem* system = AllocateSystemInternal();
    if (!system)
        return nullptr;
    if (!system->Init(core, workspace, visibility) || !system->AllocateSolutionSpaces(m_Properties.m_TextureAllocator))
    {
        system->Release();
        return nullptr;
    }
    return system;
}

// Keeps both pointers. Publish writes 12 floats per probe to output, so that memory must be large
// enough and stay valid as long as the set is in use.
BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, bool, const void*, int, float* output)
{
    if (!core || !output)
        return nullptr;
    BaseProbeSet* set = new BaseProbeSet();
    set->m_Core = core;
    set->m_Output = output;
    return set;
}

bool MultithreadCpuUpdateManager::HasCubeMap(Geo::GeoGuid) const { return false; }

// The one way into the worker's state. While no worker thread exists there is nothing to race
// with, and the command runs before this returns; afterwards it is queued and runs later, in the
// order of the calls.
void MultithreadCpuUpdateManager::Execute(std::function<void()> command)
{
    if (!m_Thread.joinable())
    {
        command();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Queue.push_back(std::move(command));
        // Raised under the same lock as the push, so the count covers queued commands as well as
        // the one running.
        m_Unfinished.fetch_add(1);
    }
    m_QueueSignal.notify_one();
}

void MultithreadCpuUpdateManager::EnqueueFunction(std::function<void()> function) { Execute(std::move(function)); }

// Runs commands one at a time until told to quit. The task processor is initialised and shut down
// on this same thread, around all solves.
void MultithreadCpuUpdateManager::ThreadMain()
{
    if (m_Properties.m_TaskProcessor)
        m_Properties.m_TaskProcessor->Init();
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    for (;;)
    {
        if (m_Queue.empty() && !m_Quit)
        {
            // The lock is dropped for the spin, or no host call could queue the command being
            // waited for.
            lock.unlock();
            Geo::SpinBriefly([this] { return m_Unfinished.load() > 0; });
            lock.lock();
        }
        m_QueueSignal.wait(lock, [this] { return m_Quit || !m_Queue.empty(); });
        // Quitting waits for an empty queue, so commands queued before StopWorking still run.
        if (m_Queue.empty() && m_Quit)
            break;
        std::function<void()> command = std::move(m_Queue.front());
        m_Queue.pop_front();
        // Set before unlocking: the queue may now be empty although this command has yet to run,
        // and FlushCommands must not take that for idle.
        m_Busy = true;
        // Commands run without the queue lock, so the host can queue more during a long solve.
        lock.unlock();
        command();
        lock.lock();
        m_Busy = false;
        m_Unfinished.fetch_sub(1);
        if (m_Queue.empty())
            m_IdleSignal.notify_all();
    }
    lock.unlock();
    if (m_Properties.m_TaskProcessor)
        m_Properties.m_TaskProcessor->Shutdown();
}

// Returns once all queued commands have run, then hands over what the last solve staged. Without a
// worker thread the commands have run already, and only the publishing remains.
void MultithreadCpuUpdateManager::FlushCommands()
{
    if (m_Thread.joinable())
    {
        // The spin only shortens the usual wait; the condition below decides.
        Geo::SpinBriefly([this] { return m_Unfinished.load() == 0; });
        std::unique_lock<std::mutex> lock(m_QueueMutex);
        m_IdleSignal.wait(lock, [this] { return m_Queue.empty() && !m_Busy; });
    }
    Publish();
}

// Copies staged outputs into the memory the host reads, and marks them as updated. Called from
// Update and FlushCommands, so the host's memory does not change at other times.
void MultithreadCpuUpdateManager::Publish()
{
    // A running solve is still writing the staging buffers.
    if (m_SolveInFlight.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (auto& entry : m_Systems)
    {
        CpuSystem& s = *entry.second;
        const size_t row = size_t(s.m_Core->outputWidth) * 4;
        for (int type = 0; type < 2; ++type)
        {
            if (!s.m_StagedReady[type])
                continue;
            // Cleared first, so a result that cannot be copied is dropped instead of being tried
            // again each frame.
            s.m_StagedReady[type] = false;
            uint8_t* out = s.GetOutputPointer(type);
            // The staged image has to cover the whole output, or the row copies below would read
            // past its end.
            if (!out || s.m_Staged[type].size() < row * size_t(s.m_Core->outputHeight))
                continue;
            const int pitch = s.GetOutputPitchInBytes(type);
            // Copied by row, as the destination has its own pitch while the staged image is
            // packed.
            for (int y = 0; y < s.m_Core->outputHeight; ++y)
                memcpy(out + size_t(y) * size_t(pitch), s.m_Staged[type].data() + size_t(y) * row, row);
            s.MarkUpdate(type, true);
        }
    }
    for (auto& entry : m_ProbeSets)
    {
        BaseProbeSet& set = *entry.second;
        if (!set.m_StagedReady)
            continue;
        set.m_StagedReady = false;
        // The staged array holds the complete set, so unchanged probes are copied along with the
        // changed ones.
        memcpy(set.m_Output, set.m_Staged.data(), set.m_Staged.size() * sizeof(float));
        set.m_Updated.store(true);
    }
}

// Lets the worker drain its queue and joins it.
void MultithreadCpuUpdateManager::StopWorking()
{
    if (m_Thread.joinable())
    {
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_Quit = true;
        }
        m_QueueSignal.notify_one();
        m_Thread.join();
        // Reset so that a later Update can start a new thread that does not quit at once.
        m_Quit = false;
    }
    // With the worker joined, no command can add to the removed lists any more.
    DestroyRemoved();
}

// Frees what commands took out of the maps. Those commands and Solve run on the same thread, one
// after another, so a solve that used an entry has ended before the entry is listed, and later
// solves no longer find it.
void MultithreadCpuUpdateManager::DestroyRemoved()
{
    std::vector<CpuSystem*> systems;
    std::vector<BaseProbeSet*> sets;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        // Swapped out under the lock and released outside it, to keep the lock short.
        systems.swap(m_RemovedSystems);
        sets.swap(m_RemovedProbeSets);
    }
    for (CpuSystem* s : systems)
        s->Release();
    for (BaseProbeSet* p : sets)
        p->Release();
}

// The host's call once per frame: frees removed objects, publishes the last finished solve, and
// queues the next. Results therefore appear at the earliest one call after their solve was queued.
void MultithreadCpuUpdateManager::Update()
{
    DestroyRemoved();
    // Read once: a solve that ends after this is published by the next call,
    // never half way through the one queued below.
    const bool solving = m_SolveInFlight.load(std::memory_order_acquire);
    if (!solving)
        Publish();
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        for (auto& s : m_Systems)
            s.second->UpdateGpuTexture();
    }
    // Started here and not in the constructor, so everything enqueued before the first frame is
    // applied directly.
    if (!m_Thread.joinable())
        m_Thread = std::thread([this] { ThreadMain(); });
    // One solve at a time: a frame that comes while it runs queues nothing, so
    // solves slower than frames never pile up in the queue.
    if (solving)
        return;
    // Set before queueing: the worker may finish the solve, and clear the flag, before Execute
    // returns.
    m_SolveInFlight.store(true);
    Execute([this] { Solve(); });
}

// Hands the system over to the manager, which releases it when it is removed, replaced or the
// manager is destroyed. Adding the same pointer again changes nothing.
bool MultithreadCpuUpdateManager::EnqueueAddSystem(CpuSystem* system)
{
    if (!system || !system->GetCore())
        return false;
    // A second map for the host's thread: it changes at the time of the call, while m_Systems
    // follows only when the command runs.
    m_HostSystems[system->GetId()] = system;
    Execute([this, system] {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        auto it = m_Systems.find(system->GetId());
        // Another system under the same GUID is retired, not freed here; DestroyRemoved does that
        // on the host's next Update.
        if (it != m_Systems.end() && it->second != system)
            m_RemovedSystems.push_back(it->second);
        m_Systems[system->GetId()] = system;
    });
    return true;
}

// As with systems, a different set under the same GUID is retired and the manager takes over the
// new one.
bool MultithreadCpuUpdateManager::EnqueueAddProbeSet(BaseProbeSet* set)
{
    if (!set || !set->GetCore())
        return false;
    Execute([this, set] {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        auto it = m_ProbeSets.find(set->GetId());
        if (it != m_ProbeSets.end() && it->second != set)
            m_RemovedProbeSets.push_back(it->second);
        m_ProbeSets[set->GetId()] = set;
        // The new set has written nothing yet: the systems it reads are not
        // settled until the next solve fills it.
        for (const Geo::GeoGuid& source : set->GetCore()->systems)
        {
            auto system = m_Systems.find(source);
            if (system != m_Systems.end())
                system->second->m_Lighting.m_Static = false;
        }
    });
    return true;
}

void MultithreadCpuUpdateManager::EnqueueRemoveSystem(Geo::GeoGuid guid, int)
{
    // Erased at once, so albedo images sent after this call are no longer copied for the system.
    m_HostSystems.erase(guid);
    Execute([this, guid] {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        auto it = m_Systems.find(guid);
        // Removing an unknown GUID is allowed and does nothing.
        if (it == m_Systems.end())
            return;
        m_RemovedSystems.push_back(it->second);
        m_Systems.erase(it);
    });
}

void MultithreadCpuUpdateManager::EnqueueRemoveProbeSet(Geo::GeoGuid guid, int)
{
    Execute([this, guid] {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        auto it = m_ProbeSets.find(guid);
        if (it == m_ProbeSets.end())
            return;
        m_RemovedProbeSets.push_back(it->second);
        m_ProbeSets.erase(it);
    });
}

void MultithreadCpuUpdateManager::EnqueueRemoveCubeMap(Geo::GeoGuid, int) {}

void MultithreadCpuUpdateManager::EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    Execute([this, properties] {
        // Written on the worker between solves, so one solve sees one set of values throughout.
        // The bounce and output scales change the results, hence the marking.
        m_Worker = properties;
        MarkAllInputsChanged();
    });
}

// Solve reads the counter like this: 0 leaves the system out, a negative value solves it each time
// but stops writing once it settles, and a positive value writes that many times.
void MultithreadCpuUpdateManager::EnqueueSetAllUpdateCounters(int counter)
{
    Execute([this, counter] {
        for (auto& s : m_Systems)
            s.second->SetUpdateCounter(counter);
    });
}

void MultithreadCpuUpdateManager::EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseSystem::*setter)(Geo::GeoGuid), Geo::GeoGuid value)
{
    Execute([this, guid, setter, value] {
        auto it = m_Systems.find(guid);
        if (it != m_Systems.end())
        {
            (it->second->*setter)(value);
            // A system may now refer to another environment, which is part of its direct light.
            it->second->m_InputsChanged = true;
        }
    });
}

void MultithreadCpuUpdateManager::EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseProbeSet::*setter)(Geo::GeoGuid), Geo::GeoGuid value)
{
    Execute([this, guid, setter, value] {
        auto it = m_ProbeSets.find(guid);
        if (it != m_ProbeSets.end())
            (it->second->*setter)(value);
    });
}

void MultithreadCpuUpdateManager::EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseSystem::*setter)(const SystemAlbedoData&),
                                                            const SystemAlbedoData& value)
{
    // A system the host has not queued for adding has nothing to map the
    // images by (and the command would find no system): no texels are taken.
    size_t bytes = 0;
    auto known = m_HostSystems.find(guid);
    if (known != m_HostSystems.end() && known->second->GetAlbedoWorkspace())
        bytes = known->second->GetAlbedoWorkspace()->texelCluster.size() * 4;
    // Takes four bytes per albedo texel. The copies are made during the call, so the host may
    // reuse or free its images as soon as it returns.
    auto copy = [bytes](const uint8_t* image) { return image && bytes ? std::vector<uint8_t>(image, image + bytes) : std::vector<uint8_t>(); };
    std::vector<uint8_t> albedo = copy(value.m_Albedo), emissive = copy(value.m_Emissive);
    SystemAlbedoData record = value;
    Execute([this, guid, setter, record, albedo, emissive]() mutable {
        // The pointers are set when the command runs, because the vectors move along with the
        // lambda; addresses taken earlier would refer to the outer vectors. An empty copy stands
        // for a null image.
        record.m_Albedo = albedo.empty() ? nullptr : albedo.data();
        record.m_Emissive = emissive.empty() ? nullptr : emissive.data();
        std::lock_guard<std::mutex> lock(m_StateMutex);
        auto it = m_Systems.find(guid);
        if (it != m_Systems.end())
            (it->second->*setter)(record);
    });
}

// Cleans a copy of the light and replaces the stored one. A single NaN would otherwise spread
// through the exitance of every cluster it reaches and stay there over later solves.
void MultithreadCpuUpdateManager::EnqueueUpdateLight(Geo::GeoGuid guid, const InputLight& source, bool, bool, int, int)
{
    InputLight light = source;
    bool corrected = ZeroNonFinite(light.m_Position, 4);
    // The call stands before the || so that it runs even after an earlier correction.
    corrected = ZeroNonFinite(light.m_Direction, 4) || corrected;
    corrected = ZeroNonFinite(light.m_Colour, 4) || corrected;
    corrected = ZeroNonFinite(&light.m_Radius, 1) || corrected;
    corrected = ZeroNonFinite(&light.m_CosOuterAngle, 1) || corrected;
    corrected = ZeroNonFinite(&light.m_CosInnerAngle, 1) || corrected;
    // One warning per light, or a host that sends the light each frame would flood the log.
    if (corrected && std::find(m_WarnedLights.begin(), m_WarnedLights.end(), guid) == m_WarnedLights.end())
    {
        m_WarnedLights.push_back(guid);
        Geo::Log(Geo::kLogWarning, ("Realtime GI: light " + guid.ToString() + " has values that are not finite; they are taken as 0.").c_str());
    }
    Execute([this, guid, light] {
        m_LightCommands.fetch_add(1);
        // Adds the light or overwrites the one with this GUID. Each system is marked, as lights
        // are not tied to systems.
        m_Lights[guid] = light;
        MarkAllInputsChanged();
    });
}

void MultithreadCpuUpdateManager::EnqueueRemoveLight(Geo::GeoGuid guid)
{
    Execute([this, guid] {
        m_LightCommands.fetch_add(1);
        // Erasing an unknown light leaves the systems settled.
        if (m_Lights.erase(guid))
            MarkAllInputsChanged();
    });
}

void MultithreadCpuUpdateManager::EnqueueRemoveAllLights()
{
    Execute([this] {
        m_Lights.clear();
        MarkAllInputsChanged();
    });
}

// Takes six square faces of four floats per texel: resolution 16 reads 6144 floats. Anything
// outside 1 to 256, or null data, is ignored.
void MultithreadCpuUpdateManager::EnqueueUpdateEmissiveEnvironment(Geo::GeoGuid guid, int resolution, const float* data)
{
    if (resolution <= 0 || resolution > 256 || !data)
        return;
    std::vector<float> copy(data, data + size_t(resolution) * resolution * 6 * 4);
    if (ZeroNonFinite(copy.data(), copy.size()))
        Geo::Log(Geo::kLogWarning, "Realtime GI: the emissive environment has values that are not finite; they are taken as 0.");
    Execute([this, guid, resolution, copy] {
        // Texels and resolution change in one command, so ComputeDirect never pairs one with an
        // older other.
        m_Environments[guid] = copy;
        m_EnvironmentResolution[guid] = resolution;
        MarkAllInputsChanged();
    });
}

void MultithreadCpuUpdateManager::EnqueueRemoveEmissiveEnvironment(Geo::GeoGuid guid)
{
    Execute([this, guid] {
        m_Environments.erase(guid);
        m_EnvironmentResolution.erase(guid);
        MarkAllInputsChanged();
    });
}

// Queues no solve itself; the one from the next Update then recomputes direct light for each
// system it includes.
void MultithreadCpuUpdateManager::EnqueueSetDoFullSolveNextFrame() { Execute([this] { MarkAllInputsChanged(); }); }

// Variant that gets the workspace from the caller instead of from the system. False means the
// sizes do not match and nothing was queued; a GUID that is unknown when the command runs is
// passed over silently.
bool MultithreadCpuUpdateManager::EnqueueSetSystemAlbedoData(Geo::GeoGuid guid, const TextureAlbedoWorkspaceMaterialData* workspace,
                                                             const SystemAlbedoData& data, int width, int height)
{
    if (!workspace || width != workspace->width || height != workspace->height || width < 0 || height < 0)
        return false;
    size_t bytes = size_t(width) * height * 4;
    // The zeroes matter for emission: a null emission image is applied as black, whereas a null
    // albedo image leaves the clusters' albedo alone.
    std::vector<uint8_t> albedo(bytes, 0), emission(bytes, 0);
    if (data.m_Albedo)
        memcpy(albedo.data(), data.m_Albedo, bytes);
    if (data.m_Emissive)
        memcpy(emission.data(), data.m_Emissive, bytes);
    // Copied so that the command does not depend on the workspace still existing when it runs.
    std::vector<int32_t> map = workspace->texelCluster;
    float range = data.m_EmissiveRange;
    bool hasAlbedo = data.m_Albedo != nullptr;
    Execute([this, guid, albedo, emission, map, range, hasAlbedo] {
        auto it = m_Systems.find(guid);
        if (it == m_Systems.end())
            return;
        CpuSystem& s = *it->second;
        AverageAlbedoIntoClusters(map, hasAlbedo ? albedo.data() : nullptr, emission.data(), range, s.m_Albedo, s.m_Emission);
        s.m_InputsChanged = true;
    });
    return true;
}

void MultithreadCpuUpdateManager::MarkAllInputsChanged()
{
    // A changed system is not static until a solve has run on it.
    for (auto& s : m_Systems)
    {
        s.second->m_InputsChanged = true;
        s.second->m_Lighting.m_Static = false;
    }
}

// Copies the light out and leaves out untouched when the GUID is unknown.
bool MultithreadCpuUpdateManager::FindLight(Geo::GeoGuid guid, InputLight& out) const
{
    auto it = m_Lights.find(guid);
    if (it == m_Lights.end())
        return false;
    out = it->second;
    return true;
}

// Both maps must hold the GUID, otherwise neither output is written.
bool MultithreadCpuUpdateManager::FindEmissiveEnvironment(Geo::GeoGuid guid, int& resolution, std::vector<float>& texels) const
{
    auto it = m_Environments.find(guid);
    auto size = m_EnvironmentResolution.find(guid);
    if (it == m_Environments.end() || size == m_EnvironmentResolution.end())
        return false;
    resolution = size->second;
    texels = it->second;
    return true;
}

CpuSystem* MultithreadCpuUpdateManager::FindSystem(Geo::GeoGuid guid) const
{
    auto it = m_Systems.find(guid);
    return it == m_Systems.end() ? nullptr : it->second;
}

// Runs all phases to the end before returning; Solve relies on that, since the bodies refer to its
// local variables.
void MultithreadCpuUpdateManager::RunPhases(std::vector<MultithreadCpuWorkerCommon::Phase> phases)
{
    TaskProcessor* tp = m_Properties.m_TaskProcessor;
    MultithreadCpuWorkerCommon worker;
    worker.Begin(std::move(phases));
    if (worker.m_TaskCount == 0)
        return;
    // Without a usable processor, or when called off the worker thread as before the first Update,
    // the caller runs everything. Tasks then come in phase order, so the wait in DoNextTask is
    // always satisfied.
    if (!tp || !m_Thread.joinable() || std::this_thread::get_id() != m_Thread.get_id() || tp->GetNumThreads() <= 0)
    {
        while (worker.DoNextTask(0))
        {
        }
        return;
    }
    // One descriptor per thread, all pointing to the same worker, so the threads share one task
    // counter and differ only in their index.
    std::vector<TaskDescriptor> tasks(size_t(tp->GetNumThreads()));
    for (size_t i = 0; i < tasks.size(); ++i)
        tasks[i] = TaskDescriptor{&worker, nullptr, int(i)};
    tp->Run(tasks.data(), L"Enlighten solve");
}

// Averages the light at each input point into its cluster, from lamps and from the environment. It
// writes only this system's arrays and otherwise reads shared state, so several systems can run at
// once.
void MultithreadCpuUpdateManager::ComputeDirect(CpuSystem& s)
{
    const InputWorkspace& ws = *s.m_Workspace;
    size_t clusters = size_t(s.m_Core->numClusters);
    std::vector<float> direct(clusters * 3, 0), env(clusters * 3, 0);
    std::vector<int> count(clusters, 0);
    // The environment's six face means.
    float faces[6][3] = {};
    bool haveEnvironment = false;
    // A system refers to its environment by GUID; when that GUID is not stored, the sky adds
    // nothing.
    auto envIt = m_Environments.find(s.m_Environment);
    if (envIt != m_Environments.end())
    {
        haveEnvironment = true;
        int n = m_EnvironmentResolution[s.m_Environment];
        size_t perFace = size_t(n) * n;
        for (int f = 0; f < 6; ++f)
        {
            // Faces lie one after another, four floats per texel, of which the first three are
            // used.
            for (size_t t = 0; t < perFace; ++t)
                for (int k = 0; k < 3; ++k)
                    faces[f][k] += envIt->second[(f * perFace + t) * 4 + k];
            for (int k = 0; k < 3; ++k)
                faces[f][k] /= float(perFace);
        }
    }
    // Built once: a light without a table of its own uses the default one
    // at every point.
    const InputLightFalloffTable fallback;
    // The enabled lights of the kinds lit here, in the map's order, with
    // their falloff table and spot cone cosines, gathered once for all points.
    struct GatheredLight
    {
        const InputLight* light;
        const float* table;
        float outer, inner;
    };
    std::vector<GatheredLight> lights;
    lights.reserve(m_Lights.size());
    for (const auto& entry : m_Lights)
    {
        const InputLight& l = entry.second;
        if (!l.m_Enabled || (l.m_Type != LIGHT_TYPE_DIRECTIONAL_LIGHT && l.m_Type != LIGHT_TYPE_POINT_LIGHT && l.m_Type != LIGHT_TYPE_SPOT_LIGHT))
            continue;
        // Refers to fallback's table by pointer, so fallback has to live as long as the list.
        GatheredLight g = {&l, (l.m_FalloffTable ? *l.m_FalloffTable : fallback).m_Table, 0.0f, 0.0f};
        if (l.m_Type == LIGHT_TYPE_SPOT_LIGHT)
        {
            // Despite their names, the fields are used as full cone angles in radians: 1.0472, or
            // 60 degrees, gives cos(30 degrees), about 0.866.
            g.outer = std::cos(l.m_CosOuterAngle * 0.5f);
            g.inner = std::cos(l.m_CosInnerAngle * 0.5f);
        }
        lights.push_back(g);
    }
    for (size_t i = 0; i < ws.points.size(); ++i)
    {
        const InputPoint& p = ws.points[i];
        float sky[3] = {0, 0, 0};
        // The direction to the light in three scalars rather than an array,
        // so that it stays in registers (the same operations in the same
        // order as Dot).
        float lr = 0, lg = 0, lb = 0;
        for (const GatheredLight& gathered : lights)
        {
            const InputLight& l = *gathered.light;
            float tx, ty, tz;
            float attenuation = 1.0f;
            if (l.m_Type == LIGHT_TYPE_DIRECTIONAL_LIGHT)
            {
                // The light's direction is the way it shines; the vector towards it is the
                // opposite.
                tx = -l.m_Direction[0];
                ty = -l.m_Direction[1];
                tz = -l.m_Direction[2];
                float len = std::sqrt(tx * tx + ty * ty + tz * tz);
                // A light without direction, for example after its values were set to 0, is
                // skipped instead of dividing by zero.
                if (len <= 0)
                    continue;
                tx /= len;
                ty /= len;
                tz /= len;
                const float toLight[3] = {tx, ty, tz};
                // Only directional light is dimmed by the stored visibility, which tells how open
                // a point is to far away, not what lies between it and a lamp.
                attenuation = Openness(s.m_Visibility, i, toLight);
            }
            else
            {
                tx = l.m_Position[0] - p.position[0];
                ty = l.m_Position[1] - p.position[1];
                tz = l.m_Position[2] - p.position[2];
                float dist = std::sqrt(tx * tx + ty * ty + tz * tz);
                // The negated test also turns away a NaN radius.
                if (dist <= 0 || !(l.m_Radius > 0))
                    continue;
                tx /= dist;
                ty /= dist;
                tz /= dist;
                // The table runs over distance as a share of the radius, so it gives 0 from the
                // radius outwards.
                attenuation = LookupFalloff(gathered.table, dist / l.m_Radius);
                if (l.m_Type == LIGHT_TYPE_SPOT_LIGHT)
                {
                    // Cosine between the spot's axis and the ray to the point. m_Direction is not
                    // normalised here, so it has to have unit length.
                    float cosAngle = -(tx * l.m_Direction[0] + ty * l.m_Direction[1] + tz * l.m_Direction[2]);
                    const float outer = gathered.outer, inner = gathered.inner;
                    // With outer 0.5 and inner 0.9, a cosine of 0.7 is halfway and gives 0.5. The
                    // lower bound on the divisor guards nearly equal cones.
                    float cone = cosAngle >= inner ? 1.0f : cosAngle <= outer ? 0.0f : (cosAngle - outer) / std::max(1e-6f, inner - outer);
                    attenuation *= cone;
                }
            }
            // Surfaces facing away receive nothing instead of negative light.
            float ndl = std::max(0.0f, p.normal[0] * tx + p.normal[1] * ty + p.normal[2] * tz);
            lr += l.m_Colour[0] * ndl * attenuation;
            lg += l.m_Colour[1] * ndl * attenuation;
            lb += l.m_Colour[2] * ndl * attenuation;
        }
        const float light[3] = {lr, lg, lb};
        if (haveEnvironment)
            for (int a = 0; a < 6; ++a)
            {
                float d = std::max(0.0f, Dot(p.normal, kAxes[a]));
                // Squared components of the unit normal add up to 1, so an open point facing +y
                // gets exactly that face's mean. The index needs no check, because Init keeps only
                // visibility with one entry per point.
                float w = d * d * (s.m_Visibility ? s.m_Visibility->openness[i * 6 + a] / 255.0f : 1.0f);
                for (int k = 0; k < 3; ++k)
                    sky[k] += faces[a][k] * w;
            }
        // Used as an index without a check: each point's cluster must lie below numClusters.
        int c = p.cluster;
        ++count[c];
        for (int k = 0; k < 3; ++k)
        {
            // Direct light includes the sky, since both are reflected. The sky is also summed
            // apart because the irradiance output adds it, but leaves the lamps out.
            direct[c * 3 + k] += light[k] + sky[k];
            env[c * 3 + k] += sky[k];
        }
    }
    for (size_t c = 0; c < clusters; ++c)
        for (int k = 0; k < 3; ++k)
        {
            // The mean over the points, so their number does not change the brightness; a cluster
            // without points stays black.
            s.m_Lighting.m_Direct[c * 3 + k] = count[c] ? direct[c * 3 + k] / count[c] : 0.0f;
            s.m_Lighting.m_Environment[c * 3 + k] = count[c] ? env[c * 3 + k] / count[c] : 0.0f;
        }
}

// One step for all active systems, then the probes. Each phase starts only after the previous one
// has finished everywhere, which lets its tasks read what that one wrote without locks. Each
// Jacobi step carries light one bounce further, so results converge over successive calls.
void MultithreadCpuUpdateManager::Solve()
{
    std::vector<CpuSystem*> systems;
    std::vector<BaseProbeSet*> sets;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        // Pointers are gathered under the lock and used without it: commands that remove systems
        // wait on this same thread until the solve is over.
        for (auto& s : m_Systems)
            if (s.second->m_UpdateCounter != 0)
                systems.push_back(s.second);
        for (auto& p : m_ProbeSets)
            sets.push_back(p.second);
    }
    // Direct light only changes with the inputs.
    std::vector<CpuSystem*> changed;
    // Decided before the phases start, since the output phase resets the flag.
    for (CpuSystem* s : systems)
        if (s->m_InputsChanged)
            changed.push_back(s);
    // The phases of the solve, handed to the threads at once: direct light,
    // the Jacobi step, the outputs (settling and staging per system, the
    // clusters' values per cluster range, the texels per system), the probes.
    std::vector<MultithreadCpuWorkerCommon::Phase> phases;
    phases.push_back({changed.size(), [&](size_t i, int) { ComputeDirect(*changed[i]); }});

    // The Jacobi step, split into cluster ranges over every system.
    struct Range
    {
        CpuSystem* system;
        size_t index;  // in systems
        int begin, end;
    };
    std::vector<Range> ranges;
    // Spans all systems so that small and large ones share the threads: 40 clusters become 0 to
    // 16, 16 to 32 and 32 to 40.
    for (size_t i = 0; i < systems.size(); ++i)
        for (int c = 0; c < systems[i]->m_Core->numClusters; c += kClustersPerTask)
            ranges.push_back({systems[i], i, c, std::min(c + kClustersPerTask, systems[i]->m_Core->numClusters)});
    const float bounce = m_Worker.m_BounceScale;
    // Reads m_Exitance and writes m_NextExitance. Because no task writes what another reads, the
    // order of the ranges does not affect the result.
    phases.push_back({ranges.size(), [&](size_t r, int) {
        CpuSystem& s = *ranges[r].system;
        const RadSystemCore& core = *s.m_Core;
        for (int c = ranges[r].begin; c < ranges[r].end; ++c)
        {
            // Three running sums rather than an array of them, so that they
            // stay in registers over the row (the same sums in the same order).
            const float* exitance = s.m_Exitance.data();
            float r = 0, g = 0, b = 0;
            for (int f = core.rowStart[c]; f < core.rowStart[c + 1]; ++f)
            {
                const FormFactor& ff = core.formFactors[f];
                const float* source = exitance + size_t(ff.target) * 3;
                r += ff.value * source[0];
                g += ff.value * source[1];
                b += ff.value * source[2];
            }
            const float incident[3] = {r, g, b};
            for (int k = 0; k < 3; ++k)
            {
                s.m_Incident[c * 3 + k] = incident[k];
                // Emission plus reflected light: albedo 0.5, direct 1, bounce 1 and incident 0.4
                // give 0.7 for a cluster that does not emit.
                s.m_NextExitance[c * 3 + k] = s.m_Emission[c * 3 + k] + s.m_Albedo[c * 3 + k] * (s.m_Lighting.m_Direct[c * 3 + k] + bounce * incident[k]);
            }
        }
    }});

    // Outputs: a system whose exitance settled and whose inputs did not change
    // is static and writes nothing.
    const float scale = m_Worker.m_IndirectOutputScale;
    const float threshold = 1e-4f * std::max(0.0f, m_Worker.m_TemporalCoherenceThreshold);
    // Per system: whether this solve writes its outputs, and its clusters'
    // encoded values on the way to its texels.
    struct OutputWork
    {
        bool writes = false;
        uint8_t* irradiance = nullptr;
        uint8_t* direction = nullptr;
        std::vector<float> luminance;
        std::vector<uint8_t> clusterRgbm, clusterDirection;
    };
    std::vector<OutputWork> work(systems.size());
    // Runs once per system after all its ranges are done; the swap below would otherwise mix old
    // and new exitance.
    phases.push_back({systems.size(), [&](size_t i, int) {
        CpuSystem& s = *systems[i];
        const RadSystemCore& core = *s.m_Core;
        float change = 0;
        for (size_t v = 0; v < s.m_Exitance.size(); ++v)
            change = std::max(change, std::fabs(s.m_NextExitance[v] - s.m_Exitance[v]));
        // From here on m_Exitance is the new state, which the direction and probe phases read.
        s.m_Exitance.swap(s.m_NextExitance);
        bool wasChanged = s.m_InputsChanged;
        s.m_InputsChanged = false;
        s.m_LastChange = change;
        // A solve with changed inputs never counts as settled, even when nothing moved, so the
        // outputs are written at least once after each change.
        bool settled = !wasChanged && change <= threshold;
        s.m_Lighting.m_Static = settled;
        // Light from other clusters plus the sky; direct lamp light is left out of the output.
        for (int c = 0; c < core.numClusters; ++c)
            for (int k = 0; k < 3; ++k)
                s.m_Irradiance[c * 3 + k] = scale * (s.m_Incident[c * 3 + k] + s.m_Lighting.m_Environment[c * 3 + k]);
        // A positive counter asks for writes and gets them even when settled.
        if (settled && s.m_UpdateCounter < 0)
            return;
        // Into the staging buffers of the outputs the host gave memory for;
        // Publish copies them there once the solve has ended.
        OutputWork& out = work[i];
        out.writes = true;
        const size_t texels = size_t(core.outputWidth) * size_t(core.outputHeight);
        if (s.GetOutputPointer(ENLIGHTEN_OUTPUT_IRRADIANCE))
        {
            // Sized here, in a task that has the system to itself, so the later phases can write
            // without reallocating.
            s.m_Staged[ENLIGHTEN_OUTPUT_IRRADIANCE].resize(texels * 4);
            out.irradiance = s.m_Staged[ENLIGHTEN_OUTPUT_IRRADIANCE].data();
        }
        if (s.GetOutputPointer(ENLIGHTEN_OUTPUT_DIRECTIONAL))
        {
            s.m_Staged[ENLIGHTEN_OUTPUT_DIRECTIONAL].resize(texels * 4);
            out.direction = s.m_Staged[ENLIGHTEN_OUTPUT_DIRECTIONAL].data();
        }
        // Every texel of a cluster shows the cluster's values: they are
        // encoded once per cluster, not once per texel.
        out.clusterRgbm.resize(size_t(core.numClusters) * 4);
        out.clusterDirection.resize(size_t(core.numClusters) * 4);
        // Each cluster's luminance once, not once for every form factor that
        // reaches it.
        out.luminance.resize(size_t(core.numClusters));
        for (int c = 0; c < core.numClusters; ++c)
            out.luminance[size_t(c)] = Luminance(s.m_Exitance.data() + size_t(c) * 3);
    }});
    // The clusters' values, in the Jacobi step's cluster ranges.
    phases.push_back({ranges.size(), [&](size_t r, int) {
        OutputWork& out = work[ranges[r].index];
        // Settled systems leave their work entry empty; there are no buffers to index.
        if (!out.writes)
            return;
        const CpuSystem& s = *ranges[r].system;
        const RadSystemCore& core = *s.m_Core;
        for (int c = ranges[r].begin; c < ranges[r].end; ++c)
        {
            uint8_t* rgbm = &out.clusterRgbm[size_t(c) * 4];
            uint8_t* d = &out.clusterDirection[size_t(c) * 4];
            EncodeRgbm(&s.m_Irradiance[c * 3], rgbm);
            // Neutral value for a cluster without incoming light: 128 stands for zero on each
            // axis, and alpha 0 says there is no direction.
            d[0] = d[1] = d[2] = 128;
            d[3] = 0;
            float sum[3], total;
            DirectionSums(core.formFactors.data() + core.rowStart[c], core.formFactors.data() + core.rowStart[c + 1], out.luminance.data(), sum,
                          total);
            float len = std::sqrt(Dot(sum, sum));
            if (len > 0 && total > 0)
            {
                // Maps -1 to 1 onto bytes: -1 gives 0, 0 gives 128 and 1 gives 255.
                for (int k = 0; k < 3; ++k)
                    d[k] = uint8_t((sum[k] / len * 0.5f + 0.5f) * 255.0f + 0.5f);
                // How one-sided the light is. The min catches a ratio that rounding pushes just
                // over 1, which would not fit the byte.
                d[3] = uint8_t(std::min(1.0f, len / total) * 255.0f + 0.5f);
            }
        }
    }});
    // The texels, per system.
    phases.push_back({systems.size(), [&](size_t i, int) {
        OutputWork& out = work[i];
        if (!out.writes)
            return;
        CpuSystem& s = *systems[i];
        const RadSystemCore& core = *s.m_Core;
        uint8_t* irr = out.irradiance;
        uint8_t* dir = out.direction;
        const uint8_t kOutside[4] = {0, 0, 0, 0}, kNoDirection[4] = {128, 128, 128, 0};
        const int irrPitch = core.outputWidth * 4, dirPitch = core.outputWidth * 4;
        for (int y = 0; y < core.outputHeight; ++y)
            for (int x = 0; x < core.outputWidth; ++x)
            {
                int c = core.texelCluster[size_t(y) * core.outputWidth + x];
                // Gutters and unused columns carry -1 and get the neutral value of each image.
                const bool inside = c >= 0 && c < core.numClusters;
                if (irr)
                    memcpy(irr + size_t(y) * irrPitch + size_t(x) * 4, inside ? &out.clusterRgbm[size_t(c) * 4] : kOutside, 4);
                if (dir)
                    memcpy(dir + size_t(y) * dirPitch + size_t(x) * 4, inside ? &out.clusterDirection[size_t(c) * 4] : kNoDirection, 4);
            }
        // Marks the staged image as complete. Publish looks at the flag only when no solve is in
        // flight.
        if (irr)
            s.m_StagedReady[ENLIGHTEN_OUTPUT_IRRADIANCE] = true;
        if (dir)
            s.m_StagedReady[ENLIGHTEN_OUTPUT_DIRECTIONAL] = true;
        // Counts written solves only. A counter of 3 lasts three of them and then returns to the
        // standing value, so it does not stop at 0 unless that is the standing value.
        if (s.m_UpdateCounter > 0 && --s.m_UpdateCounter == 0)
            s.m_UpdateCounter = s.m_StandingCounter;
    }});

    // Probes gather the clusters' exitance through their basis weights.
    phases.push_back({sets.size(), [&](size_t i, int) {
        BaseProbeSet& set = *sets[i];
        const RadProbeSetCore& core = *set.m_Core;
        // Resolved once per set, as weights name their system by position in this list. A system
        // that is not loaded stays null and its light is missing from the probes.
        std::vector<const CpuSystem*> sources(core.systems.size(), nullptr);
        for (size_t k = 0; k < core.systems.size(); ++k)
        {
            auto it = m_Systems.find(core.systems[k]);
            sources[k] = it == m_Systems.end() ? nullptr : it->second;
        }
        bool any = false;
        // Three colour channels with four basis values each per probe.
        set.m_Staged.resize(size_t(core.numProbes) * 12);
        for (int p = 0; p < core.numProbes; ++p)
        {
            float sh[12] = {};
            for (int w = core.probeStart[p]; w < core.probeStart[p + 1]; ++w)
            {
                const ProbeWeight& pw = core.weights[w];
                const CpuSystem* src = sources[pw.system];
                // Weights precomputed for a core with more clusters than the loaded one are
                // skipped.
                if (!src || pw.cluster >= src->m_Core->numClusters)
                    continue;
                for (int ch = 0; ch < 3; ++ch)
                    for (int b = 0; b < 4; ++b)
                        sh[ch * 4 + b] += pw.basis[b] * src->m_Exitance[pw.cluster * 3 + ch];
            }
            // The output holds what was last published: the host only reads
            // it while the solve runs.
            if (memcmp(set.m_Output + size_t(p) * 12, sh, sizeof(sh)) != 0)
                any = true;
            memcpy(set.m_Staged.data() + size_t(p) * 12, sh, sizeof(sh));
        }
        // Unchanged sets are not published, so m_Updated is raised only for new values. A single
        // changed probe publishes the whole set.
        set.m_StagedReady = any;
    }});
    // Blocks until the last probe is done; work, ranges and the lists above are captured by
    // reference.
    RunPhases(std::move(phases));
    m_SolveCount.fetch_add(1);
    // Has to come last. The release pairs with the acquire loads in Publish and Update, so whoever
    // sees false also sees the finished staging buffers.
    m_SolveInFlight.store(false, std::memory_order_release);
}
}  // namespace Enlighten

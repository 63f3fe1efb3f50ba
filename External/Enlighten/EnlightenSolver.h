// The solver of our realtime-GI kit: systems, probe sets, lights, the update
// manager with its command thread, and the task processor interface through
// which a solve runs on the host's worker threads.
//
// One update of a system is one Jacobi step of the radiosity equations over
// its clusters:
//   D_c      = direct light and environment at cluster c (mean over its points)
//   I_c      = sum_j F_cj B_j                      (incident bounced light)
//   B'_c     = E_c + albedo_c * (D_c + bounceScale * I_c)
// and its irradiance output texels hold indirectScale * (I_c + Env_c), RGBM
// encoded with range 5. Probes hold SH L1 weighted sums of clusters' exitance.
// Both buffers of a step are kept apart, so the result does not depend on how
// the clusters are split between workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "External/Enlighten/EnlightenData.h"

namespace Enlighten
{
class BaseSystem;
class CpuSystem;
class BaseProbeSet;
class BaseCubeMap;

enum : int
{
    ENLIGHTEN_OUTPUT_IRRADIANCE = 0,
    ENLIGHTEN_OUTPUT_DIRECTIONAL = 1,
    ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES = 5,
};
enum TextureFormat
{
    TextureFormat_A8R8G8B8 = 0,
    TextureFormat_A16B16G16R16F = 1,
    TextureFormat_A32B32G32R32F = 2,
};

struct TextureSubSection
{
    int x, y, width, height;
};

// Where the solver may write a texture's texels, and how they reach the GPU.
class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTextureUpdater() {}
    virtual uint8_t* GetCpuAccessiblePointer(int face) = 0;
    virtual int GetRowPitch() const = 0;
    virtual int GetSlicePitch() const = 0;
    virtual int GetNumMipLevels() const = 0;
    virtual void Update() = 0;
    virtual void Update(const TextureSubSection&) {}
    virtual void UpdateOnWorkerThread() {}
    virtual void UpdateOnWorkerThread(const TextureSubSection&) {}
    virtual bool IsFormat(TextureFormat format) const = 0;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual ~IGpuTexture() {}
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

class IGpuTextureAllocator
{
public:
    virtual ~IGpuTextureAllocator() {}
    virtual IGpuTexture* CreateRenderable(int width, int height, TextureFormat format) = 0;
    virtual IGpuTexture* Create(int width, int height, TextureFormat format) = 0;
    virtual IGpuTexture* CreateCubeMap(int size, TextureFormat format) = 0;
    virtual IGpuTexture* Create3D(int width, int height, int depth, TextureFormat format) = 0;
};

// The range of the RGBM output encoding.
constexpr float kRgbmRange = 5.0f;
// The range emission texels are encoded with.
constexpr float kEmissiveRgbmRange = 97.0f;
// value = rgb * a * range, bytes in the order r, g, b, a; a is the smallest
// step that holds the largest channel, values past the range saturate.
void EncodeRgbm(const float rgb[3], uint8_t out[4], float range = kRgbmRange);
void DecodeRgbm(const uint8_t in[4], float rgb[3], float range = kRgbmRange);

// The 16-entry falloff table of point and spot lights, sampled at
// g_TableSampleIndices (fractions of the range).
struct InputLightFalloffTable
{
    static const float g_TableSampleIndices[16];
    float m_Table[16];
    InputLightFalloffTable();
    // The attenuation at distance / range = s, interpolated; 0 beyond 1.
    float Lookup(float s) const;
};

enum InputLightType : int32_t
{
    LIGHT_TYPE_SPOT_LIGHT = 0,
    LIGHT_TYPE_POINT_LIGHT = 1,
    LIGHT_TYPE_DIRECTIONAL_LIGHT = 2,
};

// A light as the solver takes it: 144 bytes.
struct InputLight
{
    int32_t m_Type;                 // 0
    uint8_t m_Enabled;              // 4
    uint8_t m_Pad0[11];
    float m_Position[4];            // 16
    float m_Direction[4];           // 32, the way the light shines
    float m_Reserved0[8];           // 48
    float m_Colour[4];              // 80, linear, colour x intensity x bounce
    float m_Reserved1;              // 96
    float m_Radius;                 // 100, the range
    float m_CosOuterAngle;          // 104, the outer angle in radians
    float m_CosInnerAngle;          // 108, the inner angle in radians
    float m_Reserved2[6];           // 112
    const InputLightFalloffTable* m_FalloffTable;  // 136
};
static_assert(sizeof(InputLight) == 144, "a light record is 144 bytes");
static_assert(offsetof(InputLight, m_Colour) == 80 && offsetof(InputLight, m_Radius) == 100 && offsetof(InputLight, m_FalloffTable) == 136,
              "light record layout");

// Albedo and emission texels of a system, 4 bytes each in the albedo size;
// emission is RGBM with the given range.
struct SystemAlbedoData
{
    int32_t m_Reserved;
    const uint8_t* m_Albedo;
    const uint8_t* m_Emissive;
    float m_EmissiveRange;
};

// The lighting a system's clusters receive directly: one RGB per cluster.
class InputLightingBuffer
{
public:
    std::vector<float> m_Direct;       // 3 per cluster: lights and environment
    std::vector<float> m_Environment;  // 3 per cluster: the environment's part
    bool m_Static = false;
    bool IsStatic() const { return m_Static; }
};

struct UpdateManagerWorkerProperties
{
    int32_t m_Mode;
    float m_IndirectOutputScale;
    float m_BounceScale;
    float m_Reserved0;
    float m_TemporalCoherenceThreshold;
    float m_Reserved1;
    float m_Reserved2;
    bool m_Flags[6];
};

struct UpdateManagerProperties
{
    IGpuTextureAllocator* m_TextureAllocator;
    int32_t m_Values0[9];
    class TaskProcessor* m_TaskProcessor;
    int32_t m_Values1[5];
    bool m_Flag;
};

// The solver's system. The host derives from CpuSystem to give it output
// memory; the default keeps buffers of its own.
class BaseSystem
{
public:
    virtual ~BaseSystem() {}
    void SetEmissiveEnvironment(Geo::GeoGuid environment) { m_Environment = environment; }
    // Takes the system's albedo and emission from the record's two images
    // (read when the command runs, on the command thread).
    virtual void SetAlbedoData(const SystemAlbedoData& data) { (void)data; }
    Geo::GeoGuid GetId() const { return m_Id; }

protected:
    Geo::GeoGuid m_Id = Geo::GeoGuid::Invalid;
    Geo::GeoGuid m_Environment = Geo::GeoGuid::Invalid;
};

class CpuSystemCommon : public BaseSystem
{
protected:
    std::atomic<uint8_t> m_Pending[ENLIGHTEN_NUM_OUTPUT_TEXTURE_TYPES];
};

class CpuSystem : public CpuSystemCommon
{
public:
    CpuSystem();
    virtual void Release();
    ~CpuSystem() override;
    virtual bool AllocateSolutionSpaces(IGpuTextureAllocator* allocator);
    virtual bool AllocateSolutionSpace(IGpuTextureAllocator* allocator, int outputType, TextureFormat format);
    virtual bool IsStatic() const { return m_Lighting.IsStatic(); }
    virtual uint8_t* GetOutputPointer(int outputType) const;
    virtual int GetOutputPitchInBytes(int outputType) const;
    virtual void MarkUpdate(int outputType, bool flag) { m_Pending[outputType].store(flag ? 1 : 0); }
    virtual bool IsUpdatePending(int outputType) const { return m_Pending[outputType].load() != 0; }
    // Called on the host's main thread inside the manager's Update: turns the
    // finished outputs into uploads. The default just clears the flags.
    virtual void UpdateGpuTexture();
    // A counter above 0 is the number of solves still owed to a host that
    // waits for them (its synchronous update); once they have run, the system
    // goes back to the standing counter last set (-1: every solve, 0: none),
    // so a host that waited once does not leave it out of every later solve.
    virtual void SetUpdateCounter(int counter)
    {
        m_UpdateCounter = counter;
        if (counter <= 0)
            m_StandingCounter = counter;
    }
    int GetUpdateCounter() const { return m_UpdateCounter; }
    virtual InputLightingBuffer* GetInputLightingBuffer() { return &m_Lighting; }
    virtual const InputLightingBuffer* GetInputLightingBuffer() const { return &m_Lighting; }

    // Set up by the manager on allocation.
    bool Init(const RadSystemCore* core, const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility);
    // The map of albedo texels to clusters that SetAlbedoData reads by; the
    // host sets it before the system is added. Without it albedo records are
    // ignored.
    void SetAlbedoWorkspace(const TextureAlbedoWorkspaceMaterialData* workspace) { m_AlbedoWorkspace = workspace; }
    const TextureAlbedoWorkspaceMaterialData* GetAlbedoWorkspace() const { return m_AlbedoWorkspace; }
    void SetAlbedoData(const SystemAlbedoData& data) override;
    // The per-cluster albedo and emission the solve uses (3 per cluster).
    const std::vector<float>& GetClusterAlbedo() const { return m_Albedo; }
    const std::vector<float>& GetClusterEmission() const { return m_Emission; }
    const RadSystemCore* GetCore() const { return m_Core; }
    const InputWorkspace* GetWorkspace() const { return m_Workspace; }
    // The exitance of the clusters after the last update (3 per cluster).
    const std::vector<float>& GetExitance() const { return m_Exitance; }
    // The irradiance output of the last update, before encoding (3 per cluster).
    const std::vector<float>& GetIrradiance() const { return m_Irradiance; }

private:
    friend class MultithreadCpuUpdateManager;
    const RadSystemCore* m_Core = nullptr;
    const InputWorkspace* m_Workspace = nullptr;
    const PrecomputedVisibilityData* m_Visibility = nullptr;
    const TextureAlbedoWorkspaceMaterialData* m_AlbedoWorkspace = nullptr;
    std::vector<float> m_Albedo;       // 3 per cluster; 0.5 grey until albedo is sent
    std::vector<float> m_Emission;     // 3 per cluster
    std::vector<float> m_Exitance;
    std::vector<float> m_NextExitance;
    std::vector<float> m_Irradiance;
    std::vector<float> m_Incident;
    InputLightingBuffer m_Lighting;
    std::vector<uint8_t> m_OwnOutput[2];
    // A solve's texels of the two outputs, tightly packed, and whether the
    // last solve wrote them: written by the solve, copied into the output
    // memory by the host thread when no solve runs (Publish).
    std::vector<uint8_t> m_Staged[2];
    bool m_StagedReady[2] = {false, false};
    int m_UpdateCounter = -1;
    int m_StandingCounter = -1;
    bool m_InputsChanged = true;
    float m_LastChange = 0;
};

class BaseProbeSet
{
public:
    virtual ~BaseProbeSet() {}
    virtual void Release() { delete this; }
    void SetEmissiveEnvironment(Geo::GeoGuid environment) { m_Environment = environment; }
    Geo::GeoGuid GetId() const { return m_Core ? m_Core->header.guid : Geo::GeoGuid::Invalid; }
    // True when an update wrote the output since the last call.
    bool GetAndClearUpdated() { return m_Updated.exchange(false); }
    const RadProbeSetCore* GetCore() const { return m_Core; }

private:
    friend class MultithreadCpuUpdateManager;
    const RadProbeSetCore* m_Core = nullptr;
    float* m_Output = nullptr;         // 12 floats per probe, channel-major
    // A solve's coefficients and whether they differ from the output, as the
    // systems' staged texels are.
    std::vector<float> m_Staged;
    bool m_StagedReady = false;
    Geo::GeoGuid m_Environment = Geo::GeoGuid::Invalid;
    std::atomic<bool> m_Updated{false};
};

class BaseCubeMap
{
public:
    virtual ~BaseCubeMap() {}
    virtual void Release() { delete this; }
    void SetEmissiveEnvironment(Geo::GeoGuid environment) { m_Environment = environment; }

private:
    Geo::GeoGuid m_Environment = Geo::GeoGuid::Invalid;
};

class MultithreadCpuUpdateManager;

// The solver's worker object: hands out the tasks of a solve, phase after
// phase, to every thread that asks.
class MultithreadCpuWorkerCommon
{
public:
    using Body = std::function<void(size_t task, int threadIndex)>;
    struct Phase
    {
        size_t taskCount;
        Body body;
    };
    // Sets up one phase of taskCount tasks, each a call of body (task, thread).
    void Begin(size_t taskCount, Body body);
    // Sets up phases that run in order: no task of a phase starts before
    // every task of the phases ahead of it has finished, so one hand-out to
    // the threads serves a whole solve.
    void Begin(std::vector<Phase> phases);
    // Runs one task, after waiting for the phases ahead of it; false when
    // none was left.
    bool DoNextTask(int threadIndex);

private:
    friend class MultithreadCpuUpdateManager;
    std::vector<Phase> m_Phases;
    std::vector<size_t> m_PhaseStart;  // the first task of each phase
    size_t m_TaskCount = 0;
    std::atomic<size_t> m_Next{0};
    // Tasks finished. Tasks are handed out in order and none starts before
    // those of earlier phases have finished, so a count that reached a
    // phase's start means all of them have.
    std::atomic<size_t> m_Finished{0};
    std::mutex m_Mutex;
    std::condition_variable m_PhaseDone;
};

class IStopQuery
{
public:
    virtual ~IStopQuery() {}
    virtual bool ShouldStop() = 0;
};

struct TaskDescriptor
{
    MultithreadCpuWorkerCommon* m_Worker;
    IStopQuery* m_Stop;
    int m_ThreadIndex;
};

// Runs the tasks of a solve on the host's threads.
class TaskProcessor
{
public:
    virtual void Release() = 0;
    virtual ~TaskProcessor() {}
    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual int GetNumThreads() const = 0;
    // One descriptor per thread; returns when every thread has finished.
    virtual void Run(TaskDescriptor* tasks, const wchar_t* name) = 0;
};

class MultithreadCpuUpdateManager
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void* logHandler = nullptr);
    virtual ~MultithreadCpuUpdateManager();
    // Destroys the manager; the task processor it was given goes with it.
    void Release();

    // On the host's main thread: destroys removed objects, publishes the
    // outputs of a finished solve (Publish) and turns them into uploads,
    // starts the command thread and queues the next solve, unless the last
    // one is still running: the solve runs beside the host's frames, which
    // take what is finished, and never queue up behind it.
    virtual void Update();
    // Returns once every command queued before it has run; the outputs of a
    // solve that ran are then published.
    void FlushCommands();
    // A queued solve has not finished.
    bool IsSolving() const { return m_SolveInFlight.load(); }
    void StopWorking();
    bool IsCommandThreadRunning() const { return m_Thread.joinable(); }

    CpuSystem* AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility, int flags);
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, bool, const void* perProbeData, int shOrder, float* output);
    bool HasCubeMap(Geo::GeoGuid guid) const;

    bool EnqueueAddSystem(CpuSystem* system);
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet);
    void EnqueueRemoveSystem(Geo::GeoGuid guid, int mode);
    void EnqueueRemoveProbeSet(Geo::GeoGuid guid, int mode);
    void EnqueueRemoveCubeMap(Geo::GeoGuid guid, int mode);
    void EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    void EnqueueSetAllUpdateCounters(int counter);
    void EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseSystem::*setter)(Geo::GeoGuid), Geo::GeoGuid value);
    void EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseProbeSet::*setter)(Geo::GeoGuid), Geo::GeoGuid value);
    // The record's images are copied (as many texels as the system's albedo
    // workspace maps): the command runs after a solve still in flight, while
    // the host goes on rewriting its images.
    void EnqueueSetObjectParameter(Geo::GeoGuid guid, void (BaseSystem::*setter)(const SystemAlbedoData&), const SystemAlbedoData& value);
    // A value that is not finite in the record (position, direction, colour,
    // range, angles) becomes 0, with one warning per light.
    void EnqueueUpdateLight(Geo::GeoGuid guid, const InputLight& light, bool, bool, int, int);
    void EnqueueRemoveLight(Geo::GeoGuid guid);
    void EnqueueRemoveAllLights();
    // resolution x resolution texels per face, six faces, 4 floats a texel;
    // texels that are not finite become 0, with one warning per update.
    void EnqueueUpdateEmissiveEnvironment(Geo::GeoGuid guid, int resolution, const float* data);
    void EnqueueRemoveEmissiveEnvironment(Geo::GeoGuid guid);
    void EnqueueSetDoFullSolveNextFrame();
    // The texels are copied.
    // width x height must match the albedo workspace; false otherwise.
    bool EnqueueSetSystemAlbedoData(Geo::GeoGuid guid, const TextureAlbedoWorkspaceMaterialData* workspace, const SystemAlbedoData& data,
                                    int width, int height);
    // Runs a function on the command thread (or at once without one).
    void EnqueueFunction(std::function<void()> function);

    // Read on the main thread after FlushCommands.
    size_t GetNumSystems() const { return m_Systems.size(); }
    CpuSystem* FindSystem(Geo::GeoGuid guid) const;
    uint64_t GetSolveCount() const { return m_SolveCount.load(); }
    size_t GetNumLights() const { return m_Lights.size(); }
    // Light commands (updates and removals) executed so far.
    uint64_t GetLightCommandCount() const { return m_LightCommands.load(); }
    bool FindLight(Geo::GeoGuid guid, InputLight& out) const;
    bool FindEmissiveEnvironment(Geo::GeoGuid guid, int& resolution, std::vector<float>& texels) const;

protected:
    virtual CpuSystem* AllocateSystemInternal();

private:
    void Execute(std::function<void()> command);
    void ThreadMain();
    void Solve();
    // Runs the phases of a solve in order, on the task processor's threads
    // (one hand-out for all of them) or, without one, on this thread.
    void RunPhases(std::vector<MultithreadCpuWorkerCommon::Phase> phases);
    void ComputeDirect(CpuSystem& system);
    void MarkAllInputsChanged();
    void DestroyRemoved();
    // On the host thread, when no solve runs: the staged outputs of the last
    // solve are copied into the systems' output memory (marking the updates
    // pending) and the probe sets' outputs. The host reads those at any time
    // of its frame, so the solver never writes them while it solves.
    void Publish();

    UpdateManagerProperties m_Properties;
    UpdateManagerWorkerProperties m_Worker;
    std::map<Geo::GeoGuid, CpuSystem*> m_Systems;
    std::map<Geo::GeoGuid, BaseProbeSet*> m_ProbeSets;
    std::map<Geo::GeoGuid, InputLight> m_Lights;
    std::map<Geo::GeoGuid, std::vector<float>> m_Environments;
    std::map<Geo::GeoGuid, int> m_EnvironmentResolution;
    std::vector<Geo::GeoGuid> m_WarnedLights;  // caller's thread: lights whose values were corrected
    // Caller's thread: the systems queued for adding and not removed since, so
    // that a command's data can be sized when it is queued.
    std::map<Geo::GeoGuid, CpuSystem*> m_HostSystems;
    std::vector<CpuSystem*> m_RemovedSystems;
    std::vector<BaseProbeSet*> m_RemovedProbeSets;
    std::mutex m_StateMutex;  // the two object maps and the removed lists

    std::thread m_Thread;
    std::mutex m_QueueMutex;
    std::condition_variable m_QueueSignal;
    std::condition_variable m_IdleSignal;
    std::deque<std::function<void()>> m_Queue;
    bool m_Quit = false;
    bool m_Busy = false;
    // Commands queued and not yet executed, readable without the queue's
    // lock, so that a thread about to wait for the queue can watch it first.
    std::atomic<int> m_Unfinished{0};
    // Set by Update when it queues a solve, cleared when the solve ends: the
    // staged outputs belong to the solver until then.
    std::atomic<bool> m_SolveInFlight{false};
    std::atomic<uint64_t> m_SolveCount{0};
    std::atomic<uint64_t> m_LightCommands{0};
};
}  // namespace Enlighten

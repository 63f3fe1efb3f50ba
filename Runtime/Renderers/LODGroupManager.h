// LOD selection: for every camera and every registered LOD group, which level
// is drawn and how far a cross-fade between two levels has got.
//
// Groups register a compact copy of their parameters (one slot each; slot 0
// stands for "no group" and is never evaluated). A camera's cull asks every
// manager for its LODDataArray, one mask byte and one fade per slot, computed
// at most once per frame per camera: the record of a camera is reused within
// one frame (by frame count) and never across frames, so a fade advances once
// per frame whatever the frame rate. The clock and the frame counter are
// injectable so tests and tools can drive time.
//
// There is one global manager (index 0) for the LODGroup components; the
// terrain module may create more for its trees. Main thread only; culling
// jobs read the arrays after the main thread has finished with them.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Renderers/Culling/LODDataArray.h"

class Camera;
class LODGroup;
struct CullingParameters;

const int kMaximumLODLevels = 8;

// Fade words of one LOD: a float above 0 is the span of a width-based
// cross-fade, 0 means none; otherwise one of these bit patterns.
enum : uint32_t
{
    kLODFadePercentage = 0x80000000u,
    kLODFadeAnimated = 0x80000001u,
    // Animated, and the fade from the previous LOD is allowed too.
    kLODFadeAnimatedFromPrevious = 0x80000003u
};

union LODFadeData
{
    float span;
    uint32_t bits;
};

class CameraLODData
{
public:
    explicit CameraLODData(const Camera* camera, MemLabelId label, int slotCount);

    // Fills the view; true when the masks are due (first use in this frame),
    // and then stamps the record with the time and frame.
    bool Extract(LODDataArray& out, double now, int frame);
    bool HasNotBeenUsedFor(float seconds, double now) const { return static_cast<float>(now - lastUsedTime) > seconds; }
    void AddAtBack();
    void RemoveAtIndex(int index);
    void Reserve(int count);
    void Clear();

    const Camera* camera;
    double lastUsedTime = 0.0;
    // The frame whose masks the record holds; -1 before the first computation.
    int lastFrame = -1;
    dynamic_array<uint8_t> lodMasks;
    dynamic_array<float> lodFades;
};

class LODGroupManager
{
public:
    struct LODSelectionData
    {
        Vector3f worldReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
        float worldSize = 0.0f;
        float maxDistanceSqr = 0.0f;
        int lodCount = 0;
        float lodDistances[kMaximumLODLevels] = {};
        LODFadeData fadeParams[kMaximumLODLevels] = {};
        LODGroup* lodGroup = nullptr;
        uint32_t forceMask = 0;
    };

    // The clock (seconds since start-up) and frame counter the records are
    // stamped with; both default to the player's.
    typedef double (*ClockFunction)();
    typedef int (*FrameFunction)();
    typedef float (*DeltaTimeFunction)();

    explicit LODGroupManager(MemLabelId label);
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // The new slot, or -1 (with an error) when the slot index would not fit a
    // scene node's 16-bit group index.
    int AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    void RemoveLODGroup(int slot);
    void UpdateLODGroupParameters(int slot, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize);
    // Only the reference point (a move without a scale change).
    void UpdateLODGroupPosition(int slot, const Vector3f& worldReferencePoint);
    void SetForceMask(int slot, uint32_t mask) { m_SelectionData[slot].forceMask = mask; }
    void ClearAllForceLODMask();
    void ReserveInternalArrays(int count);
    void ClearInternalArrays();

    LODDataArray CalculateLODDataArray(const CullingParameters& parameters, const Camera* camera, float deltaTime);
    void GarbageCollectCameraLODData();
    void DestroyCameraLODData(const Camera* camera);

    void CalculateLODMasks(const CullingParameters& parameters, float deltaTime, uint8_t* masks, float* fades) const;
    static void CalculatePerspectiveLODMask(const LODSelectionData& data, const Vector3f& cameraPosition, int start,
                                            uint8_t startBit, float scaleSqr, float step, uint8_t& mask, float& fade);
    static void CalculateOrthoLODMask(const LODSelectionData& data, int start, uint8_t startBit, float scale, float step,
                                      uint8_t& mask, float& fade);
    static bool CalculateAnimatedCrossFade(LODFadeData q, uint8_t bit, float step, uint8_t& mask, float& fade);
    static bool CalculateAnimatedCrossFadeCulled(uint8_t bit, float step, uint8_t& mask, float& fade);
    // The fade value a renderer of the slot's group hands to its shaders.
    static float CalculateLODFade(unsigned slot, unsigned rendererLODMask, const uint8_t* masks, const float* fades);

    int GetManagerIndex() const { return m_ManagerIndex; }
    int GetSlotCount() const { return static_cast<int>(m_SelectionData.size()); }
    const LODSelectionData& GetSelectionData(int slot) const { return m_SelectionData[slot]; }
    int GetCameraRecordCount() const { return static_cast<int>(m_CameraLODData.size()); }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }
    float GetCrossFadeAnimationDuration() const { return m_CrossFadeAnimationDuration; }
    void SetCrossFadeAnimationDuration(float seconds) { m_CrossFadeAnimationDuration = seconds; }

    // Null restores the player's. The delta time is the one cameras step
    // animated fades by (the scaled frame delta scripts see).
    void SetClock(ClockFunction clock, FrameFunction frame, DeltaTimeFunction deltaTime = nullptr);
    float GetFrameDeltaTime() const { return m_DeltaTime(); }

private:
    CameraLODData* FindOrCreateRecord(const Camera* camera);
    void EraseRecord(size_t index);

    MemLabelId m_Label;
    int m_ManagerIndex;
    dynamic_array<LODSelectionData> m_SelectionData;
    float m_LODBias;
    int m_MaximumLODLevel;
    float m_CrossFadeAnimationDuration;
    dynamic_array<CameraLODData*> m_CameraLODData;
    ClockFunction m_Clock;
    FrameFunction m_Frame;
    DeltaTimeFunction m_DeltaTime;
};

LODGroupManager& GetLODGroupManager();
LODGroupManager* GetLODGroupManagerPtr();
void InitializeLODGroupManager();
void CleanupLODGroupManager();

// Sizes the array to the manager index pool's slot count, the global manager
// at 0, and (unless globalOnly) lets the terrain module fill in its managers.
void CollectAllLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers, bool globalOnly);

// More groups than this do not fit a scene node's 16-bit group index.
const int kMaximumLODGroupSlots = 65535;

/*
 * Turns each registered group's screen heights into distances once, then compares those with every
 * camera's scaled distance to pick a level mask and a fade. The selection data and the two arrays
 * of each camera record are parallel, indexed by slot, so whatever adds, removes or clears slots
 * must change all of them together. A cull enters through CalculateLODDataArray, which finds the
 * camera's record and runs the mask pass on its first use in a frame. That pass reads the previous
 * masks and fades back as the state of animated fades. CalculateLODFade later turns a slot's mask
 * and fade into the value for one renderer.
 */
#include "Runtime/Renderers/LODGroupManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/UniqueIDGenerator.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
LODGroupManager* s_GlobalManager = nullptr;

// Built on first use, so a manager can draw its index from the pool whatever the order of static
// initialization.
UniqueIDGenerator& ManagerIndexPool()
{
    static UniqueIDGenerator s_Pool(kMemRenderer);
    return s_Pool;
}

double PlayerClock()
{
    return GetTimeSinceStartup();
}

// Without a time manager the frame stays 0, so a record computes its masks once and then keeps
// reusing them.
int PlayerFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float PlayerDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// The patterns are compared as integers. Read as floats they have the sign bit set, so a test for
// a span above 0 rejects them.
inline bool IsAnimatedFade(LODFadeData q)
{
    return q.bits == kLODFadeAnimated || q.bits == kLODFadeAnimatedFromPrevious;
}

// True for a last level that holds exactly one renderer, and that one a billboard. An empty group,
// an unassigned reference (instance ID 0) or an object that can't be resolved gives false.
bool LastLODIsBillboard(const LODGroup& group)
{
    const int count = group.GetLODCount();
    if (count == 0)
        return false;
    const LODGroup::LOD& last = group.GetLOD(count - 1);
    if (last.renderers.size() != 1)
        return false;
    const int id = last.renderers[0].renderer.GetInstanceID();
    if (id == 0)
        return false;
    Object* object = PPtr<Object>(id);
    return object != nullptr && object->IsDerivedFrom(kBillboardRendererClassID);
}

void InitializeGlobalManager(void*)
{
    InitializeLODGroupManager();
}

void CleanupGlobalManager(void*)
{
    CleanupLODGroupManager();
}

RegisterRuntimeInitializeAndCleanup s_LODGroupManagerInitializer(InitializeGlobalManager, CleanupGlobalManager);
}  // namespace

// ---------------------------------------------------------------------------
// CameraLODData

CameraLODData::CameraLODData(const Camera* owner, MemLabelId label, int slotCount)
    : camera(owner), lodMasks(static_cast<size_t>(slotCount), 0, label), lodFades(static_cast<size_t>(slotCount), 0.0f, label)
{
}

// The view is filled before the frame test, so a second caller in the same frame still gets the
// arrays. It points straight into the record's storage, so adding slots or erasing the record can
// invalidate it.
bool CameraLODData::Extract(LODDataArray& out, double now, int frame)
{
    out.lodMasks = lodMasks.begin();
    out.lodFades = lodFades.begin();
    out.count = static_cast<int>(lodMasks.size());
    if (frame == lastFrame)
        return false;
    lastFrame = frame;
    lastUsedTime = now;
    return true;
}

void CameraLODData::AddAtBack()
{
    lodMasks.push_back(0);
    lodFades.push_back(0.0f);
}

// Moves the last slot into the gap, exactly as RemoveLODGroup does with the selection data. A
// different order here would give groups each other's masks and running fades.
void CameraLODData::RemoveAtIndex(int index)
{
    lodMasks[index] = lodMasks.back();
    lodFades[index] = lodFades.back();
    lodMasks.pop_back();
    lodFades.pop_back();
}

void CameraLODData::Reserve(int count)
{
    lodMasks.reserve(count);
    lodFades.reserve(count);
}

// Slot 0 is kept and zeroed, because renderers without a group still read it.
void CameraLODData::Clear()
{
    lodMasks.resize_uninitialized(1);
    lodFades.resize_uninitialized(1);
    lodMasks[0] = 0;
    lodFades[0] = 0.0f;
}

// ---------------------------------------------------------------------------
// LODGroupManager

LODGroupManager::LODGroupManager(MemLabelId label)
    : m_Label(label)
    , m_ManagerIndex(static_cast<int>(ManagerIndexPool().CreatePureIndex()) - 1)
    , m_SelectionData(label)
    , m_LODBias(1.0f)
    , m_MaximumLODLevel(0)
    , m_CrossFadeAnimationDuration(0.5f)
    , m_CameraLODData(label)
    , m_Clock(PlayerClock)
    , m_Frame(PlayerFrame)
    , m_DeltaTime(PlayerDeltaTime)
{
    // Occupies slot 0, so the first group added gets slot 1.
    m_SelectionData.push_back(LODSelectionData());
}

LODGroupManager::~LODGroupManager()
{
    for (CameraLODData* record : m_CameraLODData)
        VEZOD_DELETE(record, m_Label);
    m_CameraLODData.clear();
    // The pool's index is one above the manager's, which undoes the subtraction in the
    // constructor.
    if (m_ManagerIndex >= 0)
        ManagerIndexPool().DestroyPureIndex(static_cast<uint32_t>(m_ManagerIndex + 1));
}

void LODGroupManager::SetClock(ClockFunction clock, FrameFunction frame, DeltaTimeFunction deltaTime)
{
    m_Clock = clock != nullptr ? clock : PlayerClock;
    m_Frame = frame != nullptr ? frame : PlayerFrame;
    m_DeltaTime = deltaTime != nullptr ? deltaTime : PlayerDeltaTime;
}

int LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    const int slot = static_cast<int>(m_SelectionData.size());
    // The size before the push is the new slot. Slot 65535 is still accepted and 65536 is refused
    // before anything has been changed.
    if (slot > kMaximumLODGroupSlots)
    {
        ErrorString(Format("LODGroup '%s' is not registered: at most %d LOD groups can be registered at a time.",
                           group.GetName(), kMaximumLODGroupSlots).c_str());
        return -1;
    }
    // The entry must exist before UpdateLODGroupParameters, which writes through the slot index.
    m_SelectionData.push_back(LODSelectionData());
    UpdateLODGroupParameters(slot, group, worldReferencePoint, worldSize);
    for (CameraLODData* record : m_CameraLODData)
        record->AddAtBack();
    m_SelectionData[slot].forceMask = 0;
    return slot;
}

void LODGroupManager::RemoveLODGroup(int slot)
{
    // Covers both an unregistered group's -1 and the reserved slot 0.
    if (slot <= 0 || slot >= GetSlotCount())
        return;
    const int last = GetSlotCount() - 1;
    // The last group fills the gap and must learn its new slot. With slots 1 to 4 in use, removing
    // 2 tells the group in 4 that it is now in 2, then copies its data there. Removing the last
    // slot moves nothing, so nobody is told.
    if (LODGroup* moved = m_SelectionData[last].lodGroup)
        if (last != slot)
            moved->NotifyLODGroupManagerIndexChange(slot);
    m_SelectionData[slot] = m_SelectionData[last];
    m_SelectionData.pop_back();
    for (CameraLODData* record : m_CameraLODData)
        record->RemoveAtIndex(slot);
}

// Rebuilds everything derived from the group except forceMask, so a forced level survives a
// parameter update. Levels past the eighth are ignored, and unused entries are zeroed so that
// nothing remains of a longer LOD array.
void LODGroupManager::UpdateLODGroupParameters(int slot, LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    LODSelectionData& data = m_SelectionData[slot];
    const int n = std::min(group.GetLODCount(), kMaximumLODLevels);
    data.worldReferencePoint = worldReferencePoint;
    data.worldSize = worldSize;
    data.lodGroup = &group;
    data.lodCount = n;
    for (int j = 0; j < kMaximumLODLevels; ++j)
    {
        data.lodDistances[j] = 0.0f;
        data.fadeParams[j].bits = 0;
    }
    // In percentage mode the levels before firstFading report their position in their band, and
    // the rest cross-fade. With four levels ending in a billboard, 0 and 1 use percentage while 2
    // and 3 cross-fade; without the billboard just level 3 does. An empty group leaves -1 here,
    // but returns below before it is used.
    const int mode = group.GetFadeMode();
    int firstFading = 0;
    if (mode == LODGroup::kLODFadeModePercentage)
    {
        if (LastLODIsBillboard(group))
            firstFading = n >= 2 ? n - 2 : 0;
        else
            firstFading = n - 1;
    }
    if (n == 0)
    {
        data.maxDistanceSqr = 0.0f;
        return;
    }
    const bool animate = group.GetAnimateCrossFading();
    float largest = 0.0f;
    for (int j = 0; j < n; ++j)
    {
        const LODGroup::LOD& lod = group.GetLOD(j);
        const float h = lod.screenRelativeHeight;
        // A height of 0 gives an infinite distance: that LOD is never culled.
        data.lodDistances[j] = worldSize / h;
        // A size near zero leaves the fade words at 0, so such a group switches levels without
        // fading.
        if (worldSize > 1e-6f || worldSize < -1e-6f)
        {
            // The first fading level has no cross-fading level before it, so it gets the pattern
            // that doesn't allow a fade from the previous one.
            if (mode != LODGroup::kLODFadeModeNone && j >= firstFading)
            {
                if (animate)
                    data.fadeParams[j].bits = j == firstFading ? kLODFadeAnimated : kLODFadeAnimatedFromPrevious;
                else if (lod.fadeTransitionWidth > 1e-5f)
                {
                    const float previous = j == 0 ? 1.0f : group.GetLOD(j - 1).screenRelativeHeight;
                    const float w = lod.fadeTransitionWidth;
                    // The width is a share of the height band, converted here to a distance. With
                    // size 1, heights 0.5 and 0.25 and width 0.6, the fade starts at height 0.4,
                    // distance 2.5, and ends at distance 4, so the span is 1.5.
                    data.fadeParams[j].span = data.lodDistances[j] - worldSize / (w * (previous - h) + h);
                }
            }
            else if (mode == LODGroup::kLODFadeModePercentage && j < firstFading)
                data.fadeParams[j].bits = kLODFadePercentage;
        }
        // Takes the maximum rather than the last distance, so the culling limit doesn't depend on
        // the heights being in descending order.
        largest = std::max(largest, data.lodDistances[j]);
    }
    data.maxDistanceSqr = largest * largest;
}

// The distances depend on size and heights, not on position, so they stay valid here. A scale
// change needs UpdateLODGroupParameters.
void LODGroupManager::UpdateLODGroupPosition(int slot, const Vector3f& worldReferencePoint)
{
    m_SelectionData[slot].worldReferencePoint = worldReferencePoint;
}

void LODGroupManager::ClearAllForceLODMask()
{
    for (LODSelectionData& data : m_SelectionData)
        data.forceMask = 0;
}

void LODGroupManager::ReserveInternalArrays(int count)
{
    m_SelectionData.reserve(count);
    for (CameraLODData* record : m_CameraLODData)
        record->Reserve(count);
}

// Drops all groups without notifying them, so slot numbers handed out earlier no longer refer to
// anything.
void LODGroupManager::ClearInternalArrays()
{
    m_SelectionData.resize_uninitialized(1);
    m_SelectionData[0] = LODSelectionData();
    for (CameraLODData* record : m_CameraLODData)
        record->Clear();
}

// The record is sized to the current slot count, which keeps it parallel to the selection data.
// Records are held by pointer, so growing the list doesn't move the arrays of the others.
CameraLODData* LODGroupManager::FindOrCreateRecord(const Camera* camera)
{
    for (CameraLODData* record : m_CameraLODData)
        if (record->camera == camera)
            return record;
    CameraLODData* record = VEZOD_NEW(CameraLODData, m_Label)(camera, m_Label, GetSlotCount());
    m_CameraLODData.push_back(record);
    return record;
}

void LODGroupManager::EraseRecord(size_t index)
{
    VEZOD_DELETE(m_CameraLODData[index], m_Label);
    m_CameraLODData[index] = m_CameraLODData.back();
    m_CameraLODData.pop_back();
}

// The first call in a frame decides: later calls for the same camera return its masks even if they
// pass other parameters or another delta time.
LODDataArray LODGroupManager::CalculateLODDataArray(const CullingParameters& parameters, const Camera* camera, float deltaTime)
{
    CameraLODData* record = FindOrCreateRecord(camera);
    LODDataArray out;
    if (record->Extract(out, m_Clock(), m_Frame()))
        CalculateLODMasks(parameters, deltaTime, out.lodMasks, out.lodFades);
    return out;
}

// Runs from the back because EraseRecord moves the last record into the freed place; that record
// has already been checked.
void LODGroupManager::GarbageCollectCameraLODData()
{
    const double now = m_Clock();
    const int frame = m_Frame();
    // A record handed out in this frame may still be read: by the culling
    // jobs of the cull that just asked for it, and by its camera's drawing
    // when another camera is culled from inside it. Its time is only stamped
    // on the frame's first use, so a frame longer than the cross-fade would
    // otherwise free the arrays a second cull of that frame was just given.
    for (size_t i = m_CameraLODData.size(); i-- > 0;)
        if (m_CameraLODData[i]->lastFrame != frame && m_CameraLODData[i]->HasNotBeenUsedFor(m_CrossFadeAnimationDuration, now))
            EraseRecord(i);
}

void LODGroupManager::DestroyCameraLODData(const Camera* camera)
{
    for (size_t i = 0; i < m_CameraLODData.size(); ++i)
        if (m_CameraLODData[i]->camera == camera)
        {
            EraseRecord(i);
            return;
        }
}

// At distance d the view is 2 * tan(half the field of view) * d high, so a level's height is
// reached when that product equals worldSize / height, the stored distance. A bias of 2 halves the
// scale and makes each level hold twice as far. An orthographic view has the same height at any
// distance, so there the scale alone is compared.
void LODGroupManager::CalculateLODMasks(const CullingParameters& p, float deltaTime, uint8_t* masks, float* fades) const
{
    float v;
    if (p.isOrthographic)
        v = p.lodOrthoSize;
    else
        v = std::tan(p.lodFieldOfView / 360.0f * 2.0f * 3.14159265358979f * 0.5f);
    const float scale = 2.0f * v / m_LODBias;
    // The share of a cross-fade covered by this frame: 0.125 s with a duration of 0.5 s gives
    // 0.25, so a full fade takes four steps.
    const float step = deltaTime / m_CrossFadeAnimationDuration;
    // Levels below the maximum level are skipped, as if the group began at this one. A start that
    // doesn't fit the 8-bit mask gives an empty start bit.
    const int start = m_MaximumLODLevel;
    const uint8_t startBit = start >= 0 && start < 8 ? static_cast<uint8_t>(1u << start) : 0;
    fades[0] = 0.0f;
    const int count = GetSlotCount();
    for (int i = 1; i < count; ++i)
    {
        if (p.isOrthographic)
            CalculateOrthoLODMask(m_SelectionData[i], start, startBit, scale, step, masks[i], fades[i]);
        else
            CalculatePerspectiveLODMask(m_SelectionData[i], p.lodPosition, start, startBit, scale * scale, step, masks[i],
                                        fades[i]);
    }
}

// On entry mask and fade hold the last frame's result, and bit is the level that holds now. In a
// pair of levels, fade is the share of the more detailed one: it falls from 1 when moving to a
// coarser level and rises from 0 when moving back. False means no neighbouring fade applies, for
// instance after a jump of two levels, and the caller switches at once.
bool LODGroupManager::CalculateAnimatedCrossFade(LODFadeData q, uint8_t bit, float step, uint8_t& mask, float& fade)
{
    if (step <= 0.0f)
        return false;
    const uint8_t m = mask;
    if ((q.bits & 2u) != 0)
    {
        const uint8_t previous = static_cast<uint8_t>(bit >> 1);
        const uint8_t pair = static_cast<uint8_t>(bit | previous);
        if (m == previous)
        {
            mask = pair;
            fade = 1.0f;
            return true;
        }
        // The pair looks the same in both directions, so a reversal continues from the current
        // value. At mask 0b011 and fade 0.6, level 1 holding lowers the fade, while level 0
        // holding reaches the branch below and raises it.
        if (m == pair)
        {
            fade -= step;
            if (fade <= 0.0f)
            {
                mask = bit;
                fade = 0.0f;
            }
            return true;
        }
    }
    const uint8_t next = static_cast<uint8_t>(bit << 1);
    const uint8_t pair = static_cast<uint8_t>(bit | next);
    if (m == next)
    {
        mask = pair;
        fade = 0.0f;
        return true;
    }
    if (m == pair)
    {
        fade += step;
        if (fade >= 1.0f)
        {
            mask = bit;
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// Fades the last level out against the culled bit, which lies one above it and has no level of its
// own. When the fade reaches 0 the culled bit stands alone, and the next frame returns false with
// that state kept by the caller.
bool LODGroupManager::CalculateAnimatedCrossFadeCulled(uint8_t bit, float step, uint8_t& mask, float& fade)
{
    if (step <= 0.0f)
        return false;
    const uint8_t previous = static_cast<uint8_t>(bit >> 1);
    const uint8_t pair = static_cast<uint8_t>(bit | previous);
    if (mask == previous)
    {
        mask = pair;
        fade = 1.0f;
        return true;
    }
    if (mask == pair)
    {
        fade -= step;
        if (fade <= 0.0f)
        {
            mask = bit;
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

namespace
{
// The culled mask or the culled fade-out, shared by both projections.
void SelectCulled(const LODGroupManager::LODSelectionData& data, uint8_t culledBit, float step, uint8_t& mask, float& fade)
{
    // The last level's fade word decides whether culling is animated. Width-based fades need
    // nothing here, since they have already run out at that level's distance.
    if (data.lodCount > 0 && IsAnimatedFade(data.fadeParams[data.lodCount - 1]) && step > 0.0f &&
        LODGroupManager::CalculateAnimatedCrossFadeCulled(culledBit, step, mask, fade))
        return;
    mask = culledBit;
    fade = 0.0f;
}

// LOD i holds at the distance measure distanceOf() gives (taken only when a
// fade needs it); prev is where its band begins.
template<class Distance>
void SelectHolding(const LODGroupManager::LODSelectionData& data, int i, uint8_t bit, Distance distanceOf, float prev, float step,
                   uint8_t& mask, float& fade)
{
    // Without a fade the distance isn't needed, which saves the perspective path a square root.
    const LODFadeData q = data.fadeParams[i];
    if (q.bits == 0)
    {
        mask = bit;
        fade = 0.0f;
        return;
    }
    const float d = distanceOf();
    if (q.bits != kLODFadePercentage && q.span > 0.0f)
    {
        // With a level distance of 4 and a span of 1.5, a distance of 3.25 leaves 0.75, so both
        // levels are selected with fade 0.5. At distance 2 the remaining 2 exceeds the span and
        // the level stands alone.
        const float delta = data.lodDistances[i] - d;
        if (q.span > delta)
        {
            mask = static_cast<uint8_t>(bit | (bit << 1));
            fade = delta / q.span;
        }
        else
        {
            mask = bit;
            fade = 0.0f;
        }
        return;
    }
    // The fade runs from 0 to 1 across the band: between 2 and 4, a distance of 3 gives 0.5.
    // Nearer than the start of the band it is negative, which CalculateLODFade turns into 0.
    if (q.bits == kLODFadePercentage)
    {
        mask = bit;
        fade = (d - prev) / (data.lodDistances[i] - prev);
        return;
    }
    if (IsAnimatedFade(q) && step > 0.0f && LODGroupManager::CalculateAnimatedCrossFade(q, bit, step, mask, fade))
        return;
    mask = bit;
    fade = 0.0f;
}
}  // namespace

void LODGroupManager::CalculatePerspectiveLODMask(const LODSelectionData& data, const Vector3f& cameraPosition, int start,
                                                  uint8_t startBit, float scaleSqr, float step, uint8_t& mask, float& fade)
{
    // A forced level bypasses distance, culling and fades. Just the low eight bits reach the mask.
    if (data.forceMask != 0)
    {
        mask = static_cast<uint8_t>(data.forceMask & 0xFF);
        fade = 0.0f;
        return;
    }
    // Compared in squares, so scaleSqr must be the square of the scale. An infinite limit is never
    // exceeded, which keeps a group with a level of height 0 from being culled.
    const float dSqr = SqrMagnitude(data.worldReferencePoint - cameraPosition) * scaleSqr;
    if (dSqr > data.maxDistanceSqr)
    {
        // Computed in 8 bits: with eight LODs the culled bit does not fit.
        const uint8_t culledBit =
            start > data.lodCount ? 0 : static_cast<uint8_t>(static_cast<unsigned>(startBit) << (data.lodCount - start));
        // The culled bit lies one past the last level: with three levels and start 1, 0b10 shifted
        // by two gives 0b1000.
        SelectCulled(data, culledBit, step, mask, fade);
        return;
    }
    uint8_t bit = startBit;
    for (int i = start; i < data.lodCount; ++i, bit = static_cast<uint8_t>(bit << 1))
    {
        if (dSqr < data.lodDistances[i] * data.lodDistances[i])
        {
            // Level 0's band begins at worldSize, the distance at which the group fills the view's
            // height.
            const float prev = i > 0 ? data.lodDistances[i - 1] : data.worldSize;
            SelectHolding(data, i, bit, [dSqr] { return std::sqrt(dSqr); }, prev, step, mask, fade);
            return;
        }
    }
    // Reached within the culling limit when no level holds, as when the maximum level is at or
    // past the group's level count, or the distance equals the limit exactly. Nothing is selected
    // then.
    mask = 0;
    fade = 0.0f;
}

void LODGroupManager::CalculateOrthoLODMask(const LODSelectionData& data, int start, uint8_t startBit, float scale, float step,
                                            uint8_t& mask, float& fade)
{
    if (data.forceMask != 0)
    {
        mask = static_cast<uint8_t>(data.forceMask & 0xFF);
        fade = 0.0f;
        return;
    }
    uint8_t bit = startBit;
    for (int i = start; i < data.lodCount; ++i, bit = static_cast<uint8_t>(bit << 1))
    {
        if (scale < data.lodDistances[i])
        {
            const float prev = i > 0 ? data.lodDistances[i - 1] : 0.0f;
            SelectHolding(data, i, bit, [scale] { return scale; }, prev, step, mask, fade);
            return;
        }
    }
    // The loop has shifted the bit once per level tried, so after the last one it is already the
    // culled bit.
    SelectCulled(data, bit, step, mask, fade);
}

// The sign tells the kinds of fade apart: zero or negative is a percentage fade or none, positive
// a cross-fade. The renderer's mask has a bit for each level it belongs to.
float LODGroupManager::CalculateLODFade(unsigned slot, unsigned rendererLODMask, const uint8_t* masks, const float* fades)
{
    if (rendererLODMask == 0)
        return 0.0f;
    const unsigned selected = masks[slot];
    // Exactly one bit: a percentage fade (or none).
    if (selected != 0 && (selected & (selected - 1)) == 0)
    {
        const float v = fades[slot];
        return v < 0.0f ? 0.0f : -v;
    }
    // A renderer in every selected level stays fully drawn while they cross-fade, so it gets no
    // fade.
    if ((selected & ~rendererLODMask) == 0)
        return 0.0f;
    // Clears the lowest set bit until one remains, so 0b0110 becomes 0b0100. The pair's more
    // detailed level is the bit below it.
    unsigned highest = selected;
    while ((highest & (highest - 1)) != 0)
        highest &= highest - 1;
    const unsigned low = (selected & ~highest) != 0 ? highest >> 1 : highest;
    float v = fades[slot];
    // The stored fade belongs to the more detailed level and the other takes the complement: 0.3
    // gives 0.3 and 0.7.
    if ((rendererLODMask & low) == 0)
        v = 1.0f - v;
    // Keeps a running cross-fade away from 0, which would read as no fade, and from exactly 0.5
    // and 1. Results lie in 0.0001 to 0.4999 or 0.5001 to 0.9999.
    if (v <= 0.5f)
        return v < 1e-4f ? 1e-4f : std::min(0.4999f, v);
    return v < 0.5001f ? 0.5001f : std::min(0.9999f, v);
}

// ---------------------------------------------------------------------------
// The global manager

LODGroupManager& GetLODGroupManager()
{
    // Valid just between InitializeLODGroupManager and CleanupLODGroupManager; code that may run
    // outside that time must use the pointer form and test for null.
    return *s_GlobalManager;
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return s_GlobalManager;
}

namespace
{
// Where the quality settings put an applied level's LOD bias and maximum level.
class GlobalLODQualitySettings : public IQualityLODSettings
{
public:
    void SetLODBias(float bias) override
    {
        if (s_GlobalManager != nullptr)
            s_GlobalManager->SetLODBias(bias);
    }
    void SetMaximumLODLevel(int level) override
    {
        if (s_GlobalManager != nullptr)
            s_GlobalManager->SetMaximumLODLevel(level);
    }
};
GlobalLODQualitySettings s_GlobalLODQualitySettings;
}  // namespace

void InitializeLODGroupManager()
{
    // A repeated call keeps the existing manager and its registered groups.
    if (s_GlobalManager == nullptr)
        s_GlobalManager = VEZOD_NEW(LODGroupManager, kMemRenderer)(kMemRenderer);
    SetIQualityLODSettings(&s_GlobalLODQualitySettings);
}

void CleanupLODGroupManager()
{
    // Detached before the manager is deleted, and just when the installed interface is still this
    // one, so another's isn't removed.
    if (GetIQualityLODSettings() == &s_GlobalLODQualitySettings)
        SetIQualityLODSettings(nullptr);
    if (s_GlobalManager == nullptr)
        return;
    VEZOD_DELETE(s_GlobalManager, kMemRenderer);
    s_GlobalManager = nullptr;
    // Must follow the deletion, because the manager's destructor still returns its own index to
    // the pool.
    ManagerIndexPool().DestroyAllIndices();
}

void CollectAllLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers, bool globalOnly)
{
    // The pool's slot 0 is reserved; a manager's index is its pool index - 1.
    const size_t count = std::max<size_t>(ManagerIndexPool().GetSlotCount(), 2) - 1;
    // Entries start as null, and an index without a manager can stay so. The lower bound of 2
    // above guarantees entry 0 even for an empty pool; three pool slots give two entries.
    managers.resize_initialized(count, nullptr);
    managers[0] = s_GlobalManager;
    if (globalOnly)
        return;
    if (ITerrainManager* terrain = GetITerrainManager())
        terrain->CollectLODGroupManagers(camera, managers.begin(), static_cast<int>(managers.size()));
}

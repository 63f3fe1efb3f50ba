/*
 * Defines the order of the 155 muscle-clip values and translates between a value's slot, its name,
 * its id and its place in a pose. The slots run: 0 to 6 motion, 7 to 13 root, 14 to 41 goals, 42
 * to 93 body muscles, 94 to 113 left hand, 114 to 133 right hand, 134 to 154 TDoF.
 * InitializeMuscleClipTables builds the names and hashes them into ids, and must finish before
 * FindMuscleIndex is used. The value and mask functions use the slot numbers alone, so a change of
 * the order has to be made in all of them together.
 */
#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>

#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"

namespace kinetra
{
namespace
{
// Entry m names slot 42 + m, whose value is m_DoFArray[m], so the order is fixed. The text is
// hashed into the curve's id: changing one letter changes the id that finds the slot.
const char* const kBodyMuscleNames[human::kLastDoF] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right",
    "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close",
    "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out",
    "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up",
    "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
    "Right Hand In-Out"};
const char* const kGoalBoneNames[human::kLastGoal] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
const char* const kTDoFBoneNames[human::kLastTDoF] = {"Spine", "Chest", "Neck", "LeftUpperLeg", "RightUpperLeg", "LeftShoulder",
                                                      "RightShoulder"};
const char* const kFingerNames[hand::kLastFinger] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerDoFNames[hand::kLastFingerDoF] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kMotionAndRootNames[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y", "MotionQ.z", "MotionQ.w",
                                             "RootT.x",   "RootT.y",   "RootT.z",   "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};

// Cleared at program load; filled by InitializeMuscleClipTables.
char s_ClipMuscleNameArray[animation::kClipMuscleCount][animation::kMuscleClipNameCapacity];
// Sorted by id once built, so an entry's position is not its slot; the slot is in its index field.
animation::MuscleIndexId s_ClipMuscleIndexIDArray[animation::kClipMuscleCount];
// Before the tables are built every id is 0, so a lookup would send the curve
// of the empty name to slot 0, the root motion's x.
std::atomic<bool> s_ClipMuscleTablesBuilt{false};

// Bounded copies: a name is cut at the buffer's last byte, which stays 0.
void AppendName(char* buffer, const char* text)
{
    // The buffer must already hold a terminated string, since appending starts at its end.
    size_t length = std::strlen(buffer);
    for (; *text != '\0' && length + 1 < animation::kMuscleClipNameCapacity; ++text)
        buffer[length++] = *text;
    buffer[length] = '\0';
}
void CopyName(char* buffer, const char* text)
{
    // Emptied first, because AppendName would otherwise add to the old name.
    buffer[0] = '\0';
    AppendName(buffer, text);
}
}  // namespace

namespace animation
{
// Fills each slot range with the same formula that GetMuscleCurveValue later undoes. It writes
// shared tables without a lock, so no other thread may read them meanwhile.
void InitializeMuscleClipTables()
{
    for (int i = 0; i < 14; ++i)
        CopyName(s_ClipMuscleNameArray[i], kMotionAndRootNames[i]);
    const char* const tq[7] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};
    for (int g = 0; g < human::kLastGoal; ++g)
        for (int c = 0; c < 7; ++c)
        {
            // Goal 1 with component 3 is slot 14 + 7 + 3 = 24, "RightFootQ.x".
            char* name = s_ClipMuscleNameArray[14 + 7 * g + c];
            CopyName(name, kGoalBoneNames[g]);
            AppendName(name, tq[c]);
        }
    for (int m = 0; m < human::kLastDoF; ++m)
        CopyName(s_ClipMuscleNameArray[42 + m], kBodyMuscleNames[m]);
    for (int f = 0; f < hand::kLastFinger; ++f)
        for (int d = 0; d < hand::kLastFingerDoF; ++d)
        {
            const char* const sides[2] = {"LeftHand.", "RightHand."};
            for (int side = 0; side < 2; ++side)
            {
                // Each hand takes 20 slots, four per finger. Side 1, finger 2, dof 1 is slot 94 +
                // 20 + 8 + 1 = 123, "RightHand.Middle.Spread".
                char* name = s_ClipMuscleNameArray[94 + 20 * side + 4 * f + d];
                CopyName(name, sides[side]);
                AppendName(name, kFingerNames[f]);
                AppendName(name, ".");
                AppendName(name, kFingerDoFNames[d]);
            }
        }
    const char* const xyz[3] = {".x", ".y", ".z"};
    for (int j = 0; j < human::kLastTDoF; ++j)
        for (int c = 0; c < 3; ++c)
        {
            // Bone 3 with component 2 is slot 134 + 9 + 2 = 145, "LeftUpperLegTDOF.z".
            char* name = s_ClipMuscleNameArray[134 + 3 * j + c];
            CopyName(name, kTDoFBoneNames[j]);
            AppendName(name, "TDOF");
            AppendName(name, xyz[c]);
        }
    // Runs after all the name loops, because an id is the hash of the finished name.
    for (int i = 0; i < kClipMuscleCount; ++i)
    {
        s_ClipMuscleIndexIDArray[i].index = static_cast<uint32_t>(i);
        s_ClipMuscleIndexIDArray[i].id = processCRC32(s_ClipMuscleNameArray[i]);
    }
    std::sort(s_ClipMuscleIndexIDArray, s_ClipMuscleIndexIDArray + kClipMuscleCount, MuscleIndexIdSortFunction);
    // Stored last with release order: a thread that sees true through the acquire load in
    // MuscleClipTablesBuilt also sees the filled tables.
    s_ClipMuscleTablesBuilt.store(true, std::memory_order_release);
}

bool MuscleClipTablesBuilt()
{
    return s_ClipMuscleTablesBuilt.load(std::memory_order_acquire);
}

// The slot must be 0 to 154 and is not checked. The pointer refers to static storage, so the
// caller must not free it; before the tables are built the name is empty.
const char* GetMuscleCurveName(int slot)
{
    return s_ClipMuscleNameArray[slot];
}

bool MuscleIndexIdSortFunction(const MuscleIndexId& a, const MuscleIndexId& b)
{
    return a.id < b.id;
}

// Returns the slot, or -1 for an id that belongs to no muscle-clip value.
int FindMuscleIndex(uint32_t id)
{
    assert(MuscleClipTablesBuilt() && "muscle-clip lookup before InitializeMuscleClipTables");
    // Only curve binding looks names up, so a plain scan serves.
    for (const MuscleIndexId& entry : s_ClipMuscleIndexIDArray)
        if (entry.id == id)
            return static_cast<int>(entry.index);
    return -1;
}

// Slots 0 to 41 are six runs of seven components: motion, root and four goals. As every run starts
// at a multiple of 7, slot 24 gives 3, its q.x; later slots give -1.
int GetMuscleCurveTQIndex(int slot)
{
    return slot >= 0 && slot <= 41 ? slot % 7 : -1;
}

float GetVectorCurveValue(const math::float4& v, int component)
{
    switch (component)
    {
        case 0: return v.x;
        case 1: return v.y;
        case 2: return v.z;
        default: return 0.0f;
    }
}

float GetXformCurveValue(const math::xform& x, int component)
{
    switch (component)
    {
        case 0: return x.t.x;
        case 1: return x.t.y;
        case 2: return x.t.z;
        case 3: return x.q.x;
        case 4: return x.q.y;
        case 5: return x.q.z;
        case 6: return x.q.w;
        default: return 0.0f;
    }
}

// The tests climb through the slot ranges, so each needs only its upper limit and must stay in
// this order. Slot 24 reads goal 1, component 3; slot 145 reads m_TDoFArray[3].z. A slot outside
// the table gives 0.
float GetMuscleCurveValue(const human::HumanPose& pose, const math::xform& motion, int slot)
{
    if (slot < 0 || slot >= kClipMuscleCount)
        return 0.0f;
    if (slot < 7)
        return GetXformCurveValue(motion, slot);
    if (slot < 14)
        return GetXformCurveValue(pose.m_RootX, slot - 7);
    if (slot < 42)
        return GetXformCurveValue(pose.m_GoalArray[(slot - 14) / 7].m_X, (slot - 14) % 7);
    if (slot < 94)
        return pose.m_DoFArray[slot - 42];
    if (slot < 114)
        return pose.m_LeftHandPose.m_DoFArray[slot - 94];
    if (slot < 134)
        return pose.m_RightHandPose.m_DoFArray[slot - 114];
    return GetVectorCurveValue(pose.m_TDoFArray[(slot - 134) / 3], (slot - 134) % 3);
}

// Maps a slot to its mask bit: 0 for the root, 1 to 52 for body muscles, 53 to 56 for goals, 57
// and 58 for the left and right hand, 59 to 65 for TDoF. A whole hand shares one bit, as do the
// seven components of a goal: slots 21 to 27 all test bit 54.
bool GetMuscleCurveInMask(const human::HumanPoseMask& mask, int slot)
{
    int bit;
    if (slot < 0 || slot >= kClipMuscleCount)
        return false;
    // Motion has no bit of its own and passes under any mask.
    if (slot < 7)
        return true;
    if (slot < 14)
        bit = 0;
    else if (slot < 42)
        bit = 53 + (slot - 14) / 7;
    else if (slot < 94)
        bit = slot - 41;
    else if (slot < 114)
        bit = 57;
    else if (slot < 134)
        bit = 58;
    else
        bit = 59 + (slot - 134) / 3;
    // A bit beyond the mask's size counts as not set, and the size test has to come before the bit
    // is read.
    return bit < static_cast<int>(mask.size()) && mask.test(static_cast<size_t>(bit));
}
}  // namespace animation

namespace human
{
// Like the other name getters below, this indexes its table unchecked, so the caller keeps the
// index within 0 and the table's size.
const char* MuscleName(int index)
{
    return kBodyMuscleNames[index];
}
const char* GoalBoneName(int goal)
{
    return kGoalBoneNames[goal];
}
const char* TDoFBoneName(int index)
{
    return kTDoFBoneNames[index];
}
}  // namespace human

namespace hand
{
const char* FingerName(int finger)
{
    return kFingerNames[finger];
}
const char* FingerDoFName(int dof)
{
    return kFingerDoFNames[dof];
}
}  // namespace hand
}  // namespace kinetra

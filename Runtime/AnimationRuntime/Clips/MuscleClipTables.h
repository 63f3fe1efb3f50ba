// The 155 muscle-clip values a humanoid clip stores its pose in, each with a
// fixed name, and the process-wide tables built from them: the names in slot
// order, and their CRC-32 ids sorted for the lookup from a curve's id to its
// slot.
//
// Slots: 0-6 the root motion ("MotionT.x" ... "MotionQ.w"), 7-13 the body root
// ("RootT.x" ... "RootQ.w"), 14-41 the four goals (7 each: T.x, T.y, T.z, Q.x,
// Q.y, Q.z, Q.w after the goal's bone), 42-93 the 52 body muscles, 94-113 and
// 114-133 the left and right fingers ("LeftHand." or "RightHand.", finger,
// ".", degree of freedom), 134-154 the translation degrees of freedom of seven
// bones (bone + "TDOF" + ".x", ".y", ".z").
//
// InitializeMuscleClipTables builds them; the animation module calls it at
// start-up, before any clip is read or bound, and afterwards the tables are
// read-only. Building them again rebuilds the same contents.
#pragma once

#include <bitset>
#include <cstdint>

#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Human/HumanPose.h"

namespace kinetra
{
template<size_t N>
using bitset = std::bitset<N>;

namespace human
{
// The 66 bits of a human pose mask: 0 the root, 1-52 the muscles, 53-56 the
// goals, 57 and 58 the left and right fingers, 59-65 the translation degrees
// of freedom.
typedef bitset<66> HumanPoseMask;
}  // namespace human

namespace animation
{
constexpr int kMuscleClipNameCapacity = 128;

struct MuscleIndexId
{
    uint32_t index;
    uint32_t id;
};

void InitializeMuscleClipTables();
bool MuscleClipTablesBuilt();
// The slot's name (empty before the tables are built); slot 0 to 154.
const char* GetMuscleCurveName(int slot);
// The slot whose name has this CRC-32 id, or -1.
int FindMuscleIndex(uint32_t id);
// 0-6 within a 7-slot transform group (slots 0 to 41); -1 above.
int GetMuscleCurveTQIndex(int slot);
float GetVectorCurveValue(const math::float4& v, int component);
float GetXformCurveValue(const math::xform& x, int component);
// What the slot holds for the pose and the root motion; 0 outside 0 to 154.
float GetMuscleCurveValue(const human::HumanPose& pose, const math::xform& motion, int slot);
// Whether a human pose mask selects the slot (root motion always).
bool GetMuscleCurveInMask(const human::HumanPoseMask& mask, int slot);
bool MuscleIndexIdSortFunction(const MuscleIndexId& a, const MuscleIndexId& b);
}  // namespace animation

namespace human
{
// Body muscle 0 to 51, in the order of HumanPose's m_DoFArray.
const char* MuscleName(int index);
// The goal's bone: "LeftFoot", "RightFoot", "LeftHand", "RightHand".
const char* GoalBoneName(int goal);
// The bone of translation degree of freedom 0 to 6.
const char* TDoFBoneName(int index);
}  // namespace human

namespace hand
{
const char* FingerName(int finger);
const char* FingerDoFName(int dof);
}  // namespace hand
}  // namespace kinetra

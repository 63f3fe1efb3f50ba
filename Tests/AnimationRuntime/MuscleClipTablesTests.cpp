#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <set>
#include <string>

#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"

namespace
{
using namespace kinetra::animation;

uint32_t ZlibCrc(const char* name)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
}

class MuscleClipTables : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeMuscleClipTables(); }
};

TEST_F(MuscleClipTables, SlotsHoldTheirNamesAndEveryNameFindsItsSlotByItsCrc)
{
    struct Case
    {
        int slot;
        const char* name;
    };
    const Case cases[] = {{0, "MotionT.x"},
                          {13, "RootQ.w"},
                          {14, "LeftFootT.x"},
                          {41, "RightHandQ.w"},
                          {42, "Spine Front-Back"},
                          {93, "Right Hand In-Out"},
                          {94, "LeftHand.Thumb.1 Stretched"},
                          {113, "LeftHand.Little.3 Stretched"},
                          {114, "RightHand.Thumb.1 Stretched"},
                          {133, "RightHand.Little.3 Stretched"},
                          {134, "SpineTDOF.x"},
                          {154, "RightShoulderTDOF.z"}};
    for (const Case& c : cases)
        EXPECT_STREQ(GetMuscleCurveName(c.slot), c.name) << c.slot;
    // Ids are zlib's CRC-32 of the names; all 155 differ and each leads back.
    std::set<std::string> names;
    for (int slot = 0; slot < kClipMuscleCount; ++slot)
    {
        const char* name = GetMuscleCurveName(slot);
        names.insert(name);
        EXPECT_EQ(FindMuscleIndex(ZlibCrc(name)), slot) << name;
    }
    EXPECT_EQ(names.size(), 155u);
    EXPECT_EQ(FindMuscleIndex(ZlibCrc("m_LocalPosition.x")), -1);
    EXPECT_EQ(FindMuscleIndex(0), -1);
    // Building again changes nothing.
    InitializeMuscleClipTables();
    EXPECT_EQ(FindMuscleIndex(ZlibCrc("Jaw Close")), 42 + 16);
}

TEST_F(MuscleClipTables, SlotValuesComeFromThePoseAndTheMotion)
{
    kinetra::human::HumanPose pose;
    pose.m_RootX.t.y = 1.5f;
    pose.m_GoalArray[3].m_X.q.w = 0.25f;
    pose.m_DoFArray[51] = 0.75f;
    pose.m_LeftHandPose.m_DoFArray[6] = 0.125f;
    pose.m_RightHandPose.m_DoFArray[19] = -0.5f;
    pose.m_TDoFArray[2].z = 3.0f;
    math::xform motion = math::xformIdentity();
    motion.q.x = 0.5f;
    struct Case
    {
        int slot;
        float value;
    };
    const Case cases[] = {{3, 0.5f},    {6, 1.0f},    {8, 1.5f},     {13, 1.0f},   {41, 0.25f}, {93, 0.75f},
                          {100, 0.125f}, {133, -0.5f}, {134 + 8, 3.0f}, {154, 0.0f}, {155, 0.0f}, {-1, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(GetMuscleCurveValue(pose, motion, c.slot), c.value) << c.slot;
}
}  // namespace

#ifndef NDEBUG
namespace
{
// Before the tables exist every id is 0: a lookup would bind the empty name's
// curve to the root motion's x, so it is a programmer's mistake. The child
// runs this test alone, in a fresh process whose tables are unbuilt.
TEST(MuscleClipTablesDeathTest, LookupBeforeTheTablesAreBuiltIsAsserted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            if (!kinetra::animation::MuscleClipTablesBuilt())
                kinetra::animation::FindMuscleIndex(0);
            else
                std::abort();  // not the fresh process the test needs: fail loudly through the same path
        },
        "before InitializeMuscleClipTables");
}
}  // namespace
#endif

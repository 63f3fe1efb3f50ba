// The human trait catalogue against its tables written out here: body bones
// (names, parents, required flags and the muscle on each axis), finger bones
// and muscles by formula, the name forms with their out-of-range prefixes,
// the default limits, and the bone lookup on avatars with and without hands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Tests/AnimationRuntime/Support/ReferenceHumanoid.h"

namespace
{
// One expected row of the body table. The row's position in kBody is the bone number, so a row
// carries no number of its own and may not be moved without renumbering.
struct BodyRow
{
    const char* name;
    // Index of the parent's row in kBody, with -1 for the hips, which have none. Parents stand
    // before their children: LeftToes is row 19 and names row 5, LeftFoot.
    int parent;
    bool required;
    // The fields follow the axis numbers 0, 1 and 2 that MuscleFromBone takes.
    int x, y, z;  // muscles, -1 for none
};

// Rows are in bone order, and the muscles 0 to 51 appear exactly once over all rows, which is what
// lets a muscle be traced back to a single bone. Row 3, LeftLowerLeg, hangs from row 1 and has
// muscle 22 on x, none on y and 21 on z; in kBodyMuscles these are its twist and its stretch.
const BodyRow kBody[24] = {
    {"Hips", -1, true, -1, -1, -1},          {"LeftUpperLeg", 0, true, 20, 19, 18},   {"RightUpperLeg", 0, true, 28, 27, 26},
    {"LeftLowerLeg", 1, true, 22, -1, 21},   {"RightLowerLeg", 2, true, 30, -1, 29},  {"LeftFoot", 3, true, -1, 24, 23},
    {"RightFoot", 4, true, -1, 32, 31},      {"Spine", 0, true, 2, 1, 0},             {"Chest", 7, false, 5, 4, 3},
    {"Neck", 8, false, 8, 7, 6},             {"Head", 9, true, 11, 10, 9},            {"LeftShoulder", 8, false, -1, 35, 34},
    {"RightShoulder", 8, false, -1, 44, 43}, {"LeftUpperArm", 11, true, 38, 37, 36},  {"RightUpperArm", 12, true, 47, 46, 45},
    {"LeftLowerArm", 13, true, 40, -1, 39},  {"RightLowerArm", 14, true, 49, -1, 48}, {"LeftHand", 15, true, -1, 42, 41},
    {"RightHand", 16, true, -1, 51, 50},     {"LeftToes", 5, false, -1, -1, 25},      {"RightToes", 6, false, -1, -1, 33},
    {"LeftEye", 10, false, -1, 13, 12},      {"RightEye", 10, false, -1, 15, 14},     {"Jaw", 10, false, -1, 17, 16},
};

// Listed in muscle order, so the index is the number used in the x, y and z columns of kBody. The
// left leg takes 18 to 25 and the right leg repeats it 8 higher; the left arm takes 34 to 42 and
// the right arm repeats it 9 higher.
const char* const kBodyMuscles[52] = {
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

// The position here is the finger number f in the bone and muscle formulas, so the order matters
// as much as the spelling.
const char* const kFingers[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanges[3] = {"Proximal", "Intermediate", "Distal"};
// Order of the four muscles inside one finger. Spread sits at offset 1, between the first and
// second stretch, so the stretches have offsets 0, 2 and 3 and not 0, 1 and 2.
const char* const kFingerDoFs[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

class HumanTraitTest : public ::testing::Test
{
protected:
    // Set-up and clean-up bracket the whole suite and not single tests. The tests share the
    // initialised class, so none of them may call CleanupClass while others are still to run.
    static void SetUpTestSuite() { HumanTrait::InitializeClass(); }
    static void TearDownTestSuite() { HumanTrait::CleanupClass(); }
};

TEST_F(HumanTraitTest, BodyBonesFollowTheTable)
{
    // Counted from the expected rows during the loop, then held against the catalogue's own count.
    int required = 0;
    for (int b = 0; b < 24; ++b)
    {
        SCOPED_TRACE(kBody[b].name);
        EXPECT_EQ(HumanTrait::Body::GetBoneName(b), kBody[b].name);
        EXPECT_EQ(HumanTrait::GetParent(b), kBody[b].parent);
        EXPECT_EQ(HumanTrait::RequiredBone(b), kBody[b].required);
        const int axes[3] = {kBody[b].x, kBody[b].y, kBody[b].z};
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_EQ(HumanTrait::MuscleFromBone(b, axis), axes[axis]) << "axis " << axis;
            // An axis without a muscle has no number to look up in reverse. Where there is one,
            // the round trip must end at the same bone: bone 1 on axis 2 gives 18, and 18 gives
            // bone 1 again.
            if (axes[axis] != -1)
            {
                EXPECT_EQ(HumanTrait::BoneFromMuscle(axes[axis]), b);
            }
        }
        required += kBody[b].required ? 1 : 0;
    }
    EXPECT_EQ(HumanTrait::RequiredBoneCount(), required);
    // The literal holds the total even if a flag in kBody and the catalogue were changed together;
    // the comparison above would then still agree.
    EXPECT_EQ(HumanTrait::RequiredBoneCount(), 15);
}

// Finger bones and muscles by the numbering formulas: bone 24 + 3f + p (39
// for the right hand), muscle 52 + 4f + k (72 on the right), the proximal
// phalange carrying Spread on y and 1 Stretched on z, the others one
// Stretched each on z.
TEST_F(HumanTraitTest, FingerBonesAndMusclesFollowTheNumbering)
{
    for (int side = 0; side < 2; ++side)
    {
        // The right hand starts after the left one's 15 bones and 20 muscles: 24 + 15 = 39 and 52
        // + 20 = 72. The hand is the body bone the fingers hang from, row 17 or 18 of kBody.
        const int firstBone = side == 0 ? 24 : 39, firstMuscle = side == 0 ? 52 : 72, hand = side == 0 ? 17 : 18;
        const std::string prefix = side == 0 ? "Left " : "Right ";
        for (int f = 0; f < 5; ++f)
            for (int p = 0; p < 3; ++p)
            {
                // For the right index finger's intermediate phalange, f = 1 and p = 1 give bone 39
                // + 3 + 1 = 43. Its parent is 42, and its z muscle is 72 + 4 + 2 = 78.
                const int bone = firstBone + 3 * f + p;
                SCOPED_TRACE(bone);
                // GetFingerName counts from 0 within one hand and takes the side as a flag, unlike
                // the calls below, which take the bone number of the whole skeleton.
                EXPECT_EQ(HumanTrait::GetFingerName(3 * f + p, side == 0), prefix + kFingers[f] + " " + kPhalanges[p]);
                EXPECT_EQ(HumanTrait::GetParent(bone), p == 0 ? hand : bone - 1);
                EXPECT_FALSE(HumanTrait::RequiredBone(bone));
                EXPECT_EQ(HumanTrait::MuscleFromBone(bone, 0), -1);
                EXPECT_EQ(HumanTrait::MuscleFromBone(bone, 1), p == 0 ? firstMuscle + 4 * f + 1 : -1);
                // The proximal phalange takes offset 0. The other two skip Spread at offset 1, so
                // p = 1 gives 2 and p = 2 gives 3.
                const int z = firstMuscle + 4 * f + (p == 0 ? 0 : p + 1);
                EXPECT_EQ(HumanTrait::MuscleFromBone(bone, 2), z);
                EXPECT_EQ(HumanTrait::BoneFromMuscle(z), bone);
            }
        // Muscle numbers here are also counted within one hand. For m = 7, 7 / 4 = 1 picks Index
        // and 7 % 4 = 3 picks "3 Stretched".
        for (int m = 0; m < 20; ++m)
            EXPECT_EQ(HumanTrait::GetFingerMuscleName(m, side == 0), prefix + kFingers[m / 4] + " " + kFingerDoFs[m % 4]);
    }
}

TEST_F(HumanTraitTest, NameTablesConcatenateBodyAndBothHands)
{
    const std::vector<std::string> muscles = HumanTrait::GetMuscleName();
    const std::vector<std::string> bones = HumanTrait::GetBoneName();
    // 52 body muscles and 20 per hand make 92; 24 body bones and 15 per hand make 54. Both sizes
    // are asserted, since the fixed indices below would otherwise read past the end.
    ASSERT_EQ(muscles.size(), 92u);
    ASSERT_EQ(bones.size(), 54u);
    for (int m = 0; m < 52; ++m)
        EXPECT_EQ(muscles[m], kBodyMuscles[m]);
    EXPECT_EQ(muscles[52], "Left Thumb 1 Stretched");
    // 77 is 72 + 4 * 1 + 1, finger 1 and offset 1. In the bone list 53 is 39 + 3 * 4 + 2, the last
    // phalange of the last finger.
    EXPECT_EQ(muscles[77], "Right Index Spread");
    EXPECT_EQ(bones[24], "Left Thumb Proximal");
    EXPECT_EQ(bones[53], "Right Little Distal");
    EXPECT_EQ(bones[0], "Hips");
}

// Out-of-range numbers answer -1, false, 0 or the bare prefix.
TEST_F(HumanTraitTest, OutOfRangeNumbers)
{
    // Valid numbers come first, as a contrast to the failing ones: 55 is 52 + 3, the thumb's last
    // stretch, which belongs to its distal phalange, 24 + 2 = 26.
    EXPECT_EQ(HumanTrait::BoneFromMuscle(55), 26);
    EXPECT_EQ(HumanTrait::MuscleFromBone(24, 1), 53);
    EXPECT_EQ(HumanTrait::MuscleFromBone(25, 1), -1);
    EXPECT_EQ(HumanTrait::GetParent(39), 18);
    // A hand has finger bones 0 to 14, so 15 is one too many. The side comes from the flag and not
    // from the number, so the prefix can still be given.
    EXPECT_EQ(HumanTrait::GetFingerName(15, true), "Left ");
    EXPECT_EQ(HumanTrait::GetFingerMuscleName(-1, false), "Right ");
    EXPECT_FALSE(HumanTrait::RequiredBone(8));
    // These values are tried both as bone and as axis. 54 is the first number past the last bone,
    // 53.
    const struct
    {
        int value;
    } outside[] = {{-1}, {54}, {92}, {1000}};
    for (const auto& c : outside)
    {
        EXPECT_EQ(HumanTrait::GetParent(c.value), -1) << c.value;
        EXPECT_FALSE(HumanTrait::RequiredBone(c.value)) << c.value;
        EXPECT_EQ(HumanTrait::MuscleFromBone(c.value, 0), -1) << c.value;
        EXPECT_EQ(HumanTrait::MuscleFromBone(0, c.value), -1) << c.value;
    }
    // 92 is the first number past the last muscle, 91.
    for (int m : {-1, 92, 200})
    {
        EXPECT_EQ(HumanTrait::BoneFromMuscle(m), -1) << m;
        EXPECT_EQ(HumanTrait::GetMuscleDefaultMin(m), 0.0f) << m;
        EXPECT_EQ(HumanTrait::GetMuscleDefaultMax(m), 0.0f) << m;
    }
    // 24 is a valid bone, the left thumb's proximal phalange, but lies past the body table, so
    // this lookup yields an empty name.
    EXPECT_EQ(HumanTrait::Body::GetBoneName(24), "");
}

// Default limits in degrees: muscle 18 drives the left upper leg's z.
TEST_F(HumanTraitTest, DefaultLimits)
{
    const struct
    {
        int muscle;
        float min, max;
    } cases[] = {
        {18, -90.0f, 50.0f},  // Left Upper Leg Front-Back
        {0, -40.0f, 40.0f},   // Spine Front-Back
        {52, -20.0f, 20.0f},  // Left Thumb 1 Stretched (the proximal's z)
        {53, -25.0f, 25.0f},  // Left Thumb Spread (the proximal's y)
        {74, -40.0f, 35.0f},  // Right Thumb 2 Stretched
    };
    for (const auto& c : cases)
    {
        // Exact comparison works because these limits are whole numbers, which a float holds
        // without rounding.
        EXPECT_EQ(HumanTrait::GetMuscleDefaultMin(c.muscle), c.min) << c.muscle;
        EXPECT_EQ(HumanTrait::GetMuscleDefaultMax(c.muscle), c.max) << c.muscle;
    }
}

// The bone lookup per hand: a left-hand bone of an avatar without a left
// hand is -1 even with the right hand present.
TEST_F(HumanTraitTest, BoneIdsOfAnAvatarWithOneHand)
{
    // Declared before the humanoid that is built on it, so it is destroyed after it.
    kinetra::memory::ChainedAllocator alloc;
    kinetratest::ReferenceHumanoid humanoid(alloc);
    // The pointer and the flag are cleared together, before the avatar is created, so that they
    // agree on the missing hand.
    humanoid.human->m_LeftHand.Set(nullptr);
    humanoid.human->m_HasLeftHand = false;
    kinetra::animation::AvatarConstant* avatar = kinetra::animation::CreateAvatarConstant(
        humanoid.skeleton, humanoid.setup, humanoid.setup, humanoid.human, nullptr, -1, math::xform(), alloc);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(HumanTrait::GetBoneId(avatar, 0), 1);
    EXPECT_EQ(HumanTrait::GetBoneId(avatar, 10), 11);
    // Bone 30 is 24 + 3 * 2, the left middle finger's proximal phalange.
    EXPECT_EQ(HumanTrait::GetBoneId(avatar, 30), -1);
    // A right-hand bone is looked up by its number less 39, so 39 reads entry 0 and 53 reads entry
    // 14.
    EXPECT_EQ(HumanTrait::GetBoneId(avatar, 39), humanoid.rightHand->m_HandBoneIndex[0]);
    EXPECT_EQ(HumanTrait::GetBoneId(avatar, 53), humanoid.rightHand->m_HandBoneIndex[14]);
    EXPECT_EQ(HumanTrait::GetBoneId(avatar, 54), -1);
    EXPECT_EQ(HumanTrait::GetBoneId(avatar, -1), -1);
    EXPECT_EQ(HumanTrait::GetBoneId(nullptr, 0), -1);
    // A human without skeleton nodes does not count.
    humanoid.skeleton->m_Count = 0;
    // The count is changed after the avatar was created and the lookup still has to notice, so
    // this check relies on the avatar referring to the humanoid's skeleton and not to a copy of
    // it.
    EXPECT_EQ(HumanTrait::GetBoneId(avatar, 0), -1);
}
}  // namespace

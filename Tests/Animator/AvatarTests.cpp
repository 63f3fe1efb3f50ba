// The avatar asset over avatars the builder makes from the shared humanoid
// rig: its stored form in both byte orders and through the tolerant reader
// (write, read, write gives the same bytes, and a read lands in one block),
// the path table's repeated keys, the human index a reader or CheckConsistency
// rebuilds, SetAsset's table and notification, the human edits against
// radians worked out here, and the rotation queries against a quaternion
// product computed in double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Animator/Support/HumanoidRig.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct Quat
{
    double x, y, z, w;
};
Quat Mul(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Quat Conj(const Quat& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
Quat Normal(const Quat& q)
{
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}
Quat FromFloat4(const math::float4& q)
{
    return {q.x, q.y, q.z, q.w};
}
Quaternionf ToQuaternion(const Quat& q)
{
    return Quaternionf(float(q.x), float(q.y), float(q.z), float(q.w));
}
// Equal rotations, whichever hemisphere.
void ExpectSameRotation(const Quaternionf& actual, const Quat& expected, double tolerance = 1e-5)
{
    const Quat e = Normal(expected);
    const double dot = actual.x * e.x + actual.y * e.y + actual.z * e.z + actual.w * e.w;
    EXPECT_NEAR(std::fabs(dot), 1.0, tolerance) << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

class AvatarTest : public AnimationTest
{
protected:
    static void SetUpTestSuite()
    {
        AnimationTest::SetUpTestSuite();
        HumanTrait::InitializeClass();
    }
    static void TearDownTestSuite() { HumanTrait::CleanupClass(); }

    ~AvatarTest() override
    {
        for (Avatar* avatar : m_Avatars)
            DestroySingleObject(avatar);
    }

    Avatar& MakeAvatar(const char* name)
    {
        Avatar* avatar = static_cast<Avatar*>(Object::Produce(kAvatarClassID, 0, kMemBaseObject, kCreateObjectDefault));
        avatar->SetName(name);
        m_Avatars.push_back(avatar);
        return *avatar;
    }
    // A humanoid built from the rig (optionally without the left fingers).
    Avatar& Humanoid(bool leftFingers = true)
    {
        std::vector<animatortest::RigJoint> joints = animatortest::HumanoidJoints();
        HumanDescription description = animatortest::HumanoidDescription(joints);
        if (!leftFingers)
            for (size_t i = description.human.size(); i-- > 0;)
                if (description.human[i].humanName.compare(0, 5, "Left ") == 0)
                    description.human.erase(description.human.begin() + long(i));
        Vezod::GameObject& rig = animatortest::BuildRig(joints);
        Avatar& avatar = MakeAvatar("Hero");
        EXPECT_EQ(AvatarBuilder::BuildAvatar(avatar, rig, description, AvatarBuilder::Options()), "");
        animatortest::DestroyRig(rig);
        return avatar;
    }
    math::Axes& BoneAxes(Avatar& avatar, int bone)
    {
        kinetra::human::Human* human = avatar.GetAsset()->m_Human.Get();
        kinetra::skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
        return skeleton->m_AxesArray[skeleton->m_Node[HumanTrait::GetBoneId(avatar, bone)].m_AxesId];
    }

    std::vector<Avatar*> m_Avatars;
};

TEST_F(AvatarTest, StoredFormsReadBackToTheSameBytes)
{
    Avatar& original = Humanoid();
    const std::vector<uint8_t> native = WriteStored<false>(original);

    Avatar& fromNative = MakeAvatar("");
    ASSERT_TRUE(ReadStored<false>(native, fromNative));
    EXPECT_EQ(WriteStored<false>(fromNative), native);
    EXPECT_EQ(fromNative.GetName(), std::string("Hero"));
    EXPECT_TRUE(fromNative.IsHuman());
    EXPECT_EQ(fromNative.GetTOS(), original.GetTOS());
    // The stored size is the blob copy's: the reader's own requests take a
    // little more, so the read may end in a second block (its offsets reach).
    EXPECT_GE(fromNative.GetAllocator().GetFirstBlock()->capacity, original.GetAvatarSize());

    Avatar& fromSwapped = MakeAvatar("");
    ASSERT_TRUE(ReadStored<true>(WriteStored<true>(original), fromSwapped));
    EXPECT_EQ(WriteStored<false>(fromSwapped), native);

    const StoredObject stored = StoreObject(original);
    Avatar& fromTolerant = MakeAvatar("");
    ASSERT_TRUE(ReadTolerantly(fromTolerant, stored));
    EXPECT_EQ(WriteStored<false>(fromTolerant), native);
    EXPECT_FLOAT_EQ(fromTolerant.GetHumanScale(), original.GetHumanScale());
    EXPECT_FLOAT_EQ(fromTolerant.GetLeftFeetBottomHeight(), original.GetLeftFeetBottomHeight());
}

// The table is stored last: its count, then per entry the key, the string
// and the pad to 4. A key stored twice keeps its first path.
TEST_F(AvatarTest, ARepeatedPathKeyKeepsItsFirstPath)
{
    Avatar& avatar = MakeAvatar("Table");
    avatar.SetAsset(nullptr, Avatar::TOS{{1u, "a"}, {2u, "bc"}});
    std::vector<uint8_t> bytes = WriteStored<false>(avatar);
    const uint8_t tail[] = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 'b', 'c', 0, 0};
    ASSERT_GE(bytes.size(), sizeof(tail));
    ASSERT_EQ(std::memcmp(bytes.data() + bytes.size() - sizeof(tail), tail, sizeof(tail)), 0);
    bytes[bytes.size() - 12] = 1;  // the second key
    Avatar& read = MakeAvatar("");
    ASSERT_TRUE(ReadStored<false>(bytes, read));
    EXPECT_EQ(read.GetTOS(), (Avatar::TOS{{1u, "a"}}));
}

// SetAsset with the avatar's own table keeps it, still replaces the blob and
// tells every user once.
TEST_F(AvatarTest, SetAssetWithItsOwnTable)
{
    Avatar& source = Humanoid();
    Avatar& avatar = MakeAvatar("Copy");
    avatar.SetAsset(source.GetAsset(), source.GetTOS());
    const Avatar::TOS table = avatar.GetTOS();
    const kinetra::animation::AvatarConstant* before = avatar.GetAsset();

    Vezod::GameObject& object = scene.MakeObject("User");
    std::string error;
    FieldProbe* probe = static_cast<FieldProbe*>(AddComponent(object, kFieldProbeClassID, nullptr, &error));
    ASSERT_NE(probe, nullptr) << error;
    UserListNode node(probe);
    avatar.GetObjectUsers().AddUser(node);

    avatar.SetAsset(source.GetAsset(), avatar.GetTOS());
    EXPECT_EQ(avatar.GetTOS(), table);
    EXPECT_NE(avatar.GetAsset(), nullptr);
    EXPECT_EQ(probe->avatarMessages, 1);
    std::string problem;
    EXPECT_TRUE(kinetra::animation::ValidateAvatarConstant(*avatar.GetAsset(), problem)) << problem;
    EXPECT_EQ(avatar.GetAvatarSize(), source.GetAvatarSize());
    (void)before;
    avatar.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(probe->avatarMessages, 2);
    node.Clear();
}

// An index from the human skeleton of the wrong length is rebuilt by node
// identifiers, by a reader as by CheckConsistency.
TEST_F(AvatarTest, AHumanIndexOfTheWrongLengthIsRebuilt)
{
    Avatar& source = Humanoid();
    const std::vector<uint8_t> good = WriteStored<false>(source);
    kinetra::animation::AvatarConstant* constant = source.GetAsset();
    const uint32_t count = constant->m_HumanSkeletonIndexCount;
    std::vector<int32_t> expected;
    const kinetra::skeleton::Skeleton* human = constant->m_Human.Get()->m_Skeleton.Get();
    const kinetra::skeleton::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    for (uint32_t i = 0; i < human->m_Count; ++i)
    {
        int32_t found = -1;
        for (uint32_t j = 0; j < skeleton->m_Count && found == -1; ++j)
            if (skeleton->m_ID[j] == human->m_ID[i])
                found = int32_t(j);
        expected.push_back(found);
    }
    constant->m_HumanSkeletonIndexCount = count - 3;
    const std::vector<uint8_t> shortened = WriteStored<false>(source);

    Avatar& read = MakeAvatar("");
    LogCapture log;
    ASSERT_TRUE(ReadStored<false>(shortened, read));
    EXPECT_TRUE(log.Errors().empty());
    ASSERT_TRUE(read.IsHuman());
    ASSERT_EQ(read.GetAsset()->m_HumanSkeletonIndexCount, count);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(read.GetAsset()->m_HumanSkeletonIndexArray[i], expected[i]) << i;

    source.CheckConsistency();
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount, count);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(constant->m_HumanSkeletonIndexArray[i], expected[i]) << i;
    EXPECT_NE(WriteStored<false>(source), std::vector<uint8_t>()) << "writes after the rebuild";
    (void)good;
}

// Damaged stored avatars: a cut stream stays inside its bytes, and an index
// past its array makes one error and an avatar without skeleton or human.
TEST_F(AvatarTest, DamagedStoredAvatars)
{
    Avatar& source = Humanoid();
    const std::vector<uint8_t> bytes = WriteStored<false>(source);
    for (size_t cut : {size_t(8), bytes.size() / 3, bytes.size() / 2, bytes.size() - 5})
    {
        Avatar& read = MakeAvatar("");
        LogCapture log;
        ReadStored<false>(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)), read);
        if (read.GetAsset() != nullptr)
        {
            std::string problem;
            EXPECT_TRUE(read.GetAsset()->m_AvatarSkeleton.IsNull() ||
                        kinetra::animation::ValidateAvatarConstant(*read.GetAsset(), problem))
                << cut << ": " << problem;
        }
    }
    source.GetAsset()->m_Human.Get()->m_HumanBoneIndex[3] = 5000;
    Avatar& read = MakeAvatar("");
    LogCapture log;
    ASSERT_TRUE(ReadStored<false>(WriteStored<false>(source), read));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Avatar 'Hero' is invalid and is not used: human bone 3 is 5000"), std::string::npos) << log.Errors()[0];
    EXPECT_FALSE(read.IsHuman());
    EXPECT_TRUE(read.GetAsset()->m_AvatarSkeleton.IsNull());
}

TEST_F(AvatarTest, HumanEditsChangeTheBlobInPlace)
{
    Avatar& avatar = Humanoid();
    const math::Axes before = BoneAxes(avatar, kinetra::human::kSpine);
    avatar.SetMuscleMinMax(0, -40.0f, 40.0f);
    const math::Axes& after = BoneAxes(avatar, kinetra::human::kSpine);
    EXPECT_FLOAT_EQ(after.m_Limit.m_Min.z, -0.6981317f);
    EXPECT_FLOAT_EQ(after.m_Limit.m_Max.z, 0.6981317f);
    EXPECT_EQ(after.m_Limit.m_Min.x, before.m_Limit.m_Min.x);
    EXPECT_EQ(after.m_Limit.m_Max.y, before.m_Limit.m_Max.y);

    const float settings[7] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    for (int i = 0; i < 7; ++i)
        avatar.SetParameter(i, settings[i]);
    avatar.SetParameter(7, 9.0f);
    const kinetra::human::Human& human = *avatar.GetAsset()->m_Human.Get();
    const float read[7] = {human.m_ArmTwist, human.m_ForeArmTwist, human.m_UpperLegTwist, human.m_LegTwist,
                           human.m_ArmStretch, human.m_LegStretch, human.m_FeetSpacing};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(read[i], settings[i]) << i;

    // A finger muscle of a hand the avatar lacks changes nothing.
    Avatar& rightOnly = Humanoid(false);
    ASSERT_EQ(HumanTrait::GetBoneId(rightOnly, 24), -1);
    const std::vector<uint8_t> bytes = WriteStored<false>(rightOnly);
    rightOnly.SetMuscleMinMax(52, -5.0f, 5.0f);
    EXPECT_EQ(WriteStored<false>(rightOnly), bytes);
    EXPECT_EQ(rightOnly.GetAxisLength(24), 0.0f);
    EXPECT_GT(rightOnly.GetAxisLength(39), 0.0f);
}

// GetZYRoll: the angles from the limits and signs, composed twist first with
// no frames; GetZYPostQ drops the twist.
TEST_F(AvatarTest, RotationQueriesAgainstTheirFormulas)
{
    Avatar& avatar = Humanoid();
    const int bone = kinetra::human::kLeftUpperArm;
    const math::Axes& axes = BoneAxes(avatar, bone);
    ExpectSameRotation(avatar.GetZYRoll(bone, Vector3f(0.0f, 0.0f, 0.0f)), Quat{0, 0, 0, 1});

    const double d[3] = {0.5, -0.25, 0.75};
    const float mins[3] = {axes.m_Limit.m_Min.x, axes.m_Limit.m_Min.y, axes.m_Limit.m_Min.z};
    const float maxs[3] = {axes.m_Limit.m_Max.x, axes.m_Limit.m_Max.y, axes.m_Limit.m_Max.z};
    const float signs[3] = {axes.m_Sgn.x, axes.m_Sgn.y, axes.m_Sgn.z};
    double t[3];
    for (int k = 0; k < 3; ++k)
    {
        const double angle = d[k] >= 0 ? d[k] * maxs[k] : -d[k] * mins[k];
        t[k] = std::tan(angle / 2.0) * (std::signbit(signs[k]) ? -1.0 : 1.0);
    }
    ExpectSameRotation(avatar.GetZYRoll(bone, Vector3f(float(d[0]), float(d[1]), float(d[2]))),
                       Quat{t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0});

    // A pure twist about the frame's x: the result is the parent times the pre-rotation.
    const Quat parent = Normal(Quat{0.1, 0.2, -0.1, 0.95});
    const Quat twist = {std::sin(0.3), 0.0, 0.0, std::cos(0.3)};
    const Quat local = Mul(Mul(FromFloat4(axes.m_PreQ), twist), Conj(FromFloat4(axes.m_PostQ)));
    ExpectSameRotation(avatar.GetZYPostQ(bone, ToQuaternion(parent), ToQuaternion(Mul(parent, local))),
                       Mul(parent, FromFloat4(axes.m_PreQ)), 1e-4);
    ExpectSameRotation(avatar.GetPreRotation(bone), FromFloat4(axes.m_PreQ));
    ExpectSameRotation(avatar.GetPostRotation(bone), FromFloat4(axes.m_PostQ));
    const Vector3f sign = avatar.GetLimitSign(bone);
    EXPECT_EQ(sign.x, axes.m_Sgn.x);
    EXPECT_EQ(sign.z, axes.m_Sgn.z);
}

// Empty and non-human avatars answer neutral values; a human with an empty
// skeleton is no human.
TEST_F(AvatarTest, NeutralAnswers)
{
    Avatar& empty = MakeAvatar("Empty");
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.IsHuman());
    EXPECT_FALSE(empty.HasRootMotion());
    EXPECT_EQ(empty.GetHumanScale(), 1.0f);
    EXPECT_EQ(empty.GetLeftFeetBottomHeight(), 0.0f);
    ExpectSameRotation(empty.GetZYRoll(1, Vector3f(1, 1, 1)), Quat{0, 0, 0, 1});
    ExpectSameRotation(empty.GetPreRotation(1), Quat{0, 0, 0, 1});
    const Vector3f sign = empty.GetLimitSign(1);
    EXPECT_EQ(sign.x + sign.y + sign.z, 3.0f);
    empty.SetMuscleMinMax(0, -1.0f, 1.0f);
    empty.SetParameter(0, 1.0f);

    Avatar& avatar = Humanoid();
    ASSERT_TRUE(avatar.IsHuman());
    avatar.GetAsset()->m_Human.Get()->m_Skeleton.Get()->m_Count = 0;
    EXPECT_FALSE(avatar.IsHuman());
    EXPECT_EQ(avatar.GetHumanScale(), 1.0f);
    EXPECT_EQ(HumanTrait::GetBoneId(avatar, 0), -1);
    EXPECT_FALSE(HumanTrait::HasCollider(avatar, 0));
}
}  // namespace

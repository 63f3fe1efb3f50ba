// The avatar builder over live hierarchies of the shared humanoid rig and a
// plain chain: the listing and its paths, identifiers against zlib's CRC-32,
// the human skeleton's nodes and bone indices against the rig's own joints,
// the pose match, author limits, the root-motion chain, and every validation
// message for the description that provokes it, with the avatar left as it
// was.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Human/HumanSetup.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Animator/Assets/AvatarBuilder.h"
#include "Runtime/Animator/Assets/HumanTrait.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/Animator/Support/HumanoidRig.h"

namespace
{
using animatortest::RigJoint;

// The expected identifiers come from zlib rather than from the engine's own CRC code, so an error
// there cannot cancel itself out. crc32 starts from 0 and zero bytes leave it at 0, so an empty
// path gives identifier 0.
uint32_t Crc(const std::string& text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

class AvatarBuilderTest : public AnimationTest
{
protected:
    // This static hides the one of the base class and gtest calls only the most derived one, so
    // the base set-up has to be called by hand. HumanTrait's tables are filled once for the whole
    // suite, not per test.
    static void SetUpTestSuite()
    {
        AnimationTest::SetUpTestSuite();
        HumanTrait::InitializeClass();
    }
    static void TearDownTestSuite() { HumanTrait::CleanupClass(); }

public:
    // Public, because the lambdas in the failure table reach description and Bone through an
    // AvatarBuilderTest reference, which protected access would refuse even inside a TEST_F body.
    AvatarBuilderTest() : joints(animatortest::HumanoidJoints()), description(animatortest::HumanoidDescription(joints))
    {
        avatar = static_cast<Avatar*>(Object::Produce(kAvatarClassID, 0, kMemBaseObject, kCreateObjectDefault));
        avatar->SetName("Built");
    }
    // The fixture owns the rig and the avatar. A null root means that no test asked for the rig,
    // or that the test has destroyed it along with a parent.
    ~AvatarBuilderTest() override
    {
        if (root != nullptr)
            animatortest::DestroyRig(*root);
        DestroySingleObject(avatar);
    }

    // Builds the hierarchy on the first call and returns the same one afterwards. A test that
    // changes joints must do so before its first Rig() or Build(), or the hierarchy will not have
    // the change.
    Vezod::GameObject& Rig()
    {
        if (root == nullptr)
            root = &animatortest::BuildRig(joints);
        return *root;
    }
    // Returns the builder's message, empty on success. Repeated calls build into the same avatar
    // from the same hierarchy, so between two calls only the description and the options matter.
    std::string Build(const AvatarBuilder::Options& options = AvatarBuilder::Options())
    {
        return AvatarBuilder::BuildAvatar(*avatar, Rig(), description, options);
    }
    // The pointer goes into description.human: adding entries or assigning a new description can
    // leave it dangling, so it is used at once. Null when no bone has that human name.
    HumanBone* Bone(const char* humanName)
    {
        for (HumanBone& bone : description.human)
            if (bone.humanName == humanName)
                return &bone;
        return nullptr;
    }
    // The joints in listing order: depth first, children in creation order.
    std::vector<size_t> ListingOrder() const
    {
        std::vector<size_t> order;
        // A std::function, because the lambda has to call itself by name. Each visit scans the
        // whole joint list for children, so siblings come out in index order and a joint's whole
        // subtree comes before its next sibling.
        std::function<void(size_t)> visit = [&](size_t j) {
            order.push_back(j);
            for (size_t c = 0; c < joints.size(); ++c)
                if (joints[c].parent == int(j))
                    visit(c);
        };
        visit(0);
        return order;
    }
    // Walks from the joint up to the root, putting each name in front. The loop stops before joint
    // 0, so the root's name is never part of a path: the hips give "rig_Hips", then
    // "Armature/rig_Hips", and the root itself gives an empty path.
    std::string PathOf(size_t joint) const
    {
        std::string path;
        for (int j = int(joint); j > 0; j = joints[size_t(j)].parent)
            path = path.empty() ? joints[size_t(j)].name : joints[size_t(j)].name + "/" + path;
        return path;
    }

    // Declared before description on purpose: members are initialised in declaration order, and
    // the constructor builds description from joints.
    std::vector<RigJoint> joints;
    HumanDescription description;
    Vezod::GameObject* root = nullptr;
    Avatar* avatar = nullptr;
};

TEST_F(AvatarBuilderTest, AHumanoidGetsOneNodePerTransformAndAHumanOfItsBones)
{
    ASSERT_EQ(Build(), "");
    const kinetra::animation::AvatarConstant* constant = avatar->GetAsset();
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(avatar->IsHuman());
    EXPECT_FALSE(avatar->HasRootMotion());

    // The avatar skeleton: the rig's joints in order, identified by the CRC
    // of their paths (the root's path is empty), named by the CRC of their
    // names, parents as in the rig.
    const kinetra::skeleton::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    ASSERT_EQ(skeleton->m_Count, joints.size());
    ASSERT_EQ(constant->m_SkeletonNameIDCount, joints.size());
    const std::vector<size_t> order = ListingOrder();
    // The inverse of the listing order, from joint index to node index. Parents in the rig are
    // joint indices while the skeleton stores node indices, so they are translated before
    // comparing.
    std::vector<int> nodeOfJoint(joints.size(), -1);
    for (size_t n = 0; n < order.size(); ++n)
        nodeOfJoint[order[n]] = int(n);
    for (size_t n = 0; n < order.size(); ++n)
    {
        const size_t i = order[n];
        SCOPED_TRACE(joints[i].name);
        EXPECT_EQ(skeleton->m_Node[n].m_ParentId, joints[i].parent < 0 ? -1 : nodeOfJoint[size_t(joints[i].parent)]);
        EXPECT_EQ(skeleton->m_ID[n], Crc(PathOf(i)));
        // The root's name identifier is 0, not the CRC of its name.
        EXPECT_EQ(constant->m_SkeletonNameIDArray[n], i == 0 ? 0u : Crc(joints[i].name));
        // at() throws when the identifier has no entry, so a missing path fails the test too. The
        // size check after the loop rules out extra entries.
        EXPECT_EQ(avatar->GetTOS().at(Crc(PathOf(i))), PathOf(i));
    }
    EXPECT_EQ(skeleton->m_ID[0], 0u);
    EXPECT_EQ(avatar->GetTOS().size(), joints.size());

    // The human: a root standing for the hips' parent, then every bone and
    // the helper between chest and neck; each bone's node carries the
    // joint's identifier.
    const kinetra::human::Human* human = constant->m_Human.Get();
    const kinetra::skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
    // One root, 24 + 30 = 54 bones and one helper make 56 nodes. Only the bones have axes, hence
    // 54 axes: the root and the helper account for the difference of two.
    EXPECT_EQ(humanSkeleton->m_Count, 1u + 24u + 30u + 1u);
    EXPECT_EQ(humanSkeleton->m_AxesCount, 54u);
    // The human skeleton does not start at the hierarchy's root: its node 0 has the path of the
    // hips' parent.
    EXPECT_EQ(humanSkeleton->m_ID[0], Crc("Armature"));
    EXPECT_EQ(humanSkeleton->m_Node[0].m_ParentId, -1);
    for (size_t i = 0; i < joints.size(); ++i)
    {
        if (joints[i].humanBone < 0)
            continue;
        const int node = HumanTrait::GetBoneId(*avatar, joints[i].humanBone);
        ASSERT_GE(node, 0) << joints[i].name;
        EXPECT_EQ(humanSkeleton->m_ID[node], Crc(PathOf(i))) << joints[i].name;
        EXPECT_NE(humanSkeleton->m_Node[node].m_AxesId, -1) << joints[i].name;
        // This array leads from a human skeleton node to the avatar skeleton node of the same
        // Transform. The two number their nodes independently, so an index of one must not be used
        // in the other.
        EXPECT_EQ(constant->m_HumanSkeletonIndexArray[node], nodeOfJoint[i]) << joints[i].name;
    }
    EXPECT_TRUE(human->m_HasLeftHand && human->m_HasRightHand);
    // The helper is in the human skeleton without axes, between chest and neck.
    const int neck = HumanTrait::GetBoneId(*avatar, kinetra::human::kNeck);
    // Reached from the neck upwards: the neck's parent node is the helper and not the chest, so
    // the Transform between them keeps its place in the chain.
    const int helper = humanSkeleton->m_Node[neck].m_ParentId;
    EXPECT_EQ(humanSkeleton->m_ID[helper], Crc("Armature/rig_Hips/rig_Spine/rig_Chest/rig_UpperChestHelper"));
    EXPECT_EQ(humanSkeleton->m_Node[helper].m_AxesId, -1);
    EXPECT_EQ(humanSkeleton->m_Node[helper].m_ParentId, HumanTrait::GetBoneId(*avatar, kinetra::human::kChest));
    // The description's settings, and a human that stands above the ground.
    EXPECT_EQ(human->m_ArmTwist, description.armTwist);
    EXPECT_EQ(human->m_LegStretch, description.legStretch);
    EXPECT_GT(avatar->GetHumanScale(), 0.5f);
    EXPECT_LT(avatar->GetHumanScale(), 1.5f);
    std::string problem;
    EXPECT_TRUE(kinetra::animation::ValidateAvatarConstant(*constant, problem)) << problem;
}

// The built rig is its own reference pose; moving a bone reports it by the
// Transform's name and its distance relative to the human's scale.
TEST_F(AvatarBuilderTest, PoseMatchReportsMovedBones)
{
    ASSERT_EQ(Build(), "");
    AvatarBuilder::NamedTransforms list;
    // The listing is made once, before anything moves. It refers to the live Transforms, so the
    // second match below sees the moved bones without a new listing.
    ASSERT_EQ(AvatarBuilder::GenerateAvatarMap(Rig(), list, description, AvatarBuilder::kAvatarTypeHuman, true), "");
    std::string positions, rotations;
    EXPECT_TRUE(AvatarBuilder::TPoseMatch(*avatar->GetAsset(), list, positions, rotations));
    EXPECT_EQ(positions, "");
    EXPECT_EQ(rotations, "");

    Transform& knee = *QueryTransform(*animatortest::FindJoint(Rig(), "rig_LeftLowerLeg"));
    knee.SetLocalPosition(knee.GetLocalPosition() + Vector3f(0.0f, 0.0f, 0.01f));
    Transform& helper = *QueryTransform(*animatortest::FindJoint(Rig(), "rig_UpperChestHelper"));
    // A quaternion holds half the angle, so sin and cos of 0.05 make a turn of 0.1 radians about
    // y, reported as 0.1 * 180 / pi, about 5.73 degrees.
    helper.SetLocalRotation(Quaternionf(0.0f, std::sin(0.05f), 0.0f, std::cos(0.05f)));
    EXPECT_FALSE(AvatarBuilder::TPoseMatch(*avatar->GetAsset(), list, positions, rotations));
    char name[64] = {};
    float value = 0.0f;
    // %63[^'] reads the name up to the closing quote and leaves room in the 64 characters for the
    // terminator. A result of 2 means that both the name and the number were read.
    ASSERT_EQ(std::sscanf(positions.c_str(), "\t'%63[^']' : position error = %f mm\n", name, &value), 2) << positions;
    EXPECT_STREQ(name, "rig_LeftLowerLeg");
    // The offset is divided by the human's scale and then given in thousandths: 0.01 at a scale of
    // 0.8 would read 12.5 mm.
    EXPECT_NEAR(value, 0.01f / avatar->GetHumanScale() * 1000.0f, 1e-3f);
    // The first newline being the last character means exactly one line. The joints below the knee
    // move with it in world space and still go unreported, so the comparison is of local
    // positions.
    EXPECT_EQ(positions.find('\n'), positions.size() - 1) << "one line";
    ASSERT_EQ(std::sscanf(rotations.c_str(), "\t'%63[^']' : rotation error = %f deg\n", name, &value), 2) << rotations;
    EXPECT_STREQ(name, "rig_UpperChestHelper");
    EXPECT_NEAR(value, 0.1f * 180.0f / float(M_PI), 1e-3f);
    EXPECT_EQ(rotations.find('\n'), rotations.size() - 1) << "one line";
}

TEST_F(AvatarBuilderTest, AuthorLimitsReplaceTheDefaultsInRadians)
{
    HumanBone& leg = *Bone("LeftUpperLeg");
    // The builder takes min and max only when this flag is set; without it they are ignored and
    // the defaults stay.
    leg.limit.modified = true;
    leg.limit.min = Vector3f(-10.0f, -20.0f, -30.0f);
    leg.limit.max = Vector3f(10.0f, 20.0f, 30.0f);
    ASSERT_EQ(Build(), "");
    const kinetra::human::Human* human = avatar->GetAsset()->m_Human.Get();
    const kinetra::skeleton::Skeleton* skeleton = human->m_Skeleton.Get();
    // Three look-ups: human bone to skeleton node, node to axes index, index to the axes. Bone 1
    // is the leg edited above.
    const math::Axes& set = skeleton->m_AxesArray[skeleton->m_Node[human->m_HumanBoneIndex[1]].m_AxesId];
    // The factor is pi / 180: -30 degrees become about -0.5236 and 20 degrees about 0.3491.
    EXPECT_FLOAT_EQ(set.m_Limit.m_Min.z, -30.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(set.m_Limit.m_Max.y, 20.0f * 0.017453292f);
    // The description's limits have three components; the fourth one of the stored vector stays 0.
    EXPECT_EQ(set.m_Limit.m_Min.w, 0.0f);
    // A bone without the flag keeps the model's defaults (the right leg's z: -90 to 50).
    const math::Axes& kept = skeleton->m_AxesArray[skeleton->m_Node[human->m_HumanBoneIndex[2]].m_AxesId];
    EXPECT_NEAR(kept.m_Limit.m_Min.z, -90.0f * float(M_PI) / 180.0f, 1e-6f);
    EXPECT_NEAR(kept.m_Limit.m_Max.z, 50.0f * float(M_PI) / 180.0f, 1e-6f);
}

// Every message, for the description or hierarchy that provokes it; the
// avatar keeps the blob it had.
TEST_F(AvatarBuilderTest, FailingDescriptionsGiveTheirMessageAndChangeNothing)
{
    // A first successful build gives the avatar a blob that the failing builds below could damage.
    ASSERT_EQ(Build(), "");
    // Kept as a pointer, so that even replacing the blob with an equal copy would be noticed.
    const kinetra::animation::AvatarConstant* before = avatar->GetAsset();
    const uint32_t sizeBefore = avatar->GetAvatarSize();
    struct Case
    {
        const char* name;
        std::function<void(AvatarBuilderTest&)> change;
        const char* message;
    };
    // The quoted 'Character' in each message is the name of the rig's root object. Each change
    // breaks one rule, so that the expected check is the one that answers.
    const Case cases[] = {
        {"no head", [](AvatarBuilderTest& t) { t.Bone("Head")->humanName = "Crown"; },
         "AvatarBuilder 'Character': Required human bone 'Head' not found"},
        {"two left hands",
         [](AvatarBuilderTest& t) {
             // The appended entry is the later of the two, and the message names its transform
             // first, then that of the entry already there.
             HumanBone second("LeftHand");
             second.boneName = "rig_LeftThumbProximal";
             t.description.human.push_back(second);
         },
         "AvatarBuilder 'Character': Found duplicate human bone 'LeftHand' with transform 'rig_LeftThumbProximal' and 'rig_LeftHand'"},
        {"one transform for two bones", [](AvatarBuilderTest& t) { t.Bone("Neck")->boneName = "rig_Chest"; },
         "AvatarBuilder 'Character': Found duplicate transform 'rig_Chest' for human bone 'Neck' and 'Chest'"},
        {"head transform missing", [](AvatarBuilderTest& t) { t.Bone("Head")->boneName = "nowhere"; },
         "AvatarBuilder 'Character': Transform 'nowhere' for human bone 'Head' not found"},
        {"hips transform missing", [](AvatarBuilderTest& t) { t.Bone("Hips")->boneName = "nowhere"; },
         "AvatarBuilder 'Character': Transform 'nowhere' for human bone 'Hips' not found"},
        {"hips at the root", [](AvatarBuilderTest& t) { t.Bone("Hips")->boneName = "Character"; },
         "AvatarBuilder 'Character': Hips bone 'Character' must have a parent"},
        {"knees swapped",
         [](AvatarBuilderTest& t) {
             // Both knees change places, because changing only one would leave two bones on one
             // transform and provoke the duplicate message instead.
             t.Bone("LeftLowerLeg")->boneName = "rig_RightLowerLeg";
             t.Bone("RightLowerLeg")->boneName = "rig_LeftLowerLeg";
         },
         "AvatarBuilder 'Character': Transform 'rig_LeftUpperLeg' is not an ancestor of 'rig_RightLowerLeg'"},
        {"a gap in the skeleton filter",
         [](AvatarBuilderTest& t) {
             // Only the description loses the helper; its Transform stays in the hierarchy, which
             // leaves the neck with a parent outside the listing. Indices stay usable after the
             // erase, where iterators would not.
             auto& bones = t.description.skeleton;
             for (size_t i = 0; i < bones.size(); ++i)
                 if (bones[i].name == "rig_UpperChestHelper")
                     bones.erase(bones.begin() + long(i));
         },
         "AvatarBuilder 'Character': Transform 'rig_Neck' parent 'rig_UpperChestHelper' must be included in the HumanDescription Skeleton"},
        {"hips at the origin",
         [](AvatarBuilderTest& t) {
             // Only the description's pose changes and no Transform moves, yet the build fails:
             // the set-up pose is read from the skeleton entries, not from the live hierarchy.
             for (SkeletonBone& bone : t.description.skeleton)
                 if (bone.name == "rig_Hips")
                     bone.position = Vector3f(0.0f, -1.0f, 0.0f);
         },
         "AvatarBuilder 'Character': the set-up pose puts the centre of mass at height"},
        {"an empty description", [](AvatarBuilderTest& t) { t.description = HumanDescription(); },
         "AvatarBuilder 'Character': Required human bone 'Hips' not found"},
    };
    const HumanDescription original = description;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts each case from the intact description, or the changes would add up and an earlier
        // one would answer for a later case.
        description = original;
        c.change(*this);
        const std::string message = Build();
        // Compares only as many characters as the expected text has, so a case may stop before a
        // computed number. An unexpected success gives an empty string, which fails here as well.
        EXPECT_EQ(message.substr(0, std::strlen(c.message)), c.message);
        EXPECT_EQ(avatar->GetAsset(), before);
        EXPECT_EQ(avatar->GetAvatarSize(), sizeBefore);
    }
}

// Duplicate checks skip bones without a Transform name, and the skeleton
// filter with no skeleton bones lists everything.
TEST_F(AvatarBuilderTest, EmptyNamesAndAnEmptyFilter)
{
    // Has a human name but no transform name. Added twice it repeats both, and the build still
    // succeeds.
    HumanBone unnamed("Jaw");
    description.human.push_back(unnamed);
    description.human.push_back(unnamed);
    EXPECT_EQ(Build(), "");
    description.skeleton.clear();
    AvatarBuilder::NamedTransforms list;
    EXPECT_EQ(AvatarBuilder::GenerateAvatarMap(Rig(), list, description, AvatarBuilder::kAvatarTypeHuman, true), "");
    EXPECT_EQ(list.size(), joints.size());
}

// Under a parent, the hips at the root fail on the parent never being
// listed, and every path starts with the names below the hierarchy root.
TEST_F(AvatarBuilderTest, ARootWithAParent)
{
    Vezod::GameObject* world = CreateGameObject("World", "Transform", nullptr);
    QueryTransform(Rig())->SetParent(QueryTransform(*world));
    AvatarBuilder::NamedTransforms list;
    // The rig's root now has a parent, so its own name opens the paths. Without a parent its path
    // is empty and the next one is just "Armature".
    AvatarBuilder::GetAllChildren(*QueryTransform(Rig()), list, std::vector<std::string>());
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].path, "Character");
    EXPECT_EQ(list[1].path, "Character/Armature");
    // With no skeleton entries nothing is filtered by name, so the message below can only come
    // from 'World' lying above the listed hierarchy.
    description.skeleton.clear();
    // The same change as "hips at the root" in the failure table. Here the Transform does have a
    // parent, so that check passes and the next one fails.
    Bone("Hips")->boneName = "Character";
    EXPECT_EQ(Build(), "AvatarBuilder 'Character': Hips bone parent 'World' must be included in the HumanDescription Skeleton");
    // Destroying the world takes the rig with it, so the fixture must forget the rig or its
    // destructor would destroy it a second time.
    root = nullptr;
    animatortest::DestroyRig(*world);
}

// Two Transforms named like the hips: both become the bone, the later one is
// the hips node.
TEST_F(AvatarBuilderTest, TheLaterOfTwoSameNamedTransformsIsTheHips)
{
    // Beside the armature, so that its path differs from the first one's.
    joints.push_back({"rig_Hips", 0, Vector3f(0.0f, 1.0f, 0.5f), -1});
    // The constructor made the description from the joints before the push, so it is made again to
    // match the longer list.
    description = animatortest::HumanoidDescription(joints);
    description.skeleton.clear();
    ASSERT_EQ(Build(AvatarBuilder::Options(AvatarBuilder::kAvatarTypeHuman, true, true)), "");
    const kinetra::human::Human* human = avatar->GetAsset()->m_Human.Get();
    const int hips = human->m_HumanBoneIndex[kinetra::human::kHips];
    const std::vector<size_t> order = ListingOrder();
    // The added joint's position in the depth-first listing, which is its node index. As the
    // root's last child it comes after the whole armature.
    const size_t last = size_t(std::find(order.begin(), order.end(), joints.size() - 1) - order.begin());
    EXPECT_EQ(avatar->GetAsset()->m_HumanSkeletonIndexArray[hips], int(last));
    // Node 0 is the root, node 1 the armature and node 2 the first hips.
    EXPECT_NE(order[1 + 1], joints.size() - 1) << "the first hips comes first in the listing";
}

TEST_F(AvatarBuilderTest, AGenericAvatarWithAndWithoutItsRootMotionBone)
{
    // Replaced before the first Build, so the lazily built hierarchy is this chain and not the
    // humanoid rig.
    joints = animatortest::ChainJoints(4);
    description = HumanDescription();
    description.rootMotionBoneName = "link_2";
    const AvatarBuilder::Options generic(AvatarBuilder::kAvatarTypeGeneric, true, false);
    ASSERT_EQ(Build(generic), "");
    const kinetra::animation::AvatarConstant* constant = avatar->GetAsset();
    EXPECT_FALSE(avatar->IsHuman());
    ASSERT_TRUE(avatar->HasRootMotion());
    // Counted along the chain: the unnamed root path is node 0, Root 1, link_0 2, link_1 3 and
    // link_2 4.
    EXPECT_EQ(constant->m_RootMotionBoneIndex, 4);
    // The chain from the root to the bone, each node's parent the one before.
    const kinetra::skeleton::Skeleton* chain = constant->m_RootMotionSkeleton.Get();
    ASSERT_EQ(chain->m_Count, 5u);
    const char* const paths[] = {"", "Root", "Root/link_0", "Root/link_0/link_1", "Root/link_0/link_1/link_2"};
    for (uint32_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(chain->m_Node[k].m_ParentId, int(k) - 1);
        EXPECT_EQ(chain->m_ID[k], Crc(paths[k]));
    }
    // The bone's global position from the Transforms' local values.
    EXPECT_FLOAT_EQ(constant->m_RootMotionBoneX.t.y, 0.5f + 0.25f * 3.0f);
    // Leads from a chain node to an avatar skeleton node. The numbers agree here because the
    // hierarchy has no branch before the bone.
    EXPECT_EQ(constant->m_RootMotionSkeletonIndexArray[4], 4);

    // A name that matches nothing fails for the generic type only.
    description.rootMotionBoneName = "missing";
    EXPECT_EQ(Build(generic), "AvatarBuilder 'Machine': Cannot find root motion transform 'missing'");
    EXPECT_EQ(Build(AvatarBuilder::Options(1, true, false)), "");
    // The avatar had a root-motion chain from the first build, so this also shows that a
    // successful build replaces the old data.
    EXPECT_FALSE(avatar->HasRootMotion());
}

// The ancestors from the hierarchy's root down, with their paths; the
// filter keeps only the names it holds.
TEST_F(AvatarBuilderTest, ParentsFromTheRootDown)
{
    Transform& wrist = *QueryTransform(*animatortest::FindJoint(Rig(), "rig_LeftHand"));
    AvatarBuilder::NamedTransforms list;
    // The result runs from the root down and ends with the starting Transform itself.
    AvatarBuilder::GetAllParent(wrist, list, std::vector<std::string>(), true);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0].name, "Character");
    EXPECT_EQ(list[0].path, "");
    EXPECT_EQ(list[1].path, "Armature");
    EXPECT_EQ(list.back().name, "rig_LeftHand");
    EXPECT_EQ(list.back().path.find("Armature/rig_Hips/rig_Spine/rig_Chest/"), 0u);
    AvatarBuilder::NamedTransforms filtered;
    // Both names are in the filter, yet only the armature comes back: with false as the last
    // argument the starting Transform is left out.
    AvatarBuilder::GetAllParent(wrist, filtered, {"Armature", "rig_LeftHand"}, false);
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].name, "Armature");
}

TEST_F(AvatarBuilderTest, LeavesWithoutBonesGoOnePassAtATime)
{
    // The size is read before the push, so the prop hangs from the joint that was last, and the
    // tip on the next line hangs from the prop. Both are added before Rig() first builds the
    // hierarchy.
    joints.push_back({"prop", int(joints.size()) - 1, Vector3f(0.0f, 0.0f, 0.0f), -1});
    joints.push_back({"prop_tip", int(joints.size()) - 1, Vector3f(0.0f, 0.0f, 0.0f), -1});
    AvatarBuilder::NamedTransforms list;
    AvatarBuilder::GetAllChildren(*QueryTransform(Rig()), list, std::vector<std::string>());
    const size_t all = list.size();
    // A pass takes only the entries that are leaves when it starts: the tip goes first, and the
    // prop becomes a leaf for the second pass. The third finds nothing and returns false, so a
    // caller can loop until then.
    EXPECT_TRUE(AvatarBuilder::RemoveAllNoneHumanLeaf(list, description));
    EXPECT_EQ(list.size(), all - 1);
    EXPECT_EQ(list.back().name, "prop");
    EXPECT_TRUE(AvatarBuilder::RemoveAllNoneHumanLeaf(list, description));
    EXPECT_EQ(list.size(), all - 2);
    EXPECT_FALSE(AvatarBuilder::RemoveAllNoneHumanLeaf(list, description));
}

TEST(AvatarBuilderNames, TransitionAndFileNames)
{
    // An empty source name reads as Entry and an empty destination as Exit.
    EXPECT_EQ(BuildTransitionName("", ""), "Entry -> Exit");
    EXPECT_EQ(BuildTransitionName("Idle", "Run"), "Idle -> Run");
    // Backslashes and forward slashes both separate folders.
    EXPECT_EQ(FileName("Assets\\Models\\hero.fbx"), "hero.fbx");
    EXPECT_EQ(FileNameNoExt("Assets/Models/hero.fbx"), "hero");
    AvatarBuilder::TOS tos;
    // Besides returning the hash, this records the string in the table, which the FindString below
    // depends on.
    EXPECT_EQ(ProccessString(tos, "a/b"), Crc("a/b"));
    EXPECT_EQ(ProccessString(tos, ""), 0u);
    EXPECT_EQ(FindString(tos, Crc("a/b")), "a/b");
    // An identifier that was never recorded gives an empty string, not an error.
    EXPECT_EQ(FindString(tos, 7u), "");
}
}  // namespace

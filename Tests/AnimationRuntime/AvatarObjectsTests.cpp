/*
 * Checks how avatar and controller objects are created, sized, copied and freed. The avatar tests
 * build a small rig, make a constant from it and derive the per-instance objects from that
 * constant; the controller tests go the same way from layers, a state machine and parameter
 * defaults. A constant is built over parts that the caller still owns, so derived objects are
 * destroyed first, then the constant, then the parts. Memory comes from a test allocator that
 * counts live blocks and can be limited by a budget, and it has to outlive whatever was taken from
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Memory/CopyBlob.h"
#include "Tests/AnimationRuntime/Support/StateMachineBuilder.h"
#include "Tests/AnimationRuntime/Support/TestAllocator.h"

namespace
{
using namespace kinetra::animation;
using kinetra::skeleton::Skeleton;
using kinetra::skeleton::SkeletonPose;

// A model skeleton root -> Hips -> Spine -> Head with ids 10..13, and a human
// skeleton of Hips and Spine (ids 11, 12) plus one id the model lacks.
struct Rig
{
    // Held by reference and used again in the destructor, so the allocator has to be declared
    // before the rig.
    kinetratest::TestAllocator& alloc;
    Skeleton* model;
    SkeletonPose* pose;
    Skeleton* humanSkeleton;
    SkeletonPose* humanPose;
    // Built over humanSkeleton and humanPose, which remain the rig's to free.
    kinetra::human::Human* human;

    explicit Rig(kinetratest::TestAllocator& a) : alloc(a)
    {
        using namespace kinetra::skeleton;
        model = CreateSkeleton(4, 0, alloc);
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Each node hangs below the one before it, and node 0 gets parent -1 as the root. The
            // cast comes first so that the subtraction is signed.
            model->m_Node[i].m_ParentId = int32_t(i) - 1;
            model->m_ID[i] = 10 + i;
        }
        pose = CreateSkeletonPose(model, alloc);
        humanSkeleton = CreateSkeleton(3, 0, alloc);
        // The shared ids sit at different indices in the two skeletons: id 12 is human node 1 but
        // model node 2. A map that merely copied indices would therefore fail the tests.
        const uint32_t ids[3] = {11, 12, 99};
        for (uint32_t i = 0; i < 3; ++i)
        {
            humanSkeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
            humanSkeleton->m_ID[i] = ids[i];
        }
        humanPose = CreateSkeletonPose(humanSkeleton, alloc);
        human = kinetra::human::CreateHuman(humanSkeleton, humanPose, 0, 0, alloc);
    }
    // Frees in the reverse order of creation, so the human goes before the skeleton and pose it
    // was built over, and each pose before its skeleton.
    ~Rig()
    {
        using namespace kinetra::skeleton;
        kinetra::human::DestroyHuman(human, alloc);
        DestroySkeletonPose(humanPose, alloc);
        DestroySkeleton(humanSkeleton, alloc);
        DestroySkeletonPose(pose, alloc);
        DestroySkeleton(model, alloc);
    }
};

// Builds three constants and checks which maps exist. The human takes precedence: the humanoid
// gets no root-motion map although a root-motion skeleton is passed in, while the generic avatar
// gets that map alone.
TEST(AvatarObjects, CreateAvatarConstantDerivesOnlyTheIndexMapsItNeeds)
{
    kinetratest::TestAllocator alloc;
    Rig rig(alloc);
    const math::xform identity;
    // A human and a root-motion bone: the two human maps only.
    AvatarConstant* humanoid = CreateAvatarConstant(rig.model, rig.pose, rig.pose, rig.human, rig.model, 0, identity, alloc);
    ASSERT_NE(humanoid, nullptr);
    // Asserted, not just expected, because the lines below index the array and would read past a
    // shorter one.
    ASSERT_EQ(humanoid->m_HumanSkeletonIndexCount, 3u);
    // Human node to model node, matched by id: 11 is model node 1, 12 is model node 2, and 99 is
    // found nowhere, which gives -1.
    EXPECT_EQ(humanoid->m_HumanSkeletonIndexArray[0], 1);
    EXPECT_EQ(humanoid->m_HumanSkeletonIndexArray[1], 2);
    EXPECT_EQ(humanoid->m_HumanSkeletonIndexArray[2], -1);
    ASSERT_EQ(humanoid->m_HumanSkeletonReverseIndexCount, 4u);
    // Model node to human node, so one entry for each of the four model nodes. Ids 10 and 13 have
    // no human counterpart and give -1; ids 11 and 12 are human nodes 0 and 1.
    const int32_t reverse[4] = {-1, 0, 1, -1};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(humanoid->m_HumanSkeletonReverseIndexArray[k], reverse[k]) << k;
    EXPECT_EQ(humanoid->m_RootMotionSkeletonIndexCount, 0u);
    EXPECT_TRUE(humanoid->m_SkeletonNameIDArray.IsNull());
    EXPECT_TRUE(humanoid->m_RootMotionSkeletonPose.IsNull());
    EXPECT_TRUE(humanoid->IsHuman());
    EXPECT_TRUE(CheckAvatarConstant(*humanoid, "humanoid"));
    // Its blob copy holds the caller's parts too and validates.
    uint32_t size = 0;
    // The copy is released by a single Deallocate, without destroying its parts one by one, so the
    // human and its skeleton lie inside the copied block.
    AvatarConstant* copy = kinetra::CopyBlob(*humanoid, alloc, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(CheckAvatarConstant(*copy, "copy"));
    EXPECT_EQ(copy->m_Human.Get()->m_Skeleton.Get()->m_ID[1], 12u);
    alloc.Deallocate(copy);
    // Leaves the rig's skeletons, poses and human alone; the next constant is built over some of
    // them again.
    DestroyAvatarConstant(humanoid, alloc);

    // Generic with a root-motion bone: the root-motion map only.
    AvatarConstant* generic = CreateAvatarConstant(rig.model, rig.pose, rig.pose, nullptr, rig.humanSkeleton, 1, identity, alloc);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->m_HumanSkeletonIndexCount, 0u);
    // Root-motion node to model node, again by id. The human skeleton serves as the root-motion
    // skeleton here, so node 1 with id 12 maps to model node 2 and id 99 maps to -1.
    ASSERT_EQ(generic->m_RootMotionSkeletonIndexCount, 3u);
    EXPECT_EQ(generic->m_RootMotionSkeletonIndexArray[1], 2);
    EXPECT_EQ(generic->m_RootMotionSkeletonIndexArray[2], -1);
    EXPECT_FALSE(generic->IsHuman());
    EXPECT_TRUE(CheckAvatarConstant(*generic, "generic"));
    DestroyAvatarConstant(generic, alloc);

    // Empty.
    AvatarConstant* empty = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, identity, alloc);
    // Creation succeeds with no parts at all, and a root-motion bone index of -1 stands for having
    // none.
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->HasRootMotion());
    // The identity passed in is carried over, so this reads 1 where zero-filled memory would give
    // 0.
    EXPECT_EQ(empty->m_RootMotionBoneX.q.w, 1.0f);
    DestroyAvatarConstant(empty, alloc);
}

// Which per-Animator avatar objects hold which members.
TEST(AvatarObjects, WorkspaceAndOutputHoldWhatTheAvatarNeeds)
{
    kinetratest::TestAllocator alloc;
    Rig rig(alloc);
    const math::xform identity;
    // A human over a skeleton without nodes separates two conditions that otherwise go together:
    // having a human, and having human nodes to make poses for.
    kinetra::skeleton::Skeleton* noNodes = kinetra::skeleton::CreateSkeleton(0, 0, alloc);
    kinetra::human::Human* emptyHuman = kinetra::human::CreateHuman(noNodes, nullptr, 0, 0, alloc);
    struct Case
    {
        const char* what;
        AvatarConstant* avatar;
        // What the case feeds in besides the avatar; the four flags after these are the expected
        // results.
        bool hasTransformHierarchy, applyRootMotion;
        bool workspacePoses, skeletonPose, humanPoses, motion;
    };
    // In these cases human poses follow from having a human, and workspace poses also need that
    // human to have nodes. A skeleton pose appears for a human, or for a skeleton without a
    // transform hierarchy. Motion is needed when root motion is applied, when there is a
    // root-motion bone or when there is a human.
    const Case cases[] = {
        {"empty", CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, identity, alloc), true, false, false, false, false,
         false},
        {"empty, root motion applied", CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, identity, alloc), true, true,
         false, false, false, true},
        {"generic with root-motion bone", CreateAvatarConstant(rig.model, rig.pose, rig.pose, nullptr, rig.model, 0, identity, alloc), true,
         false, false, false, false, true},
        {"generic, optimised", CreateAvatarConstant(rig.model, rig.pose, rig.pose, nullptr, nullptr, -1, identity, alloc), false, false,
         false, true, false, false},
        {"humanoid", CreateAvatarConstant(rig.model, rig.pose, rig.pose, rig.human, nullptr, -1, identity, alloc), true, false, true, true,
         true, true},
        {"human without nodes", CreateAvatarConstant(rig.model, rig.pose, rig.pose, emptyHuman, nullptr, -1, identity, alloc), true, false,
         false, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.avatar, nullptr);
        AvatarInput* input = CreateAvatarInput(c.avatar, alloc);
        AvatarMemory* memory = CreateAvatarMemory(c.avatar, alloc);
        AvatarWorkspace* workspace = CreateAvatarWorkspace(c.avatar, alloc);
        AvatarOutput* output = CreateAvatarOutput(c.avatar, c.hasTransformHierarchy, alloc);
        ASSERT_TRUE(input && memory && workspace && output);
        // These starting values are the same for every case, and none of them is zero, so
        // zero-filled memory would not pass.
        EXPECT_EQ(input->m_FeetPivotActive, 1.0f);
        EXPECT_EQ(memory->m_PivotWeight, 0.5f);
        EXPECT_EQ(memory->m_FirstEval, 1);
        EXPECT_EQ(memory->m_AvatarX.s.y, 1.0f);
        EXPECT_EQ(workspace->m_HumanSkeletonLocal != nullptr, c.workspacePoses);
        EXPECT_EQ(workspace->m_HumanSkeletonScratch != nullptr, c.workspacePoses);
        // The poses are null in the other cases and must not be read there. The count is that of
        // the human skeleton's three nodes, not the model's four.
        if (c.workspacePoses)
        {
            EXPECT_EQ(workspace->m_HumanSkeletonGlobal->m_Count, 3u);
        }
        EXPECT_EQ(output->m_SkeletonPose != nullptr, c.skeletonPose);
        EXPECT_EQ(output->m_HumanPose != nullptr, c.humanPoses);
        EXPECT_EQ(output->m_BaseHumanPose != nullptr, c.humanPoses);
        // Takes the avatar and the flag alone, so the answer does not depend on the output object
        // created above.
        EXPECT_EQ(AvatarOutputNeedsMotion(c.avatar, c.applyRootMotion), c.motion);
        DestroyAvatarOutput(output, alloc);
        DestroyAvatarWorkspace(workspace, alloc);
        DestroyAvatarMemory(memory, alloc);
        DestroyAvatarInput(input, alloc);
        DestroyAvatarConstant(c.avatar, alloc);
    }
    // Has to wait for the loop to end, since the last case's avatar is built over this human, and
    // has to come before its own skeleton is destroyed.
    kinetra::human::DestroyHuman(emptyHuman, alloc);
    kinetra::skeleton::DestroySkeleton(noNodes, alloc);
    // Null is accepted, so the result of a failed creation can be handed straight to the destroy
    // function.
    DestroyAvatarOutput(nullptr, alloc);
    DestroyAvatarWorkspace(nullptr, alloc);
}

// Zero counts give null arrays in the constant, memory and workspace, yet the objects themselves
// are still created and can be destroyed in the usual order.
TEST(ControllerObjects, AControllerWithoutStateMachinesHasEmptyObjects)
{
    kinetratest::TestAllocator alloc;
    ControllerConstant* constant = CreateControllerConstant(0, nullptr, 0, nullptr, nullptr, nullptr, alloc);
    ASSERT_NE(constant, nullptr);
    EXPECT_TRUE(constant->m_LayerArray.IsNull() && constant->m_StateMachineArray.IsNull());
    ControllerInput* input = CreateControllerInput(constant, alloc);
    ControllerMemory* memory = CreateControllerMemory(constant, alloc);
    ControllerWorkspace* workspace = CreateControllerWorkspace(constant, alloc);
    ASSERT_TRUE(input && memory && workspace);
    EXPECT_EQ(input->m_Speed, 1.0f);
    EXPECT_TRUE(input->m_GotoRequests.IsNull());
    EXPECT_TRUE(memory->m_StateMachineMemory.IsNull() && memory->m_LayerWeights.IsNull() && memory->m_Values.IsNull());
    EXPECT_EQ(workspace->m_MotionSetScratch, nullptr);
    EXPECT_EQ(workspace->m_ParameterFlags, nullptr);
    DestroyControllerWorkspace(workspace, alloc);
    DestroyControllerMemory(memory, alloc);
    DestroyControllerInput(input, alloc);
    DestroyControllerConstant(constant, alloc);
}

// One layer over a two-state machine of two motion sets, parameters a float,
// a bool and a trigger with their defaults.
TEST(ControllerObjects, MemoryStartsFromTheDefaultsAndCopiesAsABlob)
{
    kinetratest::TestAllocator alloc;
    kinetratest::MachineSpec spec;
    spec.motionSets = 2;
    spec.states.resize(2);
    spec.states[0].name = "Idle";
    // One tree for each of the two motion sets: clip 0 in the first and nothing in the second.
    spec.states[0].trees = {kinetratest::ClipTree(0), {}};
    spec.states[1].name = "Walk";
    // State 1 and not 0, so that memory which was merely zeroed would fail the check of the
    // current state.
    spec.defaultState = 1;
    kinetratest::BuiltMachine machine(spec, alloc);
    kinetra::statemachine::StateMachineConstant* machines[1] = {machine.m_Constant};

    const uint32_t types[3] = {kinetra::kFloatType, kinetra::kBoolType, kinetra::kTriggerType};
    kinetra::ValueArrayConstant* parameters = kinetra::CreateValueArrayConstant(types, 3, alloc);
    kinetra::ValueArray* defaults = kinetra::CreateValueArray(parameters, alloc);
    // Neither value is what zeroed memory holds, so finding them in the controller memory proves
    // that the defaults were copied. The trigger keeps the value it was created with.
    defaults->m_FloatValues[0] = 0.75f;
    defaults->m_BoolValues[0] = true;
    LayerConstant* layer = CreateLayerConstant(0, 1, alloc);
    EXPECT_EQ(layer->m_Binding, 0u);
    EXPECT_EQ(layer->m_DefaultWeight, 1.0f);
    EXPECT_TRUE(layer->m_IKPass);
    EXPECT_TRUE(layer->m_BodyMask.none());
    // Moved off its initial 1 before the controller is built, so a weight of 0.25 in the memory
    // can only have come from this layer.
    layer->m_DefaultWeight = 0.25f;
    LayerConstant* layers[1] = {layer};
    ControllerConstant* constant = CreateControllerConstant(1, layers, 1, machines, parameters, defaults, alloc);

    ControllerInput* input = CreateControllerInput(constant, alloc);
    ControllerMemory* memory = CreateControllerMemory(constant, alloc);
    ControllerWorkspace* workspace = CreateControllerWorkspace(constant, alloc);
    ASSERT_TRUE(input && memory && workspace);
    EXPECT_EQ(input->m_LayerCount, 1u);
    ASSERT_EQ(memory->m_LayerCount, 1u);
    EXPECT_EQ(memory->m_LayerWeights[0], 0.25f);
    ASSERT_EQ(memory->m_StateMachineCount, 1u);
    EXPECT_EQ(memory->m_StateMachineMemory[0].Get()->m_CurrentStateIndex, 1u);
    EXPECT_EQ(memory->m_Values.Get()->m_FloatValues[0], 0.75f);
    EXPECT_TRUE(memory->m_Values.Get()->m_BoolValues[0]);
    // Starts at 0, unlike the flag of the same name in the avatar memory, which starts at 1.
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_EQ(workspace->m_MotionSetCount, 2u);
    // Two flags for three parameters: the float, the bool and the trigger do not get one each.
    EXPECT_EQ(workspace->m_ParameterFlagCount, 2u);
    ASSERT_EQ(workspace->m_MachineCount, 1u);
    EXPECT_NE(workspace->m_MachineOutputs[0], nullptr);
    EXPECT_NE(workspace->m_MachineWorkspaces[0], nullptr);

    uint32_t size = 0;
    // The machine memory and the values are objects of their own behind the memory's pointers.
    // Reading them through the copy shows that the copy goes down to them, and one Deallocate
    // frees it all.
    ControllerMemory* copy = kinetra::CopyBlob(*memory, alloc, size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_StateMachineMemory[0].Get()->m_CurrentStateIndex, 1u);
    EXPECT_EQ(copy->m_StateMachineMemory[0].Get()->m_MotionSetCount, 2u);
    EXPECT_EQ(copy->m_Values.Get()->m_FloatValues[0], 0.75f);
    alloc.Deallocate(copy);

    // Objects derived from the constant go first, then the constant, then the layer and values it
    // was built from. The defaults go before the parameter list they were created from.
    DestroyControllerWorkspace(workspace, alloc);
    DestroyControllerMemory(memory, alloc);
    DestroyControllerInput(input, alloc);
    DestroyControllerConstant(constant, alloc);
    DestroyLayerConstant(layer, alloc);
    kinetra::DestroyValueArray(defaults, alloc);
    kinetra::DestroyValueArrayConstant(parameters, alloc);
}

// A failing allocator at every step leaks nothing and returns null.
TEST(ControllerObjects, AllocationFailuresLeakNothing)
{
    kinetratest::TestAllocator alloc;
    kinetratest::MachineSpec spec;
    spec.states.resize(1);
    kinetratest::BuiltMachine machine(spec, alloc);
    kinetra::statemachine::StateMachineConstant* machines[1] = {machine.m_Constant};
    LayerConstant* layer = CreateLayerConstant(0, 0, alloc);
    LayerConstant* layers[1] = {layer};
    ControllerConstant* constant = CreateControllerConstant(1, layers, 1, machines, nullptr, nullptr, alloc);
    for (long budget = 0; budget < 12; ++budget)
    {
        // Taken anew in each round, with the machine, layer and constant already allocated, so the
        // later comparison covers just the two creations in between.
        const size_t before = alloc.LiveBlocks();
        alloc.SetBudget(budget);
        // Creation may fail part-way or run through, depending on the budget. Either result goes
        // straight to the destroy call, and in both cases the block count has to return to its
        // starting value.
        DestroyControllerMemory(CreateControllerMemory(constant, alloc), alloc);
        // Set again so that the workspace starts with the full budget and not with what the memory
        // left over.
        alloc.SetBudget(budget);
        DestroyControllerWorkspace(CreateControllerWorkspace(constant, alloc), alloc);
        alloc.SetBudget(-1);
        EXPECT_EQ(alloc.LiveBlocks(), before) << budget;
    }
    DestroyControllerConstant(constant, alloc);
    DestroyLayerConstant(layer, alloc);
}
}  // namespace

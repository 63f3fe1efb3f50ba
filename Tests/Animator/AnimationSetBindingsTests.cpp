// Animation-set bindings and the Animator's binding constants over clips read with muscle clips of the test's own
// making: constant detection, the order and numbering of values, each clip's
// curve tables and compact count, parameters, gravity weight and layer masks,
// all worked out by hand.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Controller/Controller.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimationSetMemory.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"
#include "Tests/AnimationRuntime/Support/ClipBuilder.h"

using namespace VezodEngine::Animation;

namespace
{
uint32_t Crc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

GenericBinding Binding(const char* path, int classID, uint32_t attribute, uint8_t customType = 0, bool isPPtr = false)
{
    GenericBinding binding;
    binding.path = Crc(path);
    binding.classID = static_cast<uint16_t>(classID);
    binding.attribute = attribute;
    binding.customType = customType;
    binding.isPPtrCurve = isPPtr ? 1 : 0;
    return binding;
}

class SetBindingsTest : public AnimationTest
{
protected:
    ~SetBindingsTest() override
    {
        for (kinetra::animation::Clip* clip : m_Clips)
            kinetra::animation::DestroyClip(clip, m_Alloc);
    }

    // A clip read back with a muscle clip of dense curves (two frames, each
    // curve's frames given) and constants, and these bindings in curve order.
    AnimationClip& MakeClip(const char* name, const std::vector<std::vector<float> >& dense, const std::vector<float>& constants,
                            const std::vector<GenericBinding>& bindings, int muscle = -1, int muscleCurve = -1)
    {
        kinetratest::ClipDescription d;
        d.denseFrames = 2;
        d.denseCurves = static_cast<uint32_t>(dense.size());
        d.sampleRate = 1.0f;
        for (int frame = 0; frame < 2; ++frame)
            for (const std::vector<float>& curve : dense)
                d.samples.push_back(curve[frame]);
        d.constants = constants;
        kinetra::animation::Clip* curves = kinetratest::BuildClip(d, m_Alloc);
        m_Clips.push_back(curves);
        kinetra::animation::ClipMuscleConstant constant;
        constant.m_Clip.Set(curves);
        constant.m_StartTime = 0.0f;
        constant.m_StopTime = 1.0f;
        std::vector<kinetra::animation::ValueDelta> deltas(dense.size() + constants.size());
        constant.m_ValueArrayCount = static_cast<uint32_t>(deltas.size());
        constant.m_ValueArrayDelta.Set(deltas.data());
        if (muscle >= 0)
            constant.m_IndexArray[muscle] = muscleCurve;

        dynamic_array<uint8_t> stream(kMemTempAlloc);
        MemoryCacheWriter cacher(stream);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        uint32_t size = 4096;
        transfer.Transfer(size, "m_MuscleClipSize");
        transfer.Transfer(constant, "m_MuscleClip");
        transfer.GetCachedWriter().CompleteWriting();

        AnimationClip& written = scene.MakeClip(name, 0, false);
        for (const GenericBinding& binding : bindings)
            written.GetBindingConstant().genericBindings.push_back(binding);
        AnimationClip& read = scene.MakeClip(name, 0, false);
        const std::vector<uint8_t> muscleBytes(stream.begin(), stream.end());
        EXPECT_TRUE(ReadStored<false>(SpliceMuscleClipBytes(WriteStored<false>(written), written, muscleBytes), read));
        EXPECT_NE(read.GetRuntimeAsset(), nullptr) << name;
        return read;
    }

    // Clip A: Hip position, the Speed parameter and the gravity weight
    // vary; Arm position (1, 2, 3) and scale (1, 1, 1) and the probe's
    // speed are constant curves. Clip B: Hip rotation and an object
    // reference vary; Arm position has the same constant, Arm scale another
    // (2, 2, 2), and a muscle is constant too.
    void MakeClips()
    {
        const uint32_t gravity = kinetra::CRCKey(kinetra::eGravityWeight);
        a = &MakeClip("A", {{0, 1}, {0, 1}, {0, 1}, {0, 2}, {1, 1}}, {1, 2, 3, 1, 1, 1, 5},
                      {Binding("Hip", kTransformClassID, kBindTransformPosition), Binding("", kAnimatorClassID, Crc("Speed")),
                       Binding("", kAnimatorClassID, gravity), Binding("Arm", kTransformClassID, kBindTransformPosition),
                       Binding("Arm", kTransformClassID, kBindTransformScale), Binding("", kFieldProbeClassID, Crc("m_Speed"))});
        b = &MakeClip("B", {{0, 0}, {0, 0}, {0, 1}, {1, 0}, {0, 1}}, {1, 2, 3, 2, 2, 2, 0.5f},
                      {Binding("Hip", kTransformClassID, kBindTransformRotation), Binding("", kFieldProbeClassID, Crc("m_Material"), 0, true),
                       Binding("Arm", kTransformClassID, kBindTransformPosition), Binding("Arm", kTransformClassID, kBindTransformScale),
                       Binding("", kAnimatorClassID, 7, kBindMuscle)},
                      7, 11);
    }

    kinetra::memory::KinetraAllocator m_Alloc{kMemAnimation};
    std::vector<kinetra::animation::Clip*> m_Clips;
    AnimationClip* a = nullptr;
    AnimationClip* b = nullptr;
};

std::vector<int> Table(const int16_t* table, uint32_t count)
{
    std::vector<int> values;
    for (uint32_t i = 0; table != nullptr && i < count; ++i)
        values.push_back(table[i]);
    return values;
}
}  // namespace

TEST_F(SetBindingsTest, ConstantTransformValuesFollowTheVaryingOnesAndEveryClipMapsItsCurves)
{
    MakeClips();
    AnimationClip& legacy = scene.MakeClip("Legacy", 0, true);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(a);
    clips.push_back(b);
    clips.push_back(nullptr);
    clips.push_back(&legacy);
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, m_Alloc);
    ASSERT_NE(set, nullptr);

    // Transform bindings: by attribute then path, the varying first; Arm's
    // position holds the same bits in both clips, Arm's scale does not.
    ASSERT_EQ(set->transformBindingsCount, 4);
    EXPECT_EQ(set->transformBindingsNonConstantCount, 3);
    const TransformBinding expected[4] = {{Crc("Hip"), 1}, {Crc("Hip"), 2}, {Crc("Arm"), 3}, {Crc("Arm"), 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(set->transformBindings[i].path, expected[i].path) << i;
        EXPECT_EQ(set->transformBindings[i].attribute, expected[i].attribute) << i;
    }
    ASSERT_EQ(set->constantCurveValueCount, 3);
    EXPECT_EQ(std::vector<float>(set->constantCurveValues, set->constantCurveValues + 3), std::vector<float>({1, 2, 3}));

    // Floats: the Animator's (class 95) before the probe's (318), however
    // constant its curve; the muscle takes no value; the reference is an integer.
    ASSERT_EQ(set->genericBindingsCount, 3);
    EXPECT_EQ(set->genericBindings[2].attribute, Crc("m_Speed"));
    ASSERT_EQ(set->genericPPtrBindingsCount, 1);
    EXPECT_EQ(set->genericPPtrBindings[0].attribute, Crc("m_Material"));

    const kinetra::animation::AnimationSet& runtime = *set->animationSet;
    ASSERT_EQ(runtime.m_ValuesConstant->m_Count, 8u);
    const kinetra::ValueConstant* values = runtime.m_ValuesConstant->m_ValueArray.Get();
    struct Value
    {
        uint32_t id, type, index;
    };
    const Value layout[8] = {{set->genericBindings[0].attribute, 1, 0}, {set->genericBindings[1].attribute, 1, 1}, {Crc("m_Speed"), 1, 2},
                             {Crc("m_Material"), 3, 0}, {Crc("Hip"), 6, 0}, {Crc("Hip"), 7, 0}, {Crc("Arm"), 8, 0}, {Crc("Arm"), 6, 1}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(values[i].m_ID, layout[i].id) << i;
        EXPECT_EQ(values[i].m_Type, layout[i].type) << i;
        EXPECT_EQ(values[i].m_Index, layout[i].index) << i;
        EXPECT_EQ(values[i].m_TypeID, 0u) << i;
    }
    const int speedSlot = set->genericBindings[0].attribute == Crc("Speed") ? 0 : 1;
    EXPECT_EQ(runtime.m_GravityWeightIndex, 1 - speedSlot);
    EXPECT_EQ(runtime.m_IntegerStride, 4);
    EXPECT_EQ(runtime.m_ParameterCount, 0u);
    EXPECT_EQ(runtime.m_LayerCount, 1u);
    EXPECT_EQ(runtime.m_LayerValueMasks[0], nullptr);

    // Per clip: the first curve of each value it animates, -1 elsewhere.
    ASSERT_EQ(runtime.m_ClipCount, 4u);
    const kinetra::animation::AnimationSetClip& clipA = runtime.m_Clips[0];
    EXPECT_EQ(clipA.m_Clip, a);
    EXPECT_EQ(Table(clipA.m_Bindings.m_PositionIndex, 2), std::vector<int>({0, 5}));
    EXPECT_EQ(Table(clipA.m_Bindings.m_QuaternionIndex, 1), std::vector<int>({-1}));
    EXPECT_EQ(Table(clipA.m_Bindings.m_ScaleIndex, 1), std::vector<int>({8}));
    EXPECT_EQ(Table(clipA.m_Bindings.m_IntIndex, 1), std::vector<int>({-1}));
    std::vector<int> floatsA = {3, 4, 11};
    if (speedSlot == 1)
        std::swap(floatsA[0], floatsA[1]);
    EXPECT_EQ(Table(clipA.m_Bindings.m_FloatIndex, 3), floatsA);
    // Up to the last varying curve (the probe's constant speed, curve 11).
    EXPECT_EQ(clipA.m_CompactCurveCount, 12u);
    const kinetra::animation::AnimationSetClip& clipB = runtime.m_Clips[1];
    EXPECT_EQ(Table(clipB.m_Bindings.m_PositionIndex, 2), std::vector<int>({-1, 5}));
    EXPECT_EQ(Table(clipB.m_Bindings.m_QuaternionIndex, 1), std::vector<int>({0}));
    EXPECT_EQ(Table(clipB.m_Bindings.m_ScaleIndex, 1), std::vector<int>({8}));
    EXPECT_EQ(Table(clipB.m_Bindings.m_IntIndex, 1), std::vector<int>({4}));
    EXPECT_EQ(Table(clipB.m_Bindings.m_FloatIndex, 3), std::vector<int>({-1, -1, -1}));
    // The muscle on curve 11 is the last varying one.
    EXPECT_EQ(clipB.m_CompactCurveCount, 12u);
    // The missing and the legacy clip: entries without tables.
    for (uint32_t k : {2u, 3u})
    {
        EXPECT_EQ(runtime.m_Clips[k].m_Bindings.m_FloatIndex, nullptr) << k;
        EXPECT_EQ(runtime.m_Clips[k].m_CompactCurveCount, 0u) << k;
        EXPECT_FALSE(runtime.m_Clips[k].m_HasRuntimeData) << k;
    }
    EXPECT_EQ(runtime.m_ClipTable[0], &runtime.m_Clips[0]);
    DestroyAnimationSetBindings(set, m_Alloc);
}

TEST_F(SetBindingsTest, AnEmptySetHoldsNoArraysAndOnlyEntriesWithDataGetSamplingMemory)
{
    kinetra::animation::AnimationSet* empty = kinetra::animation::CreateAnimationSet(0, 0, 0, m_Alloc);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_Clips, nullptr);
    EXPECT_EQ(empty->m_ClipTable, nullptr);
    EXPECT_EQ(empty->m_ParameterCurveIndex, nullptr);
    EXPECT_EQ(empty->m_LayerValueMasks, nullptr);
    EXPECT_EQ(empty->m_ValuesConstant, nullptr);
    EXPECT_EQ(empty->m_GravityWeightIndex, -1);
    kinetra::animation::AnimationSetMemory* nothing = kinetra::animation::CreateAnimationSetMemory(empty, false, m_Alloc);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->m_ClipCount, 0u);
    EXPECT_EQ(nothing->m_ClipMemory, nullptr);
    ASSERT_NE(nothing->m_ClipOutput, nullptr);
    EXPECT_EQ(nothing->m_ClipOutput->m_Count, 0u);
    kinetra::animation::DestroyAnimationSetMemory(nothing, m_Alloc);
    kinetra::animation::DestroyAnimationSet(empty, m_Alloc);

    // A missing clip and a legacy clip (no muscle clip) get no memory; the
    // one output fits the clip with data, in full and compact sampling.
    MakeClips();
    AnimationClip& legacy = scene.MakeClip("Legacy", 0, true);
    ASSERT_EQ(legacy.GetRuntimeAsset(), nullptr);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(nullptr);
    clips.push_back(&legacy);
    clips.push_back(a);
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, m_Alloc);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->animationSet->m_ClipCount, 3u);
    const uint64_t curves = kinetra::animation::GetClipCurveCount(*a->GetRuntimeAsset());
    for (bool compact : {false, true})
    {
        kinetra::animation::AnimationSetMemory* memory = kinetra::animation::CreateAnimationSetMemory(set->animationSet, compact, m_Alloc);
        ASSERT_NE(memory, nullptr);
        ASSERT_EQ(memory->m_ClipCount, 3u);
        EXPECT_EQ(memory->m_ClipMemory[0], nullptr) << compact;
        EXPECT_EQ(memory->m_ClipMemory[1], nullptr) << compact;
        EXPECT_NE(memory->m_ClipMemory[2], nullptr) << compact;
        EXPECT_EQ(memory->m_ClipOutput->m_Count, curves) << compact;
        kinetra::animation::DestroyAnimationSetMemory(memory, m_Alloc);
    }
    DestroyAnimationSetBindings(set, m_Alloc);
}

TEST_F(SetBindingsTest, ParametersAndLayerMasksComeFromTheController)
{
    MakeClips();
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(a);
    clips.push_back(b);
    EXPECT_EQ(CreateAnimationSetBindings(nullptr, clips, m_Alloc), nullptr);

    // Two parameters, the second named Speed; layer 0 without a skeleton
    // mask, layer 1 masked to Arm (and Hip at weight 0).
    const uint32_t types[] = {kinetra::kBoolType, kinetra::kFloatType};
    kinetra::ValueArrayConstant* parameters = kinetra::CreateValueArrayConstant(types, 2, m_Alloc);
    parameters->m_ValueArray[0].m_ID = Crc("Jump");
    parameters->m_ValueArray[1].m_ID = Crc("Speed");
    const kinetra::skeleton::SkeletonMaskElement elements[] = {{Crc("Arm"), 1.0f}, {Crc("Hip"), 0.0f}};
    kinetra::skeleton::SkeletonMask* mask = kinetra::skeleton::CreateSkeletonMask(2, elements, m_Alloc);
    kinetra::animation::LayerConstant layers[2];
    layers[1].m_SkeletonMask.Set(mask);
    OffsetPtr<kinetra::animation::LayerConstant> layerArray[2];
    layerArray[0].Set(&layers[0]);
    layerArray[1].Set(&layers[1]);
    kinetra::animation::ControllerConstant controller;
    controller.m_LayerCount = 2;
    controller.m_LayerArray.Set(layerArray);
    controller.m_Values.Set(parameters);

    AnimationSetBindings* set = CreateAnimationSetBindings(&controller, clips, m_Alloc);
    ASSERT_NE(set, nullptr);
    const kinetra::animation::AnimationSet& runtime = *set->animationSet;
    ASSERT_EQ(runtime.m_ParameterCount, 2u);
    EXPECT_EQ(runtime.m_ParameterCurveIndex[0], -1);
    const int speedSlot = set->genericBindings[0].attribute == Crc("Speed") ? 0 : 1;
    EXPECT_EQ(runtime.m_ParameterCurveIndex[1], speedSlot);

    ASSERT_EQ(runtime.m_LayerCount, 2u);
    const kinetra::ValueArrayMask& open = *runtime.m_LayerValueMasks[0];
    const kinetra::ValueArrayMask& masked = *runtime.m_LayerValueMasks[1];
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(open.m_FloatValues[i] && masked.m_FloatValues[i]) << "floats always pass, " << i;
    EXPECT_TRUE(open.m_PositionValues[0] && open.m_PositionValues[1] && open.m_QuaternionValues[0] && open.m_IntValues[0]);
    // Hip at weight 0 does not pass; Arm does; the reference's id (its
    // attribute) matches no mask element.
    EXPECT_FALSE(masked.m_PositionValues[0]);
    EXPECT_FALSE(masked.m_QuaternionValues[0]);
    EXPECT_TRUE(masked.m_PositionValues[1]);
    EXPECT_TRUE(masked.m_ScaleValues[0]);
    EXPECT_FALSE(masked.m_IntValues[0]);

    DestroyAnimationSetBindings(set, m_Alloc);
    kinetra::skeleton::DestroySkeletonMask(mask, m_Alloc);
    kinetra::DestroyValueArrayConstant(parameters, m_Alloc);
}

TEST_F(SetBindingsTest, OneVaryingUseMakesAConstantVarying)
{
    // The same Arm position, constant in one clip and animated in the other.
    AnimationClip& still = MakeClip("Still", {}, {1, 2, 3}, {Binding("Arm", kTransformClassID, kBindTransformPosition)});
    AnimationClip& moving = MakeClip("Moving", {{1, 4}, {2, 2}, {3, 3}}, {}, {Binding("Arm", kTransformClassID, kBindTransformPosition)});
    // The bits differ (-0 against 0) though the values compare equal.
    AnimationClip& zero = MakeClip("Zero", {}, {0.0f, 0, 0}, {Binding("Leg", kTransformClassID, kBindTransformPosition)});
    AnimationClip& negativeZero = MakeClip("NegativeZero", {}, {-0.0f, 0, 0}, {Binding("Leg", kTransformClassID, kBindTransformPosition)});
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    for (AnimationClip* clip : {&still, &moving, &zero, &negativeZero})
        clips.push_back(clip);
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, m_Alloc);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->transformBindingsCount, 2);
    EXPECT_EQ(set->transformBindingsNonConstantCount, 2);
    EXPECT_EQ(set->constantCurveValueCount, 0);
    // Varying in the set: the still clip samples its constant too.
    EXPECT_EQ(set->animationSet->m_Clips[0].m_CompactCurveCount, 3u);
    DestroyAnimationSetBindings(set, m_Alloc);
}

// ---------------------------------------------------------------------------
// The Animator's binding constants and writers, on Root with Hip and Arm
// below it and the probe on Root, behind an Animator's generic avatar.

namespace
{
class BindingConstantsTest : public SetBindingsTest
{
protected:
    void SetUp() override
    {
        root = &scene.MakeObject("Root");
        hip = &scene.MakeObject("Hip", root);
        arm = &scene.MakeObject("Arm", root, Vector3f(1, 2, 3));
        std::string error;
        probe = static_cast<FieldProbe*>(AddComponent(*root, kFieldProbeClassID, nullptr, &error));
        MakeClips();
        dynamic_array<AnimationClip*> clips(kMemTempAlloc);
        clips.push_back(a);
        clips.push_back(b);
        set = CreateAnimationSetBindings(clips, m_Alloc);
        animator = &scene.AddGenericAnimator(*root);
    }
    void TearDown() override
    {
        DestroyAnimationSetBindings(set, m_Alloc);
    }
    Transform& RootTransform() { return *QueryTransform(*root); }

    Vezod::GameObject* root = nullptr;
    Vezod::GameObject* hip = nullptr;
    Vezod::GameObject* arm = nullptr;
    FieldProbe* probe = nullptr;
    AnimationSetBindings* set = nullptr;
    Animator* animator = nullptr;
};
}  // namespace

TEST_F(BindingConstantsTest, AConstantAlreadyInPlaceIsDroppedAndTheRestBinds)
{
    const kinetra::animation::AvatarConstant* avatar = animator->GetAvatarConstant();
    struct Case
    {
        Vector3f armPosition;
        bool allow;
        int retained;
        bool compact;
    };
    // Arm's constant position is (1, 2, 3): within 0.00001 it is in place.
    const Case cases[] = {{Vector3f(1, 2, 3.000005f), true, 3, true}, {Vector3f(1, 2, 3.0001f), true, 4, false}, {Vector3f(1, 2, 3), false, 4, false}};
    for (const Case& c : cases)
    {
        QueryTransform(*arm)->SetLocalPosition(c.armPosition);
        AnimatorGenericBindingConstant* constant = CreateAnimatorGenericBindings(*set, RootTransform(), avatar, nullptr, c.allow, m_Alloc);
        ASSERT_NE(constant, nullptr);
        EXPECT_EQ(constant->transformBindingsCount, c.retained) << c.armPosition.z;
        EXPECT_EQ(constant->compactClipSampling, c.compact) << c.armPosition.z;
        EXPECT_EQ(constant->controllerBindingConstant->m_DynamicValuesConstant->m_Count, uint32_t(4 + c.retained));
        EXPECT_EQ(constant->transformBindings[0].targetObject, QueryTransform(*hip));
        EXPECT_EQ(constant->transformBindings[2].targetType, kBindTransformScaleType);
        EXPECT_EQ(constant->transformChangedMask, 11u);
        EXPECT_EQ(constant->rootPositionIndex, -1);
        // The TQS map: Hip (node 1) position 0 and rotation 0, Arm (node 2) scale 0.
        const kinetra::animation::SkeletonTQSMap* tqs = constant->controllerBindingConstant->m_SkeletonTQSMap;
        EXPECT_EQ(tqs[1].m_TIndex, 0);
        EXPECT_EQ(tqs[1].m_QIndex, 0);
        EXPECT_EQ(tqs[2].m_SIndex, 0);
        EXPECT_EQ(tqs[2].m_TIndex, c.retained == 4 ? 1 : -1);
        EXPECT_EQ(tqs[0].m_TIndex, -1);
        // The probe's speed binds to its field; Animator floats stay unbound.
        EXPECT_EQ(constant->genericBindings[2].targetType, kBindFloat);
        EXPECT_EQ(constant->genericBindings[2].targetPtr, &probe->speed);
        EXPECT_EQ(constant->genericBindings[0].targetType, kBindTypeUnbound);
        // Defaults come from the current values.
        probe->speed = 0.0f;
        EXPECT_EQ(constant->controllerBindingConstant->m_DynamicValuesDefault->m_ScaleValues[0].x, 1.0f);
        DestroyAnimatorGenericBindings(constant, m_Alloc);
    }
}

TEST_F(BindingConstantsTest, WritersStoreNormalisedValuesAndADestroyedTransformIsSkipped)
{
    AnimatorGenericBindingConstant* constant = CreateAnimatorGenericBindings(*set, RootTransform(), animator->GetAvatarConstant(), nullptr, false, m_Alloc);
    ASSERT_NE(constant, nullptr);
    kinetra::ValueArray& values = *kinetra::CreateValueArray(constant->controllerBindingConstant->m_DynamicValuesConstant, m_Alloc);
    values.m_PositionValues[0] = math::float4Make(4, 5, 6, 0);
    values.m_QuaternionValues[0] = math::float4Make(0, 0, 2, 0);   // length 2
    values.m_ScaleValues[0] = math::float4Make(2, 3, 4, 1);
    values.m_FloatValues[2] = 7.5f;
    Transform& hipTransform = *QueryTransform(*hip);
    SetGenericTransformPropertyValues(*constant, values, nullptr);
    EXPECT_EQ(hipTransform.GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(hipTransform.GetLocalRotation().z, 1.0f);
    EXPECT_EQ(hipTransform.GetPendingChangeMask(), 3);
    EXPECT_EQ(QueryTransform(*arm)->GetLocalScale(), Vector3f(2, 3, 4));
    EXPECT_EQ(QueryTransform(*arm)->GetPendingChangeMask() & 8, 8);
    // The scale's kind is known once the writer returns.
    EXPECT_EQ(QueryTransform(*arm)->GetLocalTransformType() & kNonUniformScaleTransform, kNonUniformScaleTransform);
    SetTransformPropertyApplyMainThread(RootTransform(), *constant, AvatarBindingConstant());
    EXPECT_EQ(hipTransform.GetPendingChangeMask(), 0);
    // The world position follows the written local one after the notification.
    EXPECT_EQ(hipTransform.GetPosition(), Vector3f(4, 5, 6));
    SetGenericFloatPropertyValues(*constant, values);
    EXPECT_EQ(probe->speed, 7.5f);

    // The skip Transform is passed over.
    values.m_PositionValues[0] = math::float4Make(9, 9, 9, 0);
    SetGenericTransformPropertyValues(*constant, values, &hipTransform);
    EXPECT_EQ(hipTransform.GetLocalPosition(), Vector3f(4, 5, 6));

    // Arm destroyed between frames: its curves are cleared, the next write
    // skips them (the address sanitizer sees any touch of freed memory).
    scene.Destroy(*arm);
    EXPECT_EQ(constant->transformBindings[2].targetObject, nullptr);
    EXPECT_EQ(constant->transformBindings[2].targetType, kBindTypeUnbound);
    SetGenericTransformPropertyValues(*constant, values, nullptr);
    EXPECT_EQ(hipTransform.GetLocalPosition(), Vector3f(9, 9, 9));
    // So is the probe, when Root's component goes.
    scene.Destroy(*probe);
    EXPECT_EQ(constant->genericBindings[2].targetType, kBindTypeUnbound);
    SetGenericFloatPropertyValues(*constant, values);

    kinetra::DestroyValueArray(&values, m_Alloc);
    DestroyAnimatorGenericBindings(constant, m_Alloc);
}

TEST_F(BindingConstantsTest, RootCurvesReportThemselvesAndRootMotionLeavesOnlyTheScale)
{
    // A clip moving and scaling the root itself.
    AnimationClip& rootClip = MakeClip("Root", {{0, 1}, {0, 1}, {0, 1}, {1, 2}, {1, 2}, {1, 2}}, {},
                                       {Binding("", kTransformClassID, kBindTransformPosition), Binding("", kTransformClassID, kBindTransformScale)});
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(&rootClip);
    AnimationSetBindings* rootSet = CreateAnimationSetBindings(clips, m_Alloc);
    AnimatorGenericBindingConstant* constant = CreateAnimatorGenericBindings(*rootSet, RootTransform(), nullptr, nullptr, false, m_Alloc);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->rootPositionIndex, 0);
    EXPECT_EQ(constant->rootRotationIndex, -1);
    EXPECT_EQ(constant->rootScaleIndex, 0);
    EXPECT_TRUE(HasGenericRootTransformPropertyValues(*constant, false));
    EXPECT_TRUE(HasGenericRootTransformPropertyValues(*constant, true));
    kinetra::ValueArray& values = *kinetra::CreateValueArray(constant->controllerBindingConstant->m_DynamicValuesConstant, m_Alloc);
    values.m_PositionValues[0] = math::float4Make(3, 0, 0, 0);
    values.m_ScaleValues[0] = math::float4Make(2, 2, 2, 1);
    SetGenericRootTransformPropertyValues(*constant, values, RootTransform(), true);
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(RootTransform().GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(RootTransform().GetPendingChangeMask(), 0);
    SetGenericRootTransformPropertyValues(*constant, values, RootTransform(), false);
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(3, 0, 0));
    kinetra::DestroyValueArray(&values, m_Alloc);
    DestroyAnimatorGenericBindings(constant, m_Alloc);
    DestroyAnimationSetBindings(rootSet, m_Alloc);
}

TEST_F(BindingConstantsTest, AnOptimisedHierarchyPlacesItsExposedTransformsFromTheGlobalPose)
{
    const kinetra::animation::AvatarConstant* avatar = animator->GetAvatarConstant();
    AvatarBindingConstant* avatarBinding = CreateAvatarBindingConstantOpt(RootTransform(), avatar, m_Alloc);
    ASSERT_NE(avatarBinding, nullptr);
    // Hip and Arm hang under Root and are named by the avatar's name ids.
    ASSERT_EQ(avatarBinding->flattenedSkeletonCount, 2);
    EXPECT_EQ(avatarBinding->flattenedSkeleton[1].transform, QueryTransform(*arm));
    EXPECT_EQ(avatarBinding->flattenedSkeleton[1].poseIndex, 2);
    EXPECT_EQ(avatarBinding->skeletonPose, nullptr);
    AnimatorGenericBindingConstant* constant = CreateAnimatorGenericBindingsOpt(*set, RootTransform(), avatar, nullptr, *avatarBinding, false, m_Alloc);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->transformBindingsCount, 0);
    // Arm's scale is animated; Hip's is not.
    EXPECT_FALSE(constant->flattenedScaleMask[0]);
    EXPECT_TRUE(constant->flattenedScaleMask[1]);
    // The optimised defaults come from the avatar's pose: Arm at (1, 2, 3).
    ASSERT_EQ(constant->controllerBindingConstant->m_DynamicValuesDefault->m_PositionCount, 2u);
    EXPECT_EQ(constant->controllerBindingConstant->m_DynamicValuesDefault->m_PositionValues[1].z, 3.0f);

    kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    kinetra::skeleton::SkeletonPose* global = nullptr;
    // The Animator's pose before its first write: the avatar's default pose.
    animator->SetHasTransformHierarchy(false);
    const kinetra::skeleton::SkeletonPose* pose = animator->GetGlobalSpaceSkeletonPose(global);
    ASSERT_NE(pose, nullptr);
    global->m_X[2].t = math::float4Make(5, 6, 7, 0);
    global->m_X[2].s = math::float4Make(4, 6, 8, 1);
    // Root's scale has a zero component: that component of the pose is kept.
    RootTransform().SetLocalScale(Vector3f(2, 0, 4));
    SetFlattenedSkeletonTransformsMainThread(*avatarBinding, *constant, *global);
    EXPECT_EQ(QueryTransform(*arm)->GetLocalScale(), Vector3f(2, 6, 2));
    EXPECT_TRUE(std::isfinite(QueryTransform(*arm)->GetLocalScale().y));
    RootTransform().SetLocalScale(Vector3f(1, 1, 1));
    SetFlattenedSkeletonTransformsMainThread(*avatarBinding, *constant, *global);
    EXPECT_EQ(QueryTransform(*arm)->GetPosition(), Vector3f(5, 6, 7));
    animator->FreeGlobalSpaceSkeletonPose(global);

    scene.Destroy(*hip);
    EXPECT_EQ(avatarBinding->flattenedSkeleton[0].transform, nullptr);
    DestroyAnimatorGenericBindings(constant, m_Alloc);
    DestroyAvatarBindingConstant(avatarBinding, m_Alloc);
}

TEST_F(BindingConstantsTest, OnlyTheHumansBonesBindAndTheirLocalPoseIsWrittenPastTheRoot)
{
    // Made human for the test: Arm (node 2) is its first bone, so Arm and its
    // ancestor Root are the human's; Hip is not.
    kinetra::animation::AvatarConstant& avatar = const_cast<kinetra::animation::AvatarConstant&>(*animator->GetAvatarConstant());
    int32_t* const originalHuman = avatar.m_HumanSkeletonIndexArray.Get();
    const uint32_t originalCount = avatar.m_HumanSkeletonIndexCount;
    int32_t human[1] = {2};
    avatar.m_HumanSkeletonIndexArray.Set(human);
    avatar.m_HumanSkeletonIndexCount = 1;
    AvatarBindingConstant* binding = CreateAvatarBindingConstant(RootTransform(), &avatar, m_Alloc);
    ASSERT_NE(binding, nullptr);
    ASSERT_EQ(binding->skeletonBindingsCount, 3);
    EXPECT_EQ(binding->skeletonBindings[0], &RootTransform());
    EXPECT_EQ(binding->skeletonBindings[1], nullptr);
    EXPECT_EQ(binding->skeletonBindings[2], QueryTransform(*arm));
    EXPECT_EQ(binding->transformChangedMask, 3u);   // position and rotation
    // The binding's pose starts from the bound Transforms' local values.
    ASSERT_NE(binding->skeletonPose, nullptr);
    EXPECT_EQ(binding->skeletonPose->m_X[2].t.z, 3.0f);

    kinetra::skeleton::SkeletonPose& local = *kinetra::skeleton::CreateSkeletonPose(avatar.m_AvatarSkeleton.Get(), m_Alloc);
    for (uint32_t i = 0; i < local.m_Count; ++i)
    {
        local.m_X[i].t = math::float4Make(7, 8, 9, 0);
        local.m_X[i].q = math::float4Make(0, 3, 0, 0);   // length 3
    }
    SetHumanTransformPropertyValues(*binding, local, true);
    Transform& armTransform = *QueryTransform(*arm);
    EXPECT_EQ(armTransform.GetLocalPosition(), Vector3f(7, 8, 9));
    EXPECT_NEAR(armTransform.GetLocalRotation().y, 1.0f, 1e-6f);
    EXPECT_EQ(armTransform.GetPendingChangeMask() & 3, 3);
    // The root is left to root motion; Hip is not the human's.
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(QueryTransform(*hip)->GetLocalPosition(), Vector3f(0, 0, 0));
    SetHumanTransformPropertyValues(*binding, local, false);
    EXPECT_EQ(RootTransform().GetLocalPosition(), Vector3f(7, 8, 9));

    // A destroyed bone is cleared from the binding and skipped afterwards.
    scene.Destroy(*arm);
    EXPECT_EQ(binding->skeletonBindings[2], nullptr);
    SetHumanTransformPropertyValues(*binding, local, true);

    kinetra::skeleton::DestroySkeletonPose(&local, m_Alloc);
    DestroyAvatarBindingConstant(binding, m_Alloc);
    avatar.m_HumanSkeletonIndexArray.Set(originalHuman);
    avatar.m_HumanSkeletonIndexCount = originalCount;
}

// Curves of an Animator's clips driving fields of scripts compiled by mcs,
// through the set bindings, the generic binding constant and the writers,
// read back through Mono: a float, a bool, one component of a vector and an
// engine object reference (stored through the write barrier); a field the
// serializer skips stays unbound; two classes with the same field names at
// other places each get their own layout; the script hears once per writer
// pass that animation wrote it; a destroyed behaviour unbinds. Last, the scripts'
// domain reloads: the cache lets every script layout go, and behaviours of
// the reloaded classes bind afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationRuntime/Clips/ClipSampling.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarValues.h"
#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/AnimTool/BoundClip.h"

using namespace VezodEngine::Animation;

namespace
{
MonoBehaviour& AddScript(Vezod::GameObject& gameObject, const char* className)
{
    MonoObject* added = MonoAddComponentWithType(gameObject, TypeObjectOf(ProbeClass(className)));
    EXPECT_NE(nullptr, added) << className;
    return *static_cast<MonoBehaviour*>(Scripting::GetCachedPtrFromScriptingWrapper(added));
}

template<typename T>
T Field(const MonoBehaviour& behaviour, const char* name)
{
    MonoObject* instance = behaviour.GetInstance();
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
    EXPECT_NE(field, nullptr) << name;
    T value{};
    if (field != nullptr)
        mono_field_get_value(instance, field, &value);
    return value;
}

float OffsetY(const MonoBehaviour& behaviour)
{
    struct Vector
    {
        float x, y, z;
    };
    return Field<Vector>(behaviour, "offset").y;
}

void SetField(const MonoBehaviour& behaviour, const char* name, float value)
{
    MonoObject* instance = behaviour.GetInstance();
    mono_field_set_value(instance, mono_class_get_field_from_name(mono_object_get_class(instance), name), &value);
}

int TargetID(const MonoBehaviour& behaviour)
{
    return Scripting::GetInstanceIDFromScriptingWrapper(Field<MonoObject*>(behaviour, "target"));
}

GenericBinding ScriptField(const MonoBehaviour& behaviour, const char* attribute, bool isPPtr = false)
{
    GenericBinding binding;
    binding.classID = kMonoBehaviourClassID;
    binding.script = PPtr<Object>(behaviour.GetScript().GetInstanceID());
    binding.attribute = ComputeBindingHash(attribute);
    binding.isPPtrCurve = isPPtr ? 1 : 0;
    return binding;
}

// One clip driving a behaviour's fields, bound on the behaviour's game object
// and sampled at chosen times.
struct ScriptClip
{
    kinetra::memory::KinetraAllocator alloc{kMemAnimation};
    AnimationClip* clip = nullptr;
    AnimationSetBindings* set = nullptr;
    AnimatorGenericBindingConstant* generic = nullptr;
    kinetra::animation::ClipMemory* memory = nullptr;
    kinetra::animation::ClipOutput* sampled = nullptr;
    kinetra::ValueArray* values = nullptr;
    kinetra::ValueArrayMask* mask = nullptr;

    ScriptClip(Transform& root, const std::vector<animtool::DenseCurve>& curves, const std::vector<GenericBinding>& bindings,
               const std::vector<int>& references)
    {
        clip = static_cast<AnimationClip*>(Object::Produce(kAnimationClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetName("Drive");
        clip->SetLegacy(false);
        clip->AwakeFromLoad(kDefaultAwakeFromLoad);
        std::string error;
        EXPECT_TRUE(animtool::FillBoundClip(*clip, curves, {}, bindings, error)) << error;
        for (int id : references)
            clip->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(id));
        dynamic_array<AnimationClip*> clips(kMemTempAlloc);
        clips.push_back(clip);
        set = CreateAnimationSetBindings(clips, alloc);
        generic = CreateAnimatorGenericBindings(*set, root, nullptr, nullptr, false, alloc);
        const kinetra::ValueArrayConstant* layout = generic->controllerBindingConstant->m_DynamicValuesConstant;
        const kinetra::animation::Clip& runtime = *clip->GetRuntimeAsset()->m_Clip.Get();
        memory = kinetra::animation::CreateClipMemory(runtime, alloc);
        sampled = kinetra::animation::CreateClipOutput(runtime, alloc);
        values = kinetra::CreateValueArray(layout, alloc);
        mask = kinetra::CreateValueArrayMask(layout, alloc);
    }
    ~ScriptClip()
    {
        kinetra::DestroyValueArrayMask(mask, alloc);
        kinetra::DestroyValueArray(values, alloc);
        kinetra::animation::DestroyClipOutput(sampled, alloc);
        kinetra::animation::DestroyClipMemory(memory, alloc);
        DestroyAnimatorGenericBindings(generic, alloc);
        DestroyAnimationSetBindings(set, alloc);
        DestroySingleObject(clip);
    }
    // The float or reference binding of a field, by its position among the
    // set's values; null when the set has none.
    const BoundCurve* Bound(const char* attribute, bool isPPtr = false) const
    {
        const uint32_t hash = ComputeBindingHash(attribute);
        const int count = isPPtr ? set->genericPPtrBindingsCount : set->genericBindingsCount;
        for (int i = 0; i < count; ++i)
            if ((isPPtr ? set->genericPPtrBindings : set->genericBindings)[i].attribute == hash)
                return &(isPPtr ? generic->genericPPtrBindings : generic->genericBindings)[i];
        return nullptr;
    }
    void Write(float time)
    {
        kinetra::animation::ClipInput input;
        input.m_Time = time;
        const kinetra::animation::ClipMuscleConstant& constant = *clip->GetRuntimeAsset();
        kinetra::animation::EvaluateClip(*constant.m_Clip.Get(), input, *memory, *sampled);
        kinetra::animation::ValuesFromClip(*generic->controllerBindingConstant->m_DynamicValuesDefault, constant, *sampled,
                                           set->animationSet->m_ClipTable[0]->m_Bindings, set->animationSet->m_IntegerStride, *values, *mask,
                                           false);
        SetGenericFloatPropertyValues(*generic, *values);
        SetGenericPPtrPropertyValues(*generic, *values);
    }
};

class AnimatorScriptBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartBindingsRuntime();
        driven = &NewGameObject("Driven");
        first = &NewGameObject("First");
        second = &NewGameObject("Second");
    }
    void TearDown() override
    {
        for (Vezod::GameObject* object : {driven, first, second})
            if (object != nullptr)
                DestroyObjectHighLevel(object);
    }
    Transform& Root() { return *QueryTransform(*driven); }
    int FirstID() { return QueryTransform(*first)->GetInstanceID(); }
    int SecondID() { return QueryTransform(*second)->GetInstanceID(); }

    Vezod::GameObject* driven = nullptr;
    Vezod::GameObject* first = nullptr;
    Vezod::GameObject* second = nullptr;
};
}  // namespace

TEST_F(AnimatorScriptBinding, CurvesDriveScriptFieldsAndReferences)
{
    MonoBehaviour& animated = AddScript(*driven, "Animated");
    SetField(animated, "speed", 3.0f);
    // speed 0 to 10, glowing 1 to 0, offset.y 0 to 2, the skipped field, and
    // the target picking the first reference, then the second.
    ScriptClip drive(Root(), {{0, 10}, {1, 0}, {0, 2}, {0, 5}, {0, 1}},
                     {ScriptField(animated, "speed"), ScriptField(animated, "glowing"), ScriptField(animated, "offset.y"),
                      ScriptField(animated, "hidden"), ScriptField(animated, "target", true)},
                     {FirstID(), SecondID()});
    ASSERT_NE(drive.generic, nullptr);
    ASSERT_NE(drive.Bound("speed"), nullptr);
    EXPECT_EQ(drive.Bound("speed")->targetType, kBindFloat);
    EXPECT_EQ(drive.Bound("glowing")->targetType, kBindFloatToBool);
    EXPECT_EQ(drive.Bound("offset.y")->targetType, kBindFloat);
    EXPECT_EQ(drive.Bound("hidden")->targetType, kBindTypeUnbound) << "a field the serializer skips has no binding";
    ASSERT_NE(drive.Bound("target", true), nullptr);
    EXPECT_EQ(drive.Bound("target", true)->targetType, kBindScriptObjectReference);
    // The defaults are what the instance held when it was bound.
    const int speedSlot = int(drive.Bound("speed") - drive.generic->genericBindings);
    EXPECT_EQ(drive.generic->controllerBindingConstant->m_DynamicValuesDefault->m_FloatValues[speedSlot], 3.0f);

    drive.Write(0.5f);
    EXPECT_EQ(Field<float>(animated, "speed"), 5.0f);
    EXPECT_TRUE(Field<bool>(animated, "glowing"));
    EXPECT_EQ(OffsetY(animated), 1.0f);
    EXPECT_EQ(Field<float>(animated, "hidden"), 0.0f);
    EXPECT_EQ(TargetID(animated), FirstID());
    // One call for the floats written in a row to the one script, one for
    // its reference.
    EXPECT_EQ(Field<int>(animated, "applied"), 2);

    drive.Write(1.0f);
    EXPECT_EQ(Field<float>(animated, "speed"), 10.0f);
    EXPECT_FALSE(Field<bool>(animated, "glowing"));
    EXPECT_EQ(OffsetY(animated), 2.0f);
    EXPECT_EQ(TargetID(animated), SecondID());
    EXPECT_EQ(Field<int>(animated, "applied"), 4);

    // The behaviour goes: its bindings are cleared, and writing skips them.
    DestroyObjectHighLevel(&animated);
    EXPECT_EQ(drive.Bound("speed")->targetType, kBindTypeUnbound);
    EXPECT_EQ(drive.Bound("target", true)->targetType, kBindTypeUnbound);
    drive.Write(0.25f);
}

TEST_F(AnimatorScriptBinding, EachScriptClassBindsByItsOwnLayout)
{
    MonoBehaviour& animated = AddScript(*driven, "Animated");
    MonoBehaviour& later = AddScript(*first, "AnimatedLater");
    ScriptClip one(Root(), {{0, 4}, {0, 1}}, {ScriptField(animated, "speed"), ScriptField(animated, "glowing")}, {});
    ScriptClip other(*QueryTransform(*first), {{0, 8}, {1, 1}}, {ScriptField(later, "speed"), ScriptField(later, "glowing")}, {});
    ASSERT_NE(one.Bound("speed")->targetPtr, other.Bound("speed")->targetPtr) << "the two classes keep speed at the same offset";
    one.Write(0.5f);
    other.Write(0.5f);
    EXPECT_EQ(Field<float>(animated, "speed"), 2.0f);
    EXPECT_EQ(Field<float>(later, "speed"), 4.0f);
    EXPECT_TRUE(Field<bool>(later, "glowing"));
    EXPECT_EQ(Field<double>(later, "before"), 0.0) << "the write of one class's offset landed in the other's field";
    EXPECT_GE(GetGenericAnimationBindingCache().GetScriptClassEntryCount(), 2u);
}

// Runs last: the reload replaces every script class of the process.
TEST_F(AnimatorScriptBinding, ZZAReloadOfTheScriptsDropsTheirLayouts)
{
    {
        MonoBehaviour& animated = AddScript(*driven, "Animated");
        ScriptClip drive(Root(), {{0, 4}}, {ScriptField(animated, "speed")}, {});
        EXPECT_EQ(drive.Bound("speed")->targetType, kBindFloat);
        EXPECT_GE(GetGenericAnimationBindingCache().GetScriptClassEntryCount(), 1u);
        DestroyObjectHighLevel(&animated);
    }
    // As at the player's start, no script component lives across the reload.
    {
        LogCapture capture;
        EXPECT_EQ(MonoManager::kEverythingLoaded, BindingsScriptManager().ReloadAssembly()) << capture.Console();
    }
    EXPECT_EQ(GetGenericAnimationBindingCache().GetScriptClassEntryCount(), 0u);

    MonoBehaviour& reloaded = AddScript(*driven, "Animated");
    ScriptClip drive(Root(), {{0, 4}, {1, 0}}, {ScriptField(reloaded, "speed"), ScriptField(reloaded, "glowing")}, {});
    EXPECT_EQ(drive.Bound("speed")->targetType, kBindFloat);
    drive.Write(0.75f);
    EXPECT_EQ(Field<float>(reloaded, "speed"), 3.0f);
    EXPECT_TRUE(Field<bool>(reloaded, "glowing"));
    EXPECT_EQ(GetGenericAnimationBindingCache().GetScriptClassEntryCount(), 1u);
}

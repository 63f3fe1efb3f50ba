// The generic binding cache on a scene of the shared builder: native fields
// found through type trees, the active flag, Animator parameters, custom
// bindings registered through the module's IAnimation (the renderer's), hostile
// class and custom numbers from clip data, and the single-value writers.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Runtime/Animator/AnimationModuleInterfaces.h"
#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"

using namespace VezodEngine::Animation;

namespace
{
// The hash runs over strlen bytes from a start value of 0, so the terminating zero is not part of
// it. Expected paths and attributes in these tests come from zlib itself, not from a helper of the
// cache.
uint32_t ZlibCrc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

// The path is passed as a finished hash while the attribute is passed as text and hashed here.
// customType keeps the default of GenericBinding, so a binding made this way asks for no custom
// binding. The class number is stored in 16 bits, so it has to stay below 65536 to survive the
// cast.
GenericBinding Field(uint32_t path, int classID, const char* attribute, bool isPPtr = false)
{
    GenericBinding binding;
    binding.path = path;
    binding.classID = static_cast<uint16_t>(classID);
    binding.attribute = ZlibCrc(attribute);
    binding.isPPtrCurve = isPPtr ? 1 : 0;
    return binding;
}

class BindingCacheTest : public AnimationTest
{
protected:
    GenericAnimationBindingCache& Cache() { return GetGenericAnimationBindingCache(); }

    FieldProbe& AddProbe(Vezod::GameObject& object)
    {
        std::string error;
        // The static_cast below relies on kFieldProbeClassID producing a FieldProbe. The error
        // text is printed when no component comes back.
        Object* probe = AddComponent(object, kFieldProbeClassID, nullptr, &error);
        EXPECT_NE(probe, nullptr) << error;
        return *static_cast<FieldProbe*>(probe);
    }
};
}  // namespace

TEST_F(BindingCacheTest, NativeFieldsBindByTheCrcOfTheirPropertyPath)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    FieldProbe& probe = AddProbe(root);
    Transform& transform = *QueryTransform(root);
    struct Case
    {
        int classID;
        const char* attribute;
        bool isPPtr;
        int result;
        int targetType;
        const void* address;
    };
    // The addresses are those of fields inside the live components, so the probe and the transform
    // have to exist before the table is built. GetLocalPosition must return a reference to the
    // stored vector, or its y would not be the float that the curve writes.
    const Case cases[] = {
        {kFieldProbeClassID, "m_Speed", false, kBindFloatValue, kBindFloat, &probe.speed},
        {kFieldProbeClassID, "m_Flag", false, kBindBoolValue, kBindFloatToBool, &probe.flag},
        // A nested field: names joined by '.', as zlib's crc32 of the text.
        {kTransformClassID, "m_LocalPosition.y", false, kBindFloatValue, kBindFloat, &transform.GetLocalPosition().y},
        {kTransformClassID, "m_LocalPosition", false, kBindFailed, kBindTypeUnbound, nullptr},
        {kFieldProbeClassID, "m_Missing", false, kBindFailed, kBindTypeUnbound, nullptr},
        // Object-reference curves go to scripts and custom bindings only: a
        // native field's is refused without touching the output.
        {kFieldProbeClassID, "m_Speed", true, kBindFailed, 99, nullptr},
        // No such component on the object.
        {kAnimationClassID, "m_Enabled", false, kBindFailed, kBindTypeUnbound, nullptr},
    };
    for (const Case& c : cases)
    {
        BoundCurve bound;
        // The seed 99 tells a call that clears the output from one that leaves it alone: after the
        // m_Missing row the type is kBindTypeUnbound, after the object-reference row it is still
        // 99.
        bound.targetType = 99;
        const GenericBinding binding = Field(0, c.classID, c.attribute, c.isPPtr);
        const int result = c.isPPtr ? Cache().BindPPtrGeneric(binding, transform, bound) : Cache().BindGeneric(binding, transform, bound);
        EXPECT_EQ(result, c.result) << c.attribute;
        EXPECT_EQ(bound.targetType, c.targetType) << c.attribute;
        // targetPtr is not seeded, so the object-reference row, which leaves the output untouched,
        // relies on a new BoundCurve holding a null pointer.
        EXPECT_EQ(bound.targetPtr, c.address) << c.attribute;
    }
}

TEST_F(BindingCacheTest, WritersReportChangesAndTreatOneThousandthAsFalse)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    FieldProbe& probe = AddProbe(root);
    BoundCurve speed, flag;
    // These are fatal checks because the writers below go through the pointers that the two binds
    // store in speed and flag.
    ASSERT_EQ(Cache().BindGeneric(Field(0, kFieldProbeClassID, "m_Speed"), *QueryTransform(root), speed), kBindFloatValue);
    ASSERT_EQ(Cache().BindGeneric(Field(0, kFieldProbeClassID, "m_Flag"), *QueryTransform(root), flag), kBindBoolValue);

    EXPECT_TRUE(SetBoundCurveFloatValue(speed, 2.5f));
    // The probe's own member is read here, which shows that the write reached the component and
    // not just the bound curve.
    EXPECT_EQ(probe.speed, 2.5f);
    EXPECT_FALSE(SetBoundCurveFloatValue(speed, 2.5f));
    // NaN never equals what was there: always a change.
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, std::numeric_limits<float>::quiet_NaN()));
    // By now the stored value is already NaN, so a plain comparison of old and new still finds
    // them different and reports a change.
    EXPECT_TRUE(SetBoundCurveFloatValue(speed, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(std::isnan(GetBoundCurveFloatValue(speed)));

    struct Case
    {
        float value;
        bool stored;
        bool changed;
    };
    // The rows run in order on one flag, so the expected change depends on the row before. The
    // flag starts false: 0.001 counts as false and changes nothing, -0.0011 is past the threshold
    // by magnitude and sets it, 1.0 finds it set already, and 0.0 clears it.
    const Case cases[] = {{0.001f, false, false}, {-0.0011f, true, true}, {1.0f, true, false}, {0.0f, false, true}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(SetBoundCurveFloatValue(flag, c.value), c.changed) << c.value;
        EXPECT_EQ(probe.flag, c.stored) << c.value;
        // Reading gives back 1 or 0 and not the number written: after -0.0011 the curve reads 1.
        EXPECT_EQ(GetBoundCurveFloatValue(flag), c.stored ? 1.0f : 0.0f) << c.value;
    }
}

TEST_F(BindingCacheTest, TheActiveFlagBindsBelowTheRootOnly)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& child = scene.MakeObject("Child", &root);
    Transform& childTransform = *QueryTransform(child);
    BoundCurve bound;
    // The root's own curve has path 0 and comes with the root's transform. The refusal also leaves
    // the output unbound.
    EXPECT_EQ(Cache().BindGeneric(Field(0, kGameObjectClassID, "m_IsActive"), *QueryTransform(root), bound), kBindFailed);
    EXPECT_EQ(bound.targetType, kBindTypeUnbound);
    EXPECT_EQ(Cache().BindGeneric(Field(ZlibCrc("Child"), kGameObjectClassID, "m_IsActive"), childTransform, bound), kBindBoolValue);
    EXPECT_EQ(bound.targetType, kBindGameObjectActive);
    // The bound curve keeps the game object itself as its target, so a write can go through the
    // object and change its active state.
    EXPECT_EQ(bound.targetObject, &child);
    // The class alone is not enough: on the same object and path, m_Layer is refused where
    // m_IsActive was accepted.
    EXPECT_EQ(Cache().BindGeneric(Field(ZlibCrc("Child"), kGameObjectClassID, "m_Layer"), childTransform, bound), kBindFailed);

    // A fresh curve is bound here because the refused m_Layer call was the last to use the earlier
    // one.
    BoundCurve active;
    Cache().BindGeneric(Field(ZlibCrc("Child"), kGameObjectClassID, "m_IsActive"), childTransform, active);
    // The return value is no sign of change for this target: it is false although the child goes
    // from active to inactive, as the next line shows.
    EXPECT_FALSE(SetBoundCurveFloatValue(active, 0.0f));
    EXPECT_FALSE(child.IsSelfActive());
    EXPECT_EQ(GetBoundCurveFloatValue(active), 0.0f);
    // The magnitude counts and not the sign, so -0.5 switches the child on again.
    SetBoundCurveFloatValue(active, -0.5f);
    EXPECT_TRUE(child.IsSelfActive());
}

TEST_F(BindingCacheTest, AnimatorFloatsAreParametersAndStayUnbound)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    BoundCurve bound;
    // Success and a target are separate things here. The bind reports a float curve but stores
    // nothing to write to, so the writer below returns false.
    EXPECT_EQ(Cache().BindGeneric(Field(0, kAnimatorClassID, "Speed"), *QueryTransform(root), bound), kBindFloatValue);
    EXPECT_EQ(bound.targetType, kBindTypeUnbound);
    EXPECT_FALSE(SetBoundCurveFloatValue(bound, 1.0f));
    // Object references only go to scripts and custom bindings.
    EXPECT_EQ(Cache().BindPPtrGeneric(Field(0, kFieldProbeClassID, "m_Speed", true), *QueryTransform(root), bound), kBindFailed);
}

TEST_F(BindingCacheTest, TheRendererBindingsRegisterThroughTheModuleAndBind)
{
    // The module's interface has to exist before the renderer bindings register, since they reach
    // the cache through it.
    InitializeAnimationModuleInterfaces();
    ASSERT_NE(GetIAnimation(), nullptr);
    // The renderer class registers its bindings at its initialisation; here
    // the scene's classes were initialised before, so it is asked again.
    CleanupRendererAnimationBindingInterface();
    InitializeRendererAnimationBindingInterface();
    ASSERT_NE(GetRendererAnimationBinding(), nullptr);
    EXPECT_EQ(Cache().GetCustomBinding(RendererAnimationBinding::kCustomBindingType), GetRendererAnimationBinding());
    EXPECT_EQ(Cache().GetCustomBinding(RendererMaterialAnimationBinding::kCustomBindingType), GetRendererMaterialAnimationBinding());

    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& cube = scene.MakeObject("Cube", &root);
    Renderer& renderer = scene.AddCubeRenderer(cube);
    // The tool's path: a name becomes a custom binding of the first
    // registration (in order) whose binding accepts it.
    GenericBinding slot, colour;
    // Both names go to the same class and path. The attribute text and the object-reference flag
    // decide which registration takes them: the material slot goes to the renderer binding, the
    // colour channel to the material binding.
    Cache().CreateGenericBinding("Cube", kMeshRendererClassID, PPtr<Object>(), "m_Materials.Array.data[0]", true, slot);
    Cache().CreateGenericBinding("Cube", kMeshRendererClassID, PPtr<Object>(), "material._Color.r", false, colour);
    EXPECT_EQ(slot.customType, RendererAnimationBinding::kCustomBindingType);
    EXPECT_EQ(colour.customType, RendererMaterialAnimationBinding::kCustomBindingType);
    EXPECT_EQ(slot.path, ZlibCrc("Cube"));

    Transform& cubeTransform = *QueryTransform(cube);
    BoundCurve boundSlot, boundColour;
    // An object-reference curve returns the custom type itself, while the colour curve below
    // returns the plain float kind.
    EXPECT_EQ(Cache().BindPPtrGeneric(slot, cubeTransform, boundSlot), RendererAnimationBinding::kCustomBindingType);
    EXPECT_EQ(boundSlot.targetObject, &renderer);
    EXPECT_EQ(boundSlot.customBinding, GetRendererAnimationBinding());
    EXPECT_EQ(Cache().BindGeneric(colour, cubeTransform, boundColour), kBindFloatValue);
    EXPECT_FALSE(SetBoundCurveFloatValue(boundColour, 0.25f));   // custom targets report no change
    // The value did arrive, although the writer reported no change: reading through the same
    // binding gives 0.25 back.
    EXPECT_EQ(GetBoundCurveFloatValue(boundColour), 0.25f);

    // Hostile numbers from clip data: custom type 200 and class 400 find no
    // binding and no component, and leave the output as it was.
    GenericBinding hostileType = colour;
    // Both hostile bindings are copies of the colour binding that was just accepted, with one
    // number changed, so the refusal can come from that number alone.
    hostileType.customType = 200;
    GenericBinding hostileClass = colour;
    hostileClass.classID = 400;
    for (const GenericBinding& binding : {hostileType, hostileClass})
    {
        // The output starts as a valid bound curve, so a call that cleared or overwrote its
        // binding or type would show in the comparison below.
        BoundCurve untouched = boundColour;
        EXPECT_EQ(Cache().BindGeneric(binding, cubeTransform, untouched), kBindFailed);
        EXPECT_EQ(untouched.customBinding, boundColour.customBinding);
        EXPECT_EQ(untouched.targetType, boundColour.targetType);
    }
    // Here the class number 400 is tried without a custom type, so the refusal comes from the path
    // for native fields.
    BoundCurve plain;
    EXPECT_EQ(Cache().BindGeneric(Field(0, 400, "m_Speed"), cubeTransform, plain), kBindFailed);
    EXPECT_EQ(plain.targetType, kBindTypeUnbound);

    // The bindings are withdrawn before the module interface they were registered through. The
    // interface must be gone at the end, so that a later test can set it up from nothing.
    CleanupRendererAnimationBindingInterface();
    CleanupAnimationModuleInterfaces();
    EXPECT_EQ(GetIAnimation(), nullptr);
}

TEST_F(BindingCacheTest, TheScriptEnabledFlagRegistersThroughTheModule)
{
    // Nothing may be registered at the start, otherwise the check after the initialisation would
    // prove nothing.
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr);
    InitializeAnimationModuleInterfaces();
    InitializeMonoBehaviourAnimationBindingInterface();
    const IAnimationBinding* binding = GetMonoBehaviourPropertyBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(Cache().GetCustomBinding(kMonoBehaviourPropertyBindingType), binding);
    GenericBinding enabled, other;
    // The same name is tried twice: as a float curve it gets the custom type, as an
    // object-reference curve it is not accepted and the type stays 0.
    Cache().CreateGenericBinding("", kMonoBehaviourClassID, PPtr<Object>(), "m_Enabled", false, enabled);
    EXPECT_EQ(enabled.customType, kMonoBehaviourPropertyBindingType);
    Cache().CreateGenericBinding("", kMonoBehaviourClassID, PPtr<Object>(), "m_Enabled", true, other);
    EXPECT_EQ(other.customType, 0);

    // Any behaviour's enabled byte, here the legacy component's.
    Animation& behaviour = scene.AddAnimation(scene.MakeObject("Root"), {});
    BoundCurve bound;
    // The curve is filled by hand, because BindValue is called on the binding directly and not
    // through the cache.
    bound.targetType = kMonoBehaviourPropertyBindingType;
    bound.customBinding = const_cast<IAnimationBinding*>(binding);
    bound.targetObject = &behaviour;
    EXPECT_EQ(binding->BindValue(behaviour, enabled, bound), kBindBoolValue);
    SetBoundCurveFloatValue(bound, 0.001f);
    EXPECT_FALSE(behaviour.GetEnabled());
    EXPECT_EQ(GetBoundCurveFloatValue(bound), 0.0f);
    // The enabled byte follows the same threshold as a native bool: 0.001 switched it off, -0.0011
    // switches it on and reads back as 1.
    SetBoundCurveFloatValue(bound, -0.0011f);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_EQ(GetBoundCurveFloatValue(bound), 1.0f);

    CleanupMonoBehaviourAnimationBindingInterface();
    CleanupAnimationModuleInterfaces();
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr);
}

TEST_F(BindingCacheTest, MuscleNamesOnTheAnimatorBecomeMuscleBindings)
{
    // One binding is reused for the three calls, so the values checked after each call must have
    // been written by that call and not left from the one before.
    GenericBinding binding;
    Cache().CreateGenericBinding("", kAnimatorClassID, PPtr<Object>(), "RootT.x", false, binding);
    EXPECT_EQ(binding.customType, kBindMuscle);
    // For a muscle the attribute is an index and not a hash, here 7 for RootT.x. A name that is no
    // muscle, such as Speed below, keeps the crc of its text.
    EXPECT_EQ(binding.attribute, 7u);
    Cache().CreateGenericBinding("", kAnimatorClassID, PPtr<Object>(), "Speed", false, binding);
    EXPECT_EQ(binding.customType, 0);
    EXPECT_EQ(binding.attribute, ZlibCrc("Speed"));
    CreateTransformBinding("Hips/Spine", kBindTransformRotation, binding);
    EXPECT_EQ(binding.path, ZlibCrc("Hips/Spine"));
    // A transform binding stores the kind of the curve as its attribute, so the number is 2 for a
    // rotation whatever the path is.
    EXPECT_EQ(binding.attribute, 2u);
    EXPECT_EQ(binding.classID, kTransformClassID);
}

TEST(BindingCacheDeathTest, ACustomTypePastTheSlotsIsAsserted)
{
    GenericAnimationBindingCache cache;
    // EXPECT_DEATH runs the call in a child process and looks for the text in its error output, so
    // a death for another reason does not pass.
    EXPECT_DEATH(cache.RegisterIAnimationBinding(kRendererClassID, 30, nullptr), "custom binding type");
}

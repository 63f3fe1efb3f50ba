// The human description records between the engine and scripts: values of
// the engine assembly's HumanDescription, HumanBone, HumanLimit and
// SkeletonBone made by the script runtime, converted field by field in both
// directions where the runtime lays them out.
#include <gtest/gtest.h>

#include "Runtime/AnimationClips/HumanDescription.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
// Checks the conversions of human description records by filling one side, converting, and reading
// the other side back by field name. Each managed value is a boxed struct, and mono_object_unbox
// hands the converters a pointer to the data inside that box, so what they write shows up in later
// field reads on the same object. One test feeds single limit and bone records unusual flag
// values; the other sends a whole description out and back, then repeats the return trip with null
// arrays. The runtime has to be started before a class can be looked up or an object made, which
// the fixture does ahead of each test.
class HumanDescriptionBindings : public ::testing::Test
{
protected:
    void SetUp() override { StartBindingsRuntime(); }

    // A boxed default value of the class; its data follows the header.
    static MonoObject* NewValue(const char* className) { return mono_object_new(mono_domain_get(), EngineClass(className)); }

    // Mono copies as many bytes as the field's declared type occupies, starting at the address of
    // value, so T must have exactly that size: a narrower T would make it read past the variable.
    template<class T>
    static void SetField(MonoObject* boxed, const char* name, T value)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(boxed), name);
        // A failed ASSERT returns from this helper only; the calling test is marked failed but
        // carries on with the field unset.
        ASSERT_NE(field, nullptr) << name;
        mono_field_set_value(boxed, field, &value);
    }
    // A reference field takes the reference itself.
    static void SetReference(MonoObject* boxed, const char* name, MonoObject* value)
    {
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(boxed), name);
        ASSERT_NE(field, nullptr) << name;
        mono_field_set_value(boxed, field, value);
    }
    // The same size rule holds in reverse: a T smaller than the field would let Mono write past
    // value. Reference fields are read as pointers, such as MonoArray*.
    template<class T>
    static T GetField(MonoObject* boxed, const char* name)
    {
        T value{};
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(boxed), name);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. With an
        // unknown name the caller gets the zero value.
        EXPECT_NE(field, nullptr) << name;
        if (field != nullptr)
            mono_field_get_value(boxed, field, &value);
        return value;
    }
};

TEST_F(HumanDescriptionBindings, TheFlagsFollowTheirRules)
{
    // A default-limits flag other than 1 means custom limits, which go back
    // as 0; custom false goes as 1.
    MonoObject* limit = NewValue("HumanLimit");
    SetField<int32_t>(limit, "m_UseDefaultValues", 2);
    SetField<float>(limit, "m_AxisLength", 0.5f);
    SkeletonBoneLimit native;
    HumanLimitFromMono(mono_object_unbox(limit), native);
    EXPECT_TRUE(native.modified);
    EXPECT_EQ(native.axisLength, 0.5f);
    // The box still holds the 2 set above, so reading 0 afterwards proves that the conversion
    // wrote the field.
    HumanLimitToMono(native, mono_object_unbox(limit));
    EXPECT_EQ(GetField<int32_t>(limit, "m_UseDefaultValues"), 0);
    native.modified = false;
    HumanLimitToMono(native, mono_object_unbox(limit));
    EXPECT_EQ(GetField<int32_t>(limit, "m_UseDefaultValues"), 1);

    // A skeleton bone flag of 5 is true and goes back as 1.
    MonoObject* bone = NewValue("SkeletonBone");
    SetField<int32_t>(bone, "transformModified", 5);
    SkeletonBone nativeBone;
    SkeletonBoneFromMono(mono_object_unbox(bone), nativeBone);
    EXPECT_TRUE(nativeBone.transformModified);
    // The new object's memory is zeroed, so its name is a null reference, which has to arrive as
    // an empty string.
    EXPECT_TRUE(nativeBone.name.empty());
    SkeletonBoneToMono(nativeBone, mono_object_unbox(bone));
    EXPECT_EQ(GetField<int32_t>(bone, "transformModified"), 1);
}

TEST_F(HumanDescriptionBindings, ADescriptionRoundTripsButItsRootMotionBone)
{
    HumanDescription native;
    for (int i = 0; i < 3; ++i)
    {
        SkeletonBone bone;
        bone.name = "Bone" + std::to_string(i);
        bone.position = Vector3f(float(i), 2.0f, 3.0f);
        bone.rotation = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f);
        bone.scale = Vector3f(1.0f, float(i + 1), 1.0f);
        // Only the middle bone is flagged, so a flag stuck at one value or shifted by an element
        // fails the comparison below.
        bone.transformModified = i == 1;
        native.skeleton.push_back(bone);
    }
    HumanBone hips("Hips");
    hips.boneName = "Bone1";
    hips.limit.min = Vector3f(-10.0f, -20.0f, -30.0f);
    hips.limit.center = Vector3f(1.0f, 0.0f, 0.0f);
    hips.limit.axisLength = 0.25f;
    hips.limit.modified = true;
    // The second bone keeps its default limit, the counterpart to the customised first one: its
    // modified flag must come back false.
    native.human = {hips, HumanBone("Spine")};
    native.armTwist = 0.1f;
    native.feetSpacing = 0.7f;
    native.rootMotionBoneName = "Bone0";
    native.hasTranslationDoF = true;

    MonoObject* managed = NewValue("HumanDescription");
    HumanDescriptionToMono(native, mono_object_unbox(managed));
    MonoArray* skeleton = GetField<MonoArray*>(managed, "skeleton");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(mono_array_length_safe(skeleton), 3u);
    EXPECT_EQ(GetField<float>(managed, "m_FeetSpacing"), 0.7f);
    EXPECT_EQ(GetField<uint8_t>(managed, "m_HasTranslationDoF"), 1);

    HumanDescription back;
    // Filled beforehand so that a conversion which cleared or overwrote the name would be noticed.
    back.rootMotionBoneName = "Kept";
    HumanDescriptionFromMono(mono_object_unbox(managed), back);
    // Stops the test on a wrong size, since the loop indexes three elements.
    ASSERT_EQ(back.skeleton.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back.skeleton[i].name, native.skeleton[i].name);
        EXPECT_EQ(back.skeleton[i].position, native.skeleton[i].position);
        // Exact float comparison works here because the values are copied, not recomputed.
        EXPECT_EQ(back.skeleton[i].rotation.y, 0.6f);
        EXPECT_EQ(back.skeleton[i].scale.y, float(i + 1));
        EXPECT_EQ(back.skeleton[i].transformModified, i == 1);
    }
    ASSERT_EQ(back.human.size(), 2u);
    EXPECT_EQ(back.human[0].boneName, "Bone1");
    EXPECT_EQ(back.human[0].humanName, "Hips");
    EXPECT_EQ(back.human[0].limit.min.z, -30.0f);
    EXPECT_EQ(back.human[0].limit.center.x, 1.0f);
    EXPECT_EQ(back.human[0].limit.axisLength, 0.25f);
    EXPECT_TRUE(back.human[0].limit.modified);
    EXPECT_FALSE(back.human[1].limit.modified);
    EXPECT_EQ(back.human[1].humanName, "Spine");
    EXPECT_EQ(back.armTwist, 0.1f);
    EXPECT_EQ(back.feetSpacing, 0.7f);
    EXPECT_TRUE(back.hasTranslationDoF);
    // The managed record has no root-motion bone name.
    EXPECT_EQ(back.rootMotionBoneName, "Kept");

    // A null skeleton array gives an empty skeleton; the human bones still
    // convert.
    SetReference(managed, "skeleton", nullptr);
    // Reuses the filled record on purpose: three bones from the earlier conversion must disappear,
    // and two human bones, not four, show that the list is replaced rather than appended to.
    HumanDescriptionFromMono(mono_object_unbox(managed), back);
    EXPECT_TRUE(back.skeleton.empty());
    EXPECT_EQ(back.human.size(), 2u);
    SetReference(managed, "human", nullptr);
    HumanDescriptionFromMono(mono_object_unbox(managed), back);
    EXPECT_TRUE(back.human.empty());
}
}  // namespace

/*
 * Checks how an animation curve's name becomes a place to write: the hash of path and attribute,
 * the lookup that numbers names, and the binder that resolves a curve to a record. The binder
 * tests mostly go through Bind, which hashes and binds, then inspect the record or hand it to
 * SetFloatValue. Binding and writing can fail separately: a material slot is read from the text
 * when binding and compared with the renderer when writing.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/AnimationClips/AnimationBinder.h"
#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"
#include "Tests/AnimationClips/AnimationTestSupport.h"

namespace
{
TEST(CurveHash, ElfHashOfSignedBytesXorFourAtLeastTwo)
{
    // Worked out by hand (and checked once in a scratch script): a byte above
    // 0x7F enters as a negative value.
    struct Case
    {
        const char* text;
        uint32_t hash;
    };
    // A byte is added to the hash shifted left by four, so "ab" gives 0x61 * 16 + 0x62 = 0x672.
    // "\xC3" enters as 0xFFFFFFC3; its top four bits are folded back by XOR with 0xF0 and then
    // cleared, which leaves 0x0FFFFF33.
    const Case cases[] = {{"", 0}, {"a", 0x61}, {"ab", 0x672}, {"\xC3", 0x0FFFFF33}, {"m_LocalPosition", 0x05D9BE6E}, {"Arm/Hand", 0x0903E4C4}};
    for (const Case& c : cases)
        EXPECT_EQ(ElfStringHash(c.text), c.hash) << c.text;

    struct CurveCase
    {
        const char* path;
        const char* attribute;
        uint32_t hash;
    };
    // The two string hashes and the constant 4 are XORed: 0x0903E4C4 ^ 0x05D9BE6E ^ 4 =
    // 0x0CDA5AAE. Two empty strings leave 4; "\x04" cancels it to 0 and "\x05" gives 1, and both
    // are raised to 2.
    const CurveCase curves[] = {{"Arm/Hand", "m_LocalPosition", 0x0CDA5AAE},
                                {"Body/\xE9t\xE9", "m_LocalRotation", 0x004A5A33},
                                {"", "", 4},
                                // 0 and 1 mark the lookup's empty and deleted slots.
                                {"", "\x04", 2},
                                {"", "\x05", 2}};
    for (const CurveCase& c : curves)
    {
        CurveID curve(c.path, kTransformClassID, c.attribute, nullptr, 0);
        curve.CalculateHash();
        EXPECT_EQ(curve.hash, c.hash) << c.path << " " << c.attribute;
    }
}

// Indices are handed out from 0 in insertion order, and a repeated name returns its old index
// without growing the table: four inserts leave three entries.
TEST(CurveLookup, ANameKeepsTheIndexOfItsFirstInsertion)
{
    CurveIDLookup lookup;
    AnimationBinder::InitCurveIDLookup(lookup);
    const auto insert = [&lookup](const char* path, int classID, const char* attribute) {
        CurveID curve(path, classID, attribute, nullptr, 0);
        // Hashing is a separate step and has to come before the insertion, which finds the curve
        // by its hash.
        curve.CalculateHash();
        return AnimationBinder::InsertCurveIDIntoLookup(lookup, curve);
    };
    EXPECT_EQ(insert("A", kTransformClassID, "m_LocalPosition"), 0u);
    EXPECT_EQ(insert("A", kTransformClassID, "m_LocalRotation"), 1u);
    // Same hash, another class: another name.
    EXPECT_EQ(insert("A", kGameObjectClassID, "m_LocalPosition"), 2u);
    // Equal names from other strings (another clip's records) share the index.
    const std::string path = "A", attribute = "m_LocalRotation";
    EXPECT_EQ(insert(path.c_str(), kTransformClassID, attribute.c_str()), 1u);
    EXPECT_EQ(lookup.size(), 3u);
}

class BinderTest : public AnimationTest
{
protected:
    // Hashes the name, binds it from root and returns the record even when binding fails, so a
    // test can check what a refusal leaves in it. The outcome itself goes to bound, which may be
    // null if the caller does not need it.
    BoundCurveDeprecated Bind(Transform& root, const char* path, int classID, const char* attribute, bool* bound = nullptr)
    {
        CurveID curve(path, classID, attribute, nullptr, 0);
        curve.CalculateHash();
        BoundCurveDeprecated record;
        const bool result = GetAnimationBinder().BindCurve(curve, record, root);
        if (bound != nullptr)
            *bound = result;
        return record;
    }
};

// Calls CalculateTargetPtr directly, with an object that is given no renderer here: the
// attribute's text decides whether it binds, and whether the slot exists is left to the write.
TEST_F(BinderTest, MaterialAttributesNameSlotPropertyAndChannel)
{
    Vezod::GameObject& object = scene.MakeObject("Any");
    struct Case
    {
        const char* attribute;
        bool binds;
        // Channels 0 to 3 are x, y, z, w of a colour, or scale x, scale y, offset x, offset y of a
        // texture. The slot is the number in the leading brackets, 0 without them.
        int code, channel, slot;
        const char* property;
    };
    // The refused rows at the end have a suffix longer than one letter, an unknown letter, an
    // unclosed bracket and a negative slot.
    const Case cases[] = {
        {"_Color.a", true, kLegacyTargetMaterialColor, 3, 0, "_Color"},
        {"_Color.r", true, kLegacyTargetMaterialColor, 0, 0, "_Color"},
        {"_Color.x", true, kLegacyTargetMaterialColor, 0, 0, "_Color"},
        {"_Color.g", true, kLegacyTargetMaterialColor, 1, 0, "_Color"},
        {"_Color.y", true, kLegacyTargetMaterialColor, 1, 0, "_Color"},
        {"_Color.z", true, kLegacyTargetMaterialColor, 2, 0, "_Color"},
        {"_Color.w", true, kLegacyTargetMaterialColor, 3, 0, "_Color"},
        {"[1]._MainTex.offset.y", true, kLegacyTargetMaterialTextureST, 3, 1, "_MainTex"},
        {"[1]._MainTex.offset.x", true, kLegacyTargetMaterialTextureST, 2, 1, "_MainTex"},
        {"_MainTex.scale.x", true, kLegacyTargetMaterialTextureST, 0, 0, "_MainTex"},
        {"_MainTex.scale.y", true, kLegacyTargetMaterialTextureST, 1, 0, "_MainTex"},
        {"_Glossiness", true, kLegacyTargetMaterialFloat, 0, 0, "_Glossiness"},
        {"[3]._Cutoff", true, kLegacyTargetMaterialFloat, 0, 3, "_Cutoff"},
        {"_Color.red", false, 0, 0, 0, nullptr},
        {"_Color.q", false, 0, 0, 0, nullptr},
        {"[2", false, 0, 0, 0, nullptr},
        {"[-1]._Color.a", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // Nonzero start values, so an expected slot 0 or channel 0 has to be written by the call
        // and cannot be left over.
        void* targetPtr = reinterpret_cast<void*>(1);
        uint32_t targetType = 0xFFFFFFFF;
        const bool bound = GetAnimationBinder().CalculateTargetPtr(kMaterialClassID, &object, c.attribute, &targetPtr, &targetType);
        EXPECT_EQ(bound, c.binds) << c.attribute;
        // Refused rows carry a null property name, which must not reach the name lookup below.
        if (!bound || !c.binds)
            continue;
        // The type is unpacked from the low end: 4 bits of code, 24 bits of property index, 4 bits
        // of channel. "[1]._MainTex.offset.y" thus has 3 in its top four bits, while the target
        // pointer holds the slot number 1 and is no address.
        EXPECT_EQ(int(targetType & 0xF), c.code) << c.attribute;
        EXPECT_EQ(int(targetType >> 28), c.channel) << c.attribute;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(targetPtr), uintptr_t(c.slot)) << c.attribute;
        EXPECT_EQ(int((targetType >> 4) & 0xFFFFFF), Rizuzev::GetFastPropertyIndexByName(c.property)) << c.attribute;
    }
}

// Paths start at the root's children: "Arm/../Arm" steps up but stays under the root and binds,
// "../Other" leaves it, and "Hand" fails because it is a grandchild.
TEST_F(BinderTest, PathsResolveBelowTheRootOnly)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& arm = scene.MakeObject("Arm", &root);
    Vezod::GameObject& hand = scene.MakeObject("Hand", &arm);
    // Exists so that the rows naming it fail for leaving the root, not for a missing object.
    Vezod::GameObject& other = scene.MakeObject("Other");
    // An inactive object must still be found by its path.
    hand.SetSelfActive(false);
    struct Case
    {
        const char* path;
        // Null means that the path must not bind.
        Vezod::GameObject* target;
    };
    const Case cases[] = {
        {"", &root},           {"Arm", &arm},         {"Arm/Hand", &hand}, {"Arm/../Arm", &arm},
        {"../Other", nullptr}, {"/Other", nullptr},   {"..", nullptr},     {"Missing", nullptr},
        {"Hand", nullptr},
    };
    for (const Case& c : cases)
    {
        bool bound = false;
        const BoundCurveDeprecated record = Bind(*QueryTransform(root), c.path, kTransformClassID, "m_LocalPosition", &bound);
        EXPECT_EQ(bound, c.target != nullptr) << "'" << c.path << "'";
        if (c.target == nullptr)
        {
            EXPECT_EQ(record.targetType, uint32_t(kLegacyTargetNone)) << c.path;
            continue;
        }
        Transform& transform = *QueryTransform(*c.target);
        EXPECT_EQ(record.targetObject, &transform) << c.path;
        EXPECT_EQ(record.targetInstanceID, transform.GetInstanceID());
        // The record points straight at the stored vector, not at a copy, so a write through it
        // reaches the transform.
        EXPECT_EQ(record.targetPtr, &transform.GetLocalPosition());
        EXPECT_EQ(record.targetType, uint32_t(kLegacyTargetPosition));
    }
    (void)other;
}

// Whole transform values have codes of their own, while a field's code follows its type. Names
// must match in full: "m_LocalPositionX" is refused although it begins with a known name, and so
// is a member of "m_IsActive".
TEST_F(BinderTest, TransformNamesAndFieldsFoundThroughTheTypeTree)
{
    Vezod::GameObject& object = scene.MakeObject("Target");
    Transform& transform = *QueryTransform(object);
    Animation& animation = scene.AddAnimation(object, {});
    struct Case
    {
        int classID;
        const char* attribute;
        uint32_t code;
        // Null where the test has no exact address to compare.
        const void* address;
    };
    const Case cases[] = {
        {kTransformClassID, "m_LocalRotation", kLegacyTargetRotation, &transform.GetLocalRotation()},
        {kTransformClassID, "m_LocalScale", kLegacyTargetScale, &transform.GetLocalScale()},
        // A member of a Transform value is a plain float field.
        {kTransformClassID, "m_LocalPosition.x", kLegacyTargetFloat, &transform.GetLocalPosition().x},
        {kTransformClassID, "m_LocalScale.z", kLegacyTargetFloat, &transform.GetLocalScale().z},
        {kAnimationClassID, "m_PlayAutomatically", kLegacyTargetBool, nullptr},
        // A UInt8 marked as a boolean.
        {kAnimationClassID, "m_Enabled", kLegacyTargetBool, nullptr},
        {kGameObjectClassID, "m_IsActive", kLegacyTargetGameObjectActive, &object},
        {kAnimationClassID, "m_WrapMode", kLegacyTargetNone, nullptr},
        {kAnimationClassID, "m_Missing", kLegacyTargetNone, nullptr},
        {kTransformClassID, "m_LocalPositionX", kLegacyTargetNone, nullptr},
        {kGameObjectClassID, "m_IsActive.x", kLegacyTargetNone, nullptr},
    };
    for (const Case& c : cases)
    {
        bool bound = false;
        const BoundCurveDeprecated record = Bind(transform, "", c.classID, c.attribute, &bound);
        EXPECT_EQ(bound, c.code != kLegacyTargetNone) << c.attribute;
        EXPECT_EQ(record.targetType, c.code) << c.attribute;
        if (c.address != nullptr)
        {
            EXPECT_EQ(record.targetPtr, c.address) << c.attribute;
        }
        // The exact address of a bool field is not compared; the pointer just has to lie inside
        // the Animation object.
        if (c.code == kLegacyTargetBool)
        {
            EXPECT_EQ(record.targetObject, &animation);
            const char* base = reinterpret_cast<const char*>(&animation);
            EXPECT_TRUE(record.targetPtr > base && record.targetPtr < base + sizeof(Animation)) << c.attribute;
        }
    }
    // A script curve whose script is missing names no component.
    bool bound = true;
    // Bind passes null as the fourth argument of CurveID, so this curve has no script to find a
    // component by.
    Bind(transform, "", kMonoBehaviourClassID, "m_Speed", &bound);
    EXPECT_FALSE(bound);
}

// A value counts as true when its magnitude is above 0.001: -0.001 gives false, -0.0011 true. Both
// records are bound once and reused for the whole table, since they hold where to write, not what.
TEST_F(BinderTest, BoolAndActiveWritesTreatOneThousandthAsFalse)
{
    Vezod::GameObject& root = scene.MakeObject("Root");
    Vezod::GameObject& child = scene.MakeObject("Child", &root);
    Animation& animation = scene.AddAnimation(root, {});
    const BoundCurveDeprecated flag = Bind(*QueryTransform(root), "", kAnimationClassID, "m_PlayAutomatically");
    const BoundCurveDeprecated active = Bind(*QueryTransform(root), "Child", kGameObjectClassID, "m_IsActive");
    struct Case
    {
        float value;
        bool expected;
    };
    // The expected value changes three times along the table, so a write that reports success
    // without storing anything is noticed.
    const Case cases[] = {{0.001f, false}, {-0.001f, false}, {0.0011f, true}, {-0.0011f, true}, {0.0f, false}, {1.0f, true}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(AnimationBinder::SetFloatValue(flag, c.value));
        EXPECT_EQ(animation.GetPlayAutomatically(), c.expected) << c.value;
        EXPECT_TRUE(AnimationBinder::SetFloatValue(active, c.value));
        EXPECT_EQ(child.IsSelfActive(), c.expected) << c.value;
    }
    // Transform values are written by the component itself.
    const BoundCurveDeprecated position = Bind(*QueryTransform(root), "", kTransformClassID, "m_LocalPosition");
    // The curve binds; it is the float writer that turns the position code down by returning
    // false.
    EXPECT_FALSE(AnimationBinder::SetFloatValue(position, 1.0f));
}

// Two slots and one material give three outcomes: slot 2 is out of range, slot 1 is empty, and
// slot 0 takes the value. The two failing writes return false instead of failing at the bind.
TEST_F(BinderTest, MaterialWritesNeedASlotBelowTheMaterialCount)
{
    Vezod::GameObject& object = scene.MakeObject("Lamp");
    Renderer& renderer = scene.AddCubeRenderer(object);
    Vezod::Material* material =
        static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    // Without a shader the stored values are what the material holds.
    const Rizuzev::FastPropertyName color(Rizuzev::GetFastPropertyIndexByName("_Color"));
    material->GetSavedProperties().m_Colors[color] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(MaterialReference(material->GetInstanceID()), 0);
    const BoundCurveDeprecated outside = Bind(*QueryTransform(object), "", kMaterialClassID, "[2]._Color.a");
    EXPECT_EQ(outside.targetType & 0xF, uint32_t(kLegacyTargetMaterialColor)) << "the slot binds";
    EXPECT_FALSE(AnimationBinder::SetFloatValue(outside, 0.5f)) << "but two materials have no slot 2";
    const BoundCurveDeprecated empty = Bind(*QueryTransform(object), "", kMaterialClassID, "[1]._Color.a");
    EXPECT_FALSE(AnimationBinder::SetFloatValue(empty, 0.5f)) << "slot 1 holds no material";

    const BoundCurveDeprecated green = Bind(*QueryTransform(object), "", kMaterialClassID, "_Color.g");
    // Fatal on failure, since the checks below examine the instance that this write is expected to
    // create.
    ASSERT_TRUE(AnimationBinder::SetFloatValue(green, 0.25f));
    // The renderer's own instance receives the value; the shared one keeps its own.
    Vezod::Material* instance = static_cast<Vezod::Material*>(renderer.GetMaterial(0).Resolve());
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, material);
    EXPECT_FLOAT_EQ(instance->GetSavedProperties().m_Colors[color].g, 0.25f);
    // Still 1.0: a write into the shared material would show on other renderers using it.
    EXPECT_FLOAT_EQ(material->GetSavedProperties().m_Colors[color].g, 1.0f);
    // Neither material came from the scene's Make helpers, so both are destroyed explicitly.
    scene.Destroy(*instance);
    scene.Destroy(*material);
}
}  // namespace

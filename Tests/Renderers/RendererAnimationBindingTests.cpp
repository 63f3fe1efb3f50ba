// The renderers' animation bindings driven directly, as the animation system
// will drive them: registration with an animation module (and none without
// one), the material-slot binding, the material-property binding through the
// renderer's property block with the realtime GI's emission notice, and the
// blend-shape binding of skinned mesh renderers. What the property binding
// reads of real materials runs with the material class (RendererMaterialAnimationTests.cpp).
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Meshes/BlendShapes/BlendShapeData.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/BlendshapePropertyBinding.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/Renderers/RendererTestSupport.h"
#include "Tests/Renderers/Support/SkinnedArm.h"

using namespace VezodEngine::Animation;

namespace
{
// An animation module that only records the bindings registered with it.
struct RecordingAnimation : IAnimation
{
    bool PathHashesToIndices(Vezod::Component&, const uint32_t*, unsigned long, uint16_t*) override { return false; }
    // Returned by reference, so the fence has to be a member that outlives the call.
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Vezod::Component*) override { return fence; }
    JobFence fence{};
    struct Registration
    {
        int classID;
        int customType;
        IAnimationBinding* binding;
    };
    // Registrations are appended in call order, which lets a test check them by index.
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding) override { registrations.push_back({classID, customType, binding}); }
    std::vector<Registration> registrations;
};

// A realtime GI module that records the emission notices.
struct RecordingEnlightenEmission : IEnlighten
{
    // The colour is stored by value, so a notice keeps what was sent even if the property changes
    // later. The renderer is stored as an Object pointer to be compared with the test's own
    // renderer.
    bool FastUpdateEmissive(Renderer* renderer, ColorRGBAf& color) override
    {
        notices.push_back({static_cast<Object*>(renderer), color});
        return true;
    }
    bool ScheduleMaterialUpdate(int) override { return false; }
    void SyncRuntimeData(int) override {}
    void SyncRuntimeData(const std::string&) override {}
    void UpdateAllMaterials() override {}
    struct Notice
    {
        Object* renderer;
        ColorRGBAf color;
    };
    std::vector<Notice> notices;
};

// Installs the recording animation module around every test and creates the renderer and
// blend-shape bindings while it is in place.
class AnimationBindingTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The module has to be installed before the two Initialize calls: without one they create
        // no bindings, and the accessors below would dereference null.
        SetIAnimation(&m_Animation);
        InitializeRendererAnimationBindingInterface();
        InitializeBlendShapeAnimationBindingInterface();
    }
    void TearDown() override
    {
        // The bindings are removed while the animation module is still installed, the reverse of
        // the order in SetUp.
        CleanupRendererAnimationBindingInterface();
        CleanupBlendShapeAnimationBindingInterface();
        SetIAnimation(nullptr);
        // One test installs a realtime GI module; clearing it here keeps it from reaching the next
        // test.
        SetIEnlighten(nullptr);
        RendererTest::TearDown();
    }

    // Usable between the Initialize and Cleanup calls; outside them the getter returns null.
    const IAnimationBinding& Slots() const { return *GetRendererAnimationBinding(); }
    const IAnimationBinding& Properties() const { return *GetRendererMaterialAnimationBinding(); }

    // The bound curve of a material-property attribute on the renderer.
    BoundCurve BindProperty(Renderer& renderer, const char* attribute)
    {
        // Binding takes two steps: GenerateBinding parses the path into a hash with packed bits
        // and knows no renderer, then BindValue ties that result to one.
        GenericBinding binding;
        EXPECT_TRUE(Properties().GenerateBinding(attribute, false, binding)) << attribute;
        BoundCurve bound;
        // Later reads and writes are given nothing but the curve, so it has to carry its target.
        bound.targetObject = &renderer;
        EXPECT_EQ(kBindFloatValue, Properties().BindValue(renderer, binding, bound)) << attribute;
        return bound;
    }

    RecordingAnimation m_Animation;
};
}

TEST_F(AnimationBindingTest, BindingsRegisterWithAnAnimationModuleOnly)
{
    // The order follows SetUp: the renderer interface registers its slot binding and then its
    // property binding, and the blend-shape interface comes after.
    ASSERT_EQ(3u, m_Animation.registrations.size());
    EXPECT_EQ(25, m_Animation.registrations[0].classID);
    EXPECT_EQ(21, m_Animation.registrations[0].customType);
    EXPECT_EQ(GetRendererAnimationBinding(), m_Animation.registrations[0].binding);
    EXPECT_EQ(25, m_Animation.registrations[1].classID);
    EXPECT_EQ(22, m_Animation.registrations[1].customType);
    EXPECT_EQ(137, m_Animation.registrations[2].classID);
    EXPECT_EQ(20, m_Animation.registrations[2].customType);
    CleanupRendererAnimationBindingInterface();
    CleanupBlendShapeAnimationBindingInterface();
    EXPECT_EQ(nullptr, GetRendererAnimationBinding());
    EXPECT_EQ(nullptr, GetBlendShapeAnimationBinding());
    // With no module, initializing again must leave the getters null and add nothing to the three
    // recorded registrations. TearDown then runs the cleanup a second time, so cleaning up with no
    // bindings present has to work.
    SetIAnimation(nullptr);
    InitializeRendererAnimationBindingInterface();
    InitializeBlendShapeAnimationBindingInterface();
    EXPECT_EQ(nullptr, GetRendererAnimationBinding());
    EXPECT_EQ(3u, m_Animation.registrations.size());
}

TEST_F(AnimationBindingTest, MaterialSlotPathsBindAndSlotsOutsideTheListAreIgnored)
{
    struct Case
    {
        const char* path;
        bool objectReference;
        bool binds;
        uint32_t slot;
    };
    // A slot path binds for object-reference curves, so the same path is refused for a float
    // curve. Negative numbers, a non-digit, a missing closing bracket and other properties are
    // refused as well.
    const Case cases[] = {
        {"m_Materials.Array.data[1]", true, true, 1},   {"m_Materials.Array.data[1]", false, false, 0},
        {"m_Materials.Array.data[0]", true, true, 0},   {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[-2]", true, false, 0}, {"m_Materials.Array.data[x]", true, false, 0},
        {"m_Materials.Array.data[3", true, false, 0},   {"", true, false, 0},
        {"m_Materials.Array.size]", true, false, 0},    {"material._Color.r", true, false, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding;
        EXPECT_EQ(c.binds, Slots().GenerateBinding(c.path, c.objectReference, binding)) << c.path;
        // The slot is compared for accepted paths alone; the 0 in refused rows is a filler.
        if (c.binds)
        {
            EXPECT_EQ(c.slot, binding.attribute) << c.path;
        }
    }

    TestBoxRenderer& renderer = MakeBoxRenderer();
    // Two slots make index 1 valid and index 5 out of range for the checks below.
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(MaterialReference(700), 1);
    GenericBinding one, five;
    ASSERT_TRUE(Slots().GenerateBinding("m_Materials.Array.data[1]", true, one));
    ASSERT_TRUE(Slots().GenerateBinding("m_Materials.Array.data[5]", true, five));
    BoundCurve slotOne, slotFive;
    slotOne.targetObject = slotFive.targetObject = &renderer;
    EXPECT_EQ(kMaterialClassID, Slots().BindValue(renderer, one, slotOne));
    // Slot 5 still binds, because the range is checked when the value is read or written, not
    // here. The write of 702 further down is dropped, the read gives 0 and the list stays at two
    // slots.
    EXPECT_EQ(kMaterialClassID, Slots().BindValue(renderer, five, slotFive));
    EXPECT_EQ(700, Slots().GetPPtrValue(slotOne));
    // Object values travel as instance IDs. No material with ID 700 or 701 is created, as the slot
    // merely stores the reference.
    Slots().SetPPtrValue(slotOne, 701);
    EXPECT_EQ(701, renderer.GetMaterial(1).GetInstanceID());
    Slots().SetPPtrValue(slotFive, 702);
    EXPECT_EQ(0, Slots().GetPPtrValue(slotFive));
    EXPECT_EQ(2, renderer.GetMaterialCount());
    // An object curve has no float value and reads as 0.
    EXPECT_EQ(0.0f, Slots().GetFloatValue(slotOne));
}

TEST_F(AnimationBindingTest, PropertyPathsPackNameComponentAndKind)
{
    struct Case
    {
        const char* path;
        bool binds;
        const char* name;
        uint32_t component;
        uint32_t kind;
    };
    // Component letters map to 0 to 3 in the order r, g, b, a or x, y, z, w. Kind 1 is a colour
    // letter, kind 0 a vector letter and kind 2 a path with no suffix. An empty name is accepted,
    // but a suffix must be exactly one known letter, so ".rg", "." and ".q" fail.
    const Case cases[] = {
        {"material._Color.a", true, "_Color", 3, 1},        {"material._Color.r", true, "_Color", 0, 1},
        {"material._MainTex_ST.w", true, "_MainTex_ST", 3, 0}, {"material._MainTex_ST.y", true, "_MainTex_ST", 1, 0},
        {"material._Glossiness", true, "_Glossiness", 0, 2},  {"material..b", true, "", 2, 1},
        {"material._Color.rg", false, "", 0, 0},            {"material._Color.", false, "", 0, 0},
        {"material._Color.q", false, "", 0, 0},             {"materia._Color.r", false, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding;
        ASSERT_EQ(c.binds, Properties().GenerateBinding(c.path, false, binding)) << c.path;
        if (!c.binds)
            continue;
        // Bits 0 to 27 hold the name hash, bits 28 and 29 the component, and bits 30 and 31 the
        // kind.
        EXPECT_EQ(Rizuzev::GenerateFastPropertyName28BitHash(c.name), binding.attribute & 0x0FFFFFFFu) << c.path;
        EXPECT_EQ(c.component, (binding.attribute >> 28) & 3u) << c.path;
        EXPECT_EQ(c.kind, binding.attribute >> 30) << c.path;
    }
    // Material properties are float curves, so a valid path is refused when asked for as an object
    // reference.
    GenericBinding objectCurve;
    EXPECT_FALSE(Properties().GenerateBinding("material._Color.r", true, objectCurve));

    // Binding puts the registered name in place of its hash and keeps the top bits.
    TestBoxRenderer& renderer = MakeBoxRenderer();
    const BoundCurve bound = BindProperty(renderer, "material._Color.a");
    // Component 3 gives 3 << 28 = 0x30000000 and kind 1 gives 1 << 30 = 0x40000000, together
    // 0x70000000.
    EXPECT_EQ(uint32_t(Rizuzev::GetFastPropertyIndexByName("_Color")) | 0x70000000u, bound.GetCustomAttribute());
}

TEST_F(AnimationBindingTest, WritesGoToThePropertyBlockAndReadsPreferIt)
{
    TestBoxRenderer& renderer = MakeBoxRenderer();
    const BoundCurve red = BindProperty(renderer, "material._Color.r");
    const BoundCurve alpha = BindProperty(renderer, "material._Color.a");
    const BoundCurve offsetY = BindProperty(renderer, "material._MainTex_ST.w");
    const BoundCurve gloss = BindProperty(renderer, "material._Glossiness");
    // No block and no materials: nothing to read.
    EXPECT_EQ(0.0f, Properties().GetFloatValue(red));
    // Reading must not create a property block; the first write does.
    EXPECT_EQ(nullptr, renderer.GetCustomProperties());

    // Red and alpha are written through separate curves into one colour, so the alpha write has to
    // keep the red already there. Green was not written and no material supplies it, hence the 0
    // checked below.
    Properties().SetFloatValue(red, 0.25f);
    Properties().SetFloatValue(alpha, 0.5f);
    Properties().SetFloatValue(offsetY, 3.0f);
    Properties().SetFloatValue(gloss, 0.75f);
    ASSERT_NE(nullptr, renderer.GetCustomProperties());
    EXPECT_EQ(0.25f, Properties().GetFloatValue(red));
    EXPECT_EQ(0.5f, Properties().GetFloatValue(alpha));
    EXPECT_EQ(3.0f, Properties().GetFloatValue(offsetY));
    EXPECT_EQ(0.75f, Properties().GetFloatValue(gloss));
    ColorRGBAf color;
    ASSERT_TRUE(renderer.GetCustomProperties()->GetColor(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_Color")), color));
    EXPECT_EQ(0.25f, color.r);
    EXPECT_EQ(0.0f, color.g);
    EXPECT_EQ(0.5f, color.a);
    // The block's hash follows every write.
    MaterialPropertyBlock copy = *renderer.GetCustomProperties();
    // The stored hash must equal one computed afresh from the contents; a write that skipped the
    // update would leave them different.
    EXPECT_EQ(copy.GetHash(), copy.ComputeHash());
}

TEST_F(AnimationBindingTest, OnlyTheBlueChannelOfADynamicallyLitEmissionNotifiesTheRealtimeGI)
{
    RecordingEnlightenEmission enlighten;
    SetIEnlighten(&enlighten);
    TestBoxRenderer& lit = MakeBoxRenderer();
    TestBoxRenderer& unlit = MakeBoxRenderer();
    // An ordinary dynamic lightmap index marks this renderer as lit by the realtime GI; the other
    // one is left as created.
    lit.SetLightmapIndexRaw(kDynamicLightmap, 3);
    const BoundCurve red = BindProperty(lit, "material._EmissionColor.r");
    const BoundCurve blue = BindProperty(lit, "material._EmissionColor.b");
    Properties().SetFloatValue(red, 0.5f);
    EXPECT_TRUE(enlighten.notices.empty());
    // The notice carries the whole colour, so the red written earlier arrives with the blue. A red
    // write by itself sends nothing until blue is written again.
    Properties().SetFloatValue(blue, 0.25f);
    ASSERT_EQ(1u, enlighten.notices.size());
    EXPECT_EQ(&lit, enlighten.notices[0].renderer);
    EXPECT_EQ(0.5f, enlighten.notices[0].color.r);
    EXPECT_EQ(0.25f, enlighten.notices[0].color.b);

    BoundCurve unlitBlue = BindProperty(unlit, "material._EmissionColor.b");
    Properties().SetFloatValue(unlitBlue, 1.0f);
    // The reserved index does not count as a dynamic lightmap either, so the second blue write is
    // silent too and the count stays at 1.
    unlit.SetLightmapIndexRaw(kDynamicLightmap, BaseRenderer::kReservedLightmap);
    Properties().SetFloatValue(unlitBlue, 1.0f);
    EXPECT_EQ(1u, enlighten.notices.size());
}

TEST_F(AnimationBindingTest, BlendShapeCurvesBindToTheRenderersChannels)
{
    const IAnimationBinding& shapes = *GetBlendShapeAnimationBinding();
    GenericBinding bulge, empty, other;
    ASSERT_TRUE(shapes.GenerateBinding("blendShape.Bulge", false, bulge));
    EXPECT_EQ(BlendShapeNameHash("Bulge"), bulge.attribute);
    // An empty shape name is accepted and hashes to 0.
    ASSERT_TRUE(shapes.GenerateBinding("blendShape.", false, empty));
    EXPECT_EQ(0u, empty.attribute);
    // Parsing has no mesh to look in, so an unknown shape passes here and fails later in
    // BindValue.
    ASSERT_TRUE(shapes.GenerateBinding("blendShape.Missing", false, other));
    // Refused because blend-shape weights are floats, and in the next line because the prefix is
    // case-sensitive.
    EXPECT_FALSE(shapes.GenerateBinding("blendShape.Bulge", true, other));
    EXPECT_FALSE(shapes.GenerateBinding("blendshape.Bulge", false, other));

    Mesh* mesh = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    skinnedarm::Arm arm = skinnedarm::MakeArm(mesh);
    BoundCurve bound;
    bound.targetObject = arm.renderer;
    EXPECT_EQ(kBindFailed, shapes.BindValue(*arm.renderer, other, bound));
    ASSERT_EQ(kBindFloatValue, shapes.BindValue(*arm.renderer, bulge, bound));
    // BindValue replaces the name hash with the channel's index on the mesh; Bulge is channel 0.
    // Reads, writes and the serialized path then use that index.
    EXPECT_EQ(0u, bound.GetCustomAttribute());
    shapes.SetFloatValue(bound, 40.0f);
    EXPECT_EQ(40.0f, arm.renderer->GetBlendShapeWeight(0));
    EXPECT_EQ(40.0f, shapes.GetFloatValue(bound));
    EXPECT_EQ("m_BlendShapeWeights.Array.data[0]", shapes.CurveAttributeToSerializedPath(bound));
    EXPECT_EQ("blendShape.Bulge", shapes.SerializedPropertyPathToCurveAttribute(*arm.renderer, "m_BlendShapeWeights.Array.data[0]"));
    // Index 1 and index -1 name no channel of this mesh, and the materials path belongs to another
    // array. The answer in these cases is an empty string, not an error.
    EXPECT_EQ("", shapes.SerializedPropertyPathToCurveAttribute(*arm.renderer, "m_BlendShapeWeights.Array.data[1]"));
    EXPECT_EQ("", shapes.SerializedPropertyPathToCurveAttribute(*arm.renderer, "m_BlendShapeWeights.Array.data[-1]"));
    EXPECT_EQ("", shapes.SerializedPropertyPathToCurveAttribute(*arm.renderer, "m_Materials.Array.data[0]"));
    // A renderer without a mesh binds nothing.
    arm.renderer->SetMesh(nullptr);
    // The same binding worked a moment ago; names are looked up on the mesh, so without one the
    // lookup fails.
    EXPECT_EQ(kBindFailed, shapes.BindValue(*arm.renderer, bulge, bound));
    // The arm goes before the mesh, which the test made and has to destroy itself.
    skinnedarm::DestroyArm(arm);
    DestroySingleObject(mesh);
}

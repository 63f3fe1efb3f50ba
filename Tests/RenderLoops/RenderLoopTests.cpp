// The render loop without a GPU: queue building from a camera's cull (queue
// split at 2500, custom queues clamped, shadow-only renderers, empty slots,
// NaN bounds, mixed renderers against the slot-by-slot rules), the forward and vertex-lit orders against their key tables and
// the multithreaded sort against std::sort with them, the spherical-harmonics
// packing against the nine-term sum, the batch renderer's batches and the
// per-draw values on the recording device, and the temporary-buffer slots.
#include <array>
#include <cmath>
#include <memory>
#include <cstring>
#include <limits>
#include <random>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/QSortInternal.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/RenderLoops/RenderLoopCommon.h"
#include "Runtime/RenderLoops/ShaderReplacement.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// ---------------------------------------------------------------------------
// Queue building

class RenderQueueTest : public CameraTest
{
protected:
    // Goes through instance IDs rather than pointers, so an object that is already gone resolves
    // to null and is skipped. The objects go before the base fixture is torn down.
    void TearDown() override
    {
        for (int id : m_Materials)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        CameraTest::TearDown();
    }

    // Makes a material with no shader set here and records its ID for TearDown. A negative
    // customQueue means that the queue is derived from the material's shader instead of being
    // fixed.
    MaterialReference MakeMaterial(int customQueue)
    {
        Vezod::Material* material =
            static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->SetCustomRenderQueue(customQueue);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Materials.push_back(material->GetInstanceID());
        return MaterialReference(material->GetInstanceID());
    }

    // Instance IDs to destroy in TearDown; the mixed-renderer test adds its mesh renderers here
    // too.
    std::vector<int> m_Materials;
};

TEST_F(RenderQueueTest, QueuesSplitAt2500AndCustomQueuesAreClamped)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    // custom is what the material is given, queue what the record must carry, and list the
    // expected half: 0 up to 2500, 1 above it.
    const struct
    {
        int custom;
        int queue;
        int list;
    } cases[] = {{2500, 2500, 0}, {2501, 2501, 1}, {0, 0, 0}, {40000, 5000, 1}, {3000, 3000, 1}};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The boxes stand side by side at x = -2 to 2, 15 units in front of the camera, so the
        // cull should keep all five.
        TestBoxRenderer& box = MakeBox(Vector3f(static_cast<float>(i) - 2.0f, 0, 5));
        box.SetMaterialCount(1);
        box.SetMaterial(MakeMaterial(cases[i].custom), 0);
    }
    CullResults results;
    camera.Cull(results);
    // The cull's results have to be complete before the queue build reads its nodes.
    SyncFenceCullResults(results);
    RenderLoop& loop = camera.GetRenderLoop();
    BuildRenderQueues(loop, results, false);
    // 2500 and 0 go to the first list; 2501, 3000 and the clamped 40000 go to the second.
    ASSERT_EQ(2u, loop.m_Objects[0].size());
    ASSERT_EQ(3u, loop.m_Objects[1].size());
    for (int list = 0; list < 2; ++list)
        for (const RenderObjectData& data : loop.m_Objects[list])
        {
            // Records are traced back to their case by the material's own queue, which is unique
            // in the table, so the test does not depend on the order of the records.
            bool matched = false;
            for (const auto& c : cases)
                if (data.material->GetCustomRenderQueue() == c.custom)
                {
                    matched = true;
                    // The material itself still answers 40000, as the match above relies on; the
                    // clamp to 5000 shows in the record.
                    EXPECT_EQ(c.queue, data.queueIndex) << c.custom;
                    EXPECT_EQ(c.list, list) << c.custom;
                }
            EXPECT_TRUE(matched);
            EXPECT_EQ(kNoReplacementSubShader, data.subShaderIndex);
        }
}

TEST_F(RenderQueueTest, ShadowOnlyRenderersAreLeftOutAndEmptySlotsUseTheDefaultMaterial)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    TestBoxRenderer& casterOnly = MakeBox(Vector3f(-1, 0, 5));
    casterOnly.SetMaterialCount(1);
    casterOnly.SetMaterial(MakeMaterial(2000), 0);
    // This renderer is in view and has an opaque material, so its missing record can come only
    // from the shadow setting.
    casterOnly.SetCastShadows(3);
    TestBoxRenderer& three = MakeBox(Vector3f(1, 0, 5));
    // Slot 1 is never assigned, and must still give a record, with the default material.
    three.SetMaterialCount(3);
    three.SetMaterial(MakeMaterial(2000), 0);
    three.SetMaterial(MakeMaterial(3000), 2);
    // No material slots at all: no record.
    MakeBox(Vector3f(0, 1, 5)).SetMaterialCount(0);
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    RenderLoop& loop = camera.GetRenderLoop();
    BuildRenderQueues(loop, results, false);
    std::vector<int> slots;
    for (int list = 0; list < 2; ++list)
        for (const RenderObjectData& data : loop.m_Objects[list])
        {
            EXPECT_EQ(&three, data.visibleNode->renderer);
            ASSERT_NE(nullptr, data.material);
            slots.push_back(data.sourceMaterialIndex);
            if (data.sourceMaterialIndex == 1)
            {
                EXPECT_EQ(Vezod::Material::GetDefault(), data.material);
            }
        }
    // Slot 2 has queue 3000 and lands in the other list, so the slots are sorted before comparing.
    // The exact vector also rules out a slot recorded twice.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), slots);
}

// Materials shared by slots in runs and interleaved, empty slots between
// them, over renderers in a row: every record carries its own slot's material
// and queue, and a second build sees a queue changed in between.
TEST_F(RenderQueueTest, SharedMaterialsGiveEverySlotItsOwnMaterialAndQueueInEveryBuild)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    // a and c are opaque, b is transparent until the second build moves it.
    const MaterialReference a = MakeMaterial(2000), b = MakeMaterial(3000), c = MakeMaterial(2450);
    const MaterialReference none;
    // Repeats, alternations and empty slots sit next to each other within and across renderers,
    // where a material lookup carried over from the previous slot would show up as a wrong record.
    // There are 4 + 1 + 3 + 4 + 1 + 3 = 16 slots.
    const std::vector<std::vector<MaterialReference>> renderers = {
        {a, a, b, a}, {a}, {none, none, b}, {b, c, b, none}, {c}, {a, none, a}};
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        TestBoxRenderer& box = MakeBox(Vector3f(static_cast<float>(r) - 3.0f, 0, 5));
        box.SetMaterialCount(static_cast<int>(renderers[r].size()));
        for (size_t slot = 0; slot < renderers[r].size(); ++slot)
            box.SetMaterial(renderers[r][slot], static_cast<int>(slot));
    }
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    RenderLoop& loop = camera.GetRenderLoop();
    for (int build = 0; build < 2; ++build)
    {
        // From 3000 to 1000, so the records of b must change list as well as queue. The cull
        // results are reused, which makes the material the sole change between the builds.
        if (build == 1)
            static_cast<Vezod::Material*>(b.Resolve())->SetCustomRenderQueue(1000);
        BuildRenderQueues(loop, results, false);
        size_t records = 0;
        for (int list = 0; list < 2; ++list)
            for (const RenderObjectData& data : loop.m_Objects[list])
            {
                ++records;
                const BaseRenderer& renderer = *data.visibleNode->renderer;
                const MaterialReference slot = renderer.GetMaterial(data.sourceMaterialIndex);
                // The expected material is looked up afresh from the renderer's slot,
                // independently of what the record says.
                Vezod::Material* expected = slot == none ? Vezod::Material::GetDefault() : static_cast<Vezod::Material*>(slot.Resolve());
                ASSERT_NE(nullptr, expected);
                EXPECT_EQ(expected, data.material) << build;
                const int custom = expected->GetCustomRenderQueue();
                // A custom queue of 0 or more wins; a negative one asks the shader. The queues
                // used here are within range, so no clamp is needed in this expectation.
                const int queue = custom >= 0 ? custom : CalculateRenderQueue(*expected, expected->GetShader(), nullptr, -1);
                EXPECT_EQ(queue, data.queueIndex) << build;
                EXPECT_EQ(queue > kOpaqueQueueLast ? 1 : 0, list) << build;
                EXPECT_EQ(expected->GetShader(), data.shader) << build;
            }
        // One record a slot, empty ones included, in both builds; leftovers from the first build
        // would make the second count larger.
        EXPECT_EQ(16u, records) << build;
    }
}

TEST_F(RenderQueueTest, DistancesFollowTheSortModeAndNaNSortsFarthest)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    TestBoxRenderer& box = MakeBox(Vector3f(3, 0, 2));
    box.SetMaterialCount(1);
    box.SetMaterial(MakeMaterial(2000), 0);
    // With this camera modes 0 and 1 both sort by negated squared distance, and mode 2 by depth
    // along the view.
    for (int mode : {0, 1, 2})
    {
        camera.SetTransparencySortMode(mode);
        CullResults results;
        camera.Cull(results);
        SyncFenceCullResults(results);
        RenderLoop& loop = camera.GetRenderLoop();
        BuildRenderQueues(loop, results, false);
        ASSERT_EQ(1u, loop.m_Objects[0].size());
        const RenderObjectData& data = loop.m_Objects[0][0];
        // The camera looks along +z from z = -10: view z is -12.
        const float expected = mode == 2 ? -12.0f : -(9.0f + 144.0f);
        EXPECT_FLOAT_EQ(expected, data.distance) << mode;
        // The depth along the view is positive in front of the camera and does not depend on the
        // sort mode.
        EXPECT_FLOAT_EQ(12.0f, data.distanceAlongView) << mode;
    }
    // Bounds whose centre is NaN give the farthest distance, never NaN.
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_EQ(1u, results.visibleNodes.size());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Written into the finished results, so the cull has no chance to drop the node. The sort mode
    // is still 2 from the loop, and a NaN x makes the view depth NaN as well.
    results.visibleNodes[0].worldAABB = AABB(Vector3f(nan, 0, 0), Vector3f(1, 1, 1));
    BuildRenderQueues(camera.GetRenderLoop(), results, false);
    // A NaN compares false with everything, which breaks the strict ordering a sort needs; minus
    // infinity is an ordinary value that ranks as farthest.
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), camera.GetRenderLoop().m_Objects[0][0].distance);
}

// A renderer of no particular kind whose every queue value comes from its
// fields, beside mesh renderers (read by direct calls) in one node list.
class TableRenderer : public BaseRenderer
{
public:
    TableRenderer() : BaseRenderer(kRendererIntermediate) {}
    // Draws nothing, as these tests build queues and never render them.
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    float GetSortingFudge() const override { return fudge; }
    int GetMaterialCount() const override { return static_cast<int>(materials.size()); }
    // No range check: callers must stay below GetMaterialCount.
    MaterialReference GetMaterial(int index) const override { return materials[index]; }
    // An empty list means that slot i draws subset i; otherwise the list must have an entry for
    // each material.
    int GetSubsetIndex(int index) const override { return subsets.empty() ? index : subsets[index]; }
    uint32_t GetStaticBatchIndex() const override { return staticBatch; }
    int GetDistanceSortPriority() const override { return priority; }
    void UpdateTransformInfo() override {}

    std::vector<MaterialReference> materials;
    std::vector<int> subsets;
    float fudge = 0.0f;
    uint32_t staticBatch = 0;
    int priority = 0;
};

// The queues slot by slot with nothing reused: each slot's material looked up
// on its own, the view depth through the camera matrix.
std::array<std::vector<RenderObjectData>, 2> QueuesSlotBySlot(const CullResults& results, const RenderLoopContext& context)
{
    // The replacement settings are read from the results, so the same function gives the expected
    // queues for plain builds and for replacement builds.
    const ShaderReplaceData& replace = results.shaderReplaceData;
    std::array<std::vector<RenderObjectData>, 2> queues;
    for (const VisibleNode& node : results.visibleNodes)
    {
        const BaseRenderer& renderer = *node.renderer;
        // Left out before any slot is looked at, so such a renderer gives no record whatever its
        // materials are.
        if (renderer.GetCastShadows() == kCastShadowsOnly)
            continue;
        const Vector3f center = node.worldAABB.GetCenter();
        const float viewZ = context.m_WorldToCamera.MultiplyPoint3(center).z;
        // The fudge is subtracted, so a positive one ranks the renderer farther away. With the
        // camera at (1, 2, -10), a centre at (1, 1, 20) gives -(1 + 900) = -901, and a fudge of
        // 2.5 makes it -903.5.
        float distance = (context.m_SortOrthographic ? viewZ : -SqrMagnitude(center - context.m_CameraPosition)) - renderer.GetSortingFudge();
        if (std::isnan(distance))
            distance = -std::numeric_limits<float>::infinity();
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            Vezod::Material* material = static_cast<Vezod::Material*>(renderer.GetMaterial(slot).Resolve());
            // Covers both an unassigned slot and a reference that no longer resolves.
            if (material == nullptr)
                material = Vezod::Material::GetDefault();
            Shader* shader = material->GetShader();
            // -1 stands for "no replacement" here and is turned into kNoReplacementSubShader in
            // the record.
            int subShader = -1;
            if (replace.replacementShader != nullptr)
            {
                // With a valid tag ID the material's own tag value is passed on to choose the
                // subshader; without one, -1 is passed. A negative answer drops this slot alone,
                // not the whole renderer.
                subShader = CalculateSubShaderIndexToUse(shader, replace.replacementShader, replace.replacementTagID,
                                                         replace.replacementTagID >= 0 ? material->GetTag(replace.replacementTagID, false) : -1);
                if (subShader < 0)
                    continue;
            }
            // The queue comes from the replacement shader and its chosen subshader when there is
            // one, though a material's custom queue can still decide it.
            const int queue = CalculateRenderQueue(*material, shader, replace.replacementShader, subShader);
            RenderObjectData data{};
            data.material = material;
            data.queueIndex = static_cast<int16_t>(queue);
            data.subsetIndex = static_cast<int16_t>(renderer.GetSubsetIndex(slot));
            data.subShaderIndex = subShader >= 0 ? subShader : kNoReplacementSubShader;
            // The transform type is a set of bits; the flag is reduced to 0 or 1 because the
            // record is compared by value.
            data.oddNegativeScale = (node.transformType & kOddNegativeScaleTransform) != 0 ? 1 : 0;
            data.sourceMaterialIndex = static_cast<int16_t>(slot);
            // Two indices in one word, static in the low 16 bits and dynamic above: 7 and 3 give
            // 0x00030007.
            data.lightmapIndex = renderer.GetLightmapIndexRaw(kStaticLightmap) | (renderer.GetLightmapIndexRaw(kDynamicLightmap) << 16);
            data.staticBatchIndex = static_cast<int32_t>(renderer.GetStaticBatchIndex());
            data.distance = distance;
            // View space looks down negative z, so the sign is flipped to make depths in front of
            // the camera positive. Unlike the distance, a NaN is kept here.
            data.distanceAlongView = -viewZ;
            // The record's field is a pointer to non-const, hence the cast; nothing is written
            // through it here.
            data.visibleNode = const_cast<VisibleNode*>(&node);
            data.shader = replace.replacementShader != nullptr ? replace.replacementShader : shader;
            data.distanceSortPriority = static_cast<int16_t>(renderer.GetDistanceSortPriority());
            data.layeringKey = renderer.GetSortingKey();
            // Appending node by node and slot by slot fixes the order of the records, which the
            // comparison relies on.
            queues[queue > kOpaqueQueueLast ? 1 : 0].push_back(data);
        }
    }
    return queues;
}

// Compares the loop's two lists with the slot-by-slot ones, record by record and in order. It has
// to run after BuildRenderQueues, because the expected distances use the context that is stored in
// the loop.
void ExpectQueuesSlotBySlot(const RenderLoop& loop, const CullResults& results, const char* step)
{
    const auto expected = QueuesSlotBySlot(results, loop.m_Context);
    for (int list = 0; list < 2; ++list)
    {
        // Sizes must agree before the lists are indexed together. A mismatch ends this helper, not
        // the calling test, which goes on to its next build.
        ASSERT_EQ(expected[list].size(), loop.m_Objects[list].size()) << step << ", queue " << list;
        for (size_t i = 0; i < expected[list].size(); ++i)
        {
            const RenderObjectData& want = expected[list][i];
            const RenderObjectData& got = loop.m_Objects[list][i];
            SCOPED_TRACE(testing::Message() << step << ", queue " << list << ", record " << i);
            EXPECT_EQ(want.visibleNode, got.visibleNode);
            EXPECT_EQ(want.sourceMaterialIndex, got.sourceMaterialIndex);
            EXPECT_EQ(want.material, got.material);
            EXPECT_EQ(want.shader, got.shader);
            EXPECT_EQ(want.queueIndex, got.queueIndex);
            EXPECT_EQ(want.subShaderIndex, got.subShaderIndex);
            EXPECT_EQ(want.subsetIndex, got.subsetIndex);
            EXPECT_EQ(want.oddNegativeScale, got.oddNegativeScale);
            EXPECT_EQ(want.lightmapIndex, got.lightmapIndex);
            EXPECT_EQ(want.staticBatchIndex, got.staticBatchIndex);
            EXPECT_FLOAT_EQ(want.distance, got.distance);
            // A node with NaN bounds keeps a NaN depth along the view.
            if (std::isnan(want.distanceAlongView))
                EXPECT_TRUE(std::isnan(got.distanceAlongView));
            else
                EXPECT_FLOAT_EQ(want.distanceAlongView, got.distanceAlongView);
            EXPECT_EQ(want.distanceSortPriority, got.distanceSortPriority);
            EXPECT_EQ(want.layeringKey, got.layeringKey);
        }
    }
}

// Shaders parsed on a recording device, destroyed before it goes.
struct TaggedShaders
{
    // The device is made current before any shader is made, as parsing and loading the shaders
    // need one.
    TaggedShaders()
    {
        options.logCalls = false;
        device = std::make_unique<RecordingGfxDevice>(options);
        SetGfxDevice(device.get());
    }
    // The shaders are destroyed while the device is still current. It is unset next, and the
    // device object itself is freed after this body, when the members go.
    ~TaggedShaders()
    {
        for (Shader* shader : made)
            DestroySingleObject(shader);
        SetGfxDevice(nullptr);
    }
    // Wraps the subshader text in a named shader block and loads it. A text that does not parse is
    // reported but does not stop the test.
    Shader* Make(const char* name, const std::string& subShaders)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        // Recorded before the script is loaded, so the destructor owns the shader even when
        // loading goes wrong.
        made.push_back(shader);
        shader->SetScript(std::string("Shader \"") + name + "\" { " + subShaders + " }", false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_NE(nullptr, shader->GetRizuzevShader()) << name;
        return shader;
    }

    // Filled in the constructor before the device is built from it.
    RecordingGfxDevice::Options options;
    std::unique_ptr<RecordingGfxDevice> device;
    std::vector<Shader*> made;
};

// Mesh renderers and renderers of another kind mixed in one node list, with
// material runs across them, empty slots, subset lists, fudged distances and
// sort priorities, odd-scaled and shadow-only nodes, opaque and transparent
// queues: the queues are what the slot-by-slot rules give, in order, in a
// first build, after materials, slots and the sort mode change, and under a
// replacement shader that keeps only some slots.
TEST_F(RenderQueueTest, MixedRenderersGiveTheQueuesOfTheSlotBySlotRulesInEveryBuild)
{
    Camera& camera = MakeCamera(Vector3f(1, 2, -10));
    TaggedShaders shaders;
    // The smallest pass with a vertex and a fragment program, shared by the shaders below, which
    // differ in their tags and queues.
    const std::string pass = R"(Pass { Program "vp" { SubProgram "opengl " { "!!GLSL" } } Program "fp" { SubProgram "opengl " { "!!GLSL" } } })";
    Shader* opaqueShader = shaders.Make("Test/QueueOpaque", R"(SubShader { Tags { "RenderType" = "Opaque" } )" + pass + " }");
    Shader* glassShader = shaders.Make("Test/QueueGlass", R"(SubShader { Tags { "RenderType" = "Glass" "Queue" = "Transparent" } )" + pass + " }");
    // Subshader 1 answers opaque slots from the transparent range; glass slots have none.
    Shader* replacement = shaders.Make("Test/QueueReplacement", R"(SubShader { Tags { "RenderType" = "Cutout" } )" + pass +
                                                                    R"( } SubShader { Tags { "RenderType" = "Opaque" "Queue" = "Transparent+100" } )" + pass + " }");
    // Makes a material with a given shader. It starts from MakeMaterial so that TearDown destroys
    // it; custom -1 leaves the queue to the shader's tags.
    auto shaded = [&](Shader* shader, int custom) {
        MaterialReference reference = MakeMaterial(-1);
        Vezod::Material& material = *static_cast<Vezod::Material*>(reference.Resolve());
        material.SetShader(shader);
        material.SetCustomRenderQueue(custom);
        return reference;
    };
    // d matters for the split: its shader is tagged opaque, but its custom queue 2600 puts it in
    // the transparent list. The last name, none, is an empty slot.
    const MaterialReference a = MakeMaterial(2000), b = MakeMaterial(3000), c = shaded(opaqueShader, -1), g = shaded(glassShader, -1),
                            d = shaded(opaqueShader, 2600), none;

    std::vector<MeshRenderer*> meshes;
    const std::vector<std::vector<MaterialReference>> meshSlots = {{a, a, b}, {c, none, g, c}, {g}, {d, a}};
    for (const auto& slots : meshSlots)
    {
        MeshRenderer& mesh = *static_cast<MeshRenderer*>(Object::Produce(kMeshRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Despite its name the list takes any object ID, so TearDown destroys the mesh renderers
        // too.
        m_Materials.push_back(mesh.GetInstanceID());
        mesh.SetMaterialCount(static_cast<int>(slots.size()));
        for (size_t slot = 0; slot < slots.size(); ++slot)
            mesh.SetMaterial(slots[slot], static_cast<int>(slot));
        meshes.push_back(&mesh);
    }
    // A mesh renderer whose submeshes are drawn in another order, lightmapped.
    dynamic_array<MaterialReference> reordered(kMemDynamicArray);
    for (const MaterialReference& m : {b, c, a})
        reordered.push_back(m);
    dynamic_array<uint32_t> subsets(kMemDynamicArray);
    for (uint32_t subset : {2u, 0u, 1u})
        subsets.push_back(subset);
    // Replaces the slots {d, a} by three materials with their own subsets: slot 0 draws subset 2,
    // slot 1 subset 0 and slot 2 subset 1.
    meshes[3]->SetMaterialArray(reordered, subsets);
    meshes[3]->SetLightmapIndexRaw(kStaticLightmap, 7);
    meshes[3]->SetLightmapIndexRaw(kDynamicLightmap, 3);

    std::vector<std::unique_ptr<TableRenderer>> others;
    // Adds a table renderer and returns its address. The address stays valid as the vector grows
    // because the vector holds pointers, not the renderers themselves.
    auto other = [&](std::vector<MaterialReference> slots, std::vector<int> subsetList, float fudge, int priority, uint32_t batch) {
        others.push_back(std::make_unique<TableRenderer>());
        TableRenderer& r = *others.back();
        r.materials = std::move(slots);
        r.subsets = std::move(subsetList);
        r.fudge = fudge;
        r.priority = priority;
        r.staticBatch = batch;
        // The size is taken after the new entry is added, so the sorting keys are built from 1, 2,
        // 3 and 4 and differ between renderers.
        r.SetSortingKey(MakeSortingKey(static_cast<int>(others.size()), -3));
        return &r;
    };
    BaseRenderer* const p0 = other({a, b, b, a}, {3, 2, 1, 0}, 0.0f, 0, 0);
    BaseRenderer* const p1 = other({none, g}, {}, 2.5f, -4, 9);
    BaseRenderer* const p2 = other({c}, {}, -1.0f, 12, 0);
    BaseRenderer* const shadowOnly = other({a, b}, {}, 0.0f, 0, 0);
    // Set after creation, and the renderer stays in the node list below, so the build has to skip
    // it between two nodes that do give records.
    shadowOnly->SetCastShadows(kCastShadowsOnly);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The nodes alternate between the two kinds of renderer, and meshes[0] appears twice with
    // different bounds. A distance or material remembered for a renderer instead of a node would
    // therefore be caught. One node has a NaN centre.
    const struct
    {
        BaseRenderer* renderer;
        Vector3f center;
        bool oddScale;
    } nodes[] = {
        {meshes[0], {0, 0, 5}, false}, {p0, {3, -1, 8}, true},         {meshes[1], {-2, 1, 4}, true}, {shadowOnly, {0, 0, 6}, false},
        {p1, {1, 1, 20}, false},       {meshes[2], {nan, 0, 3}, false}, {meshes[0], {4, 4, 2}, false}, {p2, {0, -3, 12}, false},
        {meshes[3], {-5, 0, 30}, true},
    };
    // Filled by hand instead of by a cull, which lets the test choose the order, the NaN bounds
    // and the odd scale.
    CullResults results;
    for (const auto& n : nodes)
    {
        VisibleNode& node = results.visibleNodes.emplace_back();
        node.renderer = n.renderer;
        node.worldAABB = AABB(n.center, Vector3f(0.5f, 0.5f, 0.5f));
        node.transformType = n.oddScale ? static_cast<TransformType>(kUniformScaleTransform | kOddNegativeScaleTransform) : kNoScaleTransform;
    }
    RenderLoop& loop = camera.GetRenderLoop();
    BuildRenderQueues(loop, results, false);
    // By node: 3 + 4 + 4 + 0 + 2 + 1 + 3 + 1 + 3 = 21, with 0 for the shadow-only one. This fixed
    // number guards against both queue builders dropping the same slots.
    EXPECT_EQ(21u, loop.m_Objects[0].size() + loop.m_Objects[1].size());
    ExpectQueuesSlotBySlot(loop, results, "first build");

    // Between builds: a material moves to the transparent range, a slot and a
    // renderer's values change, and distances become view depths.
    static_cast<Vezod::Material*>(a.Resolve())->SetCustomRenderQueue(2900);
    // This slot was empty and gave the default material; it now holds an opaque-tagged one, which
    // counts in the replacement build below.
    meshes[1]->SetMaterial(d, 1);
    // others[1] is the renderer behind p1. Its fudge changes sign, so it moves from farther to
    // nearer.
    others[1]->fudge = -7.0f;
    others[1]->priority = 5;
    camera.SetTransparencySortMode(2);
    BuildRenderQueues(loop, results, false);
    ExpectQueuesSlotBySlot(loop, results, "second build");

    // The nodes stay as they are; from here on each material's RenderType tag is matched against
    // the subshaders of the replacement.
    results.shaderReplaceData.replacementShader = replacement;
    results.shaderReplaceData.replacementTagID = shadertag::GetShaderTagID("RenderType");
    BuildRenderQueues(loop, results, false);
    // Only the opaque-tagged slots stay, on the replacement's subshader 1,
    // whose queue (or the slot's custom one) is past the opaque range.
    EXPECT_EQ(0u, loop.m_Objects[0].size());
    // Those with c or d: three slots of meshes[1], one of p2 and one of meshes[3]. The tags of the
    // other materials match no subshader of the replacement.
    EXPECT_EQ(5u, loop.m_Objects[1].size());
    ExpectQueuesSlotBySlot(loop, results, "replacement build");
}

TEST_F(RenderQueueTest, TemporaryBufferSlots)
{
    Camera& camera = MakeCamera();
    RenderLoop& loop = camera.GetRenderLoop();
    // An address used purely as a marker. No RenderTexture lives there, so it may be stored and
    // compared but never dereferenced.
    RenderTexture* fake = reinterpret_cast<RenderTexture*>(&loop);
    AddRenderLoopTempBuffer(loop, kBuiltinRTGBuffer2, fake);
    EXPECT_EQ(fake, GetRenderLoopTempBuffer(loop, kBuiltinRTGBuffer2));
    // The loop's slots and the camera's built-in textures must agree, so a buffer added through
    // the loop is visible through the camera.
    EXPECT_EQ(fake, camera.GetBuiltinRenderTexture(kBuiltinRTGBuffer2));
    EXPECT_EQ(nullptr, GetRenderLoopTempBuffer(loop, kBuiltinRTLightBuffer));
    // Type 1 answers with the active target (none here), never with its slot.
    EXPECT_EQ(nullptr, GetRenderLoopTempBuffer(loop, kBuiltinRTActiveTarget));
    {
        LogCapture log;
        // Types 15 and -1 lie just outside the two ends of the range. Each refused call logs one
        // error, and with the lookup of 99 that makes three.
        AddRenderLoopTempBuffer(loop, 15, fake);
        AddRenderLoopTempBuffer(loop, -1, fake);
        EXPECT_EQ(nullptr, GetRenderLoopTempBuffer(loop, 99));
        int count = 0;
        for (const std::string& error : log.Errors())
            count += error.find("Built-in render texture type out of range") != std::string::npos ? 1 : 0;
        EXPECT_EQ(3, count);
    }
    // The pool does not own the fake: the slot is cleared by hand.
    AddRenderLoopTempBuffer(loop, kBuiltinRTGBuffer2, nullptr);
}

TEST_F(RenderQueueTest, DepthPassLeavesOutMissingTransparentAndCasterlessMaterials)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -10));
    TestBoxRenderer& box = MakeBox(Vector3f(0, 0, 5));
    box.SetMaterialCount(1);
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_EQ(1u, results.visibleNodes.size());
    // A valid node is handed to each call, so an empty result is due to the material and not to a
    // missing renderer.
    VisibleNode* node = &results.visibleNodes[0];
    dynamic_array<RODataReplacement> records(kMemTempAlloc);
    const ShaderReplaceData none;
    // A null material must be turned away without being read.
    AddDepthPassObject(records, nullptr, none, -5.0f, node, 0, 0, 0);
    // Queue 2501: never into depth, whatever its passes.
    AddDepthPassObject(records, static_cast<Vezod::Material*>(Object::IDToPointer(MakeMaterial(2501).GetInstanceID())), none, -5.0f, node, 0, 0,
                       0);
    // Opaque, but its shader (none) has no shadow caster.
    AddDepthPassObject(records, static_cast<Vezod::Material*>(Object::IDToPointer(MakeMaterial(2000).GetInstanceID())), none, -5.0f, node, 0, 0,
                       0);
    EXPECT_TRUE(records.empty());
}

TEST(RenderLoopOrders, DepthPassKeysGroupSubShadersThenBatchesThenDepthFrontToBack)
{
    // Behind the camera (positive z) first, then nearer before farther.
    EXPECT_LT(MakeReplacementSortKey(0, 0, 2.0f, 8), MakeReplacementSortKey(0, 0, -1.0f, 8));
    // View depths are negative in front of the camera, so -1 is nearer than -100 and gets the
    // smaller key.
    EXPECT_LT(MakeReplacementSortKey(0, 0, -1.0f, 8), MakeReplacementSortKey(0, 0, -100.0f, 8));
    // The subshader outranks depth, the static batch's low byte outranks depth.
    EXPECT_LT(MakeReplacementSortKey(0, 0, -1000.0f, 8), MakeReplacementSortKey(1, 0, -1.0f, 8));
    // The batch with the smaller low byte goes first although it is far behind: 3 at depth -1000
    // before 4 at depth -1.
    EXPECT_LT(MakeReplacementSortKey(0, 3, -1000.0f, 8), MakeReplacementSortKey(0, 4, -1.0f, 8));
    // 259 is 256 + 3, so its low byte is 3 too and the keys are equal. Two batches can therefore
    // share a group; the key alone does not tell them apart.
    EXPECT_EQ(MakeReplacementSortKey(0, 3, -1.0f, 8), MakeReplacementSortKey(0, 259, -1.0f, 8));
    // Bits 1-5 of the material's ID sit in bits 4-8; bits 0-3 stay clear.
    EXPECT_EQ((5u & 31u) << 4, MakeReplacementSortKey(0, 0, 0.0f, 10) & 0x1FFu);
    // The replacement order: layering first, then the key, then priority larger first.
    RODataReplacement a{}, b{};
    a.layeringKey = 1;
    b.layeringKey = 2;
    a.sortKey = 100;
    // a has the larger key, 100 against 0, and still comes first because its layering key is
    // lower.
    EXPECT_TRUE(ROSorterReplacement(a, b));
    b.layeringKey = 1;
    b.sortKey = 100;
    a.distanceSortPriority = 3;
    // Layering and key now tie, which leaves the priority: 3 goes before 0.
    EXPECT_TRUE(ROSorterReplacement(a, b));
    EXPECT_FALSE(ROSorterReplacement(b, a));
}

// ---------------------------------------------------------------------------
// Orders

RenderObjectData MakeRecord(uint32_t layering, int queue, float distance, uint32_t lightmap, int32_t batch, int priority, int slot)
{
    // Fields not listed stay zero or null, so the sorters have to decide from the plain values and
    // not through the material or node pointers.
    RenderObjectData r{};
    r.layeringKey = layering;
    r.queueIndex = static_cast<int16_t>(queue);
    r.distance = distance;
    r.lightmapIndex = lightmap;
    r.staticBatchIndex = batch;
    r.distanceSortPriority = static_cast<int16_t>(priority);
    r.sourceMaterialIndex = static_cast<int16_t>(slot);
    r.subShaderIndex = kNoReplacementSubShader;
    return r;
}

TEST(RenderLoopOrders, ForwardOpaqueAndTransparentKeyTables)
{
    // Pairs (a, b) where a must come first, with the key that decides.
    const struct
    {
        // Names the deciding key in a failure message.
        const char* key;
        RenderObjectData a, b;
        // The pass words carry the first-record flag or a pass number. Several rows give b an
        // advantage in a later key: in "first record", a is farther and has the higher lightmap,
        // yet must still win.
        uint32_t passA, passB;
        // opaque chooses the sorter; frontToBack switches on the coarse distance key and is passed
        // to the opaque sorter alone. The "coarse distance" and "lightmap" rows show the
        // difference: with it the near record wins, without it the lower lightmap.
        bool opaque, frontToBack;
    } cases[] = {
        {"layering", MakeRecord(1, 3000, 0, 0, 0, 0, 0), MakeRecord(0xFFFFFFFFu, 1000, 0, 0, 0, 0, 0), kRPFirstRecord, kRPFirstRecord, true, false},
        {"queue", MakeRecord(5, 1000, 0, 0, 0, 0, 0), MakeRecord(5, 2000, 0, 0, 0, 0, 0), 0, kRPFirstRecord, true, false},
        {"first record", MakeRecord(5, 2000, -100, 9, 0, 0, 0), MakeRecord(5, 2000, -1, 0, 0, 0, 0), kRPFirstRecord, 0, true, false},
        {"coarse distance", MakeRecord(5, 2000, -1, 9, 0, 0, 0), MakeRecord(5, 2000, -1e6f, 0, 0, 0, 0), kRPFirstRecord, kRPFirstRecord, true, true},
        {"lightmap", MakeRecord(5, 2000, -1e6f, 0, 0, 0, 0), MakeRecord(5, 2000, -1, 9, 0, 0, 0), kRPFirstRecord, kRPFirstRecord, true, false},
        {"static batch larger", MakeRecord(5, 2000, -9, 0, 7, 0, 0), MakeRecord(5, 2000, -1, 0, 2, 0, 0), 0, 0, true, false},
        {"pass", MakeRecord(5, 2000, -9, 0, 0, 0, 0), MakeRecord(5, 2000, -1, 0, 0, 0, 0), 0, 1, true, false},
        {"nearer", MakeRecord(5, 2000, -1, 0, 0, 0, 0), MakeRecord(5, 2000, -9, 0, 0, 5, 0), 0, 0, true, false},
        {"priority larger", MakeRecord(5, 2000, -1, 0, 0, 5, 0), MakeRecord(5, 2000, -1, 0, 0, 1, 0), 0, 0, true, false},
        {"farther first", MakeRecord(5, 3000, -9, 0, 0, 0, 0), MakeRecord(5, 3000, -1, 0, 0, 0, 0), 0, kRPFirstRecord, false, false},
        {"priority smaller", MakeRecord(5, 3000, -1, 0, 0, 1, 0), MakeRecord(5, 3000, -1, 0, 0, 5, 0), 0, 0, false, false},
        {"source slot", MakeRecord(5, 3000, -1, 0, 0, 0, 1), MakeRecord(5, 3000, -1, 0, 0, 0, 2), 0, kRPFirstRecord, false, false},
        {"transparent first record", MakeRecord(5, 3000, -1, 9, 0, 0, 1), MakeRecord(5, 3000, -1, 0, 0, 0, 1), kRPFirstRecord, 0, false, false},
    };
    for (const auto& c : cases)
    {
        // The passes refer to their objects by index, 0 for a and 1 for b, and the sorter looks
        // the keys up in this array.
        const RenderObjectData objects[2] = {c.a, c.b};
        const RenderPassData a{nullptr, 0, c.passA}, b{nullptr, 1, c.passB};
        if (c.opaque)
        {
            const ForwardOpaqueSorter sorter{objects, c.frontToBack};
            EXPECT_TRUE(sorter(a, b)) << c.key;
            // The reverse must be false as well: a sorter that answers true both ways is not a
            // strict order, and std::sort would be undefined with it.
            EXPECT_FALSE(sorter(b, a)) << c.key;
        }
        else
        {
            const ForwardTransparentSorter sorter{objects};
            EXPECT_TRUE(sorter(a, b)) << c.key;
            EXPECT_FALSE(sorter(b, a)) << c.key;
        }
    }
}

TEST(RenderLoopOrders, VertexLitOrderUsesTheBakedIndexAndAscendingBatches)
{
    // Only the low 16 bits of the lightmap word count; batches go up.
    RenderObjectData objects[2] = {MakeRecord(5, 2000, -1, 0x00050001u, 0, 0, 0), MakeRecord(5, 2000, -1, 0x00000002u, 0, 0, 0)};
    // Holds a pointer to objects rather than a copy, so the edits below take effect in the same
    // sorter.
    const VertexLitOpaqueSorter sorter{objects, false};
    const RPDataVLit a{nullptr, 0, 0}, b{nullptr, 1, 0};
    // The low halves are 1 and 2, so a comes first although its whole word is the larger of the
    // two.
    EXPECT_TRUE(sorter(a, b));
    // With the lightmaps made equal, the batch decides: 1 before 4. The forward opaque order ranks
    // batches the other way, larger first.
    objects[0].lightmapIndex = objects[1].lightmapIndex = 3;
    objects[0].staticBatchIndex = 1;
    objects[1].staticBatchIndex = 4;
    EXPECT_TRUE(sorter(a, b));
    EXPECT_FALSE(sorter(b, a));
    // First passes of every object come before any second pass.
    const RPDataVLit second{nullptr, 0, 1u | (1u << 17)}, firstOfOther{nullptr, 1, (1u << 16) | (1u << 17)};
    // Object 0 would win by its lower static batch, so this also shows that the pass outranks the
    // batch.
    EXPECT_TRUE(sorter(firstOfOther, second));
}

TEST(RenderLoopOrders, MultithreadedSortMatchesStdSortOnTheForwardOrders)
{
    // With workers present the sort can split into jobs; the 6,000 passes below are far above the
    // size at which its job budget is full.
    CreateJobQueue(3);
    std::mt19937 random(17);
    // Four values for each field give many ties, so the comparisons go deep into the key tables
    // instead of ending at the first key.
    std::uniform_int_distribution<int> small(0, 3);
    std::vector<RenderObjectData> objects;
    for (int i = 0; i < 3000; ++i)
    {
        // Some NaN distances: they became -infinity in the queues.
        const float distance = small(random) == 0 ? -std::numeric_limits<float>::infinity() : -static_cast<float>(small(random));
        objects.push_back(MakeRecord(static_cast<uint32_t>(small(random)), 2000 + small(random), distance, static_cast<uint32_t>(small(random)),
                                     small(random), small(random), small(random)));
    }
    for (bool opaque : {true, false})
    {
        std::vector<RenderPassData> passes;
        // Two passes for each object, the first of them flagged as its first record, which makes
        // 6,000 entries that share objects in pairs.
        for (int i = 0; i < static_cast<int>(objects.size()); ++i)
            for (uint32_t p = 0; p < 2; ++p)
                passes.push_back(RenderPassData{nullptr, i, p | (p == 0 ? kRPFirstRecord : 0u) | kRPMultiPass});
        std::vector<RenderPassData> expected = passes;
        JobFence fence;
        if (opaque)
        {
            // Keeps a raw pointer into objects, so the vector must not grow until the sort's fence
            // has completed.
            const ForwardOpaqueSorter sorter{objects.data(), true};
            std::sort(expected.begin(), expected.end(), sorter);
            qsort_internal::_QSort(fence, passes.data(), passes.data() + passes.size(), sorter);
        }
        else
        {
            const ForwardTransparentSorter sorter{objects.data()};
            std::sort(expected.begin(), expected.end(), sorter);
            qsort_internal::_QSort(fence, passes.data(), passes.data() + passes.size(), sorter);
        }
        CompleteFenceInternal(fence);
        // The object index is the last key: the order is total, so equal.
        for (size_t i = 0; i < passes.size(); ++i)
        {
            ASSERT_EQ(expected[i].objectIndex, passes[i].objectIndex) << opaque << " " << i;
            ASSERT_EQ(expected[i].data, passes[i].data) << opaque << " " << i;
        }
    }
    DestroyJobQueue();
}

TEST(RenderLoopOrders, LODFadeEqualityBySignClassAndSixteenths)
{
    const struct
    {
        float a, b;
        // Zero, positive and negative fades are classes of their own, and -0.0 counts as zero.
        // Positive ones compare by sixteenths: 0.5 and 0.53 give 8 and 8.48, the same step, while
        // 0.57 gives 9.12. Negative ones must nearly match: -0.5 and -0.51 differ although they
        // share a sixteenth.
        bool equal;
    } cases[] = {{0.0f, -0.0f, true}, {0.0f, 0.01f, false}, {0.5f, 0.53f, true}, {0.5f, 0.57f, false},
                 {-0.5f, -0.5000005f, true}, {-0.5f, -0.51f, false}, {-0.1f, 0.1f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, LODFadesEqual(c.a, c.b)) << c.a << " " << c.b;
}

// ---------------------------------------------------------------------------
// Spherical harmonics packing

TEST(RenderLoopBuiltins, SHPackingEqualsTheNineTermSum)
{
    BuiltinShaderParamValues values;
    ApplyBuiltinInstanceProperty block;
    // The block writes into these values, so the constants can be read back without a device.
    block.m_BuiltinValues = &values;
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    SphericalHarmonicsL2 probe;
    // Random coefficients in all three channels, so that a swapped or missing term cannot hide
    // behind zeros or equal numbers.
    for (float& c : probe.sh)
        c = unit(random);
    SetSHConstants(block, probe);
    // Three linear vectors, three quadratic ones and the shared vezod_SHC.
    EXPECT_EQ(7u, block.GetPropertyCount());
    // Looks a constant up by its shader name, which also checks that the name is a known vector
    // parameter.
    const auto vec = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(name, &index)) << name;
        return values.GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
    };
    const Vector4f A[3] = {vec("vezod_SHAr"), vec("vezod_SHAg"), vec("vezod_SHAb")};
    const Vector4f B[3] = {vec("vezod_SHBr"), vec("vezod_SHBg"), vec("vezod_SHBb")};
    const Vector4f C = vec("vezod_SHC");
    EXPECT_EQ(1.0f, C.w);
    for (int sample = 0; sample < 50; ++sample)
    {
        Vector3f n(unit(random), unit(random), unit(random));
        n = NormalizeSafe(n);
        const float x = n.x, y = n.y, z = n.z;
        for (int k = 0; k < 3; ++k)
        {
            // The nine coefficients of one channel, in the order 1, y, z, x, xy, yz, 3z² - 1, xz,
            // x² - y².
            const float* c = probe.GetPtr(k);
            const double sum = c[0] + c[1] * y + c[2] * z + c[3] * x + c[4] * x * y + c[5] * y * z + c[6] * (3 * z * z - 1) + c[7] * x * z +
                               c[8] * (x * x - y * y);
            const Vector4f n1(x, y, z, 1.0f);
            // The order of the components is part of the packing: xy, yz, zz, zx. In the plain
            // sum, c[6] multiplies 3z² - 1, so the packing needs 3 c[6] on zz and takes c[6] off
            // the constant term in A.w.
            const Vector4f quad(x * y, y * z, z * z, z * x);
            // The last term, x² - y², fits in neither four-vector, so each channel takes its
            // factor from one component of C.
            const double packed = Dot(A[k], n1) + Dot(B[k], quad) + C[k] * (x * x - y * y);
            EXPECT_NEAR(sum, packed, 1e-5) << k;
        }
    }
}

// ---------------------------------------------------------------------------
// Batch renderer on the recording device

class CountingRenderer : public BaseRenderer
{
public:
    // The type and the batchable flag are what the tests vary to decide whether two draws may be
    // joined.
    explicit CountingRenderer(RendererType type, bool batchable = true) : BaseRenderer(type), m_Batchable(batchable) {}
    void Render(int, const ChannelAssigns&) override { ++singles; }
    bool AllowsBatching() const override { return m_Batchable; }
    // Records the size of each batch instead of drawing, so a test sees both how many batches came
    // and how long they were.
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns&) override
    {
        multiples.push_back(static_cast<int>(data.count));
        dynamicFlags.push_back(data.allowDynamicBatching);
    }
    int GetLayer() const override { return 0; }
    // No materials are needed, because the draws are handed straight to the BatchRenderer and no
    // queue is built.
    int GetMaterialCount() const override { return 0; }
    MaterialReference GetMaterial(int) const override { return MaterialReference(); }
    void UpdateTransformInfo() override {}

    int singles = 0;
    std::vector<int> multiples;
    std::vector<bool> dynamicFlags;

private:
    bool m_Batchable;
};

class BatchRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be read before the initialization below, which creates the context. TearDown then
        // destroys it only if this fixture made it, and leaves alone one that was already there.
        m_CreatedContext = Rizuzev::g_SharedPassContext == nullptr;
        Rizuzev::ShaderPassContextStaticInitialize();
        SetGfxDevice(&m_Device);
        // m_Positions and m_Other bind the same channel but are separate objects, so they stand
        // for two pass set-ups. m_NoPositions binds normals alone.
        m_Positions.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Other.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_NoPositions.Bind(kShaderChannelNormal, kVertexCompNormal);
    }
    void TearDown() override
    {
        // The device is unset while m_Device still exists; the fixture's members are destroyed
        // later.
        SetGfxDevice(nullptr);
        if (m_CreatedContext)
            Rizuzev::ShaderPassContextStaticDestroy();
    }

    RecordingGfxDevice m_Device;
    ChannelAssigns m_Positions, m_Other, m_NoPositions;
    TransformInfo m_Transform;
    bool m_CreatedContext = false;
};

TEST_F(BatchRendererTest, BatchesEndAtPassTypeOrUnbatchableDraws)
{
    RenderPathStats stats;
    // Declared outside the inner scope so that they outlive the batch renderer, which is given
    // their addresses.
    CountingRenderer meshA(kRendererMesh), meshB(kRendererMesh), sprite(kRendererSprite), solo(kRendererMesh, false);
    {
        BatchRenderer batch(stats);
        batch.Add(&meshA, m_Transform, 0, &m_Positions);
        batch.Add(&meshB, m_Transform, 0, &m_Positions);
        // Three draws of two mesh renderers with one set-up form a single batch, and meshA alone
        // gets the RenderMultiple call for all three.
        batch.Add(&meshA, m_Transform, 0, &m_Positions);
        // Another renderer type with the same pass: a new batch.
        batch.Add(&sprite, m_Transform, 0, &m_Positions);
        // Another pass set-up.
        batch.Add(&meshB, m_Transform, 0, &m_Other);
        // No positions read: drawn at once.
        batch.Add(&meshB, m_Transform, 0, &m_NoPositions);
        // Same type and set-up twice in a row, yet this renderer refuses batching, so each draw
        // goes out singly.
        batch.Add(&solo, m_Transform, 0, &m_Positions);
        batch.Add(&solo, m_Transform, 0, &m_Positions);
        // A queued draw is issued when something ends its batch, so the last ones need this call
        // before the counts are read.
        batch.Flush();
    }
    EXPECT_EQ((std::vector<int>{3}), meshA.multiples);
    EXPECT_EQ(1, sprite.singles);
    // A lone queued draw uses Render, never RenderMultiple.
    EXPECT_EQ(2, meshB.singles);
    EXPECT_TRUE(meshB.multiples.empty());
    EXPECT_EQ(2, solo.singles);
    EXPECT_EQ(1, stats.batchedDraws);
    // The single draws: one sprite, two of meshB and two of solo. The batch of three is not among
    // them; it counts once in batchedDraws.
    EXPECT_EQ(5, stats.draws);
}

TEST_F(BatchRendererTest, LODFadeKeywordsOddScaleAndProbeCache)
{
    Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
    const int percentage = keywords::Create("LOD_FADE_PERCENTAGE");
    const int crossfade = keywords::Create("LOD_FADE_CROSSFADE");
    const struct
    {
        // The sign selects the keyword: negative for percentage, positive for crossfade, zero for
        // neither. All cases share one context, so each step also shows that the keyword of the
        // previous one is switched off again.
        float fade;
        bool percentage, crossfade;
    } cases[] = {{-0.5f, true, false}, {0.25f, false, true}, {0.0f, false, false}};
    for (const auto& c : cases)
    {
        SetupLODFade(m_Device, context, c.fade);
        EXPECT_EQ(c.percentage, context.GetKeywords().IsEnabled(percentage)) << c.fade;
        EXPECT_EQ(c.crossfade, context.GetKeywords().IsEnabled(crossfade)) << c.fade;
    }
    int index = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("vezod_WorldTransformParams", &index));
    // The w component carries the sign of the scale. Setting it back to false must restore 1, or
    // later draws would keep the flipped sign.
    SetupOddNegativeScale(m_Device, true);
    EXPECT_EQ(-1.0f, m_Device.GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(index)).w);
    SetupOddNegativeScale(m_Device, false);
    EXPECT_EQ(1.0f, m_Device.GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(index)).w);

    RenderPathStats stats;
    BatchRenderer batch(stats);
    // Both caches are given the batch renderer and the statistics, so those two must be declared
    // first and outlive them.
    SHConstantCache sh(batch, stats);
    ReflectionProbeCache reflections(batch, stats);
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    probe.sh[0] = 0.25f;
    sh.Apply(probe);
    sh.Apply(probe);
    sh.Apply(sh.GetZeroProbe());
    // The first probe counts, its repeat does not, and the zero probe counts again, which gives 2.
    EXPECT_EQ(2, stats.shConstantChanges);
    // Two default samples are equal byte for byte.
    ReflectionSample a, b;
    // memcmp sees padding bytes too, so this holds only while default construction leaves the
    // whole sample in the same state.
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
    reflections.Apply(a);
    // A default sample equals what the cache starts with, so applying it counts as no change.
    EXPECT_EQ(0, stats.reflectionChanges);
    b.blendFactor = 0.5f;
    // A single differing field, the blend factor, is enough to make the sample count as new.
    reflections.Apply(b);
    EXPECT_EQ(1, stats.reflectionChanges);
}
}  // namespace

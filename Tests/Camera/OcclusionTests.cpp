// Occlusion data through real camera culls: a baked tome of two rooms with a
// portal between them hides the far room's renderers while the portal is
// closed, the portal rules (inactive portals count as open), the refusal of
// tomes in any other format, hostile tome bytes, and the merge of six query
// jobs.
#include <algorithm>
#include <random>

#include "External/Occlusion/OcclusionKit.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OcclusionData.h"
#include "Runtime/Camera/UmbraModule.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
Umbra::Box OcclusionBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return Umbra::Box{{x0, y0, z0}, {x1, y1, z1}};
}

Umbra::Box BoxAround(const Vector3f& c, float e)
{
    return OcclusionBox(c.x - e, c.y - e, c.z - e, c.x + e, c.y + e, c.z + e);
}

class OcclusionTest : public CameraTest
{
protected:
    static void SetUpTestSuite()
    {
        CameraTest::SetUpTestSuite();
        if (GetIUmbra() == nullptr)
            InitializeUmbraModule();
        // The class registration of the binary may have registered it already
        // (a second registration is reported as an error).
        const RegisterClassCallbackStruct* registered = GetRegisterClassCallbacks(kSceneSettingsClassID);
        if (registered == nullptr || registered->registerClass == nullptr)
        {
            RegisterClass_SceneSettings();
            Object::InitializeAllClasses();
        }
    }

    void TearDown() override
    {
        if (m_Settings != nullptr)
        {
            m_Settings->SetUmbraTome(dynamic_array<PPtr<Renderer>>(kMemTempAlloc), dynamic_array<PPtr<OcclusionPortal>>(kMemTempAlloc),
                                     nullptr, 0);
            Scene().SetOcclusionData(nullptr);
            Scene().BeginCameraRender();
            SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
            DestroyObjectHighLevel(m_Settings);
            m_Settings = nullptr;
        }
        CameraTest::TearDown();
    }

    SceneSettings& Settings()
    {
        if (m_Settings == nullptr)
        {
            m_Settings = static_cast<SceneSettings*>(Object::Produce(kSceneSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
            m_Settings->Reset();
            m_Settings->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            // As a loaded scene's manager would be.
            SetManagerPtrInContext(ManagerContext::kSceneSettings, m_Settings);
        }
        return *m_Settings;
    }

    // Which of the renderers the camera's cull finds visible.
    std::vector<bool> Visible(Camera& camera, const std::vector<Renderer*>& renderers)
    {
        Scene().BeginCameraRender();
        CullResults results;
        camera.Cull(results);
        SyncFenceCullResults(results);
        std::vector<bool> seen(renderers.size(), false);
        for (const VisibleNode& node : results.visibleNodes)
            for (size_t i = 0; i < renderers.size(); ++i)
                if (node.renderer == renderers[i])
                {
                    EXPECT_FALSE(seen[i]) << "renderer " << i << " is visible twice";
                    seen[i] = true;
                }
        return seen;
    }

    // Rooms A (the camera's, z -10..10) and B (z 10..30) with no gate between
    // them, a baked box in each (the near one in A, the far one in B), and the
    // camera's cull through them in results.
    void CullTwoClosedRooms(CullResults& results, TestBoxRenderer*& nearBox, TestBoxRenderer*& farBox)
    {
        Camera& camera = MakeCamera(Vector3f(0, 0, -5));
        camera.SetFar(100.0f);
        nearBox = &MakeBox(Vector3f(0, 0, 5));
        farBox = &MakeBox(Vector3f(0, 0, 20));
        UpdatePass();
        Umbra::BakeInput input;
        input.cells = {OcclusionBox(-10, -5, -10, 10, 5, 10), OcclusionBox(-10, -5, 10, 10, 5, 30)};
        input.objects = {{0, BoxAround(Vector3f(0, 0, 5), 0.5f)}, {1, BoxAround(Vector3f(0, 0, 20), 0.5f)}};
        const std::vector<uint8_t> tome = Umbra::BakeTome(input, nullptr);
        dynamic_array<PPtr<Renderer>> renderers(kMemTempAlloc);
        renderers.push_back(PPtr<Renderer>(nearBox));
        renderers.push_back(PPtr<Renderer>(farBox));
        Settings().SetUmbraTome(renderers, dynamic_array<PPtr<OcclusionPortal>>(kMemTempAlloc), tome.data(), tome.size());
        EXPECT_EQ(Visible(camera, {nearBox, farBox}), (std::vector<bool>{true, false}));
        camera.Cull(results);
        SyncFenceCullResults(results);
    }

    // The static casters of the two rooms that the culler keeps, in storage
    // (four entries at most).
    static int StaticCastersKept(Umbra::ShadowCullerExt* culler, const SceneCullingParameters& parameters, uint32_t* storage)
    {
        IndexList casters;
        casters.indices = storage;
        casters.reservedSize = 4;
        ShadowCullingJobData job;
        job.parameters = &parameters;
        job.shadowCuller = culler;
        job.listIndex = kStaticRenderers;
        job.output = &casters;
        BlockRange range = {0, 2, 1};
        return GetIUmbra()->CullShadowCastersWithUmbraThreaded(job, range, 0);
    }

    SceneSettings* m_Settings = nullptr;
};

// Room A (the camera's, z -10..10) and room B (z 10..30) joined by gate 0.
struct TwoRooms
{
    TestBoxRenderer* nearBox;   // baked, in room A
    TestBoxRenderer* farBox;    // baked, in room B
    TestBoxRenderer* dynamicBox;  // not baked, in room B
    OcclusionPortal* portal;
    Camera* camera;
};

TEST_F(OcclusionTest, APortalHidesTheFarRoomWhileItIsClosed)
{
    TwoRooms rooms;
    rooms.camera = &MakeCamera(Vector3f(0, 0, -5));
    rooms.camera->SetFar(100.0f);
    rooms.nearBox = &MakeBox(Vector3f(0, 0, 5));
    rooms.farBox = &MakeBox(Vector3f(0, 0, 20));
    rooms.dynamicBox = &MakeBox(Vector3f(1, 0, 22));
    Vezod::GameObject& door = MakeGameObject("Transform", nullptr);
    std::string error;
    rooms.portal = static_cast<OcclusionPortal*>(AddComponent(door, kOcclusionPortalClassID, nullptr, &error));
    ASSERT_NE(rooms.portal, nullptr) << error;
    UpdatePass();

    Umbra::BakeInput input;
    input.cells = {OcclusionBox(-10, -5, -10, 10, 5, 10), OcclusionBox(-10, -5, 10, 10, 5, 30)};
    input.objects = {{0, BoxAround(Vector3f(0, 0, 5), 0.5f)}, {1, BoxAround(Vector3f(0, 0, 20), 0.5f)}};
    // Gate user IDs come after the object entries: this is portal entry 0.
    input.gates = {{2, OcclusionBox(-2, -3, 9.9f, 2, 3, 10.1f), 0, 1}};
    std::string bakeError;
    const std::vector<uint8_t> tome = Umbra::BakeTome(input, &bakeError);
    ASSERT_FALSE(tome.empty()) << bakeError;
    dynamic_array<PPtr<Renderer>> renderers(kMemTempAlloc);
    renderers.push_back(PPtr<Renderer>(rooms.nearBox));
    renderers.push_back(PPtr<Renderer>(rooms.farBox));
    dynamic_array<PPtr<OcclusionPortal>> portals(kMemTempAlloc);
    portals.push_back(PPtr<OcclusionPortal>(rooms.portal));
    Settings().SetUmbraTome(renderers, portals, tome.data(), tome.size());
    ASSERT_NE(Settings().GetUmbraTome(), nullptr);
    const std::vector<Renderer*> boxes = {rooms.nearBox, rooms.farBox, rooms.dynamicBox};

    EXPECT_EQ(Visible(*rooms.camera, boxes), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Scene().GetStaticObjectCount(), 2);
    EXPECT_EQ(rooms.portal->GetPortalIndex(), 0);
    rooms.portal->SetIsOpen(false);
    EXPECT_EQ(Visible(*rooms.camera, boxes), (std::vector<bool>{true, false, false}));
    rooms.portal->SetIsOpen(true);
    EXPECT_EQ(Visible(*rooms.camera, boxes), (std::vector<bool>{true, true, true}));
    rooms.portal->SetIsOpen(false);
    // A deactivated portal opens its gate; closing it while inactive keeps it open.
    door.SetSelfActive(false);
    EXPECT_EQ(Visible(*rooms.camera, boxes), (std::vector<bool>{true, true, true}));
    rooms.portal->SetIsOpen(false);
    EXPECT_EQ(Visible(*rooms.camera, boxes), (std::vector<bool>{true, true, true}));

    // A camera outside every cell: the query fails and the cull falls back to the frustum.
    Camera& outside = MakeCamera(Vector3f(0, 0, -50));
    outside.SetFar(200.0f);
    EXPECT_EQ(Visible(outside, boxes), (std::vector<bool>{true, true, true}));

    // Without occlusion culling on the camera, the far room shows with the gate closed.
    door.SetSelfActive(true);
    rooms.portal->SetIsOpen(false);
    EXPECT_EQ(Visible(*rooms.camera, boxes), (std::vector<bool>{true, false, false}));
    rooms.camera->SetOcclusionCulling(false);
    EXPECT_EQ(Visible(*rooms.camera, boxes), (std::vector<bool>{true, true, true}));
}

TEST_F(OcclusionTest, SixQueryJobsListAnObjectSeenTwiceOnce)
{
    CreateJobQueue(3);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetFar(100.0f);
    TestBoxRenderer& straddling = MakeBox(Vector3f(0, 0, 10));
    TestBoxRenderer& far = MakeBox(Vector3f(0, 0, 20));
    UpdatePass();
    Umbra::BakeInput input;
    input.cells = {OcclusionBox(-10, -5, -10, 10, 5, 10), OcclusionBox(-10, -5, 10, 10, 5, 30)};
    // Object 0 overlaps both cells, which different jobs walk.
    input.objects = {{0, BoxAround(Vector3f(0, 0, 10), 0.5f)}, {1, BoxAround(Vector3f(0, 0, 20), 0.5f)}};
    input.gates = {{2, OcclusionBox(-2, -3, 9.9f, 2, 3, 10.1f), 0, 1}};
    const std::vector<uint8_t> tome = Umbra::BakeTome(input, nullptr);
    dynamic_array<PPtr<Renderer>> renderers(kMemTempAlloc);
    renderers.push_back(PPtr<Renderer>(&straddling));
    renderers.push_back(PPtr<Renderer>(&far));
    Settings().SetUmbraTome(renderers, dynamic_array<PPtr<OcclusionPortal>>(kMemTempAlloc), tome.data(), tome.size());
    // No portals: no gate-state block, every gate open.
    EXPECT_EQ(Visible(camera, {&straddling, &far}), (std::vector<bool>{true, true}));
    DestroyJobQueue();
}

TEST_F(OcclusionTest, TomesInAnyOtherFormatAreRefused)
{
    IUmbra& umbra = *GetIUmbra();
    Umbra::BakeInput input;
    input.cells = {OcclusionBox(0, 0, 0, 1, 1, 1)};
    input.objects = {{0, OcclusionBox(0, 0, 0, 1, 1, 1)}};
    input.gates = {{1, OcclusionBox(0, 0, 0, 1, 1, 1), 0, 0}};
    const std::vector<uint8_t> good = Umbra::BakeTome(input, nullptr);
    ASSERT_FALSE(good.empty());
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[0] = 'X';
    std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
    std::vector<uint8_t> hostileCount = good;
    hostileCount[12] = 0xFF;  // object count
    hostileCount[15] = 0x7F;
    std::vector<uint8_t> badGate = good;
    badGate[28 + 28 + 4 + 24] = 9;  // gate's cell a
    std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    for (const std::vector<uint8_t>* bytes : {&wrongMagic, &truncated, &hostileCount, &badGate, &garbage})
    {
        LogCapture log;
        EXPECT_EQ(umbra.LoadUmbraTome(bytes->data(), bytes->size()), nullptr);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{
                                    "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data."});
    }
    EXPECT_EQ(umbra.LoadUmbraTome(nullptr, 10), nullptr);
    Umbra::Tome* tome = umbra.LoadUmbraTome(good.data(), good.size());
    ASSERT_NE(tome, nullptr);
    EXPECT_EQ(umbra.GetTomeSize(tome), good.size());
    EXPECT_EQ(umbra.GetObjectUserID(tome, 0), 0u);
    // A portal index at or above the gate count changes nothing.
    uint8_t gates[16] = {};
    {
        LogCapture log;
        umbra.SetOcclusionPortalEnabled(tome, gates, 1, true);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{"Invalid portal index"});
        EXPECT_EQ(gates[0], 0);
    }
    umbra.SetOcclusionPortalEnabled(tome, gates, 0, true);
    EXPECT_EQ(gates[0], 1);
    umbra.CleanupUmbraTomeData(tome);

    // Random damage never crashes the loader: every mutation loads or is refused.
    std::mt19937 random(5u);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        if (random() % 5 == 0)
            bytes.resize(random() % bytes.size());
        Umbra::Tome* loaded = Umbra::TomeLoader::loadFromBuffer(bytes.data(), bytes.size());
        if (loaded->getStatus() == Umbra::kTomeOk)
        {
            for (int c = 0; c < loaded->getClusterCount(); ++c)
                for (uint32_t r = 0; r < loaded->getCell(c).referenceCount; ++r)
                {
                    ASSERT_LT(loaded->getReference(loaded->getCell(c).firstReference + r), static_cast<uint32_t>(loaded->getObjectCount()));
                }
        }
        Umbra::TomeLoader::freeTome(loaded);
    }
}

TEST_F(OcclusionTest, ASceneWithoutOcclusionDataStoresAnEmptyTome)
{
    EXPECT_EQ(Settings().GetUmbraTome(), nullptr);
    EXPECT_FALSE(Settings().ShouldWriteForBuild());
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    TestBoxRenderer& box = MakeBox(Vector3f(0, 0, 5));
    UpdatePass();
    EXPECT_EQ(Visible(camera, {&box}), (std::vector<bool>{true}));
    EXPECT_EQ(Scene().GetStaticObjectCount(), 0);
}
}  // namespace

namespace
{
TEST_F(OcclusionTest, SceneSettingsStoreTheTomeBytesAndReadThemBack)
{
    Umbra::BakeInput input;
    input.cells = {OcclusionBox(-1, -1, -1, 1, 1, 1)};
    input.objects = {{0, OcclusionBox(0, 0, 0, 0.5f, 0.5f, 0.5f)}};
    const std::vector<uint8_t> tome = Umbra::BakeTome(input, nullptr);
    dynamic_array<PPtr<Renderer>> renderers(kMemTempAlloc);
    renderers.push_back(PPtr<Renderer>(1234));
    Settings().SetUmbraTome(renderers, dynamic_array<PPtr<OcclusionPortal>>(kMemTempAlloc), tome.data(), tome.size());
    EXPECT_TRUE(Settings().ShouldWriteForBuild());
    const StoredObject stored = StoreObject(Settings());
    // The tome's bytes are stored as they were baked.
    EXPECT_NE(std::search(stored.bytes.begin(), stored.bytes.end(), tome.begin(), tome.end()), stored.bytes.end());

    SceneSettings* copy = static_cast<SceneSettings*>(Object::Produce(kSceneSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(ReadTolerantly(*copy, stored));
    ASSERT_NE(copy->GetUmbraTome(), nullptr);
    EXPECT_EQ(copy->GetObjectCount(), 1);
    EXPECT_EQ(copy->GetPVSObjectsArray().size(), 1u);
    EXPECT_EQ(copy->GetPVSObjectsArray()[0].GetInstanceID(), 1234);

    // Bytes of another format: the message, and the scene culls without occlusion data.
    std::vector<uint8_t> damaged = stored.bytes;
    const auto at = std::search(damaged.begin(), damaged.end(), tome.begin(), tome.end());
    (*at) = 'Q';
    StoredObject other = stored;
    other.bytes = damaged;
    {
        LogCapture log;
        ASSERT_TRUE(ReadTolerantly(*copy, other));
        EXPECT_EQ(copy->GetUmbraTome(), nullptr);
        EXPECT_TRUE(log.Contains("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data."));
    }
    DestroyObjectHighLevel(copy);

    // Without a tome an empty byte array is stored.
    Settings().SetUmbraTome(dynamic_array<PPtr<Renderer>>(kMemTempAlloc), dynamic_array<PPtr<OcclusionPortal>>(kMemTempAlloc), nullptr, 0);
    EXPECT_FALSE(Settings().ShouldWriteForBuild());
    const StoredObject empty = StoreObject(Settings());
    EXPECT_LT(empty.bytes.size(), stored.bytes.size() - tome.size() + 1);
}

TEST_F(OcclusionTest, OcclusionAreasScaleTheirExtentsAndHaveNoEffect)
{
    Vezod::GameObject& volume = MakeGameObject("Transform", nullptr);
    QueryTransform(volume)->SetLocalScale(Vector3f(2, -4, 1));
    QueryTransform(volume)->SetPosition(Vector3f(1, 0, 0));
    std::string error;
    OcclusionArea* area = static_cast<OcclusionArea*>(AddComponent(volume, kOcclusionAreaClassID, nullptr, &error));
    ASSERT_NE(area, nullptr) << error;
    area->Reset();
    const Vector3f extents = area->GetGlobalExtents();
    EXPECT_FLOAT_EQ(extents.x, 1.0f);
    EXPECT_FLOAT_EQ(extents.y, 2.0f);
    EXPECT_FLOAT_EQ(extents.z, 0.5f);
    EXPECT_FLOAT_EQ(area->GetGlobalCenter().x, 1.0f);
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    TestBoxRenderer& box = MakeBox(Vector3f(0, 0, 5));
    UpdatePass();
    EXPECT_EQ(Visible(camera, {&box}), (std::vector<bool>{true}));
}
}  // namespace

namespace
{
TEST_F(OcclusionTest, LocalLightsPassTheBufferAndShadowedOnesTheLightQuery)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, -5));
    camera.SetFar(100.0f);
    TestBoxRenderer& box = MakeBox(Vector3f(0, 0, 5));
    UpdatePass();
    Umbra::BakeInput input;
    input.cells = {OcclusionBox(-10, -5, -10, 10, 5, 10)};
    input.objects = {{0, BoxAround(Vector3f(0, 0, 5), 0.5f)}};
    const std::vector<uint8_t> tome = Umbra::BakeTome(input, nullptr);
    dynamic_array<PPtr<Renderer>> renderers(kMemTempAlloc);
    renderers.push_back(PPtr<Renderer>(&box));
    Settings().SetUmbraTome(renderers, dynamic_array<PPtr<OcclusionPortal>>(kMemTempAlloc), tome.data(), tome.size());
    Scene().BeginCameraRender();
    CullResults results;
    camera.Cull(results);
    SyncFenceCullResults(results);
    ASSERT_TRUE(results.cullingOutput.useUmbraOcclusionBuffer);

    // 0: no shadows, outside the baked cells but in view: the buffer keeps it.
    // 1: the same with shadows: the light query drops it (it touches no reached cell).
    // 2: shadows, in the camera's cell. 3: no shadows, behind the camera.
    const Vector4f spheres[4] = {{0, 0, 50, 2}, {0, 0, 50, 2}, {0, 0, 3, 2}, {0, 0, -40, 2}};
    const int shadows[4] = {0, 1, 1, 0};
    uint32_t indices[4] = {0, 1, 2, 3};
    IndexList visible;
    visible.indices = indices;
    visible.size = visible.reservedSize = 4;
    LocalLightCullJobData data = {};
    data.cullingParameters = &results.sceneCullParameters;
    data.spheres = spheres;
    data.shadowFlags = shadows;
    data.visibleLights = &visible;
    BlockRange range = {0, 4, 1};
    GetIUmbra()->OcclusionCullLocalLights(data, range);
    ASSERT_EQ(range.rangeSize, 2u);
    EXPECT_EQ(indices[0], 2u);
    EXPECT_EQ(indices[1], 0u);
}
}  // namespace

namespace
{
TEST_F(OcclusionTest, ShadowCastersComeFromTheCellsTheCameraReaches)
{
    CullResults results;
    TestBoxRenderer* nearBox = nullptr;
    TestBoxRenderer* farBox = nullptr;
    CullTwoClosedRooms(results, nearBox, farBox);
    ASSERT_TRUE(results.cullingOutput.useUmbraOcclusionBuffer);

    IUmbra& umbra = *GetIUmbra();
    Umbra::ShadowCullerExt* culler = umbra.CreateShadowCuller();
    EXPECT_EQ(umbra.BuildMaskShadowCuller(culler, results.cullingOutput.umbraVisibility, results.sceneCullParameters, Vector3f(0, -1, 0),
                                          Vector3f(0, 0, 0), 0),
              0);
    uint32_t storage[4] = {};
    ASSERT_EQ(StaticCastersKept(culler, results.sceneCullParameters, storage), 1);
    EXPECT_EQ(storage[0], 0u);
    IndexList casters;
    casters.indices = storage;
    casters.reservedSize = 4;
    ShadowCullingJobData job;
    job.shadowCuller = culler;
    job.output = &casters;
    // Dynamic boxes: kept when they touch a reached cell or lie outside every cell.
    const AABB dynamicBounds[3] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(0, 0, 25), Vector3f(1, 1, 1)),
                                   AABB(Vector3f(0, 0, 80), Vector3f(1, 1, 1))};
    SceneCullingParameters parameters = results.sceneCullParameters;
    parameters.renderers[kDynamicRenderers] = RendererCullData(dynamicBounds, nullptr, 3);
    job.parameters = &parameters;
    job.listIndex = kDynamicRenderers;
    BlockRange dynamicRange = {0, 3, 1};
    ASSERT_EQ(umbra.CullShadowCastersWithUmbraThreaded(job, dynamicRange, 0), 2);
    EXPECT_EQ(storage[0], 0u);
    EXPECT_EQ(storage[1], 2u);
    umbra.DeleteShadowCuller(culler);
}
}  // namespace

namespace
{
// Room A (reached from the camera) and room B (never reached, no gate), one
// static caster in each. A caster in B stays when its shadow, swept along the
// light's direction of travel, falls into A or onto a visible dynamic receiver.
TEST_F(OcclusionTest, ShadowCastersStayWhenTheirShadowFallsIntoTheView)
{
    CullResults results;
    TestBoxRenderer* nearBox = nullptr;
    TestBoxRenderer* farBox = nullptr;
    CullTwoClosedRooms(results, nearBox, farBox);
    ASSERT_TRUE(results.cullingOutput.useUmbraOcclusionBuffer);

    // A visible receiver below both rooms, outside every cell, under the far box.
    const Vector3f receiver[2] = {Vector3f(-1, -30, 19), Vector3f(1, -20, 21)};
    const struct
    {
        const char* name;
        Vector3f direction;
        int receivers;
        uint32_t kept;
    } cases[] = {
        {"down, no receiver", Vector3f(0, -1, 0), 0, 1},
        {"towards room A", Vector3f(0, 0, -1), 0, 2},
        {"away from room A", Vector3f(0, 0, 1), 0, 1},
        {"down onto the receiver", Vector3f(0, -1, 0), 1, 2},
        {"up, away from the receiver", Vector3f(0, 1, 0), 1, 1},
    };
    IUmbra& umbra = *GetIUmbra();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Umbra::ShadowCullerExt* culler = umbra.CreateShadowCuller();
        EXPECT_EQ(umbra.BuildMaskShadowCuller(culler, results.cullingOutput.umbraVisibility, results.sceneCullParameters,
                                              c.direction, receiver[0], c.receivers),
                  0);
        uint32_t storage[4] = {};
        EXPECT_EQ(StaticCastersKept(culler, results.sceneCullParameters, storage), static_cast<int>(c.kept));
        EXPECT_EQ(storage[0], 0u);
        if (c.kept == 2)
        {
            EXPECT_EQ(storage[1], 1u);
        }
        umbra.DeleteShadowCuller(culler);
    }
}
}  // namespace

// The runtime manager's inputs over real lights, render settings, materials
// and scene-mapping records on the recording device: the light digests and
// the lights sent to the kit, the environment cube in its colour modes, the
// material digests, terrain chunk scheduling, the quick emission change and
// the debug overlay's selection.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "External/Enlighten/EnlightenSolver.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/GI/Enlighten/GIInputHashes.h"
#include "Runtime/GI/Enlighten/LightInputs.h"
#include "Runtime/GI/Enlighten/OverlayManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Tests/GI/GITestScenes.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
using namespace Enlighten;

// Gives each test a recording device, fresh light and render settings, a box room precomputed and
// written to disk, and a runtime manager. The manager starts without a scene mapping: a test that
// needs the room's system in the kit calls MapSystem first.
struct InputsFixture : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // Class registration is global to the process, so it is skipped when another suite has
        // already done it.
        const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(kLightmapSettingsClassID);
        if (slot == nullptr || slot->registerClass == nullptr)
            RegisterAllClasses();
        Object::InitializeAllClasses();
        // The flag outlives the suite, so a repeated run in the same process does not install the
        // message handlers twice.
        static bool s_Handlers = false;
        if (!s_Handlers)
        {
            // Lights refresh their cached placement from their transform's messages.
            s_Handlers = true;
            LogCapture quiet;
            Vezod::GameObject::InitializeMessageIdentifiers();
            RenderSettings::InitializeClass();
            Light::InitializeClass();
            Vezod::GameObject::InitializeMessageHandlers();
        }
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
    }

    TemporaryFolder folder{"gi-inputs"};
    std::unique_ptr<RecordingGfxDevice> device{new RecordingGfxDevice()};
    // Both settings pointers are borrowed. The objects are destroyed in TearDown through their ids
    // in made.
    LightmapSettings* settings = nullptr;
    RenderSettings* render = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> manager;
    std::vector<Enlighten::PrecomputeQuad> quads = BoxRoom(2);
    // Ties the floor to a renderer: SetUp stamps it on quad 0 and MapSystem puts it in the
    // renderer's record, so a change to that renderer reaches the floor alone.
    Geo::GeoGuid floorInstance = TestGuid(0xf1, 0x0f);
    PrecomputedSystem system;
    // Names the system's files on disk. It is separate from the system's guid, by which the kit
    // knows it.
    Hash128 dataHash = TestHash(0x5b);
    // Ids rather than pointers, so an object that is already gone looks up as null in TearDown and
    // is skipped.
    std::vector<int> made;

    void SetUp() override
    {
        SetGfxDevice(device.get());
        // Must come before the precompute, which carries the instance into the system's data.
        quads[0].instance = floorInstance;
        system = PrecomputeSystem(TestGuid(0x11, 0x22), quads, {});
        settings = static_cast<LightmapSettings*>(Make(kLightmapSettingsClassID));
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        render = static_cast<RenderSettings*>(Make(kRenderSettingsClassID));
        render->Reset();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, render);
        // A failure here skips the test body, but TearDown still runs, so it has to cope with a
        // manager that was never created.
        ASSERT_TRUE(WriteSystemFiles(folder.Path(), dataHash, system));
        // Created last, once the device, both settings and the files it will load are in place.
        manager.reset(new EnlightenRuntimeManager(4));
    }
    void TearDown() override
    {
        // The manager goes first, while the settings and the device it works with still exist.
        manager.reset();
        // The context's pointers are cleared before the objects behind them are destroyed, so no
        // lookup can find a dead settings object.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        for (int id : made)
            if (Object* object = Object::IDToPointer(id))
            {
                // A game object is destroyed as a hierarchy, which takes its components along.
                // That is why MakeLight records the lamp's id but not its light's.
                if (object->GetClassID() == kGameObjectClassID)
                    DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
                else
                    DestroySingleObject(object);
            }
        SetGfxDevice(nullptr);
    }

    // Every object made here is noted for TearDown, so tests must not destroy the result
    // themselves.
    Object* Make(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        made.push_back(object->GetInstanceID());
        return object;
    }

    // One system in one atlas; the renderer, when given, is its first record.
    void MapSystem(Object* renderer = nullptr)
    {
        EnlightenSceneMapping mapping;
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 32;
        atlas.firstSystemId = 0;
        mapping.GetSystemAtlases().push_back(atlas);
        EnlightenSystemInformation info;
        // The two hashes do different jobs: the first is the system's guid, used to find it in the
        // kit, and the second leads to its files in the folder.
        info.inputSystemHash = GuidToHash128(system.core.header.guid);
        info.radiositySystemHash = dataHash;
        if (renderer)
        {
            EnlightenRendererInformation record;
            record.renderer = PPtr<Object>(renderer->GetInstanceID());
            record.instanceHash = GuidToHash128(floorInstance);
            mapping.GetRenderers().push_back(record);
            // The record just added is number 0, so a size of 1 gives the system that single
            // record. Without a renderer the system has none.
            info.rendererSize = 1;
        }
        mapping.GetSystems().push_back(info);
        // The lookup tables are derived from the arrays, so they are built after the last record
        // is added and before the mapping is handed over.
        mapping.BuildRemapTables();
        settings->SetEnlightenSceneMapping(mapping);
        // Loads the mapped system from the folder. The files were written by SetUp under dataHash.
        manager->SyncRuntimeData(folder.Path());
    }

    Light& MakeLight(LightType type, const Vector3f& position, const Vector3f& euler = Vector3f(0, 0, 0))
    {
        Vezod::GameObject* gameObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
        made.push_back(gameObject->GetInstanceID());
        QueryTransform(*gameObject)->SetPosition(position);
        // Callers give degrees and the conversion takes radians: 90 becomes about 1.5708.
        QueryTransform(*gameObject)->SetLocalRotation(EulerToQuaternion(euler * (3.14159265f / 180.0f)));
        Light& light = *static_cast<Light*>(gameObject->QueryComponentImplementation(kLightClassID));
        light.SetType(type);
        return light;
    }

    // The kit's state as its commands left it: they run on its command
    // thread, beside the frame.
    HLRTManager& Kit()
    {
        HLRTManager& kit = *manager->GetUpdateManager();
        // Waits for the commands queued so far. A later Update queues more, so tests call Kit()
        // again after each one instead of keeping the reference.
        kit.FlushCommands();
        return kit;
    }
};

TEST_F(InputsFixture, ADirectionalLightsPositionDoesNotCountButAPointLightsDoes)
{
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(50, 30, 0));
    Light& lamp = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    const Hash128 sunBefore = ComputeHashForLight(sun), lampBefore = ComputeHashForLight(lamp);
    QueryTransform(*sun.GetGameObjectPtr())->SetPosition(Vector3f(10, 5, -3));
    // A step of 0.01 is enough to change the digest, so positions are not rounded coarsely before
    // they are hashed.
    QueryTransform(*lamp.GetGameObjectPtr())->SetPosition(Vector3f(1.01f, 2, 3));
    EXPECT_EQ(ComputeHashForLight(sun), sunBefore);
    EXPECT_NE(ComputeHashForLight(lamp), lampBefore);
    const Hash128 turned = ComputeHashForLight(sun);
    // These angles are radians, passed straight to the conversion, unlike the degrees MakeLight
    // takes.
    QueryTransform(*sun.GetGameObjectPtr())->SetLocalRotation(EulerToQuaternion(Vector3f(0.2f, 0.5f, 0.0f)));
    EXPECT_NE(ComputeHashForLight(sun), turned) << "a turn counts";
    const Hash128 white = ComputeHashForLight(lamp);
    // The digest is taken again after the move, so the difference checked next comes from the
    // colour alone.
    lamp.SetColor(ColorRGBAf(1, 0.5f, 0.5f, 1));
    EXPECT_NE(ComputeHashForLight(lamp), white);
}

// The light record's fields, by light type.
TEST_F(InputsFixture, LightRecordsFollowTheKitsConventions)
{
    // Each input is chosen so that its field has a value known by hand: a 90 degree cone, a
    // quarter turn, and one colour channel on each side of 1 and one at it.
    Light& spot = MakeLight(kLightSpot, Vector3f(1, 2, 3), Vector3f(90, 0, 0));
    spot.SetSpotAngle(90.0f);
    spot.SetRange(7.0f);
    spot.SetColor(ColorRGBAf(0.5f, 1.0f, 2.0f, 1.0f));
    spot.SetIntensity(1.0f);
    InputLight record = MakeEmptyInputLight();
    ASSERT_TRUE(ConvertToDynamicLight(spot, record, manager->GetFalloffTable()));
    EXPECT_EQ(record.m_Type, LIGHT_TYPE_SPOT_LIGHT);
    EXPECT_EQ(record.m_Enabled, 1);
    // The angle fields hold full cone angles in radians, so 90 degrees is pi / 2 = 1.5708.
    EXPECT_NEAR(record.m_CosOuterAngle, 1.5708f, 1e-4f);
    // 2 atan(tan(45 degrees) x 0.71875) = 2 atan(0.71875).
    EXPECT_NEAR(record.m_CosInnerAngle, 2.0 * std::atan(0.71875), 1e-6);
    EXPECT_EQ(record.m_Radius, 7.0f);
    EXPECT_FLOAT_EQ(record.m_Position[3], 1.0f);
    // Turned 90 degrees about x, the forward axis points down.
    EXPECT_NEAR(record.m_Direction[1], -1.0f, 1e-5f);
    EXPECT_EQ(record.m_Direction[3], 0.0f);
    // The sRGB curve per channel: below 1, then the plain power from 1 on.
    EXPECT_NEAR(record.m_Colour[0], 0.21404f, 1e-4f);
    EXPECT_FLOAT_EQ(record.m_Colour[1], 1.0f);
    EXPECT_NEAR(record.m_Colour[2], std::pow(2.0f, 2.2f), 1e-4f);
    EXPECT_EQ(record.m_FalloffTable, manager->GetFalloffTable());

    Light& point = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    InputLight pointRecord = MakeEmptyInputLight();
    // A null falloff table is accepted: the conversion succeeds without one.
    ASSERT_TRUE(ConvertToDynamicLight(point, pointRecord, nullptr));
    EXPECT_EQ(pointRecord.m_Type, LIGHT_TYPE_POINT_LIGHT);
    // A point light has neither direction nor cone, so those fields stay at zero.
    EXPECT_EQ(pointRecord.m_Direction[0] + pointRecord.m_Direction[1] + pointRecord.m_Direction[2], 0.0f);
    EXPECT_EQ(pointRecord.m_CosOuterAngle, 0.0f);

    Light& area = MakeLight(kLightArea, Vector3f(0, 0, 0));
    InputLight areaRecord = MakeEmptyInputLight();
    EXPECT_FALSE(ConvertToDynamicLight(area, areaRecord, nullptr));
    // The refused light leaves the type at the empty record's -1, which tells it from a converted
    // one.
    EXPECT_EQ(areaRecord.m_Type, -1);
    // Without bounce a light adds nothing to indirect lighting, so even a type that converts is
    // refused.
    point.SetBounceIntensity(0.0f);
    EXPECT_FALSE(ConvertToDynamicLight(point, pointRecord, nullptr));
}

// Lights reach the kit once, change as a removal and an addition, and leave
// it when disabled; lights that cannot be converted are recorded, not sent.
TEST_F(InputsFixture, OnlyChangedLightsAreSent)
{
    MapSystem();
    Light& lamp = MakeLight(kLightPoint, Vector3f(0, 1, 0));
    // An area light counts as baked (mode 2): the realtime filter leaves it out.
    Light& area = MakeLight(kLightArea, Vector3f(0, 1, 0));
    Light& dark = MakeLight(kLightSpot, Vector3f(0, 1, 0));
    dark.SetBounceIntensity(0.0f);
    manager->Update();
    EXPECT_EQ(manager->GetLightInputs().size(), 2u) << "the lamp and the dark spot, recorded";
    EXPECT_EQ(area.GetLightmappingForBake(), 2);
    EXPECT_EQ(Kit().GetNumLights(), 1u);
    InputLight sent;
    // The kit knows a light by the guid made from its digest. Any change to the light therefore
    // gives it a new identity, which is why a change costs a removal and an addition.
    ASSERT_TRUE(Kit().FindLight(Hash128ToGuid(ComputeHashForLight(lamp)), sent));
    EXPECT_EQ(sent.m_Type, LIGHT_TYPE_POINT_LIGHT);
    // The command count shows traffic that the number of lights would hide, such as a light sent
    // again unchanged.
    const uint64_t commands = Kit().GetLightCommandCount();
    manager->Update();
    EXPECT_EQ(Kit().GetLightCommandCount(), commands) << "nothing changed, nothing sent";
    // Clearing forgets what was sent but sends no removal, so the next update adds a single
    // command for the lamp. The dark spot is recorded again and still costs none.
    manager->ClearInputs();
    manager->Update();
    EXPECT_EQ(Kit().GetLightCommandCount(), commands + 1) << "the inputs cleared, the unchanged lamp is sent again";
    EXPECT_EQ(manager->GetLightInputs().size(), 2u);
    const uint64_t resent = Kit().GetLightCommandCount();
    // Taken before the colour changes, since the old digest is the only way to ask the kit for the
    // old light.
    const Hash128 before = ComputeHashForLight(lamp);
    lamp.SetColor(ColorRGBAf(0.2f, 0.4f, 1.0f, 1.0f));
    manager->Update();
    EXPECT_EQ(Kit().GetLightCommandCount(), resent + 2) << "one removal, one update";
    EXPECT_FALSE(Kit().FindLight(Hash128ToGuid(before), sent));
    EXPECT_TRUE(Kit().FindLight(Hash128ToGuid(ComputeHashForLight(lamp)), sent));
    lamp.SetEnabled(false);
    manager->Update();
    EXPECT_EQ(Kit().GetNumLights(), 0u);
    // The record left is the dark spot: disabling the lamp removes it from both the kit and the
    // inputs.
    EXPECT_EQ(manager->GetLightInputs().size(), 1u);
}

TEST_F(InputsFixture, TheLightmappingFilterFollowsTheGISettings)
{
    MapSystem();
    Light& realtime = MakeLight(kLightPoint, Vector3f(0, 1, 0));
    Light& baked = MakeLight(kLightPoint, Vector3f(0, 1.5f, 0));
    baked.SetLightmapping(Light::kLightmappingBakedOnly);
    Light& none = MakeLight(kLightPoint, Vector3f(0, 0.5f, 0));
    none.SetLightmapping(0);
    // The guids are taken once, up front. None of the three lights changes below, so what the kit
    // holds depends on the filter alone.
    const Geo::GeoGuid realtimeGuid = Hash128ToGuid(ComputeHashForLight(realtime)), bakedGuid = Hash128ToGuid(ComputeHashForLight(baked)),
                       noneGuid = Hash128ToGuid(ComputeHashForLight(none));
    InputLight sent;
    // The values behave as a mask of light modes. A baked light of mode 2 is not in 4 but is in 7,
    // and 0 leaves only lights of mode 0.
    EXPECT_EQ(manager->GetLightsTypeFilter(), 4);
    manager->Update();
    EXPECT_TRUE(Kit().FindLight(realtimeGuid, sent));
    EXPECT_TRUE(Kit().FindLight(noneGuid, sent)) << "mode 0 passes every filter";
    EXPECT_FALSE(Kit().FindLight(bakedGuid, sent));
    // Without baked lightmaps realtime GI stands in for them: every mode.
    settings->GetGISettings().m_EnableBakedLightmaps = false;
    EXPECT_EQ(manager->GetLightsTypeFilter(), 7);
    Light& area = MakeLight(kLightArea, Vector3f(0, 2, 0));
    manager->Update();
    EXPECT_TRUE(Kit().FindLight(bakedGuid, sent));
    EXPECT_FALSE(Kit().FindLight(Hash128ToGuid(ComputeHashForLight(area)), sent)) << "an area light is recorded, never sent";
    // Four records but three lights in the kit: the wider filter now lets the area light in, yet
    // it still cannot be converted.
    EXPECT_EQ(manager->GetLightInputs().size(), 4u);
    settings->GetGISettings().m_EnableBakedLightmaps = true;
    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    EXPECT_EQ(manager->GetLightsTypeFilter(), 0);
    // Lights sent under the wider filter are withdrawn in this update, not merely left out of
    // later ones.
    manager->Update();
    EXPECT_TRUE(Kit().FindLight(noneGuid, sent));
    EXPECT_FALSE(Kit().FindLight(realtimeGuid, sent));
    EXPECT_FALSE(Kit().FindLight(bakedGuid, sent));
}

// The environment cube by ambient mode, sent when its digest changes, removed
// when nothing lights.
TEST_F(InputsFixture, TheEnvironmentIsSentOnceAndRemovedWhenDark)
{
    MapSystem();
    render->SetAmbientMode(RenderSettings::kAmbientFlat);
    render->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    render->SetAmbientIntensity(1.0f);
    manager->Update();
    int resolution = 0;
    std::vector<float> cube;
    ASSERT_TRUE(Kit().FindEmissiveEnvironment(manager->GetEnvironmentGuid(), resolution, cube));
    EXPECT_EQ(resolution, 8);
    // Eight by eight texels on six faces with four floats each, 1536 in all.
    ASSERT_EQ(cube.size(), 8u * 8u * 6u * 4u);
    for (size_t t = 0; t < cube.size(); t += 4)
    {
        // The flat colour goes through the curve unrounded. Rounding 0.5 to the byte 128 first, as
        // the three-colour mode does, would give about 0.216 and miss the tolerance.
        EXPECT_NEAR(cube[t], 0.214f, 1e-3f);
        EXPECT_EQ(cube[t + 3], 1.0f);
    }
    const Hash128 sent = manager->GetEnvironmentHash();
    EXPECT_NE(sent, Hash128());
    manager->Update();
    // An unchanged environment keeps its digest, and the digest is what decides whether the cube
    // is sent.
    EXPECT_EQ(manager->GetEnvironmentHash(), sent);
    // Three colours: the sky's red of 2 saturates its face at 255 before the
    // conversion, giving 1.
    render->SetAmbientMode(RenderSettings::kAmbientTrilight);
    render->SetAmbientSkyColor(ColorRGBAf(2.0f, 0.0f, 0.0f, 1.0f));
    render->SetAmbientGroundColor(ColorRGBAf(0.0f, 0.0f, 0.5f, 1.0f));
    manager->Update();
    ASSERT_TRUE(Kit().FindEmissiveEnvironment(manager->GetEnvironmentGuid(), resolution, cube));
    // Floats per face, 256. Face 2 starts at 512 and face 3 at 768, so the ground's blue is read
    // at 770.
    const size_t face = 8 * 8 * 4;
    EXPECT_FLOAT_EQ(cube[2 * face + 0], 1.0f) << "+Y is the sky";
    // 0.5 is the byte 128 before the conversion.
    EXPECT_FLOAT_EQ(cube[3 * face + 2], GIGammaToLinear(128.0f / 255.0f)) << "-Y is the ground";
    render->SetAmbientIntensity(0.0f);
    // The zero hash stands for no environment light at all. The update takes it as the order to
    // remove the cube.
    EXPECT_EQ(ComputeEnvironmentLightingHash(), Hash128());
    manager->Update();
    EXPECT_FALSE(Kit().FindEmissiveEnvironment(manager->GetEnvironmentGuid(), resolution, cube));
    EXPECT_EQ(manager->GetEnvironmentHash(), Hash128());
}

TEST_F(InputsFixture, EnvironmentDigestCases)
{
    // The sky is white here, so the zero digest can only come from the intensity.
    render->SetAmbientIntensity(0.0f);
    render->SetAmbientSkyColor(ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(ComputeEnvironmentLightingHash(), Hash128()) << "intensity 0";
    render->SetAmbientIntensity(1.0f);
    render->SetAmbientMode(RenderSettings::kAmbientFlat);
    render->SetAmbientSkyColor(ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(ComputeEnvironmentLightingHash(), Hash128()) << "black, even with alpha";
    render->SetAmbientSkyColor(ColorRGBAf(0.3f, 0.2f, 0.1f, 1));
    EXPECT_NE(ComputeEnvironmentLightingHash(), Hash128());
    // Realtime environment lighting applies only in its mode with realtime lightmaps.
    EXPECT_EQ(manager->ComputeHashForEnvironmentLighting(), ComputeEnvironmentLightingHash());
    // Mode 1 takes the environment away from realtime GI, so the manager reports no light although
    // the settings' own digest is still non-zero.
    settings->GetGISettings().m_EnvironmentLightingMode = 1;
    EXPECT_EQ(manager->ComputeHashForEnvironmentLighting(), Hash128());
    // Turning baked lightmaps off overrides the mode, which is still 1: realtime GI then has to
    // supply the environment as well.
    settings->GetGISettings().m_EnableBakedLightmaps = false;
    EXPECT_NE(manager->ComputeHashForEnvironmentLighting(), Hash128()) << "forced";
}

TEST_F(InputsFixture, MaterialDigestsCoverValuesNotTexturesNorOrder)
{
    auto name = [](const char* text) { return Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(text)); };
    Vezod::Material* a = static_cast<Vezod::Material*>(Make(kMaterialClassID));
    Vezod::Material* b = static_cast<Vezod::Material*>(Make(kMaterialClassID));
    a->GetSavedProperties().m_Floats[name("_Glossiness")] = 0.5f;
    a->GetSavedProperties().m_Colors[name("_Color")] = ColorRGBAf(1, 0, 0, 1);
    // The material's own id serves as the texture id. It only has to differ between the two
    // materials, since the digest leaves the texture out.
    a->GetSavedProperties().m_TexEnvs[name("_MainTex")].m_Texture = PPtr<Texture>(a->GetInstanceID());
    // The same values added the other way round, another texture in the slot.
    b->GetSavedProperties().m_TexEnvs[name("_MainTex")].m_Texture = PPtr<Texture>(b->GetInstanceID());
    b->GetSavedProperties().m_Colors[name("_Color")] = ColorRGBAf(1, 0, 0, 1);
    b->GetSavedProperties().m_Floats[name("_Glossiness")] = 0.5f;
    EXPECT_EQ(gi::ComputeAllPropsHash(a), gi::ComputeAllPropsHash(b));
    EXPECT_NE(gi::ComputeAllPropsHash(a), Hash128());
    // Tiling belongs to the slot's values and is hashed, even though the slot's texture is not.
    b->GetSavedProperties().m_TexEnvs[name("_MainTex")].m_Scale = Vector2f(2, 2);
    EXPECT_NE(gi::ComputeAllPropsHash(a), gi::ComputeAllPropsHash(b));
    // Puts the scale back, so that the next difference can come only from the shader keyword.
    b->GetSavedProperties().m_TexEnvs[name("_MainTex")].m_Scale = Vector2f(1, 1);
    b->SetShaderKeywords("_EMISSION");
    EXPECT_NE(gi::ComputeAllPropsHash(a), gi::ComputeAllPropsHash(b));
    // A null material gives the zero hash, so callers can hash an empty slot without checking it
    // first.
    EXPECT_EQ(gi::ComputeAllPropsHash(nullptr), Hash128());
    EXPECT_EQ(gi::ComputeMetaPassHash(a), Hash128()) << "no shader, no meta pass";
}

// Terrain chunk systems follow their main system row by row.
TEST_F(InputsFixture, TerrainChunksAreScheduledByTheirUVRectangle)
{
    // Only an id: no terrain object exists, and the scheduling works from the mapping's records
    // alone.
    const int terrain = 4242;
    EnlightenSceneMapping mapping;
    for (int i = 0; i < 16; ++i)
    {
        EnlightenSystemInformation info;
        info.rendererIndex = unsigned(i);
        info.rendererSize = 1;
        // The first byte differs for each system, 0x80 to 0x8f, so the guids in the sets compared
        // below are all distinct.
        info.inputSystemHash = TestHash(uint8_t(0x80 + i), 7);
        mapping.GetSystems().push_back(info);
        EnlightenRendererInformation record;
        record.renderer = PPtr<Object>(terrain);
        record.systemId = i;
        mapping.GetRenderers().push_back(record);
    }
    EnlightenTerrainChunksInformation chunks;
    // Systems follow the grid row by row from this one: column x of row y is system firstSystemId
    // + 4y + x.
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 4;
    chunks.numChunksInY = 4;
    mapping.GetTerrainChunks().push_back(chunks);
    mapping.BuildRemapTables();
    settings->SetEnlightenSceneMapping(mapping);
    struct Case
    {
        Rectf rect;
        std::vector<int> systems;
    };
    // The second rectangle spans 0.3 to 0.4, which is 1.2 to 1.6 in chunks: column 1, row 1,
    // system 4 + 1 = 5. The last two lie wholly outside the terrain, beyond and before it.
    const Case cases[] = {{Rectf(0, 0, 1, 1), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                          {Rectf(0.3f, 0.3f, 0.1f, 0.1f), {5}},
                          {Rectf(2, 2, 1, 1), {}},
                          {Rectf(-3, 0, 1, 1), {}}};
    for (const Case& c : cases)
    {
        // A new manager for each case starts with an empty update set, so chunks from the case
        // before cannot mix in.
        manager.reset(new EnlightenRuntimeManager(4));
        // The call succeeds even when the rectangle touches no chunk: true means the terrain is
        // known, not that something was scheduled.
        EXPECT_TRUE(manager->ScheduleTerrainMaterialUpdate(terrain, c.rect));
        std::set<Geo::GeoGuid, GuidOrder> expected;
        for (int s : c.systems)
            expected.insert(Hash128ToGuid(mapping.GetSystems()[size_t(s)].inputSystemHash));
        EXPECT_EQ(manager->GetMaterialUpdateSet(), expected) << c.rect.x << "," << c.rect.y;
    }
    // Without a chunk grid a terrain is scheduled as a renderer: one not in
    // the mapping is refused.
    EXPECT_FALSE(manager->ScheduleTerrainMaterialUpdate(99, Rectf(0, 0, 1, 1)));
}

// A renderer of the mapping changes its emission without a redraw: its
// system's emission texels change and the system is uploaded in the next
// update, where the kit's clusters take it.
TEST_F(InputsFixture, AQuickEmissionChangeReachesTheSolver)
{
    MeshRenderer* renderer = static_cast<MeshRenderer*>(Make(kMeshRendererClassID));
    // Maps the renderer as the floor's instance, which is why only the floor is expected to glow.
    MapSystem(renderer);
    ColorRGBAf orange(1.0f, 0.5f, 0.0f, 1.0f);
    // The change is made at once in the system's emission texels. The upload set only remembers
    // that the kit has not had them yet.
    EXPECT_TRUE(manager->FastUpdateEmissive(renderer, orange));
    EXPECT_EQ(manager->GetAlbedoUploadSet().size(), 1u);
    MeshRenderer* other = static_cast<MeshRenderer*>(Make(kMeshRendererClassID));
    EXPECT_FALSE(manager->FastUpdateEmissive(other, orange)) << "not in the scene mapping";
    EXPECT_FALSE(manager->FastUpdateEmissive(nullptr, orange));
    // Both ways of changing a material look the renderer up in the mapping, and both refuse one
    // that has no record there.
    EXPECT_FALSE(manager->ScheduleMaterialUpdate(other->GetInstanceID()));
    EXPECT_TRUE(manager->ScheduleMaterialUpdate(renderer->GetInstanceID()));
    manager->Update();
    // The update hands the waiting systems to the kit and empties the set, so they are not
    // uploaded again.
    EXPECT_TRUE(manager->GetAlbedoUploadSet().empty());
    const CpuSystem* solved = Kit().FindSystem(system.core.header.guid);
    ASSERT_NE(solved, nullptr);
    // The floor's four clusters (0 to 3) glow orange, linearised: (1, 0.214, 0).
    for (int c = 0; c < int(solved->GetClusterEmission().size() / 3); ++c)
    {
        // Emission is stored as three floats per cluster, so cluster 2 starts at 6.
        const float* e = &solved->GetClusterEmission()[size_t(c) * 3];
        if (c < 4)
        {
            EXPECT_NEAR(e[0], 1.0f, 0.01f) << c;
            EXPECT_NEAR(e[1], 0.214f, 0.01f) << c;
            EXPECT_EQ(e[2], 0.0f) << c;
        }
        else
            EXPECT_EQ(e[0] + e[1] + e[2], 0.0f) << c;
    }
}

// The overlay's selection steps through the scene mapping's records.
TEST_F(InputsFixture, TheOverlayCyclesThroughTheRecords)
{
    EnlightenSceneMapping mapping;
    EnlightenSystemInformation info;
    // The system covers all five records, starting at the first.
    info.rendererSize = 5;
    info.inputSystemHash = TestHash(0x31);
    mapping.GetSystems().push_back(info);
    // Kept in record order, so a cycle index can be turned into the instance expected to be
    // selected.
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i)
    {
        EnlightenRendererInformation record;
        ids.push_back(Make(kMeshRendererClassID)->GetInstanceID());
        record.renderer = PPtr<Object>(ids.back());
        mapping.GetRenderers().push_back(record);
    }
    mapping.BuildRemapTables();
    settings->SetEnlightenSceneMapping(mapping);
    OverlayManager overlay;
    overlay.SetRuntimeManager(manager.get());
    ASSERT_EQ(overlay.GetLightmapInstances().size(), 5u);
    EXPECT_EQ(overlay.GetTextureType(), 3);
    EXPECT_EQ(overlay.GetCycleInterval(), 2.0f);
    struct Step
    {
        int from, skip, to;
    };
    // Steps wrap in both directions and may exceed the count: 0 + 7 is 7, and 7 mod 5 is 2; 3 - 6
    // is -3, which wraps to 2.
    for (const Step& s : {Step{4, 1, 0}, Step{0, -1, 4}, Step{0, 7, 2}, Step{3, -6, 2}})
    {
        // From a cleared selection, skipping by n lands on record n. This sets the starting point
        // without carrying over the step before.
        overlay.Clear();
        overlay.DoCycleSkipInstances(s.from);
        ASSERT_EQ(overlay.GetCycleIndex(), s.from);
        overlay.DoCycleSkipInstances(s.skip);
        EXPECT_EQ(overlay.GetCycleIndex(), s.to) << s.from << " by " << s.skip;
        EXPECT_EQ(overlay.GetSelectedInstanceID(), ids[size_t(s.to)]);
    }
    // Every record is of the selected system: skipping systems finds no other.
    overlay.DoCycleSkipSystems(1);
    // The index stays where the last step of the loop left it, at 2.
    EXPECT_EQ(overlay.GetCycleIndex(), 2);
    // Cycle mode starts from a cleared selection at the first record; a pause
    // keeps the selection.
    overlay.SetCycleMode(true);
    EXPECT_TRUE(overlay.GetCycleMode());
    // Record 0 rather than 2 shows that entering cycle mode drops the earlier selection.
    EXPECT_EQ(overlay.GetSelectedInstanceID(), ids[0]);
    overlay.SetPaused(true);
    overlay.DoCycleSkipInstances(0);
    EXPECT_EQ(overlay.GetSelectedInstanceID(), ids[0]);
    overlay.SetCycleMode(false);
    // Leaving cycle mode clears the selection, even while paused; id 0 means nothing is selected.
    EXPECT_EQ(overlay.GetSelectedInstanceID(), 0);
}
}  // namespace

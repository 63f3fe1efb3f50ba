// The player's whole start-up, frames and shutdown in one process, on a bundle
// that holds the bundled demo game: the settings managers and the first scene
// are loaded as the demo describes them, frames run, and shutdown leaves no
// object behind. One test per binary: start-up and shutdown are once per process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Platform/Linux/Player/PlayerMain.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Loop/PlayerManagerAccess.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Engine/SystemInfo/EngineVersion.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Animator/AnimatorControllerPlayable.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Animator/Assets/Avatar.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"
#include "Runtime/Sprites/BillboardBatchManager.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Sprites/LineRenderer.h"
#include "Runtime/Sprites/TrailRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The particle module's frame hooks, counted around the module's own.
PlayerLoopHook s_ParticlesBegin;
PlayerLoopHook s_ParticlesEnd;
int s_ParticleBegins;
int s_ParticleEnds;
void CountParticlesBegin()
{
    ++s_ParticleBegins;
    s_ParticlesBegin();
}
void CountParticlesEnd()
{
    ++s_ParticleEnds;
    s_ParticlesEnd();
}

// Game objects by name, with the name of their transform's parent ("" at the root).
std::map<std::string, std::string> SceneHierarchy()
{
    std::map<std::string, std::string> hierarchy;
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(kGameObjectClassID, gameObjects, false);
    for (Object* object : gameObjects)
    {
        Vezod::GameObject& gameObject = *static_cast<Vezod::GameObject*>(object);
        // Engine helpers hidden from the hierarchy (the renderers' identity
        // transform) are not the scene's.
        if ((gameObject.GetHideFlags() & 1) != 0)
            continue;
        Transform* transform = static_cast<Transform*>(gameObject.QueryComponentTransform());
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        hierarchy[gameObject.GetName()] = parent != nullptr ? parent->GetGameObjectPtr()->GetName() : "";
    }
    return hierarchy;
}
}

TEST(PlayerBoot, DemoGameStartsRunsAndShutsDown)
{
    PlayerBundle bundle("Boot");
    bundle.AddDemoData(bundle.Path() + "/Contents/Resources/Data");
    const char* argv[] = {"vezod-player", "-batchmode"};
    SetupArgv(2, argv);
    if (!FileSystemIsMounted())
        FileSystem::Start();
    SetApplicationPath(bundle.Path());

    LogCapture log;
    ASSERT_EQ(SelectDataFolder(), bundle.Path() + "/Contents/Resources/Data");
    // The ordered set-up of the process entry (a failed step would end the
    // process with exit code 1).
    SetupVezodPlayer(true, 2, argv);
    EXPECT_TRUE(IsEngineGraphicsInitialized());
    EXPECT_TRUE(GetScreenManager().GetAllowCursorLock());
    // A second start of the graphics half succeeds without doing anything.
    ASSERT_TRUE(InitializeEngineGraphics(true));
    const std::string versionLine = std::string("Initialize engine version: ") + GetEngineVersionText() + "\n";
    size_t version = log.Console().find(versionLine);
    ASSERT_NE(version, std::string::npos) << log.Console();
    EXPECT_EQ(log.Console().find(versionLine, version + 1), std::string::npos) << "printed twice";

    // The settings the demo's description gives.
    ASSERT_NE(GetPlayerSettingsPtr(), nullptr);
    EXPECT_EQ(GetPlayerSettingsPtr()->productName, "Vezod Demo");
    EXPECT_EQ(GetPlayerSettingsPtr()->companyName, "Vezod");
    ASSERT_NE(GetBuildSettingsPtr(), nullptr);
    EXPECT_EQ(PlayerGetSceneCount(), 1);
    EXPECT_EQ(PlayerGetLoadedSceneName(), "Orbits");
    ASSERT_NE(GetTimeManagerPtr(), nullptr);
    EXPECT_EQ(GetTimeManagerPtr()->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(GetTimeManagerPtr()->GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_EQ(GetScreenManager().GetWidth(), 640);

    // The first scene: its game objects with their hierarchy.
    std::map<std::string, std::string> expected = {{"Sun", ""},   {"Planet", "Sun"}, {"Moon", "Planet"}, {"Comet", ""},
                                                   {"Floor", ""}, {"CubeA", ""},     {"CubeB", ""},     {"Crate", ""},
                                                   {"Gate", ""},  {"Ears", ""},      {"Bell", ""}};
    expected.insert({{"Daylight", ""}, {"LampRed", ""}, {"LampGreen", ""}, {"LampBlue", ""}});
    expected.insert({"Eye", ""});
    expected.insert({{"Pendulum", ""}, {"Weight", ""}});
    expected.insert({"Mirror", ""});
    expected.insert({{"Walker", ""}, {"Wall", ""}});
    expected.insert({{"Car", ""}, {"WheelFL", "Car"}, {"WheelFR", "Car"}, {"WheelRL", "Car"}, {"WheelRR", "Car"}});
    expected.insert({"Flag", ""});
    expected.insert({{"Corner", ""}, {"Glass", ""}});
    expected.insert({"Screen", ""});
    expected.insert({{"ShadowStage", ""}, {"ShadowSpot", ""}, {"ShadowPoint", ""}, {"PaintedCube", ""}});
    expected.insert({{"Title", ""}, {"TitleEye", ""}, {"AnimatedCube", ""}, {"RefractingPane", ""}});
    expected.insert({"Panel", ""});
    expected.insert({{"BadgeEye", ""}, {"Badge", ""}});
    expected.insert({"PlayableGraph", ""});
    expected.insert({{"Ground2D", ""}, {"Coin", ""}});
    expected.insert({{"Sign", ""}, {"Road", ""}, {"CartWheelL", ""}, {"CartWheelR", ""}, {"Cart", ""}, {"Flag2D", ""}});
    expected.insert({"Wind", ""});
    expected.insert({{"Platform2D", ""}, {"Fan", ""}, {"Magnet", ""}});
    expected.insert({{"FountainFloor", ""}, {"FountainEye", "FountainFloor"}, {"FountainSpray", ""}, {"Fountain", ""}});
    expected.insert({{"GIFloor", ""}, {"GICeiling", ""}, {"GIRedWall", ""}, {"GIRightWall", ""}, {"GIBackWall", ""}, {"GIFrontWall", ""},
                     {"GILamp", ""}, {"GIEye", ""}});
    expected.insert({{"SmokeEye", ""}, {"SmokeFloor", ""}, {"Smoke", ""}});
    expected.insert({{"BillboardEye", ""}, {"SquareA", ""}, {"HouseA", ""}, {"SquareB", ""}, {"HouseB", ""}, {"SquareC", ""}, {"HouseC", ""},
                     {"Zigzag", ""}, {"TrailHead", ""}});
    expected.insert({"AnimationAssets", ""});
    expected.insert({{"TreePrefab", ""}, {"Terrain", ""}, {"TerrainEye", ""}});
    expected.insert({{"LODTreePrefab", ""}, {"LODTreeCrown", "LODTreePrefab"}, {"LODTreeFar", "LODTreePrefab"}});
    expected.insert({{"NetEye", ""}, {"NetCube", ""}});
    expected.insert({"Hud", ""});
    expected.insert({{"ProceduralCube", ""}, {"ProceduralEye", "ProceduralCube"}});
    expected.insert({{"Parcel", ""}, {"Ballast", ""}, {"CoinSquare", "Coin"}, {"ParcelSquare", "Parcel"}, {"BallastSquare", "Ballast"},
                     {"Corner2D", ""}, {"Corner2DEye", "Corner2D"}});
    expected.insert({{"NavYardWest", ""}, {"NavYardEast", ""}, {"FlagWest", ""}, {"FlagEast", ""}, {"LinkWest", ""}, {"LinkEast", ""},
                     {"NavLink", ""}, {"Boulder", ""}, {"AgentOne", ""}, {"AgentTwo", ""}, {"NavYard", ""}, {"NavEye", "NavYard"},
                     {"NavCrate", ""}});
    expected.insert({{"TurningStand", ""}, {"TurningCube", "TurningStand"}});
    expected.insert({{"WebQuad", ""}, {"WebEye", "WebQuad"}});
    expected.insert({"TransportEcho", ""});
    expected.insert({"AnimatorScripting", ""});
    expected.insert({{"SpriteSheet", ""}, {"SpriteEye", "SpriteSheet"}});
    expected.insert({"VRWatch", ""});
    expected.insert({"BehavingAnimator", ""});
    expected.insert({"LegacyAnimationScripting", ""});
    expected.insert({{"CurveArm", ""}, {"CurveArmBar", "CurveArm"}, {"CurveArmEye", "CurveArm"}});
    expected.insert({{"PoseArm", ""}, {"Upper", "PoseArm"}, {"Lower", "Upper"}, {"PoseArmEyes", "PoseArm"}, {"PoseArmEye", "PoseArmEyes"},
                     {"PoseArmLabelEye", "PoseArmEyes"}, {"PoseArmLabel", "PoseArm"}});
    expected.insert({"OnlineServices", ""});
    // The two trees beside the wind zone and their camera.
    expected.insert({{"ZoneTree", ""}, {"AssetTree", ""}, {"TreeEye", ""}});
    EXPECT_EQ(SceneHierarchy(), expected);
    // The procedural cube's material was linked and generated on the substance
    // thread before the scene started: nothing left in flight, its texture
    // holding generated pixels.
    ASSERT_NE(GetSubstanceSystemPtr(), nullptr);
    dynamic_array<Object*> procedurals(kMemTempAlloc);
    Object::FindObjectsOfType(kProceduralMaterialClassID, procedurals, false);
    ASSERT_EQ(procedurals.size(), 1u);
    const ProceduralMaterial& bricks = *static_cast<ProceduralMaterial*>(procedurals[0]);
    EXPECT_EQ(bricks.GetProceduralFlags() & kProceduralFlagBroken, 0u);
    EXPECT_EQ(bricks.GetPendingRebuilds(), 0);
    ASSERT_EQ(bricks.GetTextures().size(), 1u);
    const ProceduralTexture* diffuse = bricks.GetTextures()[0];
    ASSERT_NE(diffuse, nullptr);
    EXPECT_EQ(diffuse->GetUploadState(), kProceduralUploadGenerated);
    EXPECT_EQ(diffuse->GetDataWidth(), 16);
    // Its lights joined the light registry as the scene awoke, and its render
    // settings are the active ones: the shadowed daylight is the sun.
    ASSERT_NE(GetLightManagerPtr(), nullptr);
    // The sun, the three coloured lamps, the shadow demonstration's spot and
    // point lamps, and the GI room's lamp.
    EXPECT_EQ(GetLightManagerPtr()->GetLightCount(), 7u);
    EXPECT_EQ(GetLightManagerPtr()->GetLights(kLightPoint, 0).size(), 5u);
    ASSERT_NE(GetRenderSettingsPtr(), nullptr);
    EXPECT_TRUE(GetRenderSettingsPtr()->GetUseFog());
    EXPECT_EQ(GetRenderSettingsPtr()->GetFogMode(), RenderSettings::kFogExp2);
    EXPECT_EQ(GetRenderSettingsPtr()->GetAmbientMode(), RenderSettings::kAmbientTrilight);
    ASSERT_NE(GetRenderSettingsPtr()->GetSun(), nullptr);
    EXPECT_STREQ(GetRenderSettingsPtr()->GetSun()->GetName(), "Daylight");
    // The terrain's data awoke with its parts: 65 x 65 heights, the base map
    // of its four layers, the grass atlas, and the tree prefab as a mesh tree
    // with its material copies (this process draws no shader, so the far
    // image's shader is the run's business); its collider holds the height
    // field.
    dynamic_array<Object*> terrains(kMemTempAlloc);
    Object::FindObjectsOfType(kTerrainDataClassID, terrains, false);
    ASSERT_EQ(terrains.size(), 1u);
    TerrainData& terrain = *static_cast<TerrainData*>(terrains[0]);
    EXPECT_EQ(terrain.GetHeightmap().GetWidth(), 65);
    EXPECT_EQ(terrain.GetHeightmap().GetSize(), Vector3f(64, 8, 64));
    EXPECT_NE(terrain.GetSplatDatabase().GetBasemap(), nullptr);
    EXPECT_EQ(terrain.GetSplatDatabase().GetSplatPrototypes().size(), 4u);
    ASSERT_NE(terrain.GetDetailDatabase().GetAtlasTexture(), nullptr);
    EXPECT_EQ(terrain.GetDetailDatabase().GetDetailPrototypes().at(0).vertices.size(), 4u);
    ASSERT_EQ(terrain.GetTreeDatabase().GetPrototypes().size(), 2u);
    const TreeDatabase::Prototype& tree = terrain.GetTreeDatabase().GetPrototypes()[0];
    EXPECT_EQ(tree.type, TreeDatabase::Prototype::kMesh);
    ASSERT_EQ(tree.imposterMaterials.size(), 1u);
    EXPECT_NE(tree.imposterMaterials[0], nullptr);
    EXPECT_NE(tree.materials[0], nullptr);
    // The second, the LOD-group tree: its group's two levels, the billboard
    // renderer of the last one found, its bounds those of both renderers.
    const TreeDatabase::Prototype& lodTree = terrain.GetTreeDatabase().GetPrototypes()[1];
    EXPECT_EQ(lodTree.type, TreeDatabase::Prototype::kLODGroup);
    ASSERT_NE(static_cast<LODGroup*>(lodTree.lodGroup), nullptr);
    EXPECT_EQ(static_cast<LODGroup*>(lodTree.lodGroup)->GetLODCount(), 2);
    ASSERT_NE(static_cast<Renderer*>(lodTree.billboardRenderer), nullptr);
    EXPECT_STREQ(static_cast<Renderer*>(lodTree.billboardRenderer)->GetGameObject().GetName(), "LODTreeFar");
    EXPECT_TRUE(std::isfinite(lodTree.bounds.m_Extent.y) && lodTree.bounds.m_Extent.y > 0.0f);
    EXPECT_EQ(terrain.GetTreeDatabase().GetInstances().size(), 11u);
    EXPECT_NE(terrain.GetHeightmap().GetPxHeightField(), nullptr);
    // The terrain component that draws it joined the terrain manager with the
    // demo's settings, and casts no shadow onto the scene below.
    dynamic_array<Object*> components(kMemTempAlloc);
    Object::FindObjectsOfType(kTerrainClassID, components, false);
    ASSERT_EQ(components.size(), 1u);
    Terrain& component = *static_cast<Terrain*>(components[0]);
    EXPECT_STREQ(component.GetGameObject().GetName(), "Terrain");
    EXPECT_EQ(component.GetTerrainData().GetInstanceID(), terrain.GetInstanceID());
    EXPECT_EQ(component.GetHeightmapPixelError(), 1.0f);
    EXPECT_EQ(component.GetSplatMapDistance(), 45.0f);
    EXPECT_FALSE(component.GetCastShadows());
    ASSERT_NE(GetITerrainManager(), nullptr);
    ASSERT_EQ(GetITerrainManager()->GetActiveTerrains().size(), 1u);
    EXPECT_EQ(GetITerrainManager()->GetActiveTerrains().front(), &component);
    // Its own camera sees the terrain's layer alone and is stored off (a
    // headless run's screenshot turns it on for one frame of its own).
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(kCameraClassID, cameras, false);
    const Camera* terrainEye = nullptr;
    for (Object* object : cameras)
        if (std::string(static_cast<Camera*>(object)->GetGameObject().GetName()) == "TerrainEye")
            terrainEye = static_cast<Camera*>(object);
    ASSERT_NE(terrainEye, nullptr);
    EXPECT_FALSE(terrainEye->GetEnabled());
    EXPECT_EQ(terrainEye->GetCullingMask(), 1u << 10);
    ASSERT_GE(GetSceneManager().GetSceneCount(), 1);
    EXPECT_TRUE(GetSceneManager().GetSceneAt(0)->IsLoaded());

    // The navigation data: one layer of the floor's 4 x 4 tiles (-10 to 10 in
    // tiles of 8 from -16) and the yard's 2 x 2 tiles (its two platforms, -407
    // to -393 by -3 to 3, in the tiles from -408 and -400 by -8 and 0),
    // recorded under the first scene, whose surfaces are the floor's top and
    // the platforms'. The yard's two agents stand on it, its boulder and the
    // carving crate are registered obstacles, and its link is connected.
    ASSERT_NE(GetNavMeshSettingsPtr(), nullptr);
    EXPECT_EQ(GetNavMeshSettingsPtr()->GetSceneLayers(),
              (std::map<int, int>{{GetSceneManager().GetSceneAt(0)->GetHandle(), 1}}));
    ASSERT_NE(GetNavMeshManagerPtr(), nullptr);
    ASSERT_EQ(GetNavMeshManagerPtr()->GetLayers().size(), 1u);
    EXPECT_EQ(GetNavMeshManagerPtr()->GetLayers().begin()->second.m_TilePositions.size(), 20u);
    EXPECT_EQ(GetNavMeshManagerPtr()->GetInternalNavMesh()->getTileCount(), 20);
    NavMeshHit floorHit;
    ASSERT_TRUE(GetNavMeshManagerPtr()->SamplePosition(&floorHit, Vector3f(1, -4.5f, 1), Nav::dtQueryFilter(), 1.0f));
    EXPECT_NEAR(floorHit.position.y, -5.0f, 0.2f);
    ASSERT_TRUE(GetNavMeshManagerPtr()->SamplePosition(&floorHit, Vector3f(-395, 0.5f, 1), Nav::dtQueryFilter(), 1.0f));
    EXPECT_NEAR(floorHit.position.y, 0.0f, 0.2f);
    EXPECT_EQ(GetNavMeshManagerPtr()->GetAgentCount(), 2);
    EXPECT_EQ(GetNavMeshManagerPtr()->GetObstacleCount(), 2);
    ASSERT_EQ(GetNavMeshManagerPtr()->GetOffMeshLinkCount(), 1);

    // The demo has no particle system: the module's hooks still run every
    // frame on the empty list and leave no sync owed.
    s_ParticlesBegin = gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll;
    s_ParticlesEnd = gPlayerLoopCallbacks.ParticleSystemEndUpdateAll;
    ASSERT_NE(s_ParticlesBegin, nullptr);
    ASSERT_NE(s_ParticlesEnd, nullptr);
    gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll = &CountParticlesBegin;
    gPlayerLoopCallbacks.ParticleSystemEndUpdateAll = &CountParticlesEnd;
    for (int frame = 0; frame < 5; ++frame)
        PlayerLoop(true, true, nullptr);
    gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll = s_ParticlesBegin;
    gPlayerLoopCallbacks.ParticleSystemEndUpdateAll = s_ParticlesEnd;
    EXPECT_EQ(GetTimeManagerPtr()->GetFrameCount(), 5);
    EXPECT_EQ(s_ParticleBegins, 5);
    EXPECT_EQ(s_ParticleEnds, 5);
    // The fountain plays; its spray waits for the fountain's dying particles.
    EXPECT_EQ(gParticleSystemManager->activeSystems.size(), 1u);
    EXPECT_FALSE(gParticleSystemManager->needSync);
    // The floor, the two cubes, the glass pane, the movie's screen (a cube),
    // the lit stage the sun's shadows fall on, the painted cube hanging over
    // it and the refracting pane draw their meshes: each mesh renderer holds
    // its filter's mesh and has a node in the renderer scene after the frames'
    // update passes.
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindObjectsOfType(kMeshRendererClassID, renderers, false);
    std::map<std::string, std::string> drawn;
    for (Object* object : renderers)
    {
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
        drawn[renderer.GetGameObject().GetName()] = renderer.GetCachedMesh() != nullptr ? renderer.GetCachedMesh()->GetName() : "(none)";
        // An inactive object's renderer waits outside the scene until its
        // object is put on (the 2D corner's squares until their picture).
        EXPECT_EQ(renderer.IsInScene(), renderer.GetGameObject().IsActive()) << renderer.GetGameObject().GetName();
    }
    std::map<std::string, std::string> expectedDrawn = {{"CubeA", "Cube"}, {"CubeB", "Cube"}, {"Floor", "Floor"}, {"Glass", "Pane"}, {"Screen", "Cube"},
                                                        {"ShadowStage", "Stage"}, {"PaintedCube", "BigCube"}};
    // The cube its Animation component moves, the refracting pane and the
    // title's text mesh, which draws through a mesh renderer too (its mesh
    // unnamed).
    expectedDrawn.insert({"AnimatedCube", "AnimatedCube"});
    expectedDrawn.insert({"RefractingPane", "RefractingPane"});
    expectedDrawn.insert({"Title", ""});
    // The terrain's tree prefab, far from every camera.
    expectedDrawn.insert({"TreePrefab", "Trunk"});
    // The LOD-group tree's cube level, far below every camera.
    expectedDrawn.insert({"LODTreeCrown", "Trunk"});
    // The networked cube, far from the scene under its own camera.
    expectedDrawn.insert({"NetCube", "NetCube"});
    // The procedural cube, far from the rest.
    expectedDrawn.insert({"ProceduralCube", "Cube"});
    // The cube an Animator holds, in the sky above the animated one.
    expectedDrawn.insert({"TurningCube", "TurningCube"});
    // The downloaded picture's quad, far from the rest under its own camera.
    expectedDrawn.insert({"WebQuad", "WebQuad"});
    // The bar the curve arm's script scales, far below under its own camera.
    expectedDrawn.insert({"CurveArmBar", "ArmBar"});
    // The pose arm's two joints and its label's text mesh (unnamed), far
    // below under their own cameras.
    expectedDrawn.insert({{"Upper", "ArmJoint"}, {"Lower", "ArmJoint"}, {"PoseArmLabel", ""}});
    // The GI room's six rectangles, each its own mesh named after its object.
    for (const char* surface : {"GIFloor", "GICeiling", "GIRedWall", "GIRightWall", "GIBackWall", "GIFrontWall"})
        expectedDrawn.insert({surface, surface});
    // The 2D corner's squares, inactive with their camera until the corner's
    // picture.
    const std::map<std::string, std::string> waiting = {{"CoinSquare", "Square2D"}, {"ParcelSquare", "Square2D"}, {"BallastSquare", "SmallSquare2D"}};
    expectedDrawn.insert(waiting.begin(), waiting.end());
    // The navigation yard's platforms, flags, boulder and agents.
    expectedDrawn.insert({{"NavYardWest", "NavPlatform"}, {"NavYardEast", "NavPlatform"}, {"FlagWest", "NavMarker"}, {"FlagEast", "NavMarker"},
                          {"Boulder", "NavBoulder"}, {"AgentOne", "NavAgent"}, {"AgentTwo", "NavAgent"}});
    // The trees beside the wind zone: trunks.
    expectedDrawn.insert({{"ZoneTree", "Trunk"}, {"AssetTree", "Trunk"}});
    EXPECT_EQ(drawn, expectedDrawn);
    // Their Tree components; the second's wind asset loaded and holds its
    // wind with the tree wind manager.
    {
        dynamic_array<Object*> trees(kMemTempAlloc);
        Object::FindObjectsOfType(kTreeClassID, trees, false);
        EXPECT_EQ(trees.size(), 2u);
        dynamic_array<Object*> windAssets(kMemTempAlloc);
        Object::FindObjectsOfType(kSpeedTreeWindAssetClassID, windAssets, false);
        ASSERT_EQ(windAssets.size(), 1u);
        const SpeedTreeWind* wind = &static_cast<SpeedTreeWindAsset*>(windAssets[0])->GetWind();
        bool registered = false;
        for (const SpeedTreeWindManager::GlobalWind& entry : SpeedTreeWindManager::GetInstance()->GetGlobalWinds())
            registered = registered || entry.wind == wind;
        EXPECT_TRUE(registered);
    }
    // The turning cube's Animator, loaded with the controller, the avatar and
    // the culling mode its statement names, bound to its object (its script
    // plays a playable of its own on it); the scripted Animator's is the other.
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(kAnimatorClassID, animators, false);
    ASSERT_EQ(animators.size(), 4u);
    std::map<std::string, Animator*> animatorsByObject;
    for (Object* object : animators)
        animatorsByObject[static_cast<Animator*>(object)->GetGameObject().GetName()] = static_cast<Animator*>(object);
    ASSERT_EQ(animatorsByObject.count("TurningCube"), 1u);
    EXPECT_EQ(animatorsByObject.count("AnimatorScripting"), 1u);
    ASSERT_EQ(animatorsByObject.count("BehavingAnimator"), 1u);
    // The pose arm's Animator plays its two-layer controller.
    ASSERT_EQ(animatorsByObject.count("PoseArm"), 1u);
    ASSERT_NE(animatorsByObject["PoseArm"]->GetRuntimeAnimatorController(), nullptr);
    EXPECT_EQ(animatorsByObject["PoseArm"]->GetRuntimeAnimatorController()->GetName(), std::string("Arm"));
    // The behaving Animator's controller node holds its own clones of the
    // controller's two stored behaviours.
    {
        Animator& behaving = *animatorsByObject["BehavingAnimator"];
        ASSERT_NE(behaving.GetControllerPlayable(), nullptr);
        const StateMachineBehaviourVector& clones = behaving.GetControllerPlayable()->GetStateMachineBehaviours();
        const StateMachineBehaviourVector& stored = behaving.GetRuntimeAnimatorController()->GetBehaviours();
        ASSERT_EQ(clones.size(), 2u);
        ASSERT_EQ(stored.size(), 2u);
        for (size_t i = 0; i < clones.size(); ++i)
        {
            ASSERT_NE(static_cast<MonoBehaviour*>(clones[i]), nullptr) << i;
            EXPECT_NE(clones[i].GetInstanceID(), stored[i].GetInstanceID()) << i;
            EXPECT_EQ(clones[i]->GetHideFlags(), 61) << i;
            EXPECT_EQ(clones[i]->GetScriptClassName(), "StateAnnouncer") << i;
        }
    }
    const Animator& animator = *animatorsByObject["TurningCube"];
    EXPECT_EQ(animator.GetGameObject().GetName(), std::string("TurningCube"));
    ASSERT_NE(animator.GetRuntimeAnimatorController(), nullptr);
    EXPECT_EQ(animator.GetRuntimeAnimatorController()->GetName(), std::string("Locomotion"));
    ASSERT_NE(animator.GetAvatar(), nullptr);
    EXPECT_EQ(animator.GetAvatar()->GetName(), std::string("Machine"));
    EXPECT_EQ(animator.GetCullingMode(), Animator::kCullingNone);
    EXPECT_TRUE(animator.IsInitialized());
    // The six billboard renderers share the one batch of their two assets,
    // whose material they were handed when the billboard camera's script
    // had its camera render in frame 3. The zigzag holds the 7 positions its
    // script gave it, in its object's space; the trail, whose head the script
    // moves every frame, keeps a point of each of the 5 frames (its points
    // live 0.19 s).
    dynamic_array<Object*> billboards(kMemTempAlloc);
    Object::FindObjectsOfType(kBillboardRendererClassID, billboards, false);
    // The terrain's LOD-group tree's billboard level (on its prefab, which no
    // camera sees) is not among them.
    billboards.erase(std::remove_if(billboards.begin(), billboards.end(),
                                    [](Object* object) { return std::string(static_cast<BillboardRenderer*>(object)->GetGameObject().GetName()) == "LODTreeFar"; }),
                     billboards.end());
    ASSERT_EQ(billboards.size(), 6u);
    // Its asset draws with a material of its own: a batch of its own.
    EXPECT_EQ(GetBillboardBatchManager().GetBatchCount(), 2u);
    ASSERT_GE(static_cast<BillboardRenderer*>(billboards[0])->GetAssetIndex(), 0);
    const int cornerBatch = GetBillboardBatchManager().GetAssetData(static_cast<BillboardRenderer*>(billboards[0])->GetAssetIndex()).batchIndex;
    std::map<int, int> billboardAssets;
    for (Object* object : billboards)
    {
        BillboardRenderer& billboard = *static_cast<BillboardRenderer*>(object);
        ASSERT_GE(billboard.GetAssetIndex(), 0) << billboard.GetGameObject().GetName();
        ++billboardAssets[billboard.GetAssetIndex()];
        EXPECT_EQ(GetBillboardBatchManager().GetAssetData(billboard.GetAssetIndex()).batchIndex, cornerBatch);
        EXPECT_NE(billboard.GetBatchMaterial(), nullptr) << billboard.GetGameObject().GetName();
        EXPECT_EQ(billboard.GetBatchMaterial(), static_cast<BillboardRenderer*>(billboards[0])->GetBatchMaterial());
    }
    EXPECT_EQ(billboardAssets.size(), 2u);
    dynamic_array<Object*> lines(kMemTempAlloc), trails(kMemTempAlloc);
    Object::FindObjectsOfType(kLineRendererClassID, lines, false);
    Object::FindObjectsOfType(kTrailRendererClassID, trails, false);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(trails.size(), 1u);
    EXPECT_EQ(static_cast<LineRenderer*>(lines[0])->GetPositions().size(), 7u);
    EXPECT_FALSE(static_cast<LineRenderer*>(lines[0])->GetUseWorldSpace());
    EXPECT_EQ(static_cast<TrailRenderer*>(trails[0])->GetPointCount(), 5u);
    // Those, the flag cloth's skinned mesh renderer, the sprite renderer
    // the badge's script adds, the fountain's two particle renderers, the
    // billboards, the zigzag, the trail and the legacy smoke's renderer, and
    // the LOD-group tree's billboard level; not the 2D corner's waiting
    // squares.
    EXPECT_EQ(Vezod::GetRendererScene().GetNodeCount(), static_cast<int>(expectedDrawn.size() - waiting.size()) + 4 + 8 + 1 + 1);
    // The smoke's emitter is listed and has been emitting.
    dynamic_array<Object*> emitters(kMemTempAlloc);
    Object::FindObjectsOfType(kEllipsoidParticleEmitterClassID, emitters, false);
    ASSERT_EQ(emitters.size(), 1u);
    ParticleEmitter* smoke = static_cast<ParticleEmitter*>(emitters[0]);
    EXPECT_TRUE(smoke->IsListed());
    EXPECT_GT(smoke->GetParticleCount(), 0u);

    SetPlayerQuitRequested(true);
    ASSERT_TRUE(GetPlayerQuitRequested());
    EXPECT_TRUE(PlayerCleanup(false));
    EXPECT_FALSE(IsEngineGraphicsInitialized());
    // Without graphics their clean-up has nothing to do and still succeeds.
    EXPECT_TRUE(CleanupEngineGraphics());
    EXPECT_EQ(Object::GetLoadedObjectCount(), 0u);
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    SetApplicationPath(std::string());
    SetupArgv(0, nullptr);
}

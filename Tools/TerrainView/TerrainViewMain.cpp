// vezod-terrain-view: terrains drawn by cameras through the real culling and
// render loop on the GL core device made off screen, each picture written as
// PNG with --out DIR, and for every camera what the terrain renderer did: its
// error scale and finest level, the patches drawn per level, their edge masks,
// the draws queued and the triangles drawn against the full grid's.
//   demo    the demo's terrain (formula heights, four painted layers, grass)
//           at the default pixel error of 5, from the side;
//   full    the same with a pixel error of 0 drawn with a normals shader,
//           without its grass and trees:
//           every patch at the finest level, the picture held against the
//           full grid drawn by plain GL (each channel within 2);
//   seam    two ridged terrains side by side as neighbours, seen from below
//           at a pixel error of 2: no pixel inside the full grids'
//           silhouette may show the clear colour (a crack).
//   CAMERA  "x,y,z,pitch,yaw,error" (degrees, pixels): the demo terrain from
//           there, printed and written like the others.
// Ends with "vezod-terrain-view: ok" when every check held.
//
// Run with SDL_VIDEODRIVER=offscreen (or a display).
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Terrain/Support/TerrainReference.h"
#include "Tools/DataFolderBuilder/ToolGraphics.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
// The picture has 19200 pixels; the thresholds in the views are fractions of that number.
const int kWidth = 160, kHeight = 120;
// Raised by Check and by a failed shader setup; anything but zero makes the tool exit with 1.
int s_Failures = 0;
// Null without --out, and then no picture is written.
const char* s_OutDir = nullptr;
// Instance IDs, not pointers: the views destroy their terrains themselves, and RunAll's cleanup
// can then see that such an ID no longer leads to an object.
std::vector<int> s_Objects;

// Prints the result and counts a failure but does not stop, so the later checks and views still
// run.
void Check(bool condition, const std::string& what)
{
    printf("  %s %s\n", condition ? "ok    " : "FAILED", what.c_str());
    if (!condition)
        ++s_Failures;
}

// Records an object for the cleanup at the end of RunAll and hands it straight back, so it can
// wrap the call that makes it. Null passes through unrecorded.
template<class T>
T* Keep(T* object)
{
    if (object != nullptr)
        s_Objects.push_back(object->GetInstanceID());
    return object;
}

// The text is set before the awake, so the shader wakes with its source in place. RunAll's cleanup
// destroys it.
Shader* MakeShader(const std::string& text)
{
    Shader* shader = Keep(static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    shader->Reset();
    shader->SetScript(text, false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return shader;
}

// The terrain's shaders, findable by name as in a player.
bool UseTerrainShaders()
{
    ScriptMapper* mapper = Keep(static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    // The mapper becomes the context's script mapper before the shaders are added to it; RunAll
    // takes the pointer out again once the mapper is destroyed.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    for (int i = 0; i < TerrainBuild::kTerrainShaderFileCount; ++i)
    {
        std::string text, error;
        // The first file that cannot be read ends the setup. What was made so far is already in
        // s_Objects and is cleaned up as usual.
        if (!TerrainBuild::ReadTerrainShader(TerrainBuild::kTerrainShaderFiles[i], text, error))
        {
            fprintf(stderr, "vezod-terrain-view: %s\n", error.c_str());
            return false;
        }
        Shader* shader = MakeShader(text);
        // Needs the graphics device, so this function has to run after
        // StartOffscreenGLCoreForTools.
        if (!shader->IsSupported())
        {
            fprintf(stderr, "vezod-terrain-view: %s is not supported on this device\n", TerrainBuild::kTerrainShaderFiles[i].name);
            return false;
        }
        mapper->AddShader(*shader);
    }
    return true;
}

TerrainData& DemoData(const char* name, double offsetX)
{
    // The data, its layer textures and the grass texture are all kept, so they outlive the terrain
    // placed over them and go in RunAll's cleanup.
    TerrainData& data = *Keep(TerrainBuild::MakeTerrainData(name));
    Texture2D* layers[4];
    const ColorRGBA32 colors[4][2] = {{ColorRGBA32(70, 140, 50, 255), ColorRGBA32(90, 160, 60, 255)},
                                      {ColorRGBA32(120, 110, 100, 255), ColorRGBA32(140, 130, 120, 255)},
                                      {ColorRGBA32(200, 180, 120, 255), ColorRGBA32(215, 195, 135, 255)},
                                      {ColorRGBA32(235, 235, 240, 255), ColorRGBA32(250, 250, 255, 255)}};
    for (int i = 0; i < 4; ++i)
        layers[i] = Keep(TerrainBuild::MakeCheckerTexture("Layer", 32, colors[i][0], colors[i][1], 4));
    Texture2D* grass = Keep(TerrainBuild::MakeCheckerTexture("Grass", 16, ColorRGBA32(60, 200, 60, 255), ColorRGBA32(40, 160, 40, 255), 2));
    TerrainBuild::BuildDemoTerrain(data, layers, grass, nullptr);
    if (offsetX != 0.0)
        TerrainBuild::SetFormulaHeights(data, 65, TerrainBuild::kDemoTerrainSize,
                                        [offsetX](double x, double z) { return TerrainBuild::DemoHeight(x + offsetX, z); });
    return data;
}

// Ridges rougher than the demo's hills, so that patches of several levels
// meet within a few metres of a camera.
double Ridges(double x, double z)
{
    // For x from 0 to 128, the span of the two terrains side by side, this stays between 0.5 and
    // 8.06 (3 ± 2.5, plus at most 2.56), inside RidgeData's height of 10.
    return 3.0 + 1.6 * std::sin(0.23 * x) * std::cos(0.19 * z) + 0.9 * std::sin(0.7 * x + 0.31 * z) + 0.02 * x;
}

// The offset continues the ridges across terrains: the left one's last column and the right one's
// first, made with offset 64, both evaluate Ridges(64, z), so the shared edge has equal heights.
// No layers are set, since the seam view draws with its own material.
TerrainData& RidgeData(const char* name, double offsetX)
{
    TerrainData& data = *Keep(TerrainBuild::MakeTerrainData(name));
    TerrainBuild::SetFormulaHeights(data, 65, Vector3f(64, 10, 64), [offsetX](double x, double z) { return Ridges(x + offsetX, z); });
    return data;
}

// With a null material the terrain keeps its default material type. The data must already have its
// heights. The game object is kept, though the views normally destroy it themselves.
Terrain& PlaceTerrain(TerrainData& data, const Vector3f& position, Vezod::Material* custom)
{
    Vezod::GameObject* object = Keep(CreateGameObject("Terrain", "Transform", "Terrain", nullptr));
    QueryTransform(*object)->SetPosition(position);
    Terrain& terrain = *static_cast<Terrain*>(object->QueryComponentImplementation(kTerrainClassID));
    if (custom != nullptr)
    {
        // The template and the custom type are set together, so that the terrain is drawn with the
        // given material.
        terrain.SetMaterialTemplate(PPtr<Vezod::Material>(custom));
        terrain.SetMaterialType(Terrain::kCustom);
    }
    terrain.SetTerrainData(PPtr<TerrainData>(&data));
    terrain.SetCastShadows(false);
    return terrain;
}

// Angles are in degrees and the error in pixels. The name picks the view in RunAll and becomes
// part of the picture's file name. Views are built with brace lists in this field order, so moving
// a field means changing those too.
struct View
{
    std::string name;
    Vector3f position;
    float pitch, yaw, pixelError;
};

// Needs six numbers separated by commas and leaves the view untouched when there are fewer. Text
// after the sixth number is ignored, though it stays in the name.
bool ParseCamera(const char* text, View& view)
{
    float v[6];
    if (sscanf(text, "%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return false;
    view.name = text;
    view.position = Vector3f(v[0], v[1], v[2]);
    view.pitch = v[3];
    view.yaw = v[4];
    view.pixelError = v[5];
    return true;
}

// One camera with its own render target. The constructor makes both, Draw renders a frame and
// reads it back, and the destructor detaches the target. A terrain has to be placed before Draw to
// be in the picture, and the camera has terrain records to ask for only after it.
class Frame
{
public:
    explicit Frame(const View& view) : m_View(view)
    {
        m_Target = Keep(static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Target->Reset();
        // Size and depth format are set before Create, which makes the surfaces from them.
        m_Target->SetWidth(kWidth);
        m_Target->SetHeight(kHeight);
        m_Target->SetDepthFormat(kDepthFormat24);
        m_Target->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Target->Create();
        Vezod::GameObject* object = Keep(CreateGameObject("Eye", "Transform", "Camera", nullptr));
        Transform& transform = *QueryTransform(*object);
        transform.SetPosition(view.position);
        const Quaternionf pitch = AxisAngleToQuaternion(Vector3f(1, 0, 0), view.pitch * 3.14159265f / 180.0f);
        const Quaternionf yaw = AxisAngleToQuaternion(Vector3f(0, 1, 0), view.yaw * 3.14159265f / 180.0f);
        // The pitch applies first, about the X axis, and then the yaw about the vertical, so the
        // horizon stays level. A positive pitch looks down: 25 for the demo camera above the
        // terrain, −35 for the seam camera below it.
        transform.SetRotation(yaw * pitch);
        m_Camera = static_cast<Camera*>(object->QueryComponentImplementation(kCameraClassID));
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(500.0f);
        m_Camera->SetClearFlags(2);
        // Magenta is the marker IsClearColor looks for, and the reference renderer is cleared to
        // the same colour.
        m_Camera->SetBackgroundColor(ColorRGBAf(1, 0, 1, 1));
        m_Camera->SetTargetTexture(m_Target);
    }
    // The camera object lives on in s_Objects until the final cleanup, so it is taken off its
    // target here and no longer draws into it when later views render.
    ~Frame() { m_Camera->SetTargetTexture(nullptr); }

    // RGBA rows, bottom first.
    const std::vector<uint8_t>& Draw()
    {
        GfxDevice& device = *GetGfxDevice();
        device.BeginFrame();
        // Draws the cameras that have a target texture, between the device's begin and end of
        // frame.
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        device.EndFrame();
        // The capture reads from the active target, so this camera's is made active for the read
        // and released after it.
        RenderTexture::SetActive(m_Target);
        // 160 · 120 · 4 = 76800 bytes. The reference returned stays good while the Frame lives and
        // until its next Draw.
        m_Rgba.assign(size_t(kWidth) * kHeight * 4, 0);
        device.CaptureScreenshot(0, 0, kWidth, kHeight, m_Rgba.data());
        RenderTexture::SetActive(nullptr);
        if (s_OutDir != nullptr)
        {
            // A camera typed on the command line has commas in its name: "1,2,3,4,5,6" is written
            // as terrain-1_2_3_4_5_6.png. A picture that cannot be written counts as a failed
            // check.
            std::string file = m_View.name;
            for (char& c : file)
                if (c == ',' || c == '/')
                    c = '_';
            const std::string path = std::string(s_OutDir) + "/terrain-" + file + ".png";
            Check(WriteScreenshotPNG(path, kWidth, kHeight, m_Rgba.data()), "wrote " + path);
        }
        return m_Rgba;
    }
    Camera& GetCamera() { return *m_Camera; }

private:
    View m_View;
    RenderTexture* m_Target = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<uint8_t> m_Rgba;
};

// What the camera's terrain renderers did this frame.
void PrintState(const char* name, Camera& camera, const std::vector<Terrain*>& terrains)
{
    // Ordered maps, so levels and masks print in rising order.
    std::map<int, int> byLevel, byMask;
    long long triangles = 0, full = 0;
    int draws = 0, detailDraws = 0;
    for (Terrain* terrain : terrains)
    {
        // A terrain without a record for this camera is left out of the sums, its share of the
        // full grid included.
        Terrain::CameraRenderers* record = terrain->GetRenderer(&camera, false);
        if (record == nullptr)
            continue;
        TerrainRenderer& renderer = *record->terrain;
        dynamic_array<Vezod::Material*> splats(kMemTempAlloc);
        terrain->GetMaterials(splats);
        detailDraws += record->details->GetLastDrawCount();
        const Heightmap& heightmap = terrain->GetTerrainData()->GetHeightmap();
        // Two triangles for each square between samples: 65 × 65 samples give 2 · 64 · 64 = 8192.
        full += 2LL * (heightmap.GetWidth() - 1) * (heightmap.GetHeight() - 1);
        printf("  %s terrain %d: error scale %.2f, finest level %d\n", name, terrain->GetInstanceID(), renderer.GetLodScale(),
               renderer.GetMaximumLodLevel());
        for (const QuadTreeNode& node : renderer.GetNodes())
        {
            if (node.state != QuadTreeNode::kNodeDrawn)
                continue;
            // The mask is worked out on a copy, so the renderer's own nodes stay as the frame left
            // them.
            QuadTreeNode copy = node;
            const int mask = renderer.CalculateEdgeMask(copy);
            ++byLevel[node.level];
            ++byMask[mask];
            // One draw per splat pass near, one with the base map far.
            draws += (node.flags & QuadTreeNode::kNodeNear) != 0 ? int(splats.size()) : 1;
            // Counts the bits set among the mask's four edges.
            const int bits = (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1) + ((mask >> 3) & 1);
            // An index count divided by three: 480 triangles for mask 0 and 8 more for each bit,
            // up to 512 for mask 15. Sixteen patches of 512 make the 8192 of a 65 × 65 grid.
            triangles += (1440 + 24 * bits) / 3;
        }
    }
    std::string levels, masks;
    for (const auto& entry : byLevel)
        levels += " " + std::to_string(entry.first) + ":" + std::to_string(entry.second);
    for (const auto& entry : byMask)
        masks += " " + std::to_string(entry.first) + ":" + std::to_string(entry.second);
    // The percentage is 0 when no terrain had a record, which avoids a division by zero. The
    // triangles are the ground's alone; grass appears only as its draw count.
    printf("  %s patches by level%s; masks%s; patch draws %d, detail draws %d; triangles %lld of the full grid's %lld (%.1f%%)\n", name,
           levels.c_str(), masks.c_str(), draws, detailDraws, triangles, full, full > 0 ? 100.0 * double(triangles) / double(full) : 0.0);
}

// Each grid is moved to its terrain's world position, so the camera's world-to-clip matrix can be
// used on it directly.
std::vector<terrainref::Grid> Grids(const std::vector<Terrain*>& terrains)
{
    std::vector<terrainref::Grid> grids;
    for (Terrain* terrain : terrains)
    {
        const Vector3f p = terrain->GetPosition();
        const float origin[3] = {p.x, p.y, p.z};
        grids.push_back(terrainref::MakeFullGrid(terrain->GetTerrainData()->GetHeightmap(), origin));
    }
    return grids;
}

// An exact match on red, green and blue; alpha is not looked at.
bool IsClearColor(const uint8_t* p)
{
    return p[0] == 255 && p[1] == 0 && p[2] == 255;
}

void DemoView(const View& view)
{
    printf("camera %s: the demo's terrain at pixel error %g\n", view.name.c_str(), view.pixelError);
    Terrain& terrain = PlaceTerrain(DemoData("Demo", 0.0), Vector3f(0, 0, 0), nullptr);
    terrain.SetHeightmapPixelError(view.pixelError);
    Frame frame(view);
    const std::vector<uint8_t>& rgba = frame.Draw();
    // Has to come after Draw, because it reports on the nodes that frame left behind.
    PrintState(view.name.c_str(), frame.GetCamera(), {&terrain});
    int painted = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        painted += IsClearColor(&rgba[i]) ? 0 : 1;
    // A tenth of the picture, 1920 pixels, must show something other than the clear colour.
    Check(painted > kWidth * kHeight / 10, "the terrain shows (" + std::to_string(painted) + " pixels)");
    // The terrain goes now, or the next view's camera would draw it as well. Its data and textures
    // stay until the cleanup in RunAll.
    DestroyObjectHighLevel(&terrain.GetGameObject());
}

void FullView(Shader& normals)
{
    // The camera is fixed here; the view queued by main for "full" carries only the name.
    const View view = {"full", Vector3f(32, 18, 10), 55.0f, 0.0f, 0.0f};
    printf("camera %s: every patch at the finest level, against the full grid\n", view.name.c_str());
    Vezod::Material* material = Keep(Vezod::Material::CreateMaterial(normals, 0));
    Terrain& terrain = PlaceTerrain(DemoData("Full", 0.0), Vector3f(0, 0, 0), material);
    terrain.SetHeightmapPixelError(0.0f);
    // The ground alone: the grid drawn by plain GL has no grass.
    terrain.SetDrawTreesAndFoliage(false);
    Frame frame(view);
    const std::vector<uint8_t> rgba = frame.Draw();
    PrintState(view.name.c_str(), frame.GetCamera(), {&terrain});
    bool finest = true;
    // Nodes that were not drawn themselves are passed over, whatever their level.
    for (const QuadTreeNode& node : terrain.GetRenderer(&frame.GetCamera(), false)->terrain->GetNodes())
        finest = finest && (node.state != QuadTreeNode::kNodeDrawn || node.level == 0);
    Check(finest, "every drawn patch is at level 0");
    terrainref::Renderer reference;
    std::string error;
    // The program comes from the same shader text as the material, so both pictures colour a
    // surface point alike and differences come from the geometry. A reference that cannot start
    // counts as a failed check.
    if (!reference.Init(terrainref::CoreProgramOf(terrainref::kNormalsShader), kWidth, kHeight, error))
    {
        Check(false, "the reference: " + error);
        return;
    }
    // The camera's background colour, so that empty pixels compare equal too.
    const float clear[4] = {1, 0, 1, 1};
    reference.Draw(Grids({&terrain}), frame.GetCamera().GetWorldToClipMatrix().m_Data, clear);
    // The largest difference in red, green or blue over the picture. The bytes are widened to int
    // first, so 3 against 5 gives 2, which still passes.
    int worst = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(rgba[i + size_t(c)]) - int(reference.Pixels()[i + size_t(c)])));
    Check(worst <= 2, "every channel of every pixel within 2 of the full grid's (worst " + std::to_string(worst) + ")");
    DestroyObjectHighLevel(&terrain.GetGameObject());
}

void SeamView(Shader& normals)
{
    // The camera stands below the ground at x = 60, 4 m from the shared edge at x = 64, looking up
    // and turned slightly towards it, so a gap between patches would show the clear colour.
    const View view = {"seam", Vector3f(60, -1.5f, 6), -35.0f, 10.0f, 2.0f};
    printf("camera %s: two neighbouring terrains from below\n", view.name.c_str());
    Vezod::Material* material = Keep(Vezod::Material::CreateMaterial(normals, 0));
    Terrain& left = PlaceTerrain(RidgeData("Left", 0.0), Vector3f(0, 0, 0), material);
    Terrain& right = PlaceTerrain(RidgeData("Right", 64.0), Vector3f(64, 0, 0), material);
    // Each terrain is told about the other: the right one in the left one's third place, the left
    // one in the right one's first. This lets the edge masks take the neighbour's level into
    // account.
    left.SetNeighbors(nullptr, nullptr, &right, nullptr);
    right.SetNeighbors(&left, nullptr, nullptr, nullptr);
    left.SetHeightmapPixelError(view.pixelError);
    right.SetHeightmapPixelError(view.pixelError);
    Frame frame(view);
    const std::vector<uint8_t> rgba = frame.Draw();
    PrintState(view.name.c_str(), frame.GetCamera(), {&left, &right});
    terrainref::Renderer reference;
    std::string error;
    if (!reference.Init(terrainref::CoreProgramOf(terrainref::kNormalsShader), kWidth, kHeight, error))
    {
        Check(false, "the reference: " + error);
        return;
    }
    const float clear[4] = {1, 0, 1, 1};
    reference.Draw(Grids({&left, &right}), frame.GetCamera().GetWorldToClipMatrix().m_Data, clear);
    // A pixel counts as inside only when the 13 × 13 block around it is covered in the reference.
    // Near the silhouette coarser patches may rightly differ from the full grid, and this keeps
    // such pixels from passing for cracks. Starting the loops at the margin also keeps the block
    // within the picture.
    const int margin = 6;
    int inside = 0, cracks = 0;
    for (int y = margin; y < kHeight - margin; ++y)
        for (int x = margin; x < kWidth - margin; ++x)
        {
            // Both block loops stop at the first clear pixel found.
            bool all = true;
            for (int dy = -margin; dy <= margin && all; ++dy)
                for (int dx = -margin; dx <= margin && all; ++dx)
                    all = !IsClearColor(&reference.Pixels()[(size_t(y + dy) * kWidth + size_t(x + dx)) * 4]);
            if (!all)
                continue;
            ++inside;
            cracks += IsClearColor(&rgba[(size_t(y) * kWidth + size_t(x)) * 4]) ? 1 : 0;
        }
    // Levels whose nodes were not drawn get an entry of 0 as well, so the entries above zero are
    // counted, not the map's size.
    std::map<int, int> levels;
    for (Terrain* terrain : {&left, &right})
        for (const QuadTreeNode& node : terrain->GetRenderer(&frame.GetCamera(), false)->terrain->GetNodes())
            levels[node.level] += node.state == QuadTreeNode::kNodeDrawn ? 1 : 0;
    int drawnLevels = 0;
    for (const auto& entry : levels)
        drawnLevels += entry.second > 0 ? 1 : 0;
    // Cracks open where patches of different levels meet; with a single level drawn the crack
    // check would prove nothing.
    Check(drawnLevels >= 2, "patches of several levels meet (" + std::to_string(drawnLevels) + ")");
    // A quarter of the picture, 4800 pixels out of the 148 · 108 = 15984 that can be tested, so
    // the crack check cannot pass on a nearly empty view.
    Check(inside > kWidth * kHeight / 4, "the terrains fill the view (" + std::to_string(inside) + " pixels inside)");
    Check(cracks == 0, "no clear pixel inside the full grids' silhouette (" + std::to_string(cracks) + ")");
    DestroyObjectHighLevel(&left.GetGameObject());
    DestroyObjectHighLevel(&right.GetGameObject());
}

// Sets up the classes, the device and the shaders, runs the views in the order given, and takes it
// all down in reverse dependency order. Returns 0 only when no check failed.
int RunAll(const std::vector<View>& cameras)
{
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    Rizuzev::ShaderPassContextStaticInitialize();
    // Shaders, textures and render targets made further down need this device, so without one
    // there is nothing to run.
    if (!StartOffscreenGLCoreForTools("vezod-terrain-view: no GL core device could be made"))
        return 1;
    if (GetLightManagerPtr() == nullptr)
        LightManager::InitializeClass();
    GetScreenManager().SetResolutionImmediate(kWidth, kHeight, false, 0);
    Shader::LoadDefaultShaders();
    // Lives on this function's stack, so it has to be unregistered before the function returns.
    TerrainManager manager;
    SetITerrainManager(&manager);
    printf("vezod-terrain-view: %dx%d, renderer %d\n", kWidth, kHeight, GetGfxDevice()->GetRenderer());
    if (UseTerrainShaders())
    {
        // One shader is shared by the full and seam views; it carries the same text the reference
        // renderer uses.
        Shader* normals = MakeShader(terrainref::kNormalsShader);
        for (const View& view : cameras)
        {
            if (view.name == "full")
                FullView(*normals);
            else if (view.name == "seam")
                SeamView(*normals);
            else
                DemoView(view);
        }
    }
    else
        ++s_Failures;
    // The views are done, so the terrain manager and the active target are let go before the
    // objects behind them are destroyed.
    SetITerrainManager(nullptr);
    RenderTexture::SetActive(nullptr);
    // Last made, first destroyed, so a terrain or camera goes before the data, textures and
    // shaders made ahead of it. IDs of objects already destroyed by a view lead to null and are
    // skipped.
    for (auto it = s_Objects.rbegin(); it != s_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
        {
            // A game object is destroyed together with its components, which were never recorded
            // themselves; other objects go singly.
            if (object->IsDerivedFrom(kGameObjectClassID))
                DestroyObjectHighLevel(object);
            else
                DestroySingleObject(object);
        }
    s_Objects.clear();
    // The mapper was among the objects just destroyed, so the context must not keep its pointer.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    // Pooled render buffers and vertex formats are released while the device still exists; the
    // device goes last.
    RenderBufferManager::CleanupRenderBufferManager();
    GetMeshVertexFormatManager().ReleaseAll();
    DestroyGfxDevice();
    if (s_Failures != 0)
    {
        printf("vezod-terrain-view: %d checks FAILED\n", s_Failures);
        return 1;
    }
    printf("vezod-terrain-view: ok\n");
    return 0;
}
}  // namespace

// Arguments are checked before any of the engine starts, so a wrong one costs only the usage text
// and exit code 2. Views run in the order typed and may repeat.
int main(int argc, char** argv)
{
    std::vector<View> cameras;
    for (int i = 1; i < argc; ++i)
    {
        View view;
        // May stand anywhere among the arguments and applies to all views. As the last argument,
        // with no folder after it, it falls through to the usage message.
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            s_OutDir = argv[++i];
        else if (strcmp(argv[i], "demo") == 0)
            cameras.push_back(View{"demo", Vector3f(-20, 20, -20), 25.0f, 45.0f, 5.0f});
        else if (strcmp(argv[i], "full") == 0 || strcmp(argv[i], "seam") == 0)
            cameras.push_back(View{argv[i], Vector3f(0, 0, 0), 0.0f, 0.0f, 0.0f});
        else if (ParseCamera(argv[i], view))
            cameras.push_back(view);
        else
        {
            fprintf(stderr, "usage: vezod-terrain-view [--out DIR] [demo | full | seam | x,y,z,pitch,yaw,error]...\n");
            return 2;
        }
    }
    // With no view named, the three built-in ones run, also when only --out was given.
    if (cameras.empty())
    {
        cameras.push_back(View{"demo", Vector3f(-20, 20, -20), 25.0f, 45.0f, 5.0f});
        cameras.push_back(View{"full", Vector3f(0, 0, 0), 0.0f, 0.0f, 0.0f});
        cameras.push_back(View{"seam", Vector3f(0, 0, 0), 0.0f, 0.0f, 0.0f});
    }
    // The memory manager and the registered initialisers have to be up before RunAll creates
    // objects, and the matching cleanup runs after RunAll has destroyed its objects and the
    // device.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const int result = RunAll(cameras);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}

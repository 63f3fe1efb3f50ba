// vezod-imposters: the far-tree atlas of three tree prototypes (a cube, a
// pyramid and a sphere from the data-folder builder's shapes, drawn with a
// shader showing their normals) on the GL core device made off screen.
//   --trees LIST  the prototypes instead, in order, comma-separated: a shape
//               of the data-folder builder (cube, pyramid, icosphere, with
//               :SIZE for the cube), or "lod" for a prefab with an LOD group
//               (the cube on one level), whose area stays empty
//   --shaders MESH BILLBOARD  the mesh prototypes' material draws with the
//               shader in the file MESH, whose "BillboardShader" dependency
//               is the one in BILLBOARD (the trees' far image is drawn with
//               it), instead of the normals shader
//   PITCH,YAW   a viewing direction in degrees (default 20,30 and 60,-45):
//               the atlas drawn for a camera turned so, then checked: the
//               layout against the sums worked again here, every area
//               showing its prototype and every texel outside the areas the
//               background colour, and a turn of 0.05 degrees drawing nothing
//               new; written as imposters-PITCH_YAW.png with --out DIR.
// Ends with "vezod-imposters: ok" when every check held.
//
// Run with SDL_VIDEODRIVER=offscreen (or a display).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Terrain/Support/TerrainReference.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/DataFolderBuilder/ToolGraphics.h"
#include "Tools/TerrainData/TerrainDataBuilder.h"

namespace
{
// Counted up by Check and read once at the end of RunAll, where any failure turns the exit code
// into 1.
int s_Failures = 0;
const char* s_OutDir = nullptr;
const char* s_TreeList = nullptr;
const char* s_MeshShaderFile = nullptr;
const char* s_BillboardShaderFile = nullptr;
// Instance ids of what Keep has seen, in order of creation. Ids are stored rather than pointers so
// that the teardown can look each one up and pass over an object that is already gone.
std::vector<int> s_Objects;

// A failed check is counted but stops nothing, so one run reports every failure. Code that cannot
// go on after one has to return by itself, as RunView does for unusable textures.
void Check(bool condition, const std::string& what)
{
    printf("  %s %s\n", condition ? "ok    " : "FAILED", what.c_str());
    if (!condition)
        ++s_Failures;
}

// Records an object for the teardown in RunAll and returns it, so it can wrap the call that
// creates it. Null passes through unrecorded, which lets MakePrefab test the result afterwards.
template<class T>
T* Keep(T* object)
{
    if (object != nullptr)
        s_Objects.push_back(object->GetInstanceID());
    return object;
}

struct View
{
    float pitch, yaw;
};

// Takes two numbers with one comma between them and nothing after. On failure the view may already
// hold a new pitch, so callers must use it only when this returns true.
bool ParseView(const char* text, View& view)
{
    char* end = nullptr;
    view.pitch = std::strtof(text, &end);
    // When strtof finds no number it leaves end at the start of the text, which is how a missing
    // pitch is told from a pitch of 0.
    if (end == text || *end != ',')
        return false;
    const char* second = end + 1;
    view.yaw = std::strtof(second, &end);
    // strtof also reads "inf" and "nan", which would make the rotations meaningless, so both
    // angles must be finite.
    return end != second && *end == '\0' && std::isfinite(view.pitch) && std::isfinite(view.yaw);
}

// A prefab far from the origin: the shape's mesh drawn with the material;
// with lod, an LOD group holding that renderer on its one level.
Vezod::GameObject* MakePrefab(const char* shape, float size, Vezod::Material& material, bool lod = false)
{
    MeshSpec spec;
    spec.shape = shape;
    spec.size = size;
    std::string error;
    // The mesh is kept separately from the game object: the mesh filter only refers to it, and the
    // teardown destroys it on its own.
    Object* mesh = Keep(MakeShapeMesh(spec, error));
    if (mesh == nullptr)
    {
        fprintf(stderr, "vezod-imposters: %s\n", error.c_str());
        return nullptr;
    }
    Vezod::GameObject* object = Keep(CreateGameObject(shape, "Transform", "MeshFilter", "MeshRenderer", nullptr));
    QueryTransform(*object)->SetPosition(Vector3f(5000, 0, 5000));
    static_cast<MeshFilter*>(object->QueryComponentImplementation(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(mesh)));
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(object->QueryComponentImplementation(kMeshRendererClassID));
    // The slot has to exist before material 0 can be put into it.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(MaterialReference(material.GetInstanceID()), 0);
    if (lod)
    {
        LODGroup* group = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
        group->Reset();
        LODGroup::LODArray levels(kMemTempAlloc);
        LODGroup::LOD level;
        level.screenRelativeHeight = 0.5f;
        LODGroup::LODRenderer entry;
        entry.renderer = PPtr<Renderer>(&renderer);
        level.renderers.push_back(entry);
        levels.push_back(level);
        // The level is filled in completely before it is handed over. The array uses temporary
        // memory and lives only in this block.
        group->SetLODArray(levels);
        // The group is not given to Keep. It belongs to the game object from here on, and that one
        // is already recorded.
        Vezod::GameObject::AddComponentInternal(*object, *group);
    }
    return object;
}

// Appends to the text instead of replacing it, so callers pass an empty string. An empty file
// counts as success; only a file that cannot be opened returns false.
bool ReadFile(const char* path, std::string& text)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[4096];
    // fread returns 0 at the end of the file, which ends the loop. A last, shorter block is
    // appended by its real length, so no stale buffer bytes get in.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    fclose(file);
    return true;
}

// A shader from its text, with the given shader among its dependencies.
Shader* MakeShader(const std::string& text, Shader* dependency)
{
    Shader* shader = Keep(static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    shader->Reset();
    if (dependency != nullptr)
    {
        // Before its text: the dependency is found from the first parse on.
        shader->SetShaderIsBaked(true);
        shader->GetDependencies().push_back(PPtr<Shader>(dependency));
    }
    // The order matters: dependencies first, then the text, then the awake call on the shader that
    // has both.
    shader->SetScript(text, false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return shader;
}

// One entry of the tree list. A size of 0 means none was given and is passed on to the mesh maker
// as it is. With lod set, the shape is the cube that goes on the group's one level.
struct TreeSpec
{
    std::string shape;
    float size;
    bool lod;
};

// Used twice on the same text: main calls it to accept or refuse the argument, RunAll to get the
// list. When it returns false, the trees before the bad item have already been added.
bool ParseTrees(const char* text, std::vector<TreeSpec>& trees)
{
    std::string list(text);
    // The bound includes the end of the text, so an empty list or a trailing comma produces an
    // empty item, and that is refused as an unknown shape. After the last item start is one past
    // the size and the loop ends.
    for (size_t start = 0; start <= list.size();)
    {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(start, end - start);
        // The whole item must be "lod". "lod:2" leaves the flag off and is refused below, because
        // a size is allowed only for the cube.
        TreeSpec tree = {item, 0.0f, item == "lod"};
        const size_t colon = item.find(':');
        if (colon != std::string::npos)
        {
            tree.shape = item.substr(0, colon);
            char* after = nullptr;
            tree.size = std::strtof(item.c_str() + colon + 1, &after);
            // "cube:2" gives size 2, while "cube:", "cube:2x", "cube:0" and "pyramid:2" are
            // refused. Writing the test as not greater than zero also catches NaN, for which every
            // comparison is false.
            if (tree.shape != "cube" || after == item.c_str() + colon + 1 || *after != '\0' || !(tree.size > 0.0f) || !std::isfinite(tree.size))
                return false;
        }
        if (tree.lod)
            tree.shape = "cube";
        else if (tree.shape != "cube" && tree.shape != "pyramid" && tree.shape != "icosphere")
            return false;
        trees.push_back(tree);
        start = end + 1;
    }
    return !trees.empty();
}

// The layout worked again: each prototype's share (its aspect ratio, at most
// 1, times 256, plus one texel) and the power of two nearest their sum.
int ExpectedWidth(const std::vector<TreeDatabase::Prototype>& prototypes, double& sum)
{
    // The sum goes back to the caller as well, because RunView divides by it to get each
    // prototype's part of the atlas.
    sum = 0.0;
    for (const TreeDatabase::Prototype& p : prototypes)
        sum += std::min(double(p.treeAspectRatio), 1.0) * 256.0 + 1.0;
    const int w0 = int(sum + 0.5);
    // Ends as the smallest power of two not below the rounded sum, so the nearest one is either
    // this or its half.
    int p = 1;
    while (p < w0)
        p *= 2;
    // Three trees of ratio 1 sum to 3 * 257 = 771. That is 259 above 512 and 253 below 1024, so
    // the width is 1024. Two sum to 514 and get 512. At equal distance, as for 768, the larger one
    // is taken.
    const int width = (w0 - p / 2 < p - w0) ? p / 2 : p;
    // Without prototypes the sum is 0 and the half of 1 would give a width of 0, so the result is
    // held to at least 1, and to at most 2048.
    return std::max(1, std::min(width, 2048));
}

// Checks one viewing direction from start to end. It makes its own ImposterRenderTexture, so the
// count of unchanged updates tested at the end belongs to this view alone. The viewer is shared
// between views, and only its rotation is set here.
void RunView(const View& view, TreeDatabase& trees, Camera& viewer)
{
    printf("view %g,%g (pitch, yaw in degrees)\n", view.pitch, view.yaw);
    ImposterRenderTexture imposters(trees);
    Check(imposters.IsUsable(), "render textures usable");
    if (!imposters.IsUsable())
        return;
    Transform& transform = *QueryTransform(viewer.GetGameObject());
    // Angles come in degrees and are turned into radians. The product y * p applies the pitch
    // about the x axis first and then the yaw about the vertical axis, so yaw does not tilt the
    // view.
    const auto turn = [&](float pitch, float yaw) {
        const Quaternionf p = AxisAngleToQuaternion(Vector3f(1, 0, 0), pitch * 3.14159265f / 180.0f);
        const Quaternionf y = AxisAngleToQuaternion(Vector3f(0, 1, 0), yaw * 3.14159265f / 180.0f);
        transform.SetRotation(y * p);
    };
    turn(view.pitch, view.yaw);
    imposters.UpdateImposters(viewer);
    float a = 0.0f, b = 0.0f;
    imposters.GetBillboardParams(a, b);
    printf("  billboard values: a %.5f, b %.5f\n", a, b);

    RenderTexture& atlas = *imposters.GetMipmappedTexture();
    const int W = atlas.GetWidth(), H = atlas.GetHeight();
    double sum = 0.0;
    const int expected = ExpectedWidth(trees.GetPrototypes(), sum);
    printf("  atlas %d x %d (shares sum to %.2f)\n", W, H, sum);
    Check(W == expected && H == 256, "atlas size " + std::to_string(W) + " x " + std::to_string(H) + ", worked again " + std::to_string(expected) + " x 256");

    // The capture reads from the active render target, so the atlas is made active for it and
    // released again right after.
    RenderTexture::SetActive(&atlas);
    std::vector<uint8_t> rgba(size_t(W) * H * 4, 0);
    GetGfxDevice()->CaptureScreenshot(0, 0, W, H, rgba.data());
    RenderTexture::SetActive(nullptr);
    // Works out to 51. Rounding is needed because the product may come out just below 51, and a
    // plain cast would then give 50.
    const uint8_t background = uint8_t(std::lround(0.2 * 255.0));
    const auto isBackground = [&](int x, int y) {
        const uint8_t* p = &rgba[(size_t(y) * W + size_t(x)) * 4];
        return p[0] == background && p[1] == background && p[2] == background && p[3] == 0;
    };
    // One entry per atlas column: the index of the prototype whose area covers it, or -1. The
    // stray check below looks only at the columns still at -1.
    std::vector<int> owner(size_t(W), -1);
    // Left edge of the current share as a fraction of the atlas width. The areas are expected side
    // by side in prototype order.
    double t = 0.0;
    for (size_t i = 0; i < imposters.GetAreas().size(); ++i)
    {
        const Rectf& area = imposters.GetAreas()[i];
        const TreeDatabase::Prototype& prototype = trees.GetPrototypes()[i];
        const double share = std::min(double(prototype.treeAspectRatio), 1.0) * 256.0 / sum;
        // An area is its share less one texel on each side. With three trees of ratio 1 in 1024
        // texels, a share is 256 / 771, about 0.33204, so the first area starts at 1 / 1024 and is
        // about 0.33008 wide.
        const bool placed = std::fabs(area.x - (t + 1.0 / W)) < 1e-5 && std::fabs(area.width - (share - 2.0 / W)) < 1e-5 && area.y == 0.0f && area.height == 1.0f;
        // Moves on by the share without its extra texel. The extra texels are in the sum, so the
        // shares add up to less than 1 and a strip at the right edge belongs to no tree: about 4
        // texels of 1024 in the example above.
        t += share;
        // Both edges are rounded to the nearest column, and x1 is exclusive. The first area of the
        // example runs from column 1 up to but not including 339.
        const int x0 = int(std::floor(area.x * W + 0.5f)), x1 = int(area.x * W + area.width * W + 0.5f);
        int drawn = 0;
        // The second bound keeps a misplaced area from indexing past the owner list and the
        // captured pixels, so a bad layout shows up as a failed check.
        for (int x = x0; x < x1 && x < W; ++x)
        {
            owner[size_t(x)] = int(i);
            for (int y = 0; y < H; ++y)
                drawn += isBackground(x, y) ? 0 : 1;
        }
        const Vezod::GameObject* prefab = prototype.prefab;
        // An LOD-group tree draws its own levels: its area stays empty.
        const bool lod = prototype.type == TreeDatabase::Prototype::kLODGroup;
        char line[256];
        snprintf(line, sizeof line, "prototype %zu (%s%s, ratio %.3f): area x %.5f width %.5f, texels %d to %d, %d drawn of %d", i,
                 prefab != nullptr ? prefab->GetName() : "?", lod ? ", LOD group" : "",
                 prototype.treeAspectRatio, area.x, area.width, x0, x1 - 1, drawn, (x1 - x0) * H);
        // A drawn tree must cover more than a fifth of its area: 338 columns of 256 rows are 86528
        // texels, so more than 17305 have to differ from the background. Position and coverage
        // share one check, and the line printed has the numbers for both.
        Check(placed && (lod ? drawn == 0 : drawn > (x1 - x0) * H / 5), line);
    }
    // Counts texels drawn in the gaps between areas and at the edges, which shows a tree spilling
    // out of its own area.
    int stray = 0;
    for (int x = 0; x < W; ++x)
        if (owner[size_t(x)] < 0)
            for (int y = 0; y < H; ++y)
                stray += isBackground(x, y) ? 0 : 1;
    Check(stray == 0, "outside the areas every texel is the background (" + std::to_string(stray) + " are not)");

    // Both turns are measured from the view's own pitch and do not add up. The last is therefore a
    // full degree away from the direction the atlas was first drawn for.
    turn(view.pitch + 0.05f, view.yaw);
    imposters.UpdateImposters(viewer);
    Check(imposters.GetUnchangedUpdates() == 1, "a turn of 0.05 degrees draws nothing new");
    turn(view.pitch + 1.0f, view.yaw);
    imposters.UpdateImposters(viewer);
    // The count has to stay at 1: another unchanged update would have raised it to 2, so an equal
    // count means this turn was not skipped.
    Check(imposters.GetUnchangedUpdates() == 1, "a turn of 1 degree draws the atlas again");

    // The pixels were captured before the two extra turns, so the file shows the view that was
    // asked for. 60,-45 is written as imposters-60_-45.png, and a failed write counts as a failed
    // check.
    if (s_OutDir != nullptr)
    {
        char name[64];
        snprintf(name, sizeof name, "imposters-%g_%g.png", view.pitch, view.yaw);
        const std::string path = std::string(s_OutDir) + "/" + name;
        Check(WriteScreenshotPNG(path, W, H, rgba.data()), "wrote " + path);
    }
}

// Brings up the object system, then the graphics device, then builds one scene shared by all
// views. Each view is checked in turn, and everything is taken down again before the result is
// given. Classes are registered before they are initialized, and both come before the first object
// is made.
int RunAll(const std::vector<View>& views)
{
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    Rizuzev::ShaderPassContextStaticInitialize();
    if (!StartOffscreenGLCoreForTools("vezod-imposters: no GL core device could be made"))
        return 1;
    // Created only when the class setup above has not already made one.
    if (GetLightManagerPtr() == nullptr)
        LightManager::InitializeClass();
    GetScreenManager().SetResolutionImmediate(64, 64, false, 0);
    Shader::LoadDefaultShaders();
    printf("vezod-imposters: renderer %d\n", GetGfxDevice()->GetRenderer());

    Shader* meshShader = nullptr;
    if (s_MeshShaderFile != nullptr)
    {
        std::string meshText, billboardText;
        // Testing the mesh file alone is enough to know that both names are set, because main
        // assigns the two together.
        if (!ReadFile(s_MeshShaderFile, meshText) || !ReadFile(s_BillboardShaderFile, billboardText))
        {
            fprintf(stderr, "vezod-imposters: cannot read %s or %s\n", s_MeshShaderFile, s_BillboardShaderFile);
            return 1;
        }
        // The billboard shader is made first, as the argument of the outer call, because the mesh
        // shader needs a finished object to list as its dependency.
        meshShader = MakeShader(meshText, MakeShader(billboardText, nullptr));
    }
    else
        meshShader = MakeShader(terrainref::kNormalsShader, nullptr);
    // All prefabs share this one material, so the trees differ in shape only.
    Vezod::Material* material = Keep(Vezod::Material::CreateMaterial(*meshShader, 0));
    TerrainData& data = *Keep(TerrainBuild::MakeTerrainData("Imposters"));
    // A flat terrain, as the function returns 0 at every point. It is needed because the tree
    // database under test belongs to a terrain data object.
    TerrainBuild::SetFormulaHeights(data, 33, Vector3f(32, 4, 32), [](double, double) { return 0.0; });
    std::vector<TreePrototype> prototypes;
    std::vector<TreeSpec> shapes = {{"cube", 2.0f, false}, {"pyramid", 0.0f, false}, {"icosphere", 0.0f, false}};
    if (s_TreeList != nullptr)
    {
        shapes.clear();
        // The result can be ignored: main stored this text only after the same function had
        // accepted it.
        ParseTrees(s_TreeList, shapes);
    }
    for (const TreeSpec& shape : shapes)
    {
        Vezod::GameObject* prefab = MakePrefab(shape.shape.c_str(), shape.size, *material, shape.lod);
        if (prefab == nullptr)
            return 1;
        TreePrototype prototype;
        prototype.prefab = prefab;
        prototypes.push_back(prototype);
    }
    TreeDatabase& trees = data.GetTreeDatabase();
    // The order of this list is the order of the areas, and RunView relies on it to match area i
    // with prototype i.
    trees.SetTreePrototypes(prototypes);
    Vezod::GameObject* eye = Keep(CreateGameObject("Viewer", "Transform", "Camera", nullptr));
    Camera& viewer = *static_cast<Camera*>(eye->QueryComponentImplementation(kCameraClassID));
    // The camera only supplies a viewing direction. The imposters are updated by direct calls from
    // RunView.
    viewer.SetEnabled(false);
    for (const View& view : views)
        RunView(view, trees, viewer);

    RenderTexture::SetActive(nullptr);
    // Runs backwards so that users go before what they use: the viewer first, then each prefab
    // before its mesh, then the terrain data, the material and last the shaders.
    for (auto it = s_Objects.rbegin(); it != s_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
        {
            // A game object is destroyed together with its components, which were never recorded
            // on their own. Other kinds of object are destroyed singly.
            if (object->IsDerivedFrom(kGameObjectClassID))
                DestroyObjectHighLevel(object);
            else
                DestroySingleObject(object);
        }
    s_Objects.clear();
    // Pooled render buffers and vertex formats hold device resources, so they are released while
    // the device still exists.
    RenderBufferManager::CleanupRenderBufferManager();
    GetMeshVertexFormatManager().ReleaseAll();
    DestroyGfxDevice();
    if (s_Failures != 0)
    {
        printf("vezod-imposters: %d checks FAILED\n", s_Failures);
        return 1;
    }
    printf("vezod-imposters: ok\n");
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<View> views;
    for (int i = 1; i < argc; ++i)
    {
        View view;
        // Filled only to find out whether the argument is valid. A bad list falls through to
        // ParseView, which cannot read "--trees" as a number, and so ends in the usage text.
        std::vector<TreeSpec> trees;
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            s_OutDir = argv[++i];
        else if (strcmp(argv[i], "--trees") == 0 && i + 1 < argc && ParseTrees(argv[i + 1], trees))
            s_TreeList = argv[++i];
        else if (strcmp(argv[i], "--shaders") == 0 && i + 2 < argc)
        {
            s_MeshShaderFile = argv[++i];
            s_BillboardShaderFile = argv[++i];
        }
        else if (ParseView(argv[i], view))
            views.push_back(view);
        else
        {
            fprintf(stderr, "usage: vezod-imposters [--out DIR] [--trees SHAPE[:SIZE]|lod,...] [--shaders MESH BILLBOARD] [PITCH,YAW]...\n");
            return 2;
        }
    }
    // The default directions are used only when no view was given. Other options alone do not
    // replace them.
    if (views.empty())
        views = {View{20.0f, 30.0f}, View{60.0f, -45.0f}};
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const int result = RunAll(views);
    // Runs whatever RunAll returned, so the startup calls are matched by their cleanup after a
    // failed check too.
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}

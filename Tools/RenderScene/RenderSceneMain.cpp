// vezod-render-scene: cubes on several layers seen by two cameras through the
// render manager on the GL core device made off screen, with the test render
// loop (each visible cube filled inside its projected corners): an off-screen
// camera into a render texture, and an on-screen camera with a sub-viewport
// and layer cull distances. The GL device of a player without a window has no
// back buffer to read, so the on-screen camera draws into target buffers set
// as a script sets them (surfaces of a render texture): it stays an on-screen
// camera, rendered in the on-screen pass. For two frames it prints each camera's visible
// cubes and the callbacks in the order they came, then checks pixels inside
// and outside each cube's rectangle. With --out FILE it writes the on-screen
// camera's picture as a PNG. Ends with "vezod-render-scene: ok".
//
// Run with SDL_VIDEODRIVER=offscreen (or a display): the display table is the
// player's, built from SDL's video displays.
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Camera/Support/CallbackRecorder.h"
#include "Tests/Camera/Support/TestRenderLoop.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/DataFolderBuilder/ToolGraphics.h"

namespace
{
// Failed checks so far; Run turns a count above zero into exit code 1.
int s_Failures = 0;

// Reports one expectation and counts it if it failed. The run goes on, so one pass shows all the
// failures.
void Check(bool condition, const std::string& what)
{
    printf("  %s %s\n", condition ? "ok    " : "FAILED", what.c_str());
    if (!condition)
        ++s_Failures;
}

// One row of the test scene. The renderer is null until Run has made the object, and afterwards
// identifies the cube in the visible lists.
struct Cube
{
    const char* name;
    Vector3f position;
    int layer;
    Renderer* renderer;
};

// Makes an active scene object with a Transform at the given position; the caller adds the other
// components and later destroys the object.
Vezod::GameObject& MakeObject(const char* name, const Vector3f& position)
{
    // The null pointer ends the variadic list of component names.
    Vezod::GameObject& object = *CreateGameObject(name, "Transform", nullptr);
    QueryTransform(object)->SetPosition(position);
    return object;
}

// Adds a component by class ID. When that fails, the reason goes to stderr and the result is null.
Vezod::Component* Add(Vezod::GameObject& object, int classID)
{
    std::string error;
    Vezod::Component* component = AddComponent(object, classID, nullptr, &error);
    if (component == nullptr)
        fprintf(stderr, "vezod-render-scene: %s\n", error.c_str());
    return component;
}

// Four bytes without padding, so an array of these can be passed as a plain RGBA byte buffer, both
// for the read-back and for the PNG.
struct Pixel
{
    uint8_t r, g, b, a;
};

// Reads from whichever render target is active, so RenderTexture::SetActive has to come first.
// Rows are packed: the pixel at (x, y) is at y * width + x.
std::vector<Pixel> ReadActiveTarget(int width, int height)
{
    std::vector<Pixel> pixels(size_t(width) * height);
    GetGfxDevice()->CaptureScreenshot(0, 0, width, height, reinterpret_cast<uint8_t*>(pixels.data()));
    return pixels;
}

// Compares red, green and blue with one step of tolerance for rounding, and ignores alpha. A value
// of 0.25 gives 63.75, rounded to 64, so bytes 63 to 65 pass.
bool Near(const Pixel& p, const ColorRGBAf& c)
{
    const auto close = [](uint8_t byte, float value) { return std::abs(int(byte) - int(std::lround(value * 255.0f))) <= 1; };
    return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
}

// Pixels one inside the filled rectangle carry the cube's colour, one outside
// the camera's clear (or another cube's colour where they overlap).
void CheckRect(const std::vector<Pixel>& pixels, int width, const RectInt& rect, const ColorRGBAf& inside, const ColorRGBAf& clear,
               const std::string& what)
{
    // The rectangle needs at least one pixel free on its left and right, because the outside test
    // reads there without a bounds check.
    const int cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
    bool in = true;
    // Nine points, three by three. With x = 10 and a width of 8 the filled columns are 10 to 17,
    // and the columns tested are 11, 14 and 16.
    for (int y : {rect.y + 1, cy, rect.y + rect.height - 2})
        for (int x : {rect.x + 1, cx, rect.x + rect.width - 2})
            in = in && Near(pixels[size_t(y) * width + x], inside);
    Check(in, what + ": inside its projected corners");
    // Only the middle row is tested outside, left and right: columns 9 and 18 in the same example.
    const bool out = Near(pixels[size_t(cy) * width + rect.x - 1], clear) && Near(pixels[size_t(cy) * width + rect.x + rect.width], clear);
    Check(out, what + ": one pixel outside is the clear colour");
}

// Builds the scene, renders two frames, checks lists, callbacks and pixels, then tears everything
// down. Returns 1 if no device could be made or a check failed, otherwise 0.
int Run(const char* outPath)
{
    RegisterCallbackRecorderClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    Camera::InitializeClass();
    CallbackRecorder::InitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();

    // Nothing of the scene exists yet, so this early return has no objects to destroy.
    if (!StartOffscreenGLCoreForTools("vezod-render-scene: no GL core device could be made"))
        return 1;
    // The loop records what each camera saw in DrawnFrames, which the checks below read. It is
    // unset again during teardown.
    Camera::SetCustomRenderLoop(&testloop::RenderVisibleNodes);
    // The same size serves for the on-screen camera's surfaces and for reading them back, which
    // keeps the pixel indexing right.
    const int screenWidth = GetScreenManager().GetWidth(), screenHeight = GetScreenManager().GetHeight();
    printf("vezod-render-scene: displays %d, screen %dx%d, renderer %d\n", VezodDisplayManager_DisplayCount(), screenWidth, screenHeight,
           GetGfxDevice()->GetRenderer());

    std::string error;
    MeshSpec spec;
    spec.name = "Cube";
    spec.shape = "cube";
    Mesh* mesh = static_cast<Mesh*>(MakeShapeMesh(spec, error));
    // Both cameras stand at z = -10, so the depths are 10 for A, 16 for B, 12 for C, 40 for D and
    // 10 for E. D is there for the cull distance and E for the culling mask.
    std::vector<Cube> cubes = {{"A (layer 0)", Vector3f(-3, 0, 0), 0, nullptr},
                               {"B (layer 1)", Vector3f(0, 1.5f, 6), 1, nullptr},
                               {"C (layer 2)", Vector3f(3, -1, 2), 2, nullptr},
                               {"D (layer 3, far)", Vector3f(1, 0, 30), 3, nullptr},
                               {"E (layer 4, masked)", Vector3f(0, -2, 0), 4, nullptr}};
    std::vector<Vezod::GameObject*> objects;
    for (Cube& cube : cubes)
    {
        Vezod::GameObject& object = MakeObject(cube.name, cube.position);
        object.SetLayer(cube.layer);
        static_cast<MeshFilter*>(Add(object, kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
        cube.renderer = static_cast<Renderer*>(Add(object, kMeshRendererClassID));
        // Only cube B has a recorder, so OnWillRenderObject is expected once per camera and not
        // once per visible cube.
        if (cube.layer == 1)
            Add(object, kCallbackRecorderClassID);
        objects.push_back(&object);
    }
    // Size and depth format are set between Reset and AwakeFromLoad, so that the texture wakes
    // with its final values and not the defaults.
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(160);
    texture->SetHeight(120);
    texture->SetDepthFormat(kDepthFormat24);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);

    Vezod::GameObject& offscreenObject = MakeObject("Offscreen camera", Vector3f(0, 0, -10));
    Add(offscreenObject, kCallbackRecorderClassID);
    Camera& offscreen = *static_cast<Camera*>(Add(offscreenObject, kCameraClassID));
    offscreen.SetClearFlags(kClearSolidColor);
    offscreen.SetBackgroundColor(ColorRGBAf(0, 0, 0.25f, 1));
    // Clears bit 4 alone, which hides layer 4 (cube E) and leaves the other 31 layers visible.
    offscreen.SetCullingMask(~(1u << 4));
    offscreen.SetTargetTexture(texture);
    Vezod::GameObject& onscreenObject = MakeObject("Onscreen camera", Vector3f(0, 0, -10));
    Add(onscreenObject, kCallbackRecorderClassID);
    Camera& onscreen = *static_cast<Camera*>(Add(onscreenObject, kCameraClassID));
    onscreen.SetClearFlags(kClearSolidColor);
    onscreen.SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    // Starts a quarter of the way in and reaches the right edge: on a 640 pixel wide screen it
    // covers columns 160 to 639. The last pixel check relies on the free strip at the left.
    onscreen.SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.75f, 1.0f));
    onscreen.SetCullingMask(~(1u << 4));
    RenderTexture* screen = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    screen->Reset();
    screen->SetWidth(screenWidth);
    screen->SetHeight(screenHeight);
    screen->SetDepthFormat(kDepthFormat24);
    screen->AwakeFromLoad(kDefaultAwakeFromLoad);
    // The surfaces must exist before their handles are taken just below.
    screen->Create();
    const RenderSurfaceHandle screenColor = screen->GetColorSurfaceHandle();
    RenderTexture* const noTextures[1] = {nullptr};
    onscreen.SetTargetBuffers(1, &screenColor, screen->GetDepthSurfaceHandle(), noTextures);
    // Zero means no distance of its own for a layer. Only layer 3 gets a limit, 20 units, and cube
    // D at a depth of 40 is beyond it.
    float distances[32] = {};
    distances[3] = 20.0f;
    onscreen.SetLayerCullDistances(distances);
    // The cameras join the cubes in the list, so one loop destroys all the game objects at the
    // end.
    objects.push_back(&offscreenObject);
    objects.push_back(&onscreenObject);

    std::map<const BaseRenderer*, std::string> names;
    for (const Cube& cube : cubes)
        names[cube.renderer] = cube.name;
    const std::map<const Camera*, std::string> cameraNames = {{&offscreen, "off-screen"}, {&onscreen, "on-screen"}};
    for (int frame = 1; frame <= 2; ++frame)
    {
        // Both records start empty in each frame, so the second frame is checked on its own. After
        // the loop DrawnFrames still holds the second frame, which the pixel checks use.
        testloop::DrawnFrames().clear();
        CallbackRecorder::Log().clear();
        // Brings the renderers up to date before any camera culls them.
        GetPlayerGraphicsServices().UpdateAllRenderers();
        GetGfxDevice()->BeginFrame();
        // The off-screen pass comes first; the order is checked below through the first entry of
        // DrawnFrames.
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        GetPlayerGraphicsServices().RenderCameras();
        GetGfxDevice()->EndFrame();
        printf("== frame %d\n", frame);
        for (const testloop::DrawnFrame& drawn : testloop::DrawnFrames())
        {
            std::string list;
            for (const BaseRenderer* renderer : drawn.renderers)
                list += (list.empty() ? "" : ", ") + names[renderer];
            printf("  %s camera sees: %s\n", cameraNames.at(drawn.camera).c_str(), list.c_str());
        }
        std::string order;
        for (const std::string& message : CallbackRecorder::Log())
            order += (order.empty() ? "" : " ") + message;
        printf("  callbacks: %s\n", order.c_str());
        // One group of four per camera: the camera's own recorder gives three of the messages and
        // cube B's gives OnWillRenderObject. The comparison is exact, so an extra message fails as
        // well as a lost one.
        const std::vector<std::string> expected = {"OnPreCull", "OnWillRenderObject", "OnPreRender", "OnPostRender",
                                                   "OnPreCull", "OnWillRenderObject", "OnPreRender", "OnPostRender"};
        Check(CallbackRecorder::Log() == expected, "callbacks in order for each camera (\"OnRenderObject\" goes to scripts only)");
        Check(testloop::DrawnFrames().size() == 2 && testloop::DrawnFrames()[0].camera == &offscreen, "the off-screen camera renders first");
        // Guards the indexing below; a wrong count has already failed in the check above.
        if (testloop::DrawnFrames().size() == 2)
        {
            // A, B, C and D; the mask removes E.
            Check(testloop::DrawnFrames()[0].renderers.size() == 4, "off-screen: every cube but the masked layer");
            // A, B and C; D is culled by its layer distance.
            Check(testloop::DrawnFrames()[1].renderers.size() == 3, "on-screen: the far layer-3 cube is beyond its distance too");
        }
    }

    printf("== pixels\n");
    // Each cube in the colour of its place in the camera's visible list; the
    // small far cube is left out (it may sit behind another's rectangle).
    const auto checkCamera = [&](const Camera& camera, const std::vector<Pixel>& pixels, int width, const char* what) {
        // The index j also counts the skipped far cube, because the colour follows the place in
        // the full list. Leaving D out of the count would shift the colours of the cubes after it.
        for (const testloop::DrawnFrame& drawn : testloop::DrawnFrames())
            if (drawn.camera == &camera)
                for (size_t j = 0; j < drawn.renderers.size(); ++j)
                    if (drawn.renderers[j] != cubes[3].renderer)
                        CheckRect(pixels, width, testloop::ProjectedRect(camera, *drawn.renderers[j]), testloop::NodeColor(int(j)),
                                  camera.GetBackgroundColor(), std::string(what) + " " + names[drawn.renderers[j]]);
    };
    // Each target is made active just before it is read, since ReadActiveTarget takes no target of
    // its own.
    RenderTexture::SetActive(texture);
    checkCamera(offscreen, ReadActiveTarget(160, 120), 160, "off-screen");
    RenderTexture::SetActive(screen);
    const std::vector<Pixel> onPixels = ReadActiveTarget(screenWidth, screenHeight);
    checkCamera(onscreen, onPixels, screenWidth, "on-screen");
    // Column 5 of the middle row lies left of the viewport on any screen wider than 20 pixels.
    // Finding the background colour there would mean that the clear ran past the viewport.
    Check(!Near(onPixels[size_t(screenHeight / 2) * screenWidth + 5], onscreen.GetBackgroundColor()),
          "on-screen: the quarter left of its viewport is not cleared by it");
    if (outPath != nullptr)
    {
        // Copies the pixels as bytes, four for each, in the layout that the PNG writer is given.
        std::vector<uint8_t> rgba(reinterpret_cast<const uint8_t*>(onPixels.data()),
                                  reinterpret_cast<const uint8_t*>(onPixels.data()) + onPixels.size() * 4);
        Check(WriteScreenshotPNG(outPath, screenWidth, screenHeight, rgba.data()), std::string("wrote ") + outPath);
    }

    // No texture stays active while it is destroyed. The game objects go before the textures and
    // the mesh they refer to, and the device goes last, after the buffers and vertex formats made
    // for it.
    RenderTexture::SetActive(nullptr);
    for (Vezod::GameObject* object : objects)
        DestroyGameObjectHierarchy(*object);
    DestroySingleObject(texture);
    DestroySingleObject(screen);
    DestroySingleObject(mesh);
    Camera::SetCustomRenderLoop(nullptr);
    RenderBufferManager::CleanupRenderBufferManager();
    GetMeshVertexFormatManager().ReleaseAll();
    DestroyGfxDevice();
    // Judged only after the teardown, so a failed run cleans up like a good one.
    if (s_Failures != 0)
    {
        printf("vezod-render-scene: %d checks FAILED\n", s_Failures);
        return 1;
    }
    printf("vezod-render-scene: ok\n");
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const char* out = nullptr;
    // Arguments are read before the engine starts, so a usage error needs no cleanup. An --out
    // without a file name after it also ends in the usage text, with exit code 2.
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else
        {
            fprintf(stderr, "usage: vezod-render-scene [--out FILE.png]\n");
            return 2;
        }
    }
    // The main thread and the memory manager are set up before the registered initialisers run,
    // and so before any engine object is made.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const int result = Run(out);
    // Pairs with ExecuteInitializations and runs whatever Run returned, as the result is kept
    // first.
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}

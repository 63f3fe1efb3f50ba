// vezod-lod-demo: two LOD groups of three cubes each (LOD 0 large, LOD 2
// small) seen by one camera that backs away from them at a steady pace, on a
// clock injected into the LOD group manager (1/60 s per frame, one frame per
// culling pass). Group "Fading" cross-fades over half of LOD 0's band; group
// "Animated" cross-fades over half a second of frames. For every frame it
// prints the camera's distance, each group's selected mask and fade and the
// cubes the render loop drew, and checks that the drawn cubes are exactly
// those of the selected levels and that a drawn cube's pixels carry its
// colour. Ends with "vezod-lod-demo: ok".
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
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Camera/Support/CallbackRecorder.h"
#include "Tests/Camera/Support/TestRenderLoop.h"
#include "Tools/DataFolderBuilder/MeshWriter.h"
#include "Tools/DataFolderBuilder/ToolGraphics.h"

namespace
{
// Failed checks are counted and the run goes on, so one bad frame doesn't hide later ones; Run
// turns a non-zero total into exit code 1.
int s_Failures = 0;
int s_Frame = 0;
// Seconds on the injected clock. Run adds kFrameTime before each frame is culled, so frame 30 is
// at about 1.5 s however fast the machine is.
double s_Now = 1.0;
const float kFrameTime = 1.0f / 60.0f;

// These three functions are handed to the LOD group manager. They read state that Run changes once
// per frame, so repeated calls within a frame give the same answer.
double DemoClock() { return s_Now; }
int DemoFrame() { return s_Frame; }
float DemoDeltaTime() { return kFrameTime; }

void Check(bool condition, const std::string& what)
{
    if (!condition)
    {
        printf("  FAILED %s\n", what.c_str());
        ++s_Failures;
    }
}

Vezod::GameObject& MakeObject(const char* name, const Vector3f& position)
{
    Vezod::GameObject& object = *CreateGameObject(name, "Transform", nullptr);
    QueryTransform(object)->SetPosition(position);
    return object;
}

Vezod::Component* Add(Vezod::GameObject& object, int classID)
{
    std::string error;
    Vezod::Component* component = AddComponent(object, classID, nullptr, &error);
    if (component == nullptr)
        fprintf(stderr, "vezod-lod-demo: %s\n", error.c_str());
    return component;
}

// Borrowed pointers to one group and its renderers. The index into levels is the LOD number, and
// also the bit that stands for that level in a LOD mask.
struct Group
{
    const char* name;
    LODGroup* group;
    Renderer* levels[3];
};

// CaptureScreenshot fills an array of these as raw bytes, so the field order and the size of four
// bytes must stay as they are.
struct Pixel
{
    uint8_t r, g, b, a;
};

// Compares in 8-bit steps and allows one step of rounding: 0.25 becomes lround(63.75) = 64, so
// bytes 63 to 65 pass. Alpha is ignored.
bool Near(const Pixel& p, const ColorRGBAf& c)
{
    const auto close = [](uint8_t byte, float value) { return std::abs(int(byte) - int(std::lround(value * 255.0f))) <= 1; };
    return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
}

// Prints the highest level first: mask 3, LOD 0 and LOD 1 together, gives 0011.
std::string MaskText(uint8_t mask)
{
    std::string text;
    for (int bit = 3; bit >= 0; --bit)
        text += (mask & (1 << bit)) != 0 ? '1' : '0';
    return text;
}

// Draws each frame through the offscreen camera path, then culls the same camera again to ask the
// manager what it selected, and compares the two. Returns 1 when there is no device or a check
// failed.
int Run(int frames)
{
    // Classes are registered before they are initialised, and the message handlers are built after
    // the separate InitializeClass calls. Keep that order when adding a class.
    RegisterCallbackRecorderClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    InitializeRendererClasses();
    Camera::InitializeClass();
    CallbackRecorder::InitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();

    if (!StartOffscreenGLCoreForTools("vezod-lod-demo: no GL core device could be made"))
        return 1;
    // The test loop records what it draws in DrawnFrames, which the checks below read.
    Camera::SetCustomRenderLoop(&testloop::RenderVisibleNodes);
    LODGroupManager& manager = GetLODGroupManager();
    // Installed before any group exists, so no fade is ever timed from another clock.
    manager.SetClock(DemoClock, DemoFrame, DemoDeltaTime);

    std::string error;
    MeshSpec spec;
    spec.name = "Cube";
    spec.shape = "cube";
    Mesh* mesh = static_cast<Mesh*>(MakeShapeMesh(spec, error));
    std::vector<Vezod::GameObject*> objects;
    Group groups[2] = {{"Fading", nullptr, {}}, {"Animated", nullptr, {}}};
    // Screen-relative heights, falling from LOD 0 to LOD 2: as the camera backs away a group gets
    // smaller on screen and moves down the list.
    const float heights[3] = {0.5f, 0.25f, 0.1f};
    for (int g = 0; g < 2; ++g)
    {
        // The groups stand 0.6 either side of the view axis, so both are equally far from the
        // camera in every frame.
        const Vector3f centre(g == 0 ? -0.6f : 0.6f, 0, 0);
        Vezod::GameObject& root = MakeObject(groups[g].name, centre);
        objects.push_back(&root);
        LODGroup::LODArray lods(kMemTempAlloc);
        for (int level = 0; level < 3; ++level)
        {
            Vezod::GameObject& object = MakeObject("Level", centre);
            // Coarser levels are smaller, so each level's picture differs.
            QueryTransform(object)->SetLocalScale(Vector3f(1.0f - 0.25f * level, 1.0f - 0.25f * level, 1.0f - 0.25f * level));
            static_cast<MeshFilter*>(Add(object, kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(mesh));
            groups[g].levels[level] = static_cast<Renderer*>(Add(object, kMeshRendererClassID));
            objects.push_back(&object);
            LODGroup::LOD lod;
            lod.screenRelativeHeight = heights[level];
            // The first group fades by distance and needs a width; the animated group fades by the
            // clock, so its width is 0.
            lod.fadeTransitionWidth = g == 0 ? 0.5f : 0.0f;
            LODGroup::LODRenderer entry;
            entry.renderer = groups[g].levels[level];
            lod.renderers.push_back(entry);
            lods.push_back(lod);
        }
        groups[g].group = static_cast<LODGroup*>(Add(root, kLODGroupClassID));
        groups[g].group->SetFadeMode(LODGroup::kLODFadeModeCrossFade);
        groups[g].group->SetAnimateCrossFading(g == 1);
        groups[g].group->SetLODArray(lods);
        groups[g].group->SetSize(1.0f);
    }
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    // The same 160 by 120 is repeated in the pixel buffer, the screenshot call and the centre test
    // below; change them together.
    texture->SetWidth(160);
    texture->SetHeight(120);
    texture->SetDepthFormat(kDepthFormat24);
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    Vezod::GameObject& cameraObject = MakeObject("Camera", Vector3f(0, 0, -1));
    objects.push_back(&cameraObject);
    Camera& camera = *static_cast<Camera*>(Add(cameraObject, kCameraClassID));
    camera.SetClearFlags(kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0.25f, 1));
    // The default 180 frames end at distance 9.8, well inside the far plane; only a run of nearly
    // 4000 frames would reach it.
    camera.SetFar(200.0f);
    camera.SetTargetTexture(texture);

    // Labels for the messages. Each starts with its group's name, and the centre test below relies
    // on that prefix.
    std::map<const BaseRenderer*, std::string> names;
    for (const Group& group : groups)
        for (int level = 0; level < 3; ++level)
            names[group.levels[level]] = std::string(group.name) + " LOD " + std::to_string(level);
    printf("vezod-lod-demo: %d frames at 60 per second, the camera backing away 0.05 per frame\n", frames);
    // levelsSeen holds one bit per level, so 7 means that all three have been selected at some
    // time.
    int pairsSeen[2] = {}, levelsSeen[2] = {};
    // Lengths of the animated group's finished cross-fades, in frames.
    std::vector<int> fadeRuns;
    // Length so far of the animated group's current stretch of frames with two levels selected.
    int run = 0;
    for (s_Frame = 1; s_Frame <= frames; ++s_Frame)
    {
        // Time and frame number both move on before the culling, so the manager sees a new frame
        // each time round.
        s_Now += kFrameTime;
        const float distance = 0.8f + 0.05f * s_Frame;
        QueryTransform(cameraObject)->SetPosition(Vector3f(0, 0, -distance));
        // Without this, a frame that draws nothing would be judged by the previous frame's record.
        testloop::DrawnFrames().clear();
        GetPlayerGraphicsServices().UpdateAllRenderers();
        GetGfxDevice()->BeginFrame();
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        GetGfxDevice()->EndFrame();
        // What the cull chose: the camera's record, kept for this frame.
        CullResults probe;
        camera.PrepareCullingParameters(CameraCullingParameters(camera, kCullLightsAndShadows), 1, probe);
        // Neither the clock nor the frame number has changed since the render, so this asks about
        // the moment that was just drawn.
        const LODDataArray data = manager.CalculateLODDataArray(probe.sceneCullParameters, &camera, kFrameTime);
        std::vector<const BaseRenderer*> drawn;
        // With no record the list stays empty, and each selected level then fails its check.
        if (!testloop::DrawnFrames().empty())
            drawn = testloop::DrawnFrames().back().renderers;
        printf("frame %3d  distance %5.2f  drawn %zu", s_Frame, distance, drawn.size());
        // The screenshot is read from the active render texture, so the camera's target is made
        // active just for the capture.
        RenderTexture::SetActive(texture);
        std::vector<Pixel> pixels(160 * 120);
        GetGfxDevice()->CaptureScreenshot(0, 0, 160, 120, reinterpret_cast<uint8_t*>(pixels.data()));
        RenderTexture::SetActive(nullptr);
        for (int g = 0; g < 2; ++g)
        {
            const int slot = groups[g].group->GetLODGroupIndex();
            const uint8_t mask = data.lodMasks[slot];
            printf("  %s mask %s fade %.3f", groups[g].name, MaskText(mask).c_str(), data.lodFades[slot]);
            // Clearing the lowest set bit leaves something only when two or more are set: 0011 &
            // 0010 is 0010, but 0010 & 0001 is 0. An empty mask gives 0 as well.
            const bool pair = (mask & (mask - 1)) != 0;
            if (pair)
                ++pairsSeen[g];
            if (g == 1)
            {
                // A run is stored when the first frame without a pair follows it, so a fade still
                // going at the last frame isn't measured.
                if (pair)
                    ++run;
                else if (run != 0)
                {
                    fadeRuns.push_back(run);
                    run = 0;
                }
            }
            for (int level = 0; level < 3; ++level)
            {
                const bool selected = (mask & (1 << level)) != 0;
                bool isDrawn = false;
                for (size_t j = 0; j < drawn.size(); ++j)
                    if (drawn[j] == groups[g].levels[level])
                    {
                        isDrawn = true;
                        // One pixel is tested per cube, at the centre of its projected rectangle.
                        const RectInt rect = testloop::ProjectedRect(camera, *drawn[j]);
                        const int cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
                        // Overlapping pairs draw on top of each other; the last drawn shows at the centre.
                        bool lastAtCentre = true;
                        // The levels of a group share a centre, so a later draw from the same
                        // group hides this one there. The other group stands to the side and
                        // doesn't count.
                        for (size_t k = j + 1; k < drawn.size(); ++k)
                            lastAtCentre = lastAtCentre && names[drawn[k]].compare(0, strlen(groups[g].name), groups[g].name) != 0;
                        if (lastAtCentre && cx >= 0 && cx < 160 && cy >= 0 && cy < 120)
                            Check(Near(pixels[size_t(cy) * 160 + cx], testloop::NodeColor(int(j))),
                                  names[drawn[j]] + " carries its colour at frame " + std::to_string(s_Frame));
                    }
                if (selected)
                    levelsSeen[g] |= 1 << level;
                // Catches both directions: a selected level that wasn't drawn, and a drawn level
                // that wasn't selected.
                Check(selected == isDrawn, names[groups[g].levels[level]] + (selected ? " is selected but not drawn" : " is drawn but not selected") +
                                               " at frame " + std::to_string(s_Frame));
            }
        }
        printf("\n");
    }
    // The run must be long enough to pass through all the levels; with --frames 0 these checks
    // fail.
    Check(pairsSeen[0] > 0 && pairsSeen[1] > 0, "both groups cross-faded");
    Check(levelsSeen[0] == 7 && levelsSeen[1] == 7, "both groups showed all three levels");
    // The animated fade lasts half a second: 30 frames of 1/60 s per switch.
    std::string runs;
    for (int length : fadeRuns)
    {
        runs += (runs.empty() ? "" : ", ") + std::to_string(length);
        // One frame either way is allowed for where the switch falls between clock steps.
        Check(length >= 29 && length <= 31, "an animated cross-fade lasted " + std::to_string(length) + " frames");
    }
    printf("vezod-lod-demo: the animated group's finished cross-fades lasted %s frames\n", runs.empty() ? "no" : runs.c_str());
    // The two are the switches from LOD 0 to LOD 1 and from LOD 1 to LOD 2.
    Check(fadeRuns.size() >= 2, "the animated group finished two cross-fades");

    // Teardown goes from user to used: the objects before the texture and mesh they refer to, and
    // the device last, after the buffers and vertex formats made on it.
    manager.SetClock(nullptr, nullptr, nullptr);
    for (Vezod::GameObject* object : objects)
        DestroyGameObjectHierarchy(*object);
    DestroySingleObject(texture);
    DestroySingleObject(mesh);
    Camera::SetCustomRenderLoop(nullptr);
    RenderBufferManager::CleanupRenderBufferManager();
    GetMeshVertexFormatManager().ReleaseAll();
    DestroyGfxDevice();
    if (s_Failures != 0)
    {
        printf("vezod-lod-demo: %d checks FAILED\n", s_Failures);
        return 1;
    }
    printf("vezod-lod-demo: ok\n");
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    int frames = 180;
    for (int i = 1; i < argc; ++i)
    {
        // A --frames with no number after it falls through to the usage message.
        if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = atoi(argv[++i]);
        else
        {
            fprintf(stderr, "usage: vezod-lod-demo [--frames N]\n");
            return 2;
        }
    }
    // The memory manager and the registered initialisers have to run before Run creates its first
    // object. The cleanup follows whether or not the checks passed.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const int result = Run(frames);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}

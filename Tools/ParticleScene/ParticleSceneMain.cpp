// vezod-particle-scene: particle systems built natively, run for a number of
// frames through the two particle hooks and drawn by cameras on the GL core
// device made off screen:
//   fountain  a cone of angle 0 pointing up with gravity, camera-facing
//             particles drawn youngest on top;
//   burst     a sphere-surface burst drawn farthest first;
//   distance  emission over distance from a moving emitter, stretched;
//   mesh      a triangle-mesh emitter, vertical billboards;
//   flat      a circle emitter laid flat, horizontal billboards seen from above;
//   meshes    mesh particles of two meshes chosen per particle;
//   chunks    12,000 quads and 700 mesh particles of 100 vertices.
// For each it prints the particle count, the particles of every draw (its
// chunks) and the draw calls, checks the counts and places it knows by hand
// (emission schedules, the fountain's closed-form heights, points on their
// shapes), compares the picture with a reference rasterised from corners
// computed here from the particles' state, writes the pictures as PNG with
// --out DIR, and ends with "vezod-particle-scene: ok".
//
// Run with SDL_VIDEODRIVER=offscreen (or a display).
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemMeshGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Particles/Support/ParticleReference.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"
#include "Tools/DataFolderBuilder/ToolGraphics.h"
#include "Tools/ParticleDump/ParticleScene.h"

namespace
{
// Side in pixels of the render targets, the captures and the reference images alike; the three
// have to agree for a pixel by pixel comparison. The scenes' views are 12 units high, which makes
// 96 / 12 = 8 pixels a unit.
const int kSize = 96;
// Background of the reference images. It has to equal the camera's background colour set in Frame,
// or the uncovered pixels would differ.
const ColorRGBA32 kClear(0, 0, 0, 255);
// Seconds a frame, so 25 frames are half a second.
const float kStep = 0.02f;

// One captured pixel, channels 0 to 255, with the alpha dropped.
struct Pixel
{
    int r, g, b;
};

// Failed checks so far. Any value but 0 at the end makes RunAll return 1.
int s_Failures = 0;
// Instance IDs are kept rather than pointers, so an object that is already gone is found as null
// and skipped.
std::vector<int> s_Assets;  // textures, shaders, materials and targets, destroyed at the end
// Set by MakeMaterial, which has to succeed before MakeSystem is called, since that dereferences
// it.
Vezod::Material* s_Material = nullptr;
// Points into argv; null means that no pictures are written.
const char* s_OutDir = nullptr;

// A failure is counted and printed but stops nothing, so one run reports all the checks of a
// scene.
void Check(bool condition, const std::string& what)
{
    printf("  %s %s\n", condition ? "ok    " : "FAILED", what.c_str());
    if (!condition)
        ++s_Failures;
}

// Hands the same object back, so that a creation can be wrapped in place. What is kept lives until
// the end of RunAll, beyond the scene that made it.
template<class T>
T& Keep(T& object)
{
    s_Assets.push_back(object.GetInstanceID());
    return object;
}

// The particles' material: the built-in sprite shader over a white texture,
// so the particles' own colours reach the pixels.
bool MakeMaterial()
{
    std::string text, error;
    // Without the shader text there is nothing to draw with: false makes RunAll skip the scenes
    // and count a failure.
    if (!ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/Sprites-Default.shader", text, error))
    {
        fprintf(stderr, "vezod-particle-scene: %s\n", error.c_str());
        return false;
    }
    Shader& shader = Keep(*static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    shader.Reset();
    shader.SetScript(text, false);
    shader.AwakeFromLoad(kDefaultAwakeFromLoad);
    // Support depends on the graphics device, so this function has to run after the device has
    // been made.
    if (!shader.IsSupported())
    {
        fprintf(stderr, "vezod-particle-scene: \"Sprites/Default\" is not supported on this device\n");
        return false;
    }
    Texture2D& white = Keep(*static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    white.Reset();
    white.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    white.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0);
    // 4 x 4 pixels of 4 bytes are 64 bytes, and 255 in each gives opaque white. Multiplying by
    // white leaves a particle's colour as it is, which lets the reference use that colour
    // directly.
    std::memset(white.GetRawImageData(0), 255, 4 * 4 * 4);
    // The bytes were written straight into the texture's image data, so the texture has to be told
    // to take them up.
    white.UpdateImageDataDontTouchMipmap();
    s_Material = &Keep(*Vezod::Material::CreateMaterial(shader, 0));
    Rizuzev::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    s_Material->SetTexture(mainTex, &white);
    return true;
}

// An orthographic view of unitsHigh world units over the picture, centred
// on centre: from the front (looking along +z, y up) or from above
// (looking down, z up the picture).
struct View
{
    Vector3f centre;
    float unitsHigh;
    bool fromAbove = false;

    // Pixels per world unit. The picture is square, so one scale serves both directions.
    float Scale() const { return kSize / unitsHigh; }
    // Pixel coordinates count from the lower left corner, as the captured rows do. With the centre
    // at the origin and 12 units high, the point (1, -2, 0) lands on (1 * 8 + 48, -2 * 8 + 48) =
    // (56, 32).
    Vector2f ToPixel(const Vector3f& p) const
    {
        const float up = fromAbove ? p.z - centre.z : p.y - centre.y;
        return Vector2f((p.x - centre.x) * Scale() + kSize / 2, up * Scale() + kSize / 2);
    }
    // Distance from the camera along its view.
    float Depth(const Vector3f& p) const { return fromAbove ? -p.y : p.z; }
};

// A camera and its render target for one view. Draw fills the target and captures it, and
// CompareAndWrite judges the pixels and writes the picture from that same capture. The camera goes
// with the frame, while the target stays on the asset list until the program ends.
class Frame
{
public:
    explicit Frame(const View& view) : m_View(view)
    {
        m_Target = &Keep(*static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        m_Target->Reset();
        m_Target->SetWidth(kSize);
        m_Target->SetHeight(kSize);
        m_Target->SetDepthFormat(kDepthFormat24);
        m_Target->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Target->Create();
        m_CameraObject = CreateGameObject("camera", "Transform", nullptr);
        Transform& transform = *QueryTransform(*m_CameraObject);
        if (view.fromAbove)
        {
            // The quarter turn about +x takes the camera's forward +z to -y and its up +y to +z.
            // It therefore looks down with z up the picture, which is the mapping View::ToPixel
            // uses for fromAbove.
            transform.SetPosition(view.centre + Vector3f(0, 50, 0));
            transform.SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f));
        }
        else
            transform.SetPosition(view.centre - Vector3f(0, 0, 50));
        std::string error;
        Camera& camera = *static_cast<Camera*>(AddComponent(*m_CameraObject, kCameraClassID, nullptr, &error));
        camera.SetOrthographic(true);
        // The orthographic size is half the height of the view: 12 units high gives 6.
        camera.SetOrthographicSize(view.unitsHigh / 2);
        // The camera stands 50 units from the centre, so this range from 0.3 to 100 takes in
        // nearly 50 units before and behind it.
        camera.SetNear(0.3f);
        camera.SetFar(100.0f);
        camera.SetClearFlags(kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetTargetTexture(m_Target);
        m_Camera = &camera;
    }
    ~Frame()
    {
        // The camera lets go of the target before it is destroyed, because the target outlives it.
        m_Camera->SetTargetTexture(nullptr);
        DestroyGameObjectHierarchy(*m_CameraObject);
    }

    // The frame as the player draws it after the particle hooks: renderers
    // updated, off-screen cameras rendered; rows from the bottom.
    std::vector<Pixel> Draw()
    {
        // The statistics are shared by all renderers and add up, so they are cleared here to hold
        // the draws of this call alone. PrintDraws and the chunk checks read them afterwards.
        ParticleSystemRenderer::GetRenderStats().Reset();
        GetPlayerGraphicsServices().UpdateAllRenderers();
        GfxDevice& device = *GetGfxDevice();
        device.BeginFrame();
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        device.EndFrame();
        // Makes the target the surface that the capture reads; without it the capture would not
        // come from the camera's picture.
        RenderTexture::SetActive(m_Target);
        // A member and not a local, because CompareAndWrite writes the PNG from it. It holds the
        // latest capture: 96 * 96 * 4 = 36,864 bytes.
        m_Rgba.assign(size_t(kSize) * kSize * 4, 0);
        device.CaptureScreenshot(0, 0, kSize, kSize, m_Rgba.data());
        RenderTexture::SetActive(nullptr);
        std::vector<Pixel> pixels(size_t(kSize) * kSize);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = Pixel{m_Rgba[i * 4], m_Rgba[i * 4 + 1], m_Rgba[i * 4 + 2]};
        return pixels;
    }

    // Pass the pixels of the latest Draw. The comparison uses them, but the PNG comes from m_Rgba,
    // and after another Draw the two would be different pictures.
    void CompareAndWrite(const char* scene, const std::vector<Pixel>& pixels, const particletest::ReferenceImage& reference)
    {
        std::string report;
        const int wrong = particletest::CountMismatches(reference, pixels, 1, report);
        Check(wrong == 0, std::string(scene) + ": every checked pixel within 1 of the reference (" + std::to_string(reference.CountCovered()) +
                              " covered)" + report);
        // Guards against an empty success: a reference with nothing in it would match a picture
        // with nothing in it.
        Check(reference.CountCovered() > 20, std::string(scene) + ": the reference draws particles");
        if (s_OutDir != nullptr)
        {
            const std::string path = std::string(s_OutDir) + "/particles-" + scene + ".png";
            Check(WriteScreenshotPNG(path, kSize, kSize, m_Rgba.data()), "wrote " + path);
        }
    }

    const View& GetView() const { return m_View; }

private:
    // A copy, since the scenes pass temporaries that are gone once the constructor returns.
    View m_View;
    RenderTexture* m_Target = nullptr;
    Vezod::GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<uint8_t> m_Rgba;
};

// A playing, world-space system at the position with the scene's material,
// turned by the rotation.
ParticleSystem& MakeSystem(ParticleScene& scene, const char* name, const Vector3f& position, const Quaternionf& rotation, uint32_t seed)
{
    ParticleSystem& system = scene.MakeSystem(name, position, seed);
    QueryTransform(system.GetGameObject())->SetRotation(rotation);
    // In world space the particles stay where they were emitted when the emitter moves on, which
    // the distance scene needs.
    system.SetSimulationSpace(1);
    // Longer than any run here (the longest is 41 frames, 0.82 s), so no system reaches the end of
    // its length.
    system.GetReadOnlyState().lengthInSec = 10.0f;
    InitialModule& initial = system.GetInitialModule();
    // Also longer than any run, so that no particle dies and the counts stay exact. Ages are
    // stored as percentages of this, so the scenes' age sums must use the same lifetime: 5 percent
    // of 10 s is 0.5 s.
    initial.startLifetime.SetScalar(10.0f);
    initial.startSpeed.SetScalar(0.0f);
    initial.startSize.SetScalar(0.5f);
    initial.startColor.minMaxState = kMMGColor;
    initial.startColor.maxColor = ColorRGBA32(255, 255, 255, 255);
    EmissionModule& emission = system.GetEmissionModule();
    // No emission by default. A scene either sets a rate or adds a burst, and its expected count
    // then has one source.
    emission.m_EmissionData.rate.SetScalar(0.0f);
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    // The slot has to exist before a material can be put in it.
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(MaterialReference(s_Material->GetInstanceID()), 0);
    return system;
}

// Sets up one burst at time 0, so all the particles come at the start and share an age. The count
// is stored in 16 bits and must not exceed 65,535. The scenes call this before Play.
void Burst(ParticleSystem& system, int count)
{
    ParticleSystemEmissionData& data = system.GetEmissionModule().m_EmissionData;
    data.burstTime[0] = 0.0f;
    data.burstParticleCount[0] = static_cast<uint16_t>(count);
    data.m_BurstCount = 1;
}

// Advances the scene without drawing; a picture is made by Frame::Draw.
void Run(ParticleScene& scene, int frames)
{
    for (int i = 0; i < frames; ++i)
        scene.RunFrame(kStep);
}

// Call it after Frame::Draw, as it reads the statistics of the latest draw. There is one entry per
// draw call, so the number of entries is the number of calls.
void PrintDraws(const char* scene, const ParticleSystem& system)
{
    const ParticleRenderStats& stats = ParticleSystemRenderer::GetRenderStats();
    std::string chunks;
    for (uint32_t n : stats.particlesPerDraw)
        chunks += (chunks.empty() ? "" : ", ") + std::to_string(n);
    printf("  %s: %d particles, chunks [%s], %zu draw calls\n", scene, system.GetParticleCount(), chunks.c_str(), stats.particlesPerDraw.size());
}

// One particle's state copied out of the system, enough to compute its corners without the
// renderer.
struct Drawn
{
    Vector3f position, velocity, axis;
    // The size is in world units, the rotation in radians and the age in percent of the lifetime,
    // from 0 to 100.
    float size, rotation, age;
    ColorRGBA32 color;
    uint32_t seed;
};

// The particles are stored as one array per property; this gathers them by index in the system's
// own order. The velocity is the sum of both velocity arrays. The axis array is read only when the
// system uses it, and +y stands in otherwise. The result is a copy, so later changes to the system
// don't show in it.
std::vector<Drawn> Particles(const ParticleSystem& system)
{
    const ParticleSystemParticles& p = system.GetParticles();
    std::vector<Drawn> out;
    for (size_t i = 0; i < p.array_size(); ++i)
        out.push_back(Drawn{p.position[i], p.velocity[i] + p.animatedVelocity[i], p.usesAxisOfRotation ? p.axisOfRotation[i] : Vector3f(0, 1, 0),
                            p.size[i], p.rotation[i], p.agePercent[i], p.color[i], p.randomSeed[i]});
    return out;
}

// A camera-facing square of the size, turned clockwise by the rotation.
void FillSquare(particletest::ReferenceImage& image, const View& view, const Drawn& p)
{
    const Vector2f c = view.ToPixel(p.position);
    // Half the side in pixels: a size of 0.8 gives 0.4 * 8 = 3.2.
    const float h = p.size * 0.5f * view.Scale(), cs = std::cos(p.rotation), sn = std::sin(p.rotation);
    const Vector2f offsets[4] = {Vector2f(-h, h), Vector2f(h, h), Vector2f(h, -h), Vector2f(-h, -h)};
    Vector2f corners[4];
    // With y up, x cos + y sin and -x sin + y cos turn an offset clockwise. At a quarter turn the
    // upper left corner (-h, h) moves to (h, h), the upper right.
    for (int k = 0; k < 4; ++k)
        corners[k] = Vector2f(c.x + offsets[k].x * cs + offsets[k].y * sn, c.y - offsets[k].x * sn + offsets[k].y * cs);
    image.FillPolygon(corners, 4, p.color);
}

// Horizontal and vertical particles: a square of side size / sqrt(2) whose
// first corner, half the size from the centre at the upper left, turns
// clockwise with the rotation.
void FillFlatSquare(particletest::ReferenceImage& image, const View& view, const Drawn& p)
{
    const Vector2f c = view.ToPixel(p.position);
    // Here the size is the diagonal, unlike in FillSquare where it is the side. A size of 1.6
    // gives corners 6.4 pixels from the centre and a side of about 9.05 pixels.
    const float halfDiagonal = p.size * 0.5f * view.Scale();
    Vector2f corners[4];
    for (int k = 0; k < 4; ++k)
    {
        // Starts at 45 degrees and adds 90 for each corner. The x offset takes a minus sign, so k
        // = 0 is the upper left, k = 1 the upper right, and a growing rotation turns the square
        // clockwise.
        const float a = p.rotation + 0.7853981f + 1.5707964f * float(k);
        corners[k] = Vector2f(c.x - halfDiagonal * std::cos(a), c.y + halfDiagonal * std::sin(a));
    }
    image.FillPolygon(corners, 4, p.color);
}

// ---- Scenes ----

void FountainScene(ParticleScene& scene)
{
    printf("== fountain\n");
    // A cone of the least radius and angle 0, turned so that its +z points up.
    ParticleSystem& system = MakeSystem(scene, "fountain", Vector3f(0, -5, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), -1.5707964f), 11);
    // At 8 units a second against 9.81 the top is 64 / 19.62 = 3.26 units above the emitter at y =
    // -5, so the fountain stays inside the view from -6 to 6.
    system.GetInitialModule().startSpeed.SetScalar(8.0f);
    system.GetInitialModule().startSize.SetScalar(0.8f);
    system.GetInitialModule().gravityModifier = 1.0f;
    // Overrides the 10 s of MakeSystem but still outlasts the 0.8 s of the run. The ages below are
    // turned into seconds with this same 1.5.
    system.GetInitialModule().startLifetime.SetScalar(1.5f);
    system.GetInitialModule().startColor.maxColor = ColorRGBA32(90, 160, 255, 255);
    system.GetShapeModule().angle = 0.0f;
    system.GetShapeModule().radius = 0.0f;
    system.GetShapeModule().CheckConsistency();
    system.GetEmissionModule().m_EmissionData.rate.SetScalar(10.0f);
    system.GetRenderer()->SetSortMode(kSortYoungestOnTop);
    system.Play();
    // 40 steps of 0.02 s are 0.8 s, for about 8 particles.
    Run(scene, 40);

    Frame frame(View{Vector3f(0, 0, 0), 12.0f});
    const std::vector<Pixel> pixels = frame.Draw();
    PrintDraws("fountain", system);
    // Rate 10 over the time played: within one of 10 t, born a tenth of a
    // second apart.
    const float played = system.GetSecPosition();
    const int count = system.GetParticleCount();
    // The difference must stay below one whole particle: if 10 t were 7.5, both 7 and 8 would
    // pass.
    Check(std::fabs(float(count) - 10.0f * played) < 1.0f, std::to_string(count) + " particles after " + std::to_string(played) + " s at 10 a second");
    std::vector<Drawn> drawn = Particles(system);
    std::vector<float> ages;
    // From percent to seconds: an age of 20 is 0.2 * 1.5 = 0.3 s.
    for (const Drawn& p : drawn)
        ages.push_back(p.age / 100.0f * 1.5f);
    std::sort(ages.begin(), ages.end());
    // Starts out false when there are no particles, so an empty system fails the check instead of
    // passing it for want of a pair.
    bool spaced = !ages.empty();
    for (size_t i = 1; i < ages.size(); ++i)
        spaced = spaced && std::fabs(ages[i] - ages[i - 1] - 0.1f) < 1e-3f;
    Check(spaced, "ages a tenth of a second apart");
    // Each particle where the closed form puts it: y = v t - g t^2 / 2.
    float worst = 0.0f;
    // Taken by reference because the loop replaces the positions.
    for (Drawn& p : drawn)
    {
        const float t = p.age / 100.0f * 1.5f;
        // At t = 0.4 this is -5 + 3.2 - 0.785 = -2.585.
        const float y = -5.0f + 8.0f * t - 0.5f * 9.81f * t * t;
        // The sideways distance is added to the height error, so one limit covers both: angle 0
        // should keep the particles on the axis.
        worst = std::max(worst, std::fabs(p.position.y - y) + std::fabs(p.position.x) + std::fabs(p.position.z));
        // From here on the reference is drawn from the closed form, so the picture is checked
        // against the formula and not against the simulated places.
        p.position = Vector3f(0, y, 0);
    }
    // A simulation that adds up velocity in steps of 0.02 s strays from the exact parabola by
    // about g * 0.02 * t / 2, which is 0.08 at 0.8 s. The limit of 0.1 leaves room for that.
    Check(worst < 0.1f, "heights within 0.1 of v t - g t^2 / 2 on the axis (worst " + std::to_string(worst) + ")");
    // Youngest on top: the oldest drawn first.
    std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.age > b.age; });
    // The reference has no depth test to lean on: later squares cover earlier ones, so the filling
    // order has to be the renderer's sort order.
    particletest::ReferenceImage reference(kSize, kSize, kClear);
    for (const Drawn& p : drawn)
        FillSquare(reference, frame.GetView(), p);
    frame.CompareAndWrite("fountain", pixels, reference);
    // The statistics still describe the draw above, since comparing and writing the picture draw
    // nothing.
    Check(ParticleSystemRenderer::GetRenderStats().particlesPerDraw == std::vector<uint32_t>{uint32_t(count)}, "one chunk of them");
}

// Draws twice: once for the chunk figures with the particles as emitted, and once after
// recolouring them by depth, which is the picture compared.
void BurstScene(ParticleScene& scene)
{
    printf("== burst\n");
    ParticleSystem& system = MakeSystem(scene, "burst", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 23);
    system.GetShapeModule().type = ShapeModule::kEmitSphereSurface;
    system.GetShapeModule().radius = 1.0f;
    system.GetInitialModule().startSpeed.SetScalar(6.0f);
    system.GetInitialModule().startSize.SetScalar(1.4f);
    Burst(system, 40);
    system.GetRenderer()->SetSortMode(kSortByDistance);
    system.Play();
    // Half a second at speed 6 carries the particles from radius 1 to about 4, so they stay within
    // the view with their size added.
    Run(scene, 25);
    Frame frame(View{Vector3f(0, 0, 0), 12.0f});
    const std::vector<Pixel> pixels = frame.Draw();
    PrintDraws("burst", system);
    Check(system.GetParticleCount() == 40, "the burst's 40 particles");
    std::vector<Drawn> drawn = Particles(system);
    // Each on the sphere of radius 1 + 6 t about the emitter, t its age.
    float worst = 0.0f;
    // The age in percent times the lifetime of 10 s gives the seconds: 5 percent is 0.5 s, for a
    // distance of 1 + 6 * 0.5 = 4. Nothing but the start speed may move the particles for this to
    // hold.
    for (const Drawn& p : drawn)
        worst = std::max(worst, std::fabs(Magnitude(p.position) - (1.0f + 6.0f * p.age / 100.0f * 10.0f)));
    Check(worst < 1e-3f, "every particle 1 + 6 t from the centre (worst " + std::to_string(worst) + ")");
    // Depth sorted: the farthest first, each in the colour of its depth.
    ParticleSystemParticles& live = system.GetParticles();
    // Writes into the system's own arrays, so the next draw shows the new colours without another
    // simulation step.
    for (size_t i = 0; i < live.array_size(); ++i)
    {
        const float z = live.position[i].z;
        live.color[i] = ColorRGBA32(uint8_t(128 + z * 30), uint8_t(200 - z * 40), 64, 255);
    }
    // Copied again because the earlier copies hold the old colour. The positions are the same, as
    // no frame has run in between.
    drawn = Particles(system);
    // This also replaces the frame's stored capture, so the PNG shows the recoloured particles.
    const std::vector<Pixel> recoloured = frame.Draw();
    // Seen from the front the depth is z, so the largest z is filled first and the nearest square
    // ends on top.
    std::stable_sort(drawn.begin(), drawn.end(), [&](const Drawn& a, const Drawn& b) { return frame.GetView().Depth(a.position) > frame.GetView().Depth(b.position); });
    particletest::ReferenceImage reference(kSize, kSize, kClear);
    for (const Drawn& p : drawn)
        FillSquare(reference, frame.GetView(), p);
    frame.CompareAndWrite("burst", recoloured, reference);
    (void)pixels;
}

// Moves the emitter by hand between frames and counts what its path gives off. The cone points up,
// so the particles rise from where they were born while the emitter travels right.
void DistanceScene(ParticleScene& scene)
{
    printf("== distance\n");
    ParticleSystem& system = MakeSystem(scene, "distance", Vector3f(-3, -3, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), -1.5707964f), 31);
    system.GetShapeModule().angle = 0.0f;
    system.GetShapeModule().radius = 0.0f;
    system.GetShapeModule().CheckConsistency();
    system.GetInitialModule().startSpeed.SetScalar(1.5f);
    system.GetInitialModule().startSize.SetScalar(0.6f);
    system.GetInitialModule().startColor.maxColor = ColorRGBA32(255, 200, 40, 255);
    ParticleSystemEmissionData& emission = system.GetEmissionModule().m_EmissionData;
    // With this type the rate counts particles per unit travelled instead of per second, so a rate
    // of 2 means one every half unit.
    emission.m_Type = 1;
    emission.rate.SetScalar(2.0f);
    system.GetRenderer()->SetRenderMode(kRenderStretched);
    system.Play();
    // Three units to the right in 30 steps: two particles a unit.
    Transform& transform = *QueryTransform(system.GetGameObject());
    // One frame at the starting place before the first move, so that the distance is measured from
    // x = -3.
    scene.RunFrame(kStep);
    // 30 moves of 0.1 take the emitter from x = -3 to 0. The position is computed from i and not
    // added up, so rounding errors don't pile up.
    for (int i = 1; i <= 30; ++i)
    {
        transform.SetPosition(Vector3f(-3.0f + 0.1f * float(i), -3, 0));
        scene.RunFrame(kStep);
    }
    // Left at rest: no more.
    Run(scene, 10);
    Frame frame(View{Vector3f(0, 0, 0), 12.0f});
    const std::vector<Pixel> pixels = frame.Draw();
    PrintDraws("distance", system);
    // An exact count. The ten frames at rest come before it, so emission that went on with time
    // would show here.
    Check(system.GetParticleCount() == 6, "2 per unit over 3 units: 6 particles (" + std::to_string(system.GetParticleCount()) + ")");
    particletest::ReferenceImage reference(kSize, kSize, kClear);
    const View& view = frame.GetView();
    for (const Drawn& p : Particles(system))
    {
        // Head at the particle, tail size x 2 back along the motion, as wide as the size.
        const float speed = Magnitude(p.velocity);
        // The division needs a moving particle, which the start speed of 1.5 provides. The result
        // has length 1 in the picture because the motion has no z part.
        const Vector2f along(p.velocity.x / speed, p.velocity.y / speed);
        const Vector2f head = view.ToPixel(p.position);
        // For a size of 0.6 the tail is 0.6 * 2 * 8 = 9.6 pixels behind the head.
        const Vector2f tail = head - along * (p.size * 2.0f * view.Scale());
        // The direction turned by a quarter and scaled to half the width, 2.4 pixels here.
        const Vector2f side(-along.y * p.size * 0.5f * view.Scale(), along.x * p.size * 0.5f * view.Scale());
        // The corners run round the outline; listed in another order the polygon would cross
        // itself.
        const Vector2f corners[4] = {head + side, tail + side, tail - side, head - side};
        reference.FillPolygon(corners, 4, p.color);
    }
    frame.CompareAndWrite("distance", pixels, reference);
}

// A right triangle in the z = 0 plane with legs of scale and 0.75 scale. It serves as an emitter
// shape at scale 8, with corners (0, 0), (8, 0) and (0, 6), and as a particle mesh at scale 1.
ParticleMeshSpec TriangleSpec(float scale)
{
    ParticleMeshSpec spec;
    spec.positions = {Vector3f(0, 0, 0), Vector3f(scale, 0, 0), Vector3f(0, scale * 0.75f, 0)};
    spec.indices = {0, 1, 2};
    return spec;
}

void MeshShapeScene(ParticleScene& scene)
{
    printf("== mesh\n");
    Mesh& mesh = scene.MakeMesh(TriangleSpec(8.0f));
    // The triangle spans 8 by 6 units from its corner, so this position centres it in the view.
    ParticleSystem& system = MakeSystem(scene, "mesh shape", Vector3f(-4, -3, 0), Quaternionf(0, 0, 0, 1), 41);
    ShapeModule& shape = system.GetShapeModule();
    shape.type = ShapeModule::kEmitMesh;
    shape.placementMode = 2;
    shape.m_Mesh = PPtr<Mesh>(&mesh);
    // The mesh was assigned straight to the shape's field, so the system is woken again afterwards
    // and before it plays.
    system.AwakeFromLoad(kDefaultAwakeFromLoad);
    system.GetInitialModule().startSize.SetScalar(0.9f);
    system.GetInitialModule().startColor.maxColor = ColorRGBA32(120, 255, 120, 255);
    Burst(system, 30);
    system.GetRenderer()->SetRenderMode(kRenderVerticalBillboard);
    system.Play();
    // The start speed is 0, so after five frames the particles are still where they were emitted.
    Run(scene, 5);
    Frame frame(View{Vector3f(0, 0, 0), 12.0f});
    const std::vector<Pixel> pixels = frame.Draw();
    PrintDraws("mesh", system);
    Check(system.GetParticleCount() == 30, "the burst's 30 particles");
    int inside = 0;
    particletest::ReferenceImage reference(kSize, kSize, kClear);
    for (const Drawn& p : Particles(system))
    {
        // Inside the triangle (0, 0), (8, 0), (0, 6) moved by the emitter.
        const float x = p.position.x + 4.0f, y = p.position.y + 3.0f;
        // Adds 1 for a particle that passes every test. One at (-2, -1.5) has x = 2 and y = 1.5,
        // and 2 / 8 + 1.5 / 6 = 0.5 is inside; 1e-4 allows for rounding at the edges.
        inside += x >= -1e-4f && y >= -1e-4f && x / 8.0f + y / 6.0f <= 1.0f + 1e-4f && std::fabs(p.position.z) < 1e-4f;
        // All the particles have one opaque colour, so the filling order doesn't matter here.
        FillFlatSquare(reference, frame.GetView(), p);
    }
    Check(inside == 30, "every particle on the mesh's triangle (" + std::to_string(inside) + ")");
    frame.CompareAndWrite("mesh", pixels, reference);
}

void FlatScene(ParticleScene& scene)
{
    printf("== flat\n");
    // A circle laid in the x-z plane, seen from above.
    ParticleSystem& system = MakeSystem(scene, "flat", Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f), 53);
    ShapeModule& shape = system.GetShapeModule();
    shape.type = ShapeModule::kEmitCircle;
    shape.radius = 4.0f;
    system.GetInitialModule().startSize.SetScalar(1.6f);
    // A turn of 0.4 radians, about 23 degrees, is no symmetry of the square, so a wrong angle or
    // direction would change the picture.
    system.GetInitialModule().startRotation.SetScalar(0.4f);
    system.GetInitialModule().startColor.maxColor = ColorRGBA32(255, 90, 200, 255);
    Burst(system, 20);
    system.GetRenderer()->SetRenderMode(kRenderHorizontalBillboard);
    system.Play();
    Run(scene, 5);
    View view{Vector3f(0, 0, 0), 12.0f};
    view.fromAbove = true;
    Frame frame(view);
    const std::vector<Pixel> pixels = frame.Draw();
    PrintDraws("flat", system);
    int onDisc = 0;
    particletest::ReferenceImage reference(kSize, kSize, kClear);
    for (const Drawn& p : Particles(system))
    {
        // The circle's own plane was turned into x-z, so the radius is measured there and y has to
        // stay 0.
        onDisc += std::sqrt(p.position.x * p.position.x + p.position.z * p.position.z) <= 4.0f + 1e-4f && std::fabs(p.position.y) < 1e-4f;
        FillFlatSquare(reference, frame.GetView(), p);
    }
    Check(onDisc == 20, "every particle on the flat disc (" + std::to_string(onDisc) + ")");
    frame.CompareAndWrite("flat", pixels, reference);
}

void MeshParticleScene(ParticleScene& scene)
{
    printf("== meshes\n");
    ParticleMeshSpec square;
    // Centred on the origin, so this mesh turns about its middle, while the triangle has a corner
    // at the origin and turns about that.
    square.positions = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0), Vector3f(-0.5f, 0.5f, 0)};
    square.indices = {0, 1, 2, 0, 2, 3};
    const ParticleMeshSpec triangle = TriangleSpec(1.0f);
    Mesh& a = scene.MakeMesh(square);
    Mesh& b = scene.MakeMesh(triangle);
    ParticleSystem& system = MakeSystem(scene, "meshes", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 67);
    ShapeModule& shape = system.GetShapeModule();
    shape.type = ShapeModule::kEmitBox;
    shape.boxX = 8.0f;
    shape.boxY = 8.0f;
    // No depth: the particles' centres share z = 0, so z does not decide which covers which.
    shape.boxZ = 0.0f;
    system.GetInitialModule().startSize.SetScalar(1.5f);
    system.GetInitialModule().startRotation.SetScalar(0.6f);
    system.GetInitialModule().startColor.maxColor = ColorRGBA32(255, 160, 60, 255);
    Burst(system, 16);
    ParticleSystemRenderer& renderer = *system.GetRenderer();
    renderer.SetRenderMode(kRenderMesh);
    renderer.SetMesh(0, PPtr<Mesh>(&a));
    renderer.SetMesh(1, PPtr<Mesh>(&b));
    system.Play();
    Run(scene, 5);
    Frame frame(View{Vector3f(0, 0, 0), 12.0f});
    // Each particle its own shade, so overlaps show the draw order.
    ParticleSystemParticles& live = system.GetParticles();
    // The last of the 16 gets (240, 100, 235). The sums fit in a byte for this count, but from the
    // 18th particle on red and blue would pass 255 and wrap.
    for (size_t i = 0; i < live.array_size(); ++i)
        live.color[i] = ColorRGBA32(uint8_t(60 + 12 * i), uint8_t(250 - 10 * i), uint8_t(40 + 13 * i), 255);
    const std::vector<Pixel> pixels = frame.Draw();
    PrintDraws("meshes", system);
    Check(system.GetParticleCount() == 16, "the burst's 16 particles");
    particletest::ReferenceImage reference(kSize, kSize, kClear);
    int shares[2] = {0, 0};
    // No sort mode is set in this scene, so the reference is filled in the system's own particle
    // order.
    for (const Drawn& p : Particles(system))
    {
        // The mesh whose half of [0, 1] holds the particle's random value;
        // its vertices scaled, turned about the particle's axis (Rodrigues)
        // and moved.
        const int chosen = Random01(p.seed + kParticleMeshSelectionSeedOffset) <= 0.5f ? 0 : 1;
        ++shares[chosen];
        const ParticleMeshSpec& mesh = chosen == 0 ? square : triangle;
        const float length = Magnitude(p.axis);
        // An axis too short to normalise is replaced by +y, which also avoids a division by zero.
        const Vector3f axis = length > 1e-5f ? p.axis / length : Vector3f(0, 1, 0);
        const float c = std::cos(p.rotation), s = std::sin(p.rotation);
        std::vector<Vector2f> corners;
        for (const Vector3f& v : mesh.positions)
        {
            const Vector3f q = v * p.size;
            // The three terms are q cos, (axis x q) sin and the part along the axis, which the
            // turn leaves alone. About +z by 0.6, the point (1, 0, 0) goes to about (0.825, 0.565,
            // 0).
            corners.push_back(frame.GetView().ToPixel(p.position + q * c + Cross(axis, q) * s + axis * (Dot(axis, q) * (1.0f - c))));
        }
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
            reference.FillTriangle(corners[mesh.indices[t]], corners[mesh.indices[t + 1]], corners[mesh.indices[t + 2]], p.color);
    }
    // If one mesh took all the particles, the picture could match without the other ever being
    // tried.
    Check(shares[0] > 0 && shares[1] > 0, "both meshes drawn (" + std::to_string(shares[0]) + " and " + std::to_string(shares[1]) + ")");
    frame.CompareAndWrite("meshes", pixels, reference);
}

// Checks how large systems are split into draws and makes no reference picture. Both systems use
// the same particle records, placed directly instead of emitted.
void ChunkScene(ParticleScene& scene)
{
    printf("== chunks\n");
    ParticleSystem& quads = MakeSystem(scene, "12000 quads", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 71);
    std::vector<ParticleSystemParticle> records;
    for (int i = 0; i < 12000; ++i)
    {
        // A grid of 100 columns and 120 rows. Particle 250 is in column 50 and row 2, at (0,
        // -4.84).
        records.push_back(ParticleScene::MakeParticle(Vector3f(float(i % 100) * 0.1f - 5.0f, float(i / 100) * 0.08f - 5.0f, 0), Vector3f(0, 0, 0), 10, 10));
        records.back().size = 0.05f;
    }
    quads.SetParticlesExternal(records.data(), int(records.size()));
    // Stopped so that it emits nothing of its own and the count stays at what was set.
    quads.Stop();
    scene.RunFrame(kStep);
    {
        // The inner block ends the frame, and with it the camera, before the second part. A camera
        // left over would be rendered again there and add its draws to the statistics.
        Frame frame(View{Vector3f(0, 0, 0), 12.0f});
        frame.Draw();
        PrintDraws("12000 quads", quads);
        // 5333 + 5333 + 1334 = 12,000. At four vertices and six indices a quad, a full chunk has
        // 21,332 vertices and 31,998 indices.
        Check(ParticleSystemRenderer::GetRenderStats().particlesPerDraw == (std::vector<uint32_t>{5333, 5333, 1334}), "chunks of 5333, 5333 and 1334");
    }
    // The quads go before the meshes are drawn, or their chunks would be counted too.
    DestroyGameObjectHierarchy(quads.GetGameObject());

    // 100 vertices and 48 indices (a fan of 16 triangles) a mesh: 655 per
    // chunk keep the vertices at 65,500.
    ParticleMeshSpec fan;
    // Vertex 0 is the centre and the others lie on the unit circle. The triangles below use
    // vertices 0 to 17; the rest only make up the count of 100.
    for (int v = 0; v < 100; ++v)
        fan.positions.push_back(v == 0 ? Vector3f(0, 0, 0) : Vector3f(std::cos(v * 0.0641f), std::sin(v * 0.0641f), 0));
    for (int v = 1; v <= 16; ++v)
        fan.indices.insert(fan.indices.end(), {0, uint16_t(v), uint16_t(v + 1)});
    Mesh& mesh = scene.MakeMesh(fan);
    ParticleSystem& meshes = MakeSystem(scene, "700 meshes", Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 73);
    // Keeps the first 700 records, the lowest seven rows of the grid.
    records.resize(700);
    meshes.SetParticlesExternal(records.data(), 700);
    meshes.Stop();
    meshes.GetRenderer()->SetRenderMode(kRenderMesh);
    meshes.GetRenderer()->SetMesh(0, PPtr<Mesh>(&mesh));
    scene.RunFrame(kStep);
    Frame frame(View{Vector3f(0, 0, 0), 12.0f});
    frame.Draw();
    PrintDraws("700 meshes", meshes);
    // A 656th mesh would bring the chunk to 65,600 vertices, more than the 65,536 that 16-bit
    // indices can reach. The remaining 700 - 655 = 45 go in a second draw.
    Check(ParticleSystemRenderer::GetRenderStats().particlesPerDraw == (std::vector<uint32_t>{655, 45}), "chunks of 655 and 45");
}

// Gives each scene function a ParticleScene of its own, destroyed on return, so the systems of one
// don't show up in the next. The function's Frame is a local and goes first.
template<class SceneFunction>
void InScene(SceneFunction function)
{
    ParticleScene scene(0.02f);
    function(scene);
}

// Starts the engine and the device, runs the scenes and takes everything down in the opposite
// direction. Returns 0 when every check passed and 1 otherwise.
int RunAll()
{
    EnsureParticleEngine();
    Rizuzev::ShaderPassContextStaticInitialize();
    // Nothing is on the asset list yet, so this leaves without the cleanup below.
    if (!StartOffscreenGLCoreForTools("vezod-particle-scene: no GL core device could be made"))
        return 1;
    GetScreenManager().SetResolutionImmediate(kSize, kSize, false, 0);
    printf("vezod-particle-scene: %dx%d, renderer %d\n", kSize, kSize, GetGfxDevice()->GetRenderer());
    if (MakeMaterial())
    {
        InScene(FountainScene);
        InScene(BurstScene);
        InScene(DistanceScene);
        InScene(MeshShapeScene);
        InScene(FlatScene);
        InScene(MeshParticleScene);
        InScene(ChunkScene);
    }
    else
        ++s_Failures;
    // No render target may be active while the targets are destroyed.
    RenderTexture::SetActive(nullptr);
    // Newest first: the frames' targets, then the material, and only then the texture and shader
    // that it uses.
    for (auto it = s_Assets.rbegin(); it != s_Assets.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroySingleObject(object);
    s_Assets.clear();
    RenderBufferManager::CleanupRenderBufferManager();
    GetMeshVertexFormatManager().ReleaseAll();
    // The device goes last, after the objects, render buffers and vertex formats made on it.
    DestroyGfxDevice();
    if (s_Failures != 0)
    {
        printf("vezod-particle-scene: %d checks FAILED\n", s_Failures);
        return 1;
    }
    printf("vezod-particle-scene: ok\n");
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        // An --out with no directory after it fails this test and ends in the usage message, with
        // exit code 2.
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            s_OutDir = argv[++i];
        else
        {
            fprintf(stderr, "usage: vezod-particle-scene [--out DIR]\n");
            return 2;
        }
    }
    // The thread and the memory manager are set up first, as the registered initialisations and
    // all that follows may rely on them.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Kept in a variable so that the registered cleanup runs whether or not the checks passed.
    const int result = RunAll();
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}

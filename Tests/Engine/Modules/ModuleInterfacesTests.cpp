#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"

namespace
{
// Only the interface's own helpers are tested here; the queries answer nothing.
class TestRaycast : public IRaycast
{
public:
    uint32_t BatchIntersect(const dynamic_array<BatchedRaycast>&, dynamic_array<BatchedRaycastResult>&, uint32_t, bool, int) const override
    {
        return 0;
    }
    bool Raycast(const Ray&, float, int, int, RaycastHit&) override { return false; }
    void RaycastAll(const Ray&, float, int, int, dynamic_array<RaycastHit, 16>&) override {}
    Vezod::GameObject* GetGameObjectForRaycastHit(const RaycastHit&) override { return nullptr; }
};

// Every slot answers null until a module registers, and again after it clears.
template<class Interface, class Implementation>
void ExpectSlotRoundTrip(Interface* (*get)(), void (*set)(Interface*))
{
    EXPECT_EQ(get(), nullptr);
    static Implementation implementation;
    set(&implementation);
    EXPECT_EQ(get(), &implementation);
    set(nullptr);
    EXPECT_EQ(get(), nullptr);
}

class TestVR : public IVRDevice
{
public:
    void BeginFrame() override {}
    void Update() override {}
    void EndEye(int) override {}
    void EndFrame() override {}
    void InitializeGfxResources() override {}
    void CleanupGfxResources() override {}
    void RequestRecreate() override {}
    void BeginFrameGfxThread(unsigned int) override {}
    void EndEyeGfxThread(int) override {}
    void EndFrameGfxThread(unsigned int) override {}
    void SetActiveCameraPreRender(Camera*) override {}
    void EnterPlayMode() override {}
    void ExitPlayMode() override {}
    void SetPause(bool) override {}
    void InitializePoses() override {}
    void SetStereoRenderTarget(StereoscopicEye) override {}
    void PostRender() override {}
    bool CreateEyeTexture(void*, RenderSurfaceBase*, void*, void*) override { return false; }
    bool ReleaseEyeTexture(void*, RenderSurfaceBase*) override { return false; }
    CameraRenderingParams GetRenderingParameters(StereoscopicEye) const override { return CameraRenderingParams(); }
    void GetCullingParameters(Matrix4x4f&, Matrix4x4f&, float&) const override {}
    bool GetDisableVSync() const override { return false; }
    bool GetDisableBackBufferMSAA() const override { return false; }
    bool GetActive() const override { return false; }
    bool GetEnabled() const override { return false; }
    VRDeviceType GetDeviceType() const override { return kVRDeviceNone; }
    std::string GetDeviceModel() const override { return std::string(); }
    bool Initialize() override { return true; }
    void OnPreRenderCameraUpdated() override {}
    void OnPostRender() override {}
    void OnEnabledUpdated() override {}
    void OnShowDeviceViewUpdated() override {}
    void OnRenderScaleUpdated() override {}
    void OnEnterPlayMode() override {}
    void OnExitPlayMode() override {}
    void OnPause(bool) override {}
    void OnInitializePoses() override {}
    bool GetDevicePresent() const override { return false; }
    void* GetNativePtr() const override { return nullptr; }
    Vector3f GetLocalPosition(VRNode) const override { return Vector3f(0.0f, 0.0f, 0.0f); }
    Quaternionf GetLocalRotation(VRNode) const override { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
    void Recenter() override {}
};

class TestParticles : public IParticleSystem
{
public:
    void SyncJobs() override {}
};
class TestText : public TextRendering::ITextRendering
{
public:
    TextRendering::TextMeshGenerator* TMGenGet(const UTF16String&, TextRendering::Font*, TextAnchor, TextAlignment, float, float, float, bool,
                                               bool, ColorRGBA32, float, int, int) const override
    {
        return nullptr;
    }
    Vector2f TMGenGetCursorPosition(TextRendering::TextMeshGenerator*, const RectT<float>&, int) const override { return Vector2f(0, 0); }
    int TMGenGetCursorIndexAtPosition(TextRendering::TextMeshGenerator*, const RectT<float>&, const Vector2f&) const override { return 0; }
    int FontGetNumCharactersThatFitWithinWidth(TextRendering::Font*, const UTF16String&, float, int, unsigned int) const override { return 0; }
    void TMGenFlush() const override {}
};
class TestNetwork : public INetwork
{
};
}

TEST(ModuleInterfaces, SlotsAreNullUnlessAModuleRegisters)
{
    // The physics module, when it is linked in, has registered its raycast
    // interface at class initialisation: set it aside for the round trip.
    IRaycast* registered = GetRaycastInterface();
    SetRaycastInterface(nullptr);
    ExpectSlotRoundTrip<IRaycast, TestRaycast>(&GetRaycastInterface, &SetRaycastInterface);
    SetRaycastInterface(registered);
    ExpectSlotRoundTrip<IVRDevice, TestVR>(&GetIVRDevice, &SetIVRDevice);
    ExpectSlotRoundTrip<IParticleSystem, TestParticles>(&GetIParticleSystem, &SetIParticleSystem);
    ExpectSlotRoundTrip<TextRendering::ITextRendering, TestText>(&TextRendering::GetITextRendering, &TextRendering::SetITextRendering);
    ExpectSlotRoundTrip<INetwork, TestNetwork>(&GetINetwork, &SetINetwork);
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    EXPECT_EQ(GetIAnimation(), nullptr);
    // The animation module, when linked in, registers the legacy network
    // provider at class initialisation; without it the slot is empty.
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    SetIAnimationStateNetworkProvider(nullptr);
    EXPECT_EQ(GetIAnimationStateNetworkProvider(), nullptr);
    SetIAnimationStateNetworkProvider(provider);
    EXPECT_EQ(GetITerrainManager(), nullptr);
    EXPECT_EQ(GetITerrainPhysics(), nullptr);
    EXPECT_EQ(GetIUmbra(), nullptr);
    // The realtime-GI runtime manager registers itself at start-up.
    EXPECT_NE(GetIEnlighten(), nullptr);
    EXPECT_EQ(GetIIMGUI(), nullptr);
    EXPECT_EQ(GetIApplication(), nullptr);
    EXPECT_EQ(GetIClusterRenderer(), nullptr);
}

TEST(ModuleInterfaces, RayAgainstBoxes)
{
    TestRaycast raycast;
    const AABB boxes[] = {
        AABB(Vector3f(5.0f, 5.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f)),
        AABB(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)),  // touches the origin with its face
    };
    struct Case
    {
        Vector3f origin;
        Vector3f direction;
        float length;
        size_t count;
        bool hit;
    };
    const Case cases[] = {
        // Length 0: a box of no extent at the origin still touches box 1.
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.0f, 2, true},
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.0f, 1, false},
        // A negative direction still gives a positive extent: it reaches box 0 backwards.
        {Vector3f(10, 10, 10), Vector3f(-1, -1, -1), 4.5f, 1, true},
        {Vector3f(10, 10, 10), Vector3f(-1, -1, -1), 3.0f, 1, false},
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), 10.0f, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raycast.IntersectAny(Ray(c.origin, c.direction), c.length, boxes, c.count), c.hit);

    BatchedRaycast segment = {0, Vector3f(10, 10, 10), Vector3f(5.5f, 5.5f, 5.5f)};
    EXPECT_TRUE(raycast.IntersectAny(segment, boxes, 1));
    segment.to = Vector3f(7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(raycast.IntersectAny(segment, boxes, 1));
}

TEST(ModuleInterfaces, BatchBox)
{
    TestRaycast raycast;
    BatchedRaycast one = {7, Vector3f(1, 2, 3), Vector3f(-1, 5, 3)};
    MinMaxAABB box = raycast.ComputeBatchAABB(&one, 1);
    EXPECT_EQ(box.GetMin(), Vector3f(-1, 2, 3));
    EXPECT_EQ(box.GetMax(), Vector3f(1, 5, 3));

    MinMaxAABB empty = raycast.ComputeBatchAABB(nullptr, 0);
    EXPECT_TRUE(std::isinf(empty.GetMin().x) && empty.GetMin().x > 0);
    EXPECT_TRUE(std::isinf(empty.GetMax().z) && empty.GetMax().z < 0);
    EXPECT_FALSE(empty.IsValid());
}

TEST(ModuleInterfaces, RandSeedingAndSteps)
{
    Rand rand(1);
    EXPECT_EQ(rand.x, 0x00000001u);
    EXPECT_EQ(rand.y, 0x6C078966u);
    EXPECT_EQ(rand.z, 0x714ACB3Fu);
    EXPECT_EQ(rand.w, 0xDBFFE6DCu);
    // After four steps the words are exactly the four values drawn.
    uint32_t drawn[4];
    for (uint32_t& value : drawn)
        value = rand.Get();
    EXPECT_EQ(rand.x, drawn[0]);
    EXPECT_EQ(rand.y, drawn[1]);
    EXPECT_EQ(rand.z, drawn[2]);
    EXPECT_EQ(rand.w, drawn[3]);
    float u = rand.GetFloat();
    EXPECT_GE(u, 0.0f);
    EXPECT_LE(u, 1.0f);
}

// Nothing in this binary draws from the scripts' generator, so it still holds
// its seed: the wall-clock seconds of static initialisation.
TEST(ModuleInterfaces, ScriptingRandIsSeededFromTheClock)
{
    const Rand& rand = GetScriptingRand();
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    EXPECT_LE(rand.x, now);
    EXPECT_GE(rand.x + 600u, now);
    EXPECT_EQ(rand.y, rand.x * 1812433253u + 1u);
    EXPECT_EQ(rand.z, rand.y * 1812433253u + 1u);
    EXPECT_EQ(rand.w, rand.z * 1812433253u + 1u);
}

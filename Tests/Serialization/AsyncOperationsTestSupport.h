// Classes, files, service doubles and a fixture for the tests of the preload
// manager and the load operations.
//
// Textures and scripts belong to subsystems that are not built yet: stand-ins
// take their class IDs in this test binary, so that time-sliced integration and
// scripts-first loading can be shown with real files.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/LoadingServices.h"
#include "Tests/Serialization/PersistentManagerTestSupport.h"

constexpr ClassIDType kTestTextureClassID = kTextureClassID;
constexpr ClassIDType kTestMaterialClassID = kMaterialClassID;
constexpr ClassIDType kTestScriptClassID = kMonoScriptClassID;
constexpr ClassIDType kTestRenderSettingsClassID = kRenderSettingsClassID;
constexpr ClassIDType kTestLightmapSettingsClassID = kLightmapSettingsClassID;
constexpr ClassIDType kTestNavMeshSettingsClassID = kNavMeshSettingsClassID;
// IDs the class table leaves free.
constexpr ClassIDType kTestGateAssetClassID = static_cast<ClassIDType>(291);
constexpr ClassIDType kTestHolderClassID = static_cast<ClassIDType>(298);

// Stored as {string m_Name, int32 m_Value}; record their awake.
#define VEZOD_TEST_RECORDING_ASSET(Name)                                                 \
    class Name : public NamedObject                                                      \
    {                                                                                    \
        VEZOD_DECLARE_OBJECT_CLASS(Name, NamedObject)                                    \
        VEZOD_DECLARE_OBJECT_SERIALIZE()                                                 \
    public:                                                                              \
        Name(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}    \
        void AwakeFromLoad(AwakeFromLoadMode mode) override                              \
        {                                                                                \
            GetAwakeRecords().push_back({GetInstanceID(), false, mode});                 \
        }                                                                                \
        int32_t m_Value = 0;                                                             \
    };
VEZOD_TEST_RECORDING_ASSET(TestTexture)
VEZOD_TEST_RECORDING_ASSET(TestScript)
#undef VEZOD_TEST_RECORDING_ASSET

// An asset whose read on the loading thread stops at the gate while it is
// armed, so the main thread can look at a load that is half done.
class TestGateAsset : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(TestGateAsset, EditorExtension)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TestGateAsset(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Value = 0;
};

// A material stand-in, integrated time-sliced like materials: stored as
// {string m_Name, PPtr m_Target}; its awake looks its target up, as a
// material's awake looks up its shader, and keeps what it found.
class TestMaterial : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(TestMaterial, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TestMaterial(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode) override { m_TargetAtAwake = m_Target; }

    PPtr<Object> m_Target;
    Object* m_TargetAtAwake = nullptr;
};

// A component that keeps one object alive: stored as {PPtr m_Target}.
class TestHolder : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TestHolder, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TestHolder(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}

    PPtr<Object> m_Target;
};

// The classes of the level managers awoken, in order.
std::vector<int>& GetAwokenLevelManagers();

// Level managers of a scene file; they store no fields of their own.
#define VEZOD_TEST_LEVEL_MANAGER(Name)                                                   \
    class Name : public LevelGameManager                                                 \
    {                                                                                    \
        VEZOD_DECLARE_OBJECT_CLASS(Name, LevelGameManager)                               \
        VEZOD_DECLARE_OBJECT_SERIALIZE()                                                 \
    public:                                                                              \
        Name(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {} \
        void AwakeFromLoad(AwakeFromLoadMode) override { GetAwokenLevelManagers().push_back(kClassID); } \
    };
VEZOD_TEST_LEVEL_MANAGER(TestRenderSettings)
VEZOD_TEST_LEVEL_MANAGER(TestLightmapSettings)
VEZOD_TEST_LEVEL_MANAGER(TestNavMeshSettings)
#undef VEZOD_TEST_LEVEL_MANAGER

void EnsureAsyncOperationTestClasses();

// The gate of TestGateAsset: armed by the main thread, reached by the loading
// thread, which then waits (at most 10 s) until the main thread releases it.
class LoadGate
{
public:
    static LoadGate& Get();
    void Arm();
    // False when the loading thread did not reach it within 10 s.
    bool WaitUntilReached();
    void Release();
    // Loading thread.
    void Pass();

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Armed = false;
    bool m_Reached = false;
    bool m_Released = false;
};

// The subsystems above serialization as a recording double: every call is
// noted with the number of awake records at that moment, so a test sees where
// a call fell in the completion sequence. UnloadGameScene destroys the scene's
// game objects as the player does (all but those with hide flag 4 or the
// persistent bit).
class RecordingLoadingServices : public IPlayerLoadingServices,
                                 public IScriptingLoadingServices,
                                 public IGfxDeviceLoadingServices,
                                 public ITextureLoadingServices,
                                 public IRendererLoadingServices
{
public:
    struct Call
    {
        std::string name;
        size_t awakeRecords;
    };

    RecordingLoadingServices();
    ~RecordingLoadingServices() override;

    void ResetInput() override { Note("ResetInput"); }
    void UnloadGameScene() override;
    void PauseVideoTextures() override { Note("PauseVideoTextures"); }
    void SyncParticleJobs() override { Note("SyncParticleJobs"); }
    void ApplyQualitySettings() override { Note("ApplyQualitySettings"); }
    void DidFinishLoadingScene() override { Note("DidFinishLoadingScene"); }
    void SceneLoadingLoop() override {}
    MonoDomain* GetDomain() override;
    MonoThread* AttachCurrentThread(MonoDomain* domain) override;
    void DetachCurrentThread() override { Note("DetachCurrentThread"); }
    void CollectGarbage() override { Note("CollectGarbage"); }
    void InvalidateState() override { Note("InvalidateState"); }
    void GarbageCollectRenderBuffers(int frames) override { Note("GarbageCollectRenderBuffers " + std::to_string(frames)); }
    void IntegrateLoadedImmediately() override {}
    void UpdateAllRenderers() override { Note("UpdateAllRenderers"); }
    void UpdateAllRenderersInternal(bool firstScene) override
    {
        Note(std::string("UpdateAllRenderersInternal ") + (firstScene ? "true" : "false"));
    }

    std::vector<Call> Calls();
    std::vector<std::string> CallNames();
    void ClearCalls();

private:
    void Note(const std::string& name);

    std::mutex m_Mutex;
    std::vector<Call> m_Calls;
};

// A fresh persistent manager per test (see PersistentManagerFixture); on
// teardown the preload manager is released and every object the test made or
// loaded is destroyed.
class AsyncLoadingFixture : public PersistentManagerFixture
{
protected:
    static void SetUpTestSuite() { EnsureAsyncOperationTestClasses(); }
    void SetUp() override;
    void TearDown() override;

    // Runs frames until done answers true; the frames run, or -1 when done was
    // not reached within the frame limit or 10 s.
    static int PumpFrames(const std::function<bool()>& done, int maxFrames = 1000000);

    std::set<int> m_ObjectsBeforeTest;
};

// Instance ID 0 gives a run-time object with a new ID, entered in the map.
Object* ProduceTestObject(ClassIDType classID, int instanceID);

#include "Tests/Serialization/AsyncOperationsTestSupport.h"

#include <chrono>
#include <thread>

#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/SceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"

#define VEZOD_IMPLEMENT_TEST_RECORDING_ASSET(Name)            \
    VEZOD_IMPLEMENT_OBJECT_CLASS(Name, kObjectClassFlagsNone) \
    template<class TransferFunction>                          \
    void Name::Transfer(TransferFunction& transfer)           \
    {                                                         \
        Super::Transfer(transfer);                            \
        transfer.Transfer(m_Value, "m_Value");                \
    }                                                         \
    VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Name)
VEZOD_IMPLEMENT_TEST_RECORDING_ASSET(TestTexture)
VEZOD_IMPLEMENT_TEST_RECORDING_ASSET(TestScript)
#undef VEZOD_IMPLEMENT_TEST_RECORDING_ASSET
VEZOD_IMPLEMENT_OBJECT_CLASS(TestGateAsset, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TestGateAsset)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestMaterial, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TestMaterial)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestHolder, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TestHolder)

#define VEZOD_IMPLEMENT_TEST_LEVEL_MANAGER(Name)              \
    VEZOD_IMPLEMENT_OBJECT_CLASS(Name, kObjectClassFlagsNone) \
    template<class TransferFunction>                          \
    void Name::Transfer(TransferFunction& transfer)           \
    {                                                         \
        Super::Transfer(transfer);                            \
    }                                                         \
    VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Name)
VEZOD_IMPLEMENT_TEST_LEVEL_MANAGER(TestRenderSettings)
VEZOD_IMPLEMENT_TEST_LEVEL_MANAGER(TestLightmapSettings)
VEZOD_IMPLEMENT_TEST_LEVEL_MANAGER(TestNavMeshSettings)
#undef VEZOD_IMPLEMENT_TEST_LEVEL_MANAGER

namespace
{
constexpr auto kWaitLimit = std::chrono::seconds(10);

void RegisterStandIns()
{
    // Registered before the registry is built, so the class table's entries for
    // these IDs (known classes without code here) are skipped.
    TestTexture::RegisterClass();
    TestScript::RegisterClass();
    TestGateAsset::RegisterClass();
    TestMaterial::RegisterClass();
    TestHolder::RegisterClass();
    TestRenderSettings::RegisterClass();
    TestLightmapSettings::RegisterClass();
    TestNavMeshSettings::RegisterClass();
}
}  // namespace


template<class TransferFunction>
void TestGateAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    if (transfer.IsReading())
        LoadGate::Get().Pass();
}

template<class TransferFunction>
void TestMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
}

template<class TransferFunction>
void TestHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
}

std::vector<int>& GetAwokenLevelManagers()
{
    static std::vector<int> s_Awoken;
    return s_Awoken;
}

void EnsureAsyncOperationTestClasses()
{
    EnsurePersistentManagerTestClasses(&RegisterStandIns);
}

Object* ProduceTestObject(ClassIDType classID, int instanceID)
{
    return Object::Produce(classID, instanceID, kMemBaseObject, kCreateObjectDefault);
}

// ---------------------------------------------------------------------------------
// LoadGate

LoadGate& LoadGate::Get()
{
    static LoadGate s_Gate;
    return s_Gate;
}

void LoadGate::Arm()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Armed = true;
    m_Reached = false;
    m_Released = false;
}

bool LoadGate::WaitUntilReached()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, kWaitLimit, [this] { return m_Reached; });
}

void LoadGate::Release()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Armed = false;
    m_Released = true;
    m_Changed.notify_all();
}

void LoadGate::Pass()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Armed)
        return;
    m_Reached = true;
    m_Changed.notify_all();
    m_Changed.wait_for(lock, kWaitLimit, [this] { return m_Released; });
}

// ---------------------------------------------------------------------------------
// RecordingLoadingServices

RecordingLoadingServices::RecordingLoadingServices()
{
    SetPlayerLoadingServices(this);
    SetScriptingLoadingServices(this);
    SetGfxDeviceLoadingServices(this);
    SetTextureLoadingServices(this);
    SetRendererLoadingServices(this);
}

RecordingLoadingServices::~RecordingLoadingServices()
{
    // The loading thread calls into the double: it must be gone first.
    StopPreloadManager();
    SetPlayerLoadingServices(nullptr);
    SetScriptingLoadingServices(nullptr);
    SetGfxDeviceLoadingServices(nullptr);
    SetTextureLoadingServices(nullptr);
    SetRendererLoadingServices(nullptr);
}

void RecordingLoadingServices::Note(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Calls.push_back({name, GetAwakeRecords().size()});
}

namespace
{
// Never dereferenced: only handed back to AttachCurrentThread.
MonoDomain* FakeDomain()
{
    static int s_Domain;
    return reinterpret_cast<MonoDomain*>(&s_Domain);
}
}  // namespace

MonoDomain* RecordingLoadingServices::GetDomain()
{
    Note("GetDomain");
    return FakeDomain();
}

MonoThread* RecordingLoadingServices::AttachCurrentThread(MonoDomain* domain)
{
    Note(domain == FakeDomain() ? "AttachCurrentThread" : "AttachCurrentThread to another domain");
    return nullptr;
}

void RecordingLoadingServices::UnloadGameScene()
{
    Note("UnloadGameScene");
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(kGameObjectClassID, gameObjects);
    std::vector<int> roots;
    for (Object* object : gameObjects)
    {
        if ((object->GetHideFlags() & 4) != 0 || object->IsPersistent())
            continue;
        Transform* transform = static_cast<Transform*>(static_cast<Vezod::GameObject*>(object)->QueryComponentTransform());
        if (transform == nullptr || transform->GetParent() == nullptr)
            roots.push_back(object->GetInstanceID());
    }
    for (int instanceID : roots)
        DestroyObjectHighLevel(Object::IDToPointer(instanceID));
    WaitForBatchDeleteToFinish();
    if (SceneManager* scenes = GetSceneManagerPtr())
        scenes->UnloadAllScenesWithoutDestroyingGameObjects();
}

std::vector<RecordingLoadingServices::Call> RecordingLoadingServices::Calls()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Calls;
}

std::vector<std::string> RecordingLoadingServices::CallNames()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::string> names;
    for (const Call& call : m_Calls)
        names.push_back(call.name);
    return names;
}

void RecordingLoadingServices::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Calls.clear();
}

// ---------------------------------------------------------------------------------
// AsyncLoadingFixture

void AsyncLoadingFixture::SetUp()
{
    PersistentManagerFixture::SetUp();
    m_ObjectsBeforeTest.clear();
    for (const auto& entry : *GetInstanceIDMap())
        m_ObjectsBeforeTest.insert(entry.first);
}

void AsyncLoadingFixture::TearDown()
{
    LoadGate::Get().Release();
    ReleasePreloadManager();
    GetPersistentManager().IntegrateAllThreadedObjects();
    WaitForBatchDeleteToFinish();
    std::vector<int> created;
    for (const auto& entry : *GetInstanceIDMap())
    {
        if (m_ObjectsBeforeTest.count(entry.first) == 0)
            created.push_back(entry.first);
    }
    // Game objects first, each with its hierarchy; then whatever is left.
    for (int instanceID : created)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && object->Is<Vezod::GameObject>())
        {
            Transform* transform = static_cast<Transform*>(static_cast<Vezod::GameObject*>(object)->QueryComponentTransform());
            if (transform == nullptr || transform->GetParent() == nullptr)
                DestroyObjectHighLevel(object, true);
        }
    }
    WaitForBatchDeleteToFinish();
    for (int instanceID : created)
    {
        if (Object* object = Object::IDToPointer(instanceID))
            DestroySingleObject(object);
    }
    if (SceneManager* scenes = GetSceneManagerPtr())
        scenes->UnloadAllScenesWithoutDestroyingGameObjects();
    PersistentManagerFixture::TearDown();
}

int AsyncLoadingFixture::PumpFrames(const std::function<bool()>& done, int maxFrames)
{
    auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (int frame = 0; frame < maxFrames; ++frame)
    {
        if (done())
            return frame;
        if (std::chrono::steady_clock::now() > deadline)
            return -1;
        GetPreloadManager().UpdatePreloading();
        std::this_thread::yield();
    }
    return done() ? maxFrames : -1;
}

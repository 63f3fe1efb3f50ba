/*
 * Sets up a small particle world without a player, steps it frame by frame and reduces a system's
 * state to a hash that can be compared between runs. Constructing a scene registers the engine
 * classes once per process and puts a time manager in the global manager slot; systems and meshes
 * made afterwards are recorded by instance ID. Each frame sets the clock, runs the begin hook and
 * then the end hook. The manager slots are process-wide, so two scenes alive at once would replace
 * each other's managers. The destructor takes everything down in reverse, managers last.
 */
#include "Tools/ParticleDump/ParticleScene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Tools/SceneClasses/SceneClasses.h"

namespace
{
bool s_Registered = false;

// Each call continues from the hash it is given, so a chain of calls depends on their order as
// well as on the bytes.
uint64_t Mix(uint64_t hash, const void* data, size_t bytes)
{
    // FNV-1a over the bytes: the hash must change with any bit.
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 0x100000001B3ull;
    return hash;
}
}  // namespace

void EnsureParticleEngine()
{
    if (s_Registered)
        return;
    // Set before the registration calls, so a nested call returns at once. It is a plain flag
    // without a lock.
    s_Registered = true;
    EnsureSceneClasses();
    Vezod::GameObject::InitializeMessageHandlers();
    InitializeModule_ParticleSystem();
}

ParticleScene::ParticleScene(float fixedDeltaTime) : m_Quality(nullptr)
{
    EnsureParticleEngine();
    SetIsWorldPlaying(true);
    m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->Reset();
    m_Time->SetFixedDeltaTime(fixedDeltaTime);
    m_Time->ResetTime(true);
    m_Time->SetCaptureFramerate(50);
    SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
}

ParticleScene::~ParticleScene()
{
    // Newest first. IDs are kept instead of pointers, so an object already destroyed through
    // Destroy looks up as null and is skipped.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        if (Object* object = Object::IDToPointer(*it))
            DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
    }
    // Meshes go after the game objects, so no system outlives a mesh it may still use.
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
    {
        if (Object* object = Object::IDToPointer(*it))
            DestroySingleObject(object);
    }
    // A test may leave the frame between the hooks: nothing stays listed.
    ParticleSystem::SyncJobs();
    if (gParticleSystemManager != nullptr)
        gParticleSystemManager->needSync = false;
    if (m_Quality != nullptr)
    {
        // The slot is emptied before the object is destroyed, so it never holds a dangling
        // pointer. The time manager below follows the same order.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
    }
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(m_Time);
}

// The settings object is made on the first call and reused by later ones, which only replace its
// levels.
void ParticleScene::SetRaycastBudget(int budget)
{
    if (m_Quality == nullptr)
    {
        m_Quality = static_cast<QualitySettings*>(Object::Produce(kQualitySettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }
    QualitySettings::StoredFields fields = m_Quality->GetStoredFields();
    // All levels are replaced by a single default one, so the current quality must be index 0 to
    // stay in range.
    fields.levels.assign(1, QualitySettings::QualitySetting());
    fields.levels[0].particleRaycastBudget = budget;
    fields.currentQuality = 0;
    m_Quality->SetStoredFields(std::move(fields));
}

ParticleSystem& ParticleScene::MakeSystem(const char* name, const Vector3f& position, uint32_t seed)
{
    Vezod::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    m_Objects.push_back(object->GetInstanceID());
    QueryTransform(*object)->SetPosition(position);
    std::string error;
    ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*object, kParticleSystemClassID, nullptr, &error));
    system->SetRandomSeed(seed);
    return *system;
}

Vezod::GameObject& ParticleScene::GameObjectOf(ParticleSystem& system)
{
    return system.GetGameObject();
}

ParticleSystemParticle ParticleScene::MakeParticle(const Vector3f& position, const Vector3f& velocity, float lifetime, float startLifetime)
{
    ParticleSystemParticle particle;
    // Fields not assigned below, such as randomSeed, stay zero.
    std::memset(&particle, 0, sizeof(particle));
    particle.position = position;
    particle.velocity = velocity;
    particle.axisOfRotation = Vector3f(0.0f, 1.0f, 0.0f);
    particle.size = 1.0f;
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.lifetime = lifetime;
    particle.startLifetime = startLifetime;
    return particle;
}

// The error string also steers the flow: it must be empty on entry, or the indices are skipped and
// the mesh is destroyed. Optional arrays are read with the position count, so each needs at least
// that many entries.
Mesh* MakeParticleMesh(const ParticleMeshSpec& spec, std::string& error)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const uint32_t count = static_cast<uint32_t>(spec.positions.size());
    mesh->SetVertices(spec.positions.data(), count);
    if (!spec.normals.empty())
        mesh->SetNormals(spec.normals.data(), count);
    if (!spec.colors.empty())
        mesh->SetColors(spec.colors.data(), count);
    if (!spec.uvs.empty())
        mesh->SetUv(0, spec.uvs.data(), count);
    // Done after the optional attributes are set, so the available channels passed on include
    // them.
    if (spec.halfPositions)
    {
        VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
        layout.channels[kShaderChannelVertex] = ChannelFormatDimension{kChannelFormatFloat16, 3};
        if (!mesh->ResizeVertices(count, mesh->GetAvailableChannels(), kShaderChannelMaskVertex, layout))
            error = "the positions could not be stored as 16-bit floats";
    }
    if (error.empty() && !mesh->SetIndices(spec.indices.data(), static_cast<uint32_t>(spec.indices.size()), 0, spec.topology))
        error = "the mesh refused the indices";
    if (!error.empty())
    {
        DestroySingleObject(mesh);
        return nullptr;
    }
    mesh->RecalculateBounds();
    return mesh;
}

// Failure ends the process after printing the reason, so callers can use the reference unchecked.
Mesh& ParticleScene::MakeMesh(const ParticleMeshSpec& spec)
{
    std::string error;
    Mesh* mesh = MakeParticleMesh(spec, error);
    if (mesh == nullptr)
    {
        fprintf(stderr, "ParticleScene::MakeMesh: %s\n", error.c_str());
        abort();
    }
    m_Assets.push_back(mesh->GetInstanceID());
    return *mesh;
}

void ParticleScene::PutParticles(ParticleSystem& system, int count, float lifetime, float lifetimeStep)
{
    std::vector<ParticleSystemParticle> particles;
    for (int i = 0; i < count; ++i)
    {
        const float life = lifetime + lifetimeStep * static_cast<float>(i);
        particles.push_back(MakeParticle(Vector3f(static_cast<float>(i), 0.0f, 0.0f), Vector3f(0.0f, 1.0f + static_cast<float>(i % 3), 0.0f),
                                         life, life));
        particles.back().randomSeed = static_cast<uint32_t>(i);
    }
    system.SetParticlesExternal(particles.data(), count);
}

void ParticleScene::BeginFrame(float dt)
{
    m_Time->Update();
    // Must follow Update, which works out its own delta, and precede the begin hook, so that the
    // systems step by dt.
    m_Time->SetDeltaTimeHack(dt);
    gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll();
}

void ParticleScene::EndFrame()
{
    gPlayerLoopCallbacks.ParticleSystemEndUpdateAll();
}

void ParticleScene::Destroy(Vezod::GameObject& object)
{
    // The ID stays in m_Objects; the destructor's lookup copes with that.
    DestroyGameObjectHierarchy(object);
}

// Compares raw bytes, so even 0.0 and -0.0 differ. Colour, size and lifetimes are left out:
// systems differing only there hash alike.
uint64_t HashParticles(const ParticleSystem& system)
{
    const ParticleSystemParticles& p = system.GetParticles();
    const size_t n = p.array_size();
    uint64_t hash = 0xCBF29CE484222325ull;
    hash = Mix(hash, &n, sizeof(n));
    // An empty system still hashes its zero count and its cycle time.
    if (n != 0)
    {
        hash = Mix(hash, p.position.data(), n * sizeof(Vector3f));
        hash = Mix(hash, p.velocity.data(), n * sizeof(Vector3f));
        hash = Mix(hash, p.agePercent.data(), n * sizeof(float));
    }
    const float cycle = system.GetSecPosition();
    return Mix(hash, &cycle, sizeof(cycle));
}

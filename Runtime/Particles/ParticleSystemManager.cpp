// The frame update of every listed particle system: the begin hook prepares
// each system on the main thread and schedules one job per system (collision
// systems at high priority, waited for at once), the jobs run beside the
// LateUpdate scripts, and the first SyncJobs of the frame (or the end hook)
// finishes them; the end hook then drops finished systems. There are no locks:
// the fences and the needSync flag order the main thread and the jobs.
#include <algorithm>
#include <cmath>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Settings/QualitySettings.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"

ParticleSystemManager* gParticleSystemManager = nullptr;

namespace
{
constexpr float kMinFrameDeltaTime = 0.0001f;

float FrameDeltaTime()
{
    TimeManager* time = static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

bool IsActiveSystem(const ParticleSystem& system)
{
    const Vezod::GameObject* owner = system.GetGameObjectPtr();
    return owner != nullptr && owner->IsActive();
}

bool CollidesWithWorld(const ParticleSystem& system)
{
    const CollisionModule& collision = system.GetCollisionModule();
    return IsActiveSystem(system) && collision.enabled && collision.type == CollisionModule::kWorldCollision;
}

int CurrentRaycastBudget()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().particleRaycastBudget : QualitySettings::QualitySetting().particleRaycastBudget;
}
}  // namespace

ParticleSystemManager::ParticleSystemManager() : activeSystems(kMemParticles), needSync(false)
{
    activeSystems.reserve(32);
}

void ParticleSystemCleanupAfterLoad()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

void ParticleSystem::AddToManager()
{
    if (m_ManagerIndex >= 0 || gParticleSystemManager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& list = gParticleSystemManager->activeSystems;
    list.push_back(this);
    m_ManagerIndex = static_cast<int>(list.size()) - 1;
    // One reservation from the settings; the estimate is a float already held
    // finite and non-negative, so its conversion is defined.
    const double estimate = std::trunc(static_cast<double>(CalculateMaxActiveParticles()));
    const double limit = std::min<double>(std::max(0, m_InitialModule.maxNumParticles), kMaxParticleReservation);
    m_Particles.array_reserve(static_cast<size_t>(std::min(estimate, limit)));
}

void ParticleSystem::RemoveFromManager()
{
    if (m_ManagerIndex < 0 || gParticleSystemManager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& list = gParticleSystemManager->activeSystems;
    ParticleSystem* moved = list.back();
    list[m_ManagerIndex] = moved;
    moved->m_ManagerIndex = m_ManagerIndex;
    list.resize_uninitialized(list.size() - 1);
    m_ManagerIndex = -1;
}

void ParticleSystem::KeepUpdating()
{
    if (!HasActiveGameObject())
        return;
    m_State->playing = true;
    m_State->stopEmitting = true;
    AddToManager();
}

bool ParticleSystem::SystemWannaRayCast(const ParticleSystem& system)
{
    return CollidesWithWorld(system) && system.m_RaycastCountdown == 0;
}

bool ParticleSystem::SystemWillRayCast(const ParticleSystem& system)
{
    return CollidesWithWorld(system) && system.m_RayBudget > 0;
}

bool ParticleSystem::CompareJobs(const Job& a, const Job& b)
{
    return static_cast<const ParticleSystem*>(a.userData)->GetParticleCount() >
           static_cast<const ParticleSystem*>(b.userData)->GetParticleCount();
}

void ParticleSystem::UpdateFunction(void* userData)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    Update1(system, system.m_Particles, system.m_JobDeltaTime, false, false, system.m_RayBudget);
}

void ParticleSystem::BeginUpdateAll()
{
    ParticleSystemManager* manager = gParticleSystemManager;
    const float dt = FrameDeltaTime();
    // The negated test also skips a NaN delta time.
    if (manager == nullptr || !(dt >= kMinFrameDeltaTime))
        return;
    dynamic_array<ParticleSystem*>& list = manager->activeSystems;
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem& system = *list[i];
        if (IsActiveSystem(system))
        {
            system.m_State->recordSubEmitterCommands = true;
            Update0(system, *system.m_ReadOnlyState, *system.m_State, dt, false);
            ++i;
        }
        else
            system.RemoveFromManager();  // the last system moves into slot i
    }
    manager->needSync = true;
    AssignRayBudgets();

    const size_t count = list.size();
    const size_t bytes = count * sizeof(Job) + 15;
    Job stackJobs[2][kMaxStackJobBytes / sizeof(Job)];
    Job* collisionJobs = stackJobs[0];
    Job* normalJobs = stackJobs[1];
    const bool onHeap = bytes >= static_cast<size_t>(kMaxStackJobBytes);
    if (onHeap)
    {
        collisionJobs = static_cast<Job*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(Job), 16));
        normalJobs = static_cast<Job*>(VEZOD_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(Job), 16));
    }
    int collisionCount = 0;
    int normalCount = 0;
    for (ParticleSystem* system : list)
    {
        system->m_JobDeltaTime = dt;
        const Job job = {&UpdateFunction, system};
        if (system->m_CollisionModule->enabled)
            collisionJobs[collisionCount++] = job;
        else
            normalJobs[normalCount++] = job;
    }
    std::sort(collisionJobs, collisionJobs + collisionCount, &CompareJobs);
    std::sort(normalJobs, normalJobs + normalCount, &CompareJobs);
    ScheduleDifferentJobsConcurrent(manager->collisionJobFence, collisionJobs, collisionCount, kHighJobPriority);
    ScheduleDifferentJobsConcurrent(manager->jobFence, normalJobs, normalCount, kNormalJobPriority);
    // Collision systems are complete when the hook returns.
    CompleteFenceInternal(manager->collisionJobFence);
    if (onHeap)
    {
        VEZOD_FREE(kMemTempAlloc, collisionJobs);
        VEZOD_FREE(kMemTempAlloc, normalJobs);
    }
}

void ParticleSystem::SyncJobs()
{
    ParticleSystemManager* manager = gParticleSystemManager;
    if (manager == nullptr || !manager->needSync)
        return;
    CompleteFenceInternal(manager->jobFence);
    if (!(FrameDeltaTime() >= kMinFrameDeltaTime))
        return;
    // Cleared first: a finishing step that reaches a synced entry point must
    // not finish the systems a second time.
    manager->needSync = false;
    dynamic_array<ParticleSystem*>& list = manager->activeSystems;
    for (size_t i = 0; i < list.size(); ++i)
        Update2(*list[i], *list[i]->m_ReadOnlyState, *list[i]->m_State);
}

void ParticleSystem::EndUpdateAll()
{
    ParticleSystemManager* manager = gParticleSystemManager;
    if (manager == nullptr)
        return;
    SyncJobs();
    dynamic_array<ParticleSystem*>& list = manager->activeSystems;
    // A collision handler may destroy systems (its own or others): the walk
    // goes over instance IDs taken before the first message, and a system
    // that is gone by its turn is skipped.
    dynamic_array<int> ids(kMemTempAlloc);
    for (ParticleSystem* system : list)
        if (system->m_CollisionModule->enabled && system->m_CollisionModule->collisionMessages)
            ids.push_back(system->GetInstanceID());
    for (int id : ids)
    {
        ParticleSystem* system = dynamic_cast<ParticleSystem*>(Object::IDToPointer(id));
        if (system == nullptr || !IsActiveSystem(*system) || !system->m_CollisionModule->enabled ||
            !system->m_CollisionModule->collisionMessages)
            continue;
        system->m_Particles.collisionEvents.SwapCollisionEventArrays();
        system->m_Particles.collisionEvents.SendCollisionEvents(*system);
    }
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem& system = *list[i];
        if (system.GetParticleCount() == 0 && system.m_State->playing && system.m_State->stopEmitting)
        {
            system.m_State->playing = false;
            system.RemoveFromManager();
        }
        else
            ++i;
    }
}

void ParticleSystem::AssignRayBudgets()
{
    ParticleSystemManager* manager = gParticleSystemManager;
    if (manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& list = manager->activeSystems;
    auto budgeted = [](const ParticleSystem& system) {
        return CollidesWithWorld(system) && system.m_CollisionModule->quality > 0 && system.m_RaycastCountdown == 0;
    };
    int participants = 0;
    for (ParticleSystem* system : list)
    {
        const int quality = system->m_CollisionModule->quality;
        if (quality != system->m_LastCollisionQuality)
        {
            system->m_RaycastInterval = system->m_RaycastCountdown = quality == 2 ? 4 : 0;
            system->m_LastCollisionQuality = quality;
        }
        system->m_RayBudget = 0;
        if (CollidesWithWorld(*system) && system->m_RaycastCountdown == 0)
        {
            if (quality <= 0)
                system->m_RayBudget = system->GetParticleCount();
            else
                ++participants;
        }
    }
    if (participants > 0)
    {
        int total = std::max(0, CurrentRaycastBudget());
        const int share = std::max(0, total / participants);
        for (ParticleSystem* system : list)
        {
            if (!budgeted(*system))
                continue;
            system->m_RayBudget = std::min(system->GetParticleCount(), share);
            total = std::max(0, total - system->m_RayBudget);
        }
        // What a system cannot use flows to the earliest systems that can.
        for (ParticleSystem* system : list)
        {
            if (!budgeted(*system))
                continue;
            const int extra = std::min(total, system->GetParticleCount() - system->m_RayBudget);
            system->m_RayBudget += extra;
            total -= extra;
        }
    }
    for (ParticleSystem* system : list)
    {
        if (system->m_RaycastCountdown > 0)
            --system->m_RaycastCountdown;
        else
            system->m_RaycastCountdown = system->m_RaycastInterval;
    }
}

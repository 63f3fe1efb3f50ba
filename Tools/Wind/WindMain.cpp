// vezod-wind: the wind of a small scene, frame by frame.
//
//   vezod-wind [--frames N] [--step SECONDS]
//
// A directional zone (turned 30 degrees about y, pulsing) and a spherical one
// at (10, 0, 0) of radius 8 blow on three trees sharing one tree wind asset:
// A at the origin, B inside the sphere and C walking out of it along x. The
// directional zone is switched off half-way. Every frame prints the summed
// zone force at each tree (xyz and turbulence), the global wind's target and
// current strength, each tree's wind (global, local with its target, or none)
// and its first three accumulated oscillation times. At the end it checks
// that the global wind died down once the zone was off, that C's local wind
// was handed back after it left the sphere and that no time ran backwards,
// and prints "vezod-wind: ok" (exit 0) or what failed (exit 1).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindManager.h"
#include "Runtime/Terrain/Wind/WindZone.h"

namespace
{
int s_Failures = 0;

void Check(bool condition, const char* what)
{
    printf("  %s %s\n", condition ? "ok    " : "FAILED", what);
    if (!condition)
        ++s_Failures;
}

WindZone& MakeZone(const char* name, int mode, const Vector3f& position, float yawDegrees)
{
    Vezod::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    QueryTransform(*object)->SetPosition(position);
    QueryTransform(*object)->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), yawDegrees * 3.14159265f / 180.0f));
    std::string error;
    WindZone* zone = static_cast<WindZone*>(AddComponent(*object, kWindZoneClassID, nullptr, &error));
    if (zone == nullptr)
    {
        fprintf(stderr, "vezod-wind: %s\n", error.c_str());
        exit(1);
    }
    zone->SetMode(mode);
    return *zone;
}

struct TreeState
{
    const char* name;
    AABB bounds;
    SpeedTreeWindTimes times;
    SpeedTreeLocalWind* local = nullptr;
    float lastTimes[3] = {0, 0, 0};
};
}  // namespace

int main(int argc, char** argv)
{
    int frames = 60;
    double step = 1.0 / 10.0;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = atoi(argv[++i]);
        else if (strcmp(argv[i], "--step") == 0 && i + 1 < argc)
            step = atof(argv[++i]);
        else
        {
            fprintf(stderr, "usage: vezod-wind [--frames N] [--step SECONDS]\n");
            return 2;
        }
    }
    if (frames < 2 || frames > 100000 || !(step > 0.0) || step > 10.0)
    {
        fprintf(stderr, "vezod-wind: frames 2 to 100000, a step above 0 and at most 10 s\n");
        return 2;
    }

    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
    SetIsWorldPlaying(true);

    WindZone& directional = MakeZone("Breeze", WindZone::Directional, Vector3f(0, 0, 0), 30.0f);
    directional.SetWindTurbulence(0.5f);
    directional.SetWindPulseFrequency(0.25f);
    WindZone& sphere = MakeZone("Gust", WindZone::Spherical, Vector3f(10, 0, 0), 0.0f);
    sphere.SetRadius(8.0f);
    sphere.SetWindMain(2.0f);

    SpeedTreeWindAsset* asset =
        static_cast<SpeedTreeWindAsset*>(Object::Produce(kSpeedTreeWindAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SpeedTreeWind::SParams& params = asset->GetWind().m_sParams;
    for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
        for (int s = 0; s < SpeedTreeWind::kCurveSamples; ++s)
            params.m_afOscillation[c][s] = 0.5f + 0.25f * c + 0.5f * s / 9.0f;
    params.m_fGustFrequency = 0.5f;
    asset->AwakeFromLoad(kDidLoadFromDisk);

    SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstance();
    const Vector3f extent(0.5f, 2.0f, 0.5f);
    TreeState trees[3];
    trees[0].name = "A";
    trees[0].bounds = AABB(Vector3f(0, 2, 0), extent);
    trees[1].name = "B";
    trees[1].bounds = AABB(Vector3f(12, 2, 2), extent);
    trees[2].name = "C";

    const int zoneOff = frames / 2;
    bool timesForward = true;
    bool cHadLocal = false;
    int globalSettledAt = -1;
    const SpeedTreeWind& global = asset->GetWind();
    for (int frame = 0; frame < frames; ++frame)
    {
        const float t = static_cast<float>(frame * step);
        if (frame == zoneOff)
        {
            directional.SetEnabled(false);
            printf("frame %d: the directional zone is switched off\n", frame);
        }
        // C walks from the sphere's centre out along x, 1 m a frame.
        trees[2].bounds = AABB(Vector3f(10.0f + static_cast<float>(frame), 2, 0), extent);
        manager->Update(t);
        printf("frame %d t %.3f global target (%.3f %.3f %.3f) %.3f current %.3f%s\n", frame, t, global.GetTargetDirection()[0],
               global.GetTargetDirection()[1], global.GetTargetDirection()[2], global.GetTargetStrength(), global.GetCurrentStrength(),
               global.InTransition() ? " moving" : "");
        for (TreeState& tree : trees)
        {
            const Vector4f force = WindManager::GetInstance().ComputeWindForce(tree.bounds, t);
            const SpeedTreeWind* wind = manager->TickWind(tree.times, tree.local, tree.bounds, *asset);
            const char* kind = wind == nullptr ? "none" : (tree.local != nullptr ? "local" : "global");
            printf("  %s force (%.3f %.3f %.3f %.3f) wind %s", tree.name, force.x, force.y, force.z, force.w, kind);
            if (tree.local != nullptr)
                printf(" target %.3f current %.3f", wind->GetTargetStrength(), wind->GetCurrentStrength());
            const float* times = tree.times.Oscillations();
            printf(" times %.3f %.3f %.3f\n", times[0], times[1], times[2]);
            for (int i = 0; i < 3; ++i)
            {
                if (wind != nullptr && times[i] < tree.lastTimes[i])
                    timesForward = false;
                tree.lastTimes[i] = times[i];
            }
        }
        cHadLocal = cHadLocal || trees[2].local != nullptr;
        if (frame > zoneOff && globalSettledAt < 0 && !global.InTransition() && global.GetTargetStrength() == 0.0f)
            globalSettledAt = frame;
    }

    printf("checks:\n");
    Check(cHadLocal && trees[2].local == nullptr, "C had a local wind inside the sphere and gave it back outside");
    Check(trees[1].local != nullptr, "B keeps its local wind inside the sphere");
    Check(globalSettledAt > zoneOff, "the global wind died down after the directional zone went off");
    Check(timesForward, "no tree's oscillation times ran backwards while it had wind");
    for (TreeState& tree : trees)
    {
        manager->DeleteLocalWind(tree.local);
        tree.local = nullptr;
    }
    Check(manager->GetLocalWinds().empty(), "every local wind went back to the pool");
    DestroySingleObject(asset);
    if (s_Failures != 0)
    {
        printf("vezod-wind: %d checks FAILED\n", s_Failures);
        return 1;
    }
    printf("vezod-wind: ok\n");
    return 0;
}

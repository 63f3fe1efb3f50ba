// The summed wind force of 8 zones (4 directional, 4 spherical) over 10,000
// boxes, against a plain loop of the same formulas over the zones' settings
// copied out once; and a frame of the tree wind manager for 1,000 trees in a
// spherical zone (its update, then every tree's wind and times), against the
// same winds retargeted, advanced and timed in a plain array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/ClassRegistration.h"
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
constexpr int kBoxes = 10000;
constexpr int kZones = 8;

struct WindScene
{
    std::vector<AABB> boxes;
    std::vector<WindZone*> zones;

    WindScene()
    {
        // The classes are registered and initialized before the first object is created below,
        // since CreateGameObject and AddComponent work on those classes.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        Vezod::GameObject::InitializeMessageIdentifiers();
        ManagerContextInitializeClasses();
        Object::CallInitializeClass();
        Vezod::GameObject::InitializeMessageHandlers();
        SetIsWorldPlaying(true);
        // A fixed seed gives the same zones and boxes in each run. The zones draw first, so
        // changing their number also changes every box.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(-60.0f, 60.0f), size(0.5f, 4.0f), angle(-3.0f, 3.0f);
        for (int i = 0; i < kZones; ++i)
        {
            Vezod::GameObject* object = CreateGameObject("zone", "Transform", nullptr);
            Transform& transform = *QueryTransform(*object);
            transform.SetPosition(Vector3f(place(random), place(random) * 0.1f, place(random)));
            transform.SetRotation(EulerToQuaternion(Vector3f(angle(random), angle(random), 0.0f)));
            std::string error;
            WindZone* zone = static_cast<WindZone*>(AddComponent(*object, kWindZoneClassID, nullptr, &error));
            // Alternates modes 0 and 1, which gives four zones of each kind. The plain loop reads
            // 0 as directional.
            zone->SetMode(i % 2);
            // Centres spread over 120 units in x and z, so a radius of 40 reaches some boxes and
            // misses others, and both outcomes of the range test occur.
            zone->SetRadius(40.0f);
            zones.push_back(zone);
        }
        for (int i = 0; i < kBoxes; ++i)
            boxes.emplace_back(Vector3f(place(random), place(random) * 0.1f, place(random)), Vector3f(size(random), size(random), size(random)));
    }
};

WindScene& Scene()
{
    // Built on the first call and then shared, so the class set-up above runs once however often
    // the benchmarks are entered.
    static WindScene scene;
    return scene;
}

void BM_WindManagerForce(benchmark::State& state)
{
    WindScene& scene = Scene();
    const WindManager& manager = WindManager::GetInstance();
    float t = 0.0f;
    for (auto _ : state)
    {
        Vector4f total(0, 0, 0, 0);
        for (const AABB& box : scene.boxes)
            total += manager.ComputeWindForce(box, t);
        benchmark::DoNotOptimize(total);
        // Moving the time on shifts the pulse phase, so successive passes do not repeat the same
        // sum.
        t += 0.02f;
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_WindManagerForce);

// The anchor: the zones' positions, axes and settings read once, then the
// phase, pulse, fade and direction of every zone for every box (the pulse of
// a spherical zone only where it reaches).
void BM_PlainWindLoop(benchmark::State& state)
{
    WindScene& scene = Scene();
    struct Plain
    {
        int mode;
        Vector3f position, forward;
        float radius, main, turbulence, magnitude, frequency;
    };
    std::vector<Plain> zones;
    for (const WindZone* zone : scene.zones)
    {
        const Transform& transform = *QueryTransform(zone->GetGameObject());
        const Vector3f f = RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 0, 1));
        // Dividing by the length makes forward a unit vector, so that main and the pulse alone set
        // the strength.
        const float l = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        zones.push_back({zone->GetMode(), transform.GetPosition(), Vector3f(f.x / l, f.y / l, f.z / l), zone->GetRadius(), zone->GetWindMain(),
                         zone->GetWindTurbulence(), zone->GetWindPulseMagnitude(), zone->GetWindPulseFrequency()});
    }
    float t = 0.0f;
    for (auto _ : state)
    {
        Vector4f total(0, 0, 0, 0);
        for (const AABB& box : scene.boxes)
        {
            const Vector3f& c = box.m_Center;
            const Vector3f& e = box.m_Extent;
            // Depends on the box alone, so it is worked out once for all zones. A centre at x =
            // 10, z = 20 gives 3.
            const float phase0 = 0.1f * c.x + 0.1f * c.z;
            for (const Plain& z : zones)
            {
                // Three cosines of different speeds sum to between -3 and 3. The factor 0.333
                // brings that to about -1..1, so the pulse swings around 1 by roughly the
                // magnitude. As a lambda it costs nothing for zones that are skipped before
                // calling it.
                const auto pulseOf = [&] {
                    const float phase = phase0 + t * 3.1415927f * z.frequency;
                    return (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * z.magnitude + 1.0f;
                };
                if (z.mode == 0)
                {
                    // A directional zone has no distance test or fade: its pulse scales the force
                    // in xyz and the turbulence in w.
                    const float pulse = pulseOf();
                    total += Vector4f(z.forward * (z.main * pulse), z.turbulence * pulse);
                    continue;
                }
                float d2 = 0.0f;
                for (int k = 0; k < 3; ++k)
                {
                    // The gap on one axis between the zone's centre and the box, zero when the
                    // centre lies within the box's span. A box centred at 10 with extent 2 and a
                    // zone at 3 give 8 - 3 = 5, which adds 25 to d2.
                    const float gap = std::max(std::max((c[k] - e[k]) - z.position[k], z.position[k] - (c[k] + e[k])), 0.0f);
                    d2 += gap * gap;
                }
                // Falls with the squared distance: 1 where the centre is inside the box, 0.75 at
                // half the radius and 0 at the full radius.
                const float fade = 1.0f - d2 / (z.radius * z.radius);
                // Written as a negated test so that NaN is skipped too, as when a zero radius and
                // a zero distance give 0 / 0.
                if (!(fade > 0.0f))
                    continue;
                // The wind blows from the zone's centre towards a point three quarters up the box,
                // since the extent is half the box's height.
                const Vector3f v = Vector3f(c.x, c.y + 0.5f * e.y, c.z) - z.position;
                const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                // With the zone's centre exactly on that point there is no direction, and the
                // division by l below would fail.
                if (!(l > 0.0f))
                    continue;
                // The pulse only where the zone reaches, as the zones do.
                const float s = pulseOf() * fade;
                // Dividing by l inside the factor normalizes v and applies the strength in one
                // multiplication.
                total += Vector4f(v * (z.main * s / l), z.turbulence * s);
            }
        }
        benchmark::DoNotOptimize(total);
        t += 0.02f;
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_PlainWindLoop);

constexpr int kTrees = 1000;

// 1,000 trees on a ring inside a spherical zone of the scene's, each with its
// own local wind after a first frame, sharing one wind asset.
struct TreeScene
{
    SpeedTreeWindAsset* asset = nullptr;
    std::vector<AABB> bounds;
    std::vector<SpeedTreeWindTimes> times;
    // One entry per tree, at the same index as its bounds and times. The entries start null and
    // are handed to the manager again each frame.
    std::vector<SpeedTreeLocalWind*> locals;
    float clock = 0.0f;

    TreeScene()
    {
        // Called for its side effects: the class registration must have run before the objects
        // below are created.
        Scene();
        Vezod::GameObject* object = CreateGameObject("tree zone", "Transform", nullptr);
        // Far from the scene's own zones: those lie within 60 of the origin and reach 40 further,
        // so their spheres end well short of the trees around x = 500. Directional zones have no
        // such limit.
        QueryTransform(*object)->SetPosition(Vector3f(500.0f, 0.0f, 0.0f));
        std::string error;
        WindZone* zone = static_cast<WindZone*>(AddComponent(*object, kWindZoneClassID, nullptr, &error));
        zone->SetMode(WindZone::Spherical);
        zone->SetRadius(60.0f);
        asset = static_cast<SpeedTreeWindAsset*>(Object::Produce(kSpeedTreeWindAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Each channel gets a flat curve, for example 0.7 at every sample of channel 2.
        for (int c = 0; c < SpeedTreeWind::kOscillationChannels; ++c)
            for (int sample = 0; sample < SpeedTreeWind::kCurveSamples; ++sample)
                asset->GetWind().m_sParams.m_afOscillation[c][sample] = 0.5f + 0.1f * c;
        asset->GetWind().m_sParams.m_fGustFrequency = 0.5f;
        // Comes after the wind's parameters have been written, so the asset wakes with its final
        // settings.
        asset->AwakeFromLoad(kDidLoadFromDisk);
        for (int i = 0; i < kTrees; ++i)
        {
            const float angle = 6.2831853f * float(i) / float(kTrees);
            // Ten distances from 5 to 41, all inside the zone's radius of 60.
            const float r = 5.0f + 40.0f * float(i % 10) / 10.0f;
            bounds.emplace_back(Vector3f(500.0f + r * std::cos(angle), 2.0f, r * std::sin(angle)), Vector3f(0.5f, 2.0f, 0.5f));
        }
        times.resize(kTrees);
        locals.assign(kTrees, nullptr);
        // Spends the first frame here, outside the timed loop.
        Frame();
    }
    void Frame()
    {
        SpeedTreeWindManager& manager = *SpeedTreeWindManager::GetInstance();
        clock += 0.02f;
        // The manager moves to the new clock before any tree is ticked, so all trees of a frame
        // see the same time.
        manager.Update(clock);
        for (int i = 0; i < kTrees; ++i)
            benchmark::DoNotOptimize(manager.TickWind(times[size_t(i)], locals[size_t(i)], bounds[size_t(i)], *asset));
    }
};

void BM_TreeWindFrame(benchmark::State& state)
{
    // Static, so repeated calls with other iteration counts reuse the trees, and the clock keeps
    // running forward.
    static TreeScene scene;
    for (auto _ : state)
        scene.Frame();
    state.SetItemsProcessed(state.iterations() * kTrees);
}
BENCHMARK(BM_TreeWindFrame);

// The anchor: the same winds in a plain array, each retargeted from the
// directional sum plus the spherical zones reaching its tree (the zones
// copied out once) and advanced, then its times added, with no manager, pool
// or look-ups.
void BM_PlainTreeWindLoop(benchmark::State& state)
{
    static TreeScene scene;
    std::vector<SpeedTreeWind> winds(kTrees);
    // Each wind begins with the asset's settings, as its own separate state.
    for (SpeedTreeWind& wind : winds)
        wind.CopySettingsFrom(scene.asset->GetWind());
    std::vector<SpeedTreeWindTimes> times(kTrees);
    // Every listed zone copied out once: the directional ones summed, the
    // spherical ones' positions, radii and strengths.
    Vector3f global(0.0f, 0.0f, 0.0f);
    struct Sphere
    {
        Vector3f position;
        float radius, main;
    };
    std::vector<Sphere> spheres;
    // Walks the manager's list because TreeScene keeps no pointer to the zone it adds.
    const WindManager::WindZoneList& list = WindManager::GetInstance().GetList();
    for (const WindZone::WindZoneNode* node = list.front(); node != list.end(); node = node->GetNext())
    {
        const WindZone& zone = *node->GetData();
        const Transform& transform = *QueryTransform(zone.GetGameObject());
        if (zone.GetMode() == WindZone::Directional)
        {
            const Vector3f f = RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 0, 1));
            // Normalizes f and scales it by the zone's strength in one factor.
            global = global + f * (zone.GetWindMain() / std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z));
        }
        else
            spheres.push_back({transform.GetPosition(), zone.GetRadius(), zone.GetWindMain()});
    }
    float clock = 0.0f;
    for (auto _ : state)
    {
        clock += 0.02f;
        for (int i = 0; i < kTrees; ++i)
        {
            const AABB& box = scene.bounds[size_t(i)];
            const Vector3f& c = box.m_Center;
            const Vector3f& e = box.m_Extent;
            // The directional sum is the same for every tree, so only the spheres are visited per
            // tree.
            Vector3f sum = global;
            for (const Sphere& z : spheres)
            {
                float d2 = 0.0f;
                for (int k = 0; k < 3; ++k)
                {
                    const float gap = std::max(std::max((c[k] - e[k]) - z.position[k], z.position[k] - (c[k] + e[k])), 0.0f);
                    d2 += gap * gap;
                }
                // The fade serves only as a range test here; the strength added below is the
                // zone's full main value.
                if (!(1.0f - d2 / (z.radius * z.radius) > 0.0f))
                    continue;
                const Vector3f v = Vector3f(c.x, c.y + 0.5f * e.y, c.z) - z.position;
                const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                if (l > 0.0f)
                    sum = sum + v * (z.main / l);
            }
            const float l = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
            // A unit direction followed by the strength: a sum of (3, 0, 4) becomes 0.6, 0, 0.8
            // and 5.
            const float direction[4] = {sum.x / l, sum.y / l, sum.z / l, l};
            SpeedTreeWind& wind = winds[size_t(i)];
            // The new target has to be set before the advance, and the oscillation times are read
            // after it, so they belong to this frame's clock.
            wind.SetDirectionAndStrength(direction);
            wind.Advance(true, clock);
            times[size_t(i)].LastAdvance() = clock;
            wind.ComputeOscillationTimes(times[size_t(i)].Oscillations());
        }
        benchmark::DoNotOptimize(times.data());
    }
    state.SetItemsProcessed(state.iterations() * kTrees);
}
BENCHMARK(BM_PlainTreeWindLoop);
}  // namespace

// The particle scene builder shared by the particle tests, the
// vezod-particle-dump tool and the benchmarks: the engine's classes registered
// once, a time manager (and optionally quality settings) in their slots,
// particle systems on game objects made as the player adds components, their
// particles put in through the script exchange, and frames run the way the
// player loop runs the two particle hooks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

class Mesh;
class ParticleSystem;
class QualitySettings;
class TimeManager;
namespace Vezod
{
class GameObject;
}

// Registers the classes and message handlers once per process.
void EnsureParticleEngine();

// A mesh made from code with one submesh: positions, and normals, colours
// and first texture coordinates where given (one per vertex).
struct ParticleMeshSpec
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> indices;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    // Positions stored as 16-bit floats (a form the particles do not read).
    bool halfPositions = false;
};
// Null, with the reason, when the mesh refuses the data. The caller destroys it.
Mesh* MakeParticleMesh(const ParticleMeshSpec& spec, std::string& error);

class ParticleScene
{
public:
    explicit ParticleScene(float fixedDeltaTime = 0.02f);
    ~ParticleScene();
    ParticleScene(const ParticleScene&) = delete;
    ParticleScene& operator=(const ParticleScene&) = delete;

    TimeManager& Time() { return *m_Time; }
    // The current quality level's particle ray budget.
    void SetRaycastBudget(int budget);

    // A particle system on its own active game object at the position, made
    // from code; seed 0 draws from the process-wide counter, so tests set one.
    ParticleSystem& MakeSystem(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f), uint32_t seed = 1);
    static Vezod::GameObject& GameObjectOf(ParticleSystem& system);
    // count particles at the given positions' pattern: particle i at
    // (i, 0, 0) with velocity (0, 1 + i % 3, 0) and a lifetime of
    // lifetime + i × lifetimeStep seconds, none aged yet.
    static void PutParticles(ParticleSystem& system, int count, float lifetime, float lifetimeStep = 0.0f);
    static ParticleSystemParticle MakeParticle(const Vector3f& position, const Vector3f& velocity, float lifetime, float startLifetime);
    // A mesh destroyed with the scene (after its systems).
    Mesh& MakeMesh(const ParticleMeshSpec& spec);

    // One frame of delta time dt: the clock advances (frame count and dt),
    // then the begin hook; EndFrame runs the end hook.
    void BeginFrame(float dt);
    void EndFrame();
    void RunFrame(float dt)
    {
        BeginFrame(dt);
        EndFrame();
    }
    void Destroy(Vezod::GameObject& object);

private:
    TimeManager* m_Time;
    QualitySettings* m_Quality;
    std::vector<int> m_Objects;
    std::vector<int> m_Assets;
};

// A hash of every particle of the system (positions, velocities, ages), its
// cycle time and count: equal systems give equal hashes.
uint64_t HashParticles(const ParticleSystem& system);

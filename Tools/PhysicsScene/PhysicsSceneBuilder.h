// The physics scene builder shared by the physics tests, the scene tool and the
// benchmarks: the engine's classes registered once, a time manager and a physics
// manager in their slots, game objects with bodies, and frames run the way the
// player loop runs them (time, fixed steps, interpolation).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"

class BoxCollider;
class CapsuleCollider;
class Collider;
class PhysicsManager;
class Rigidbody;
class SphereCollider;
class WheelCollider;
class TerrainData;
class Heightmap;
class Transform;
class TimeManager;
namespace Vezod
{
class GameObject;
}

// Registers the classes, the message handlers and the kit's objects once per
// process (the physics class initialisation).
void EnsurePhysicsEngine();
// The class cleanup: releases the kit's objects (a later EnsurePhysicsEngine
// makes them again).
void ShutDownPhysicsEngine();

class PhysicsScene
{
public:
    // captureRate frames per second (the frame clock's advance), fixed step dt.
    explicit PhysicsScene(int captureRate = 50, float fixedDeltaTime = 0.02f);
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    PhysicsManager& Manager() { return *m_Manager; }
    TimeManager& Time() { return *m_Time; }

    Vezod::GameObject& MakeObject(const char* name, const Vector3f& position, Vezod::GameObject* parent = nullptr);
    Rigidbody& AddBody(Vezod::GameObject& object);
    Rigidbody& MakeBody(const char* name, const Vector3f& position);
    // A raw shape on the body's actor (layer in word0), then the mass distribution.
    physx::PxShape& AttachBox(Rigidbody& body, const Vector3f& halfExtents, const Vector3f& localPosition = Vector3f(0, 0, 0),
                              int layer = 0);
    physx::PxShape& AttachShape(Rigidbody& body, const physx::PxGeometry& geometry, const physx::PxTransform& localPose, int layer = 0);
    // Colliders made as the player makes them: reset, set up, added, awoken.
    BoxCollider& AddBoxCollider(Vezod::GameObject& object, const Vector3f& size, const Vector3f& center = Vector3f(0, 0, 0),
                                bool trigger = false);
    SphereCollider& AddSphereCollider(Vezod::GameObject& object, float radius, const Vector3f& center = Vector3f(0, 0, 0),
                                      bool trigger = false);
    CapsuleCollider& AddCapsuleCollider(Vezod::GameObject& object, float radius, float height, int direction,
                                        const Vector3f& center = Vector3f(0, 0, 0));
    // A wheel made as the player makes it (reset, added, awoken), then given its
    // radius and suspension travel.
    WheelCollider& AddWheelCollider(Vezod::GameObject& object, float radius = 0.5f, float suspensionDistance = 0.3f);
    // As a script handling the messages of the mask would make the object's
    // body and colliders ask for reports (1 OnCollisionStay, 2 Enter or Exit,
    // 0x200 OnTriggerStay); 0x20 gives the object a listener for the
    // write-back's velocity message.
    void HandleMessages(Vezod::GameObject& object, int mask);
    // A static box in the scene (released with the scene).
    physx::PxRigidStatic& MakeStaticBox(const Vector3f& position, const Vector3f& halfExtents, int layer = 0);

    // One frame of the player loop: the clock, the reset before the first fixed
    // step, the fixed steps, the per-frame update. Answers the fixed steps run.
    int RunFrame();
    // Exactly one fixed step (no frame clock).
    void Step();
    void Destroy(Vezod::GameObject& object);

    // A hash of every body's pose and velocity bits, in creation order.
    uint64_t Hash() const;

private:
    TimeManager* m_Time = nullptr;
    PhysicsManager* m_Manager = nullptr;
    std::vector<int> m_Objects;
    std::vector<Rigidbody*> m_Bodies;
    std::vector<physx::PxRigidStatic*> m_Statics;
};

// A stand-in for the terrain manager, for scenes that need height fields and
// nothing of the terrain's drawing: terrain data objects whose heightmaps hold
// the given samples (row-major, rows × columns), and the terrain manager that
// builds their height fields through the physics module on first request
// (StandInTerrainSystem.cpp, the builder's one file that links terrain data).
// Install it with SetITerrainManager; Clear releases the fields and destroys
// the data.
class StandInTerrainSystem : public ITerrainManager
{
public:
    StandInTerrainSystem() = default;
    ~StandInTerrainSystem() override { Clear(); }
    StandInTerrainSystem(const StandInTerrainSystem&) = delete;
    StandInTerrainSystem& operator=(const StandInTerrainSystem&) = delete;

    TerrainData& MakeTerrainData(int rows, int columns, const Vector3f& scale, std::vector<int16_t> samples);
    void Clear();

    physx::PxHeightField* Heightmap_GetPxHeightField(Heightmap& heightmap) override;
    Vector3f Heightmap_GetSize(Heightmap& heightmap) override;
    void OffsetLightmapIndices(AwakeFromLoadQueue& queue, int staticOffset, int dynamicOffset) override;
    void OffsetLightmapIndices(RemapLightmapIndex staticRemap, RemapLightmapIndex dynamicRemap) override;
    // No base map: the name of no property.
    const Rizuzev::FastPropertyName& GetSplatBaseMaterialTextureName() override;

private:
    struct Terrain
    {
        TerrainData* data;
        std::vector<int16_t> samples;
        physx::PxHeightField* field;
    };
    std::vector<Terrain> m_Terrains;
};

std::string FormatVector(const Vector3f& v);
Transform& TransformOfObject(Vezod::GameObject& object);

// While a log is set, every collision and trigger message any game object gets
// is appended to it as "<message> to <receiver>: other <collider's object>",
// with the normal of the first contact and the impulse for collisions, as the
// receiving side sees them; a joint break as "OnJointBreak to <receiver>:
// force <magnitude>", every controller hit report as
// "OnControllerColliderHit to <receiver>" and the write-back's velocity
// message as "OnDidVelocityChange to <receiver>". A handler may be added that
// runs on each message.
void SetPhysicsMessageLog(std::vector<std::string>* log);
std::vector<std::string>* GetPhysicsMessageLog();
typedef void (*PhysicsMessageHook)(Vezod::GameObject& receiver, const char* message);
void SetPhysicsMessageHook(PhysicsMessageHook hook);

// The 3D physics module: its four callbacks in the module manager's lists, and
// IPhysics, through which other subsystems reach physics. The classes register
// in the module's fixed order; classes whose code is not in this player yet are
// left to the registry, which enters them as known but not producible.
#include <new>

#include "Runtime/Physics3D/Generated/ExportDynamicsBindings.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh/CollisionMeshData.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/MeshCooking.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"

// Connects physics to the engine's module manager and to subsystems that know it only as IPhysics.
// A static registration object hands over RegisterModule_Physics, which lists four callbacks:
// class registration, script bindings, start-up and shutdown. Start-up builds one stateless
// PhysicsModule and publishes it together with a mesh cooker; shutdown withdraws both. The
// interface methods mostly forward to bodies, colliders, cloth and the kit, while the cooker calls
// back through the published interface, so it gives no mesh before start-up or after shutdown.
void RegisterClass_Rigidbody();
void RegisterClass_PhysicsManager();
void RegisterClass_Collider();
void RegisterClass_BoxCollider();
void RegisterClass_ConstantForce();
void RegisterClass_PhysicMaterial();
void RegisterClass_SphereCollider();
void RegisterClass_CapsuleCollider();
void RegisterClass_Joint();
void RegisterClass_HingeJoint();
void RegisterClass_MeshCollider();
void RegisterClass_FixedJoint();
void RegisterClass_CharacterJoint();
void RegisterClass_SpringJoint();
void RegisterClass_ConfigurableJoint();
void RegisterClass_CharacterController();
void RegisterClass_WheelCollider();
void RegisterClass_Cloth();

namespace
{
// Kit objects pass through here as void pointers, so the casts below have no type to check
// against. A handle has to go back to the release method that matches what created it.
class PhysicsModule : public IPhysics
{
public:
    // The pose is written before the velocities, through the body's own setters, so whatever those
    // setters do happens here too.
    void SetRigidBodyState(Rigidbody& body, const RigidBodyState& state) override
    {
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }
    void GetRigidBodyState(Rigidbody& body, RigidBodyState& state) override
    {
        state.position = body.GetPosition();
        state.rotation = body.GetRotation();
        state.velocity = body.GetVelocity();
        state.angularVelocity = body.GetAngularVelocity();
    }
    Vector3f GetRigidBodyVelocity(Rigidbody& body) override { return body.GetVelocity(); }
    Vector3f GetGravity() override { return GetPhysicsManager().GetGravity(); }
    void CapsuleColliderSetHeight(CapsuleCollider& collider, float height) override { collider.SetHeight(height); }
    MonoObject* ConvertContactToMono(const Collision& collision) override { return ::ConvertContactToMono(collision); }
    int GetColliderMaterialInstanceID(Collider& collider) override { return collider.GetMaterial().GetInstanceID(); }
    // The ID is read from the reference itself, without turning it into a Mesh pointer as
    // CalculateRaycastTexcoord does.
    int GetColliderSharedMeshInstanceID(MeshCollider& collider) override { return collider.GetSharedMesh().GetInstanceID(); }
    void* CreateNxMeshFromVezodMesh(Mesh* mesh, bool convex, const Matrix4x4f& transform, int transformType) override
    {
        return CreatePxMeshFromVezodMesh(mesh, convex, transform, transformType);
    }
    // bytesOut is a dynamic_array<uint8_t>.
    bool BakeNxMeshStreamFromVezodMesh(Mesh* mesh, bool convex, bool targetPlatform, void* bytesOut) override
    {
        if (bytesOut == nullptr)
            return false;
        dynamic_array<uint8_t>& bytes = *static_cast<dynamic_array<uint8_t>*>(bytesOut);
        BakePxMeshStreamFromVezodMesh(mesh, convex, targetPlatform, bytes);
        // No result of the bake is looked at, so success is judged by whether the array holds
        // bytes afterwards.
        return !bytes.empty();
    }
    void SetUpSkinnedBuffersOnSkinnedCloth(Vezod::Cloth* cloth, void* positions, void* normals, void* tangents, size_t stride,
                                           bool readBack) override
    {
        if (cloth == nullptr)
            return;
        cloth->SetUpSkinnedBuffers(positions, normals, tangents, stride);
        // Reading back comes second because it works on the buffers that the set-up call has just
        // handed over.
        if (readBack)
            cloth->ReadBackSkinnedBuffers();
    }
    void ReleaseHeightField(void* heightField) override
    {
        if (heightField != nullptr)
            static_cast<physx::PxHeightField*>(heightField)->release();
    }
    // descriptor is a physx::PxHeightFieldDesc; null for an invalid one.
    void* CreateNxHeightField(void* descriptor) override
    {
        if (descriptor == nullptr || gPhysicsSDK == nullptr)
            return nullptr;
        return gPhysicsSDK->createHeightField(*static_cast<const physx::PxHeightFieldDesc*>(descriptor));
    }
    void ReleaseNxTriangleMesh(void* mesh) override
    {
        if (mesh != nullptr)
            static_cast<physx::PxTriangleMesh*>(mesh)->release();
    }
    // A separate method from the triangle one because the untyped handle cannot tell which class
    // it points to.
    void ReleaseNxConvexMesh(void* mesh) override
    {
        if (mesh != nullptr)
            static_cast<physx::PxConvexMesh*>(mesh)->release();
    }
    void* CreateNxMeshFromNxStream(bool convex, const void* bytes, size_t size) override { return CreatePxMeshFromStream(convex, bytes, size); }
    // The pointer must come from new as a MemoryStream, since that is the type deleted here; null
    // does nothing.
    void DeleteMemoryStream(void* stream) override { delete static_cast<MemoryStream*>(stream); }
};
}  // namespace

void RegisterModuleClasses_Physics(ClassRegistrationContext&)
{
    // Collider is registered ahead of the specific colliders and Joint ahead of the specific
    // joints. Keep that when adding a class; the order of the declarations above differs and has
    // no effect.
    RegisterClass_Rigidbody();
    RegisterClass_PhysicsManager();
    RegisterClass_Collider();
    RegisterClass_Joint();
    RegisterClass_HingeJoint();
    RegisterClass_MeshCollider();
    RegisterClass_BoxCollider();
    RegisterClass_ConstantForce();
    RegisterClass_PhysicMaterial();
    RegisterClass_SphereCollider();
    RegisterClass_CapsuleCollider();
    RegisterClass_FixedJoint();
    RegisterClass_CharacterController();
    RegisterClass_CharacterJoint();
    RegisterClass_SpringJoint();
    RegisterClass_WheelCollider();
    RegisterClass_ConfigurableJoint();
    RegisterClass_Cloth();
}

// Every internal call of the module, from one table.
void RegisterModuleICalls_Physics()
{
    ExportDynamicsBindings();
}

namespace
{
// The mesh's shared physics meshes, cooked through the interface.
class SharedMeshCooker : public ICollisionMeshCooker
{
public:
    PhysicsModuleMesh* Cook(Mesh& mesh, bool convex) override
    {
        IPhysics* physics = GetIPhysics();
        if (physics == nullptr)
            return nullptr;
        // The mesh is cooked untransformed: identity matrix and transform type 0. A failed cook
        // comes back as whatever null the interface returns.
        return static_cast<PhysicsModuleMesh*>(physics->CreateNxMeshFromVezodMesh(&mesh, convex, Matrix4x4f::identity, 0));
    }

    // The convex flag must be the one given to Cook, because it alone picks the class the handle
    // is cast to. A null handle passes through harmlessly, as both release methods test for it.
    void Release(PhysicsModuleMesh* handle, bool convex) override
    {
        IPhysics* physics = GetIPhysics();
        if (physics == nullptr)
            return;
        if (convex)
            physics->ReleaseNxConvexMesh(handle);
        else
            physics->ReleaseNxTriangleMesh(handle);
    }
};
// Lives in static storage, so shutdown unregisters it but does not free it.
SharedMeshCooker s_Cooker;
}  // namespace

void InitializePhysicsModule()
{
    // Allocation and construction are separate steps so that the memory carries the kMemPhysics
    // label, which the free in CleanupPhysicsModule must repeat.
    void* memory = VEZOD_MALLOC_ALIGNED(kMemPhysics, sizeof(PhysicsModule), 16);
    SetIPhysics(new (memory) PhysicsModule());
    // Comes after SetIPhysics because the cooker finds the interface through GetIPhysics when it
    // is called.
    SetICollisionMeshCooker(&s_Cooker);
}

// The module holds no state, so it is freed without a destructor call: the
// interface has no destructor slot.
void CleanupPhysicsModule()
{
    // The cooker goes first, since it relies on the interface freed next. The comparison leaves a
    // cooker registered by someone else in place.
    if (GetICollisionMeshCooker() == &s_Cooker)
        SetICollisionMeshCooker(nullptr);
    if (IPhysics* physics = GetIPhysics())
        VEZOD_FREE(kMemPhysics, physics);
    // Clears the pointer that was just freed, so later GetIPhysics calls give null and a second
    // cleanup finds nothing to free.
    SetIPhysics(nullptr);
}

void InitializeModule_Physics()
{
    InitializePhysicsModule();
}

void CleanupModule_Physics()
{
    CleanupPhysicsModule();
}

void RegisterModule_Physics()
{
    // The argument order is classes, internal calls, initialise, cleanup.
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Physics, &RegisterModuleICalls_Physics, &InitializeModule_Physics,
                                   &CleanupModule_Physics);
}

namespace
{
// Constructed with the program's static objects, so physics gets registered without another
// function here calling RegisterModule_Physics.
StaticModuleRegistration s_PhysicsModuleRegistration(kModulePhysics, &RegisterModule_Physics);
}  // namespace

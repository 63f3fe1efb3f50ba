// The 3D physics module: its four callbacks in the module manager's lists, and
// IPhysics, through which other subsystems reach physics. The classes register
// in the module's fixed order; classes whose code is not in this player yet are
// left to the registry, which enters them as known but not producible.
#include <new>

#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Player/Modules/ModuleInterfaces.h"

void RegisterClass_Rigidbody();
void RegisterClass_PhysicsManager();
void RegisterClass_Collider();
void RegisterClass_BoxCollider();
void RegisterClass_ConstantForce();
void RegisterClass_PhysicMaterial();
void RegisterClass_SphereCollider();
void RegisterClass_CapsuleCollider();
void RegisterClass_WheelCollider();
void RegisterClass_Cloth();

namespace
{
class PhysicsModule : public IPhysics
{
public:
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
    int GetColliderSharedMeshInstanceID(MeshCollider&) override { return 0; }
    void* CreateNxMeshFromVezodMesh(Mesh*, bool, const Matrix4x4f&, int) override { return nullptr; }
    bool BakeNxMeshStreamFromVezodMesh(Mesh*, bool, bool, void*) override { return false; }
    void SetUpSkinnedBuffersOnSkinnedCloth(Vezod::Cloth* cloth, void* positions, void* normals, void* tangents, size_t stride,
                                           bool readBack) override
    {
        if (cloth == nullptr)
            return;
        cloth->SetUpSkinnedBuffers(positions, normals, tangents, stride);
        if (readBack)
            cloth->ReadBackSkinnedBuffers();
    }
    void ReleaseHeightField(void*) override {}
    void* CreateNxHeightField(void*) override { return nullptr; }
    void ReleaseNxTriangleMesh(void*) override {}
    void ReleaseNxConvexMesh(void*) override {}
    void* CreateNxMeshFromNxStream(bool, const void*, size_t) override { return nullptr; }
    void DeleteMemoryStream(void*) override {}
};
}  // namespace

void RegisterModuleClasses_Physics(ClassRegistrationContext&)
{
    // Joints, the mesh collider, the controller joins in
    // their places as they are built.
    RegisterClass_Rigidbody();
    RegisterClass_PhysicsManager();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    RegisterClass_ConstantForce();
    RegisterClass_PhysicMaterial();
    RegisterClass_SphereCollider();
    RegisterClass_CapsuleCollider();
    RegisterClass_WheelCollider();
    RegisterClass_Cloth();
}

// Every internal call of the module, from one table; calls not built yet raise
// when a script reaches them.
void RegisterModuleICalls_Physics()
{
    ExportDynamicsBindings();
}

void InitializePhysicsModule()
{
    void* memory = VEZOD_MALLOC_ALIGNED(kMemPhysics, sizeof(PhysicsModule), 16);
    SetIPhysics(new (memory) PhysicsModule());
}

// The module holds no state, so it is freed without a destructor call: the
// interface has no destructor slot.
void CleanupPhysicsModule()
{
    if (IPhysics* physics = GetIPhysics())
        VEZOD_FREE(kMemPhysics, physics);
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
    ModuleManager::Get().AddModule(&RegisterModuleClasses_Physics, &RegisterModuleICalls_Physics, &InitializeModule_Physics,
                                   &CleanupModule_Physics);
}

namespace
{
StaticModuleRegistration s_PhysicsModuleRegistration(kModulePhysics, &RegisterModule_Physics);
}  // namespace

// The 3D physics module's internal calls: one table registered by the module's
// callback, in the module's class order, with the calls not built yet raising.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/Cloth.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/WheelCollider.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

class PhysicsBindings : public ::testing::Test
{
protected:
    // The player's physics manager in its slot, as the global managers load it.
    static void SetUpTestSuite()
    {
        StartBindingsRuntime();
        if (GetPhysicsManagerPtr() != nullptr)
            return;
        PhysicsManager* manager = static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    }

    // A game object with the named components, added in order.
    static Vezod::GameObject& MakeObject(const char* name, const Vector3f& position, std::initializer_list<const char*> components)
    {
        Vezod::GameObject& object = NewGameObject(name);
        static_cast<Transform*>(object.QueryComponentTransform())->SetPosition(position);
        for (const char* component : components)
        {
            std::string error;
            EXPECT_NE(nullptr, AddComponent(object, component, &error)) << error;
        }
        return object;
    }

    static MonoObject* WrapperOf(Object& object) { return Scripting::ScriptingWrapperFor(&object); }
};

TEST_F(PhysicsBindings, SettingsOfOlderVersionsReadZeroAndCountsAreClamped)
{
    EXPECT_EQ("100 0 0 0 -5 True False", CallProbe("PhysicsSettings"));
    EXPECT_EQ(6, GetPhysicsManager().GetSolverIterationCount());
}

TEST_F(PhysicsBindings, ScriptsDriveBodiesAndReadThem)
{
    Vezod::GameObject& object = MakeObject("driven", Vector3f(0, 50, 0), {"Rigidbody", "BoxCollider"});
    Rigidbody* body = static_cast<Rigidbody*>(object.QueryComponentImplementation(kRigidbodyClassID));
    ASSERT_NE(nullptr, body);
    body->SetUseGravity(false);
    EXPECT_EQ("Extrapolate 0 2 0 3 True", CallProbe("RigidbodyCalls", WrapperOf(object)));
    GetPhysicsManager().FixedUpdate();
    // The velocity change of 3 on the stored mass, whatever the density made of the actor.
    EXPECT_NEAR(3.0f * body->GetMass() / body->GetActor()->getMass(), body->GetVelocity().x, 1e-5f);
}

TEST_F(PhysicsBindings, CollidersGiveMaterialsInstancesAndRayHits)
{
    Vezod::GameObject& object = MakeObject("struck", Vector3f(0, -40, 0), {"BoxCollider"});
    EXPECT_EQ("True Default (Instance) True True True 4.5 True False True 1", CallProbe("ColliderCalls", WrapperOf(object)));
    LogCapture capture;
    EXPECT_EQ("Rubber 0.6 0 Multiply Average 1 0", CallProbe("MaterialCalls"));
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Physics material Rubber cannot have bounciness = 1.500000", capture.Errors()[0]);
}

TEST_F(PhysicsBindings, ScriptsReachEveryJointKindWithItsClamps)
{
    Vezod::GameObject& holder = MakeObject("jointed", Vector3f(0, 80, 0),
                                           {"Rigidbody", "BoxCollider", "HingeJoint", "CharacterJoint", "ConfigurableJoint", "SpringJoint"});
    Vezod::GameObject& other = MakeObject("other", Vector3f(0, 82, 0), {"Rigidbody", "BoxCollider"});
    LogCapture capture;
    EXPECT_EQ("True True 0 7 True True -30 30 True 2 0 3 180 Limited 3 1 Velocity 0 Slerp 0 12.5 0.2",
              CallProbe("JointCalls", WrapperOf(holder), WrapperOf(other)));
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("It is illegal for a joint to connect a rigid body to itself.", capture.Errors()[0]);
}

TEST_F(PhysicsBindings, ScriptsDriveWheelsAndReadTheirGround)
{
    Vezod::GameObject& car = MakeObject("wheeled", Vector3f(0, 50, 0), {"Rigidbody", "WheelCollider"});
    EXPECT_EQ("1E-05 360 20000 0.5 0.75 0.4 100 False False 49.85 1 0.25 0.5", CallProbe("WheelCalls", WrapperOf(car)));

    Vezod::GameObject& ground = MakeObject("road", Vector3f(0, -60, 0), {"BoxCollider"});
    static_cast<BoxCollider*>(ground.QueryComponentImplementation(kBoxColliderClassID))->SetSize(Vector3f(20, 2, 20));
    // A 500 kg body on one wheel, set down near its rest compression.
    Vezod::GameObject& parked = MakeObject("parked", Vector3f(0, -58.34f, 0), {"Rigidbody", "WheelCollider"});
    static_cast<Rigidbody*>(parked.QueryComponentImplementation(kRigidbodyClassID))->SetMass(500.0f);
    for (int i = 0; i < 5; ++i)
        GetPhysicsManager().FixedUpdate();
    EXPECT_EQ("True True road True 1 True", CallProbe("WheelGround", WrapperOf(parked)));
}

TEST_F(PhysicsBindings, ScriptsSetClothSettingsCoefficientsAndColliders)
{
    // The cloth brings its skinned mesh renderer; without a mesh it has no particles.
    Vezod::GameObject& object = MakeObject("sail", Vector3f(0, 0, 0), {"Cloth"});
    LogCapture capture;
    // The byte property: 0 becomes 1 with the setter's message.
    EXPECT_EQ("1 1 1 False 0 0 2 1 True True 1 True caught sphereColliders array is null",
              CallProbe("ClothCalls", WrapperOf(object)));
    EXPECT_TRUE(capture.Contains("value must be greater than or equal to 1"));
    EXPECT_TRUE(capture.Contains("value must be smaller than or equal to 1"));
    EXPECT_TRUE(capture.Contains("Number of coefficients must match number of vertices!"));
    // A stored frequency of 300 reads back as its low byte.
    Vezod::Cloth* cloth = static_cast<Vezod::Cloth*>(object.QueryComponentImplementation(kClothClassID));
    ASSERT_NE(nullptr, cloth);
    cloth->SetSolverFrequency(300);
    MonoMethod* getter = mono_class_get_method_from_name(EngineClass("Cloth"), "get_solverFrequency", 0);
    ASSERT_NE(nullptr, getter);
    MonoObject* exception = nullptr;
    MonoObject* boxed = mono_runtime_invoke(getter, WrapperOf(*cloth), nullptr, &exception);
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ(44, *static_cast<unsigned char*>(mono_object_unbox(boxed)));
}

TEST_F(PhysicsBindings, TheModuleRegistersItsWholeTableInClassOrder)
{
    // The classes in the table's order with the number of calls of each.
    const std::vector<std::pair<std::string, int>> expected = {
        {"VezodEngine.Physics", 33},          {"VezodEngine.ContactPoint", 1},    {"VezodEngine.Rigidbody", 66},
        {"VezodEngine.Joint", 18},            {"VezodEngine.HingeJoint", 14},     {"VezodEngine.SpringJoint", 8},
        {"VezodEngine.CharacterJoint", 20},   {"VezodEngine.ConfigurableJoint", 62}, {"VezodEngine.ConstantForce", 8},
        {"VezodEngine.Collider", 14},         {"VezodEngine.BoxCollider", 4},     {"VezodEngine.SphereCollider", 4},
        {"VezodEngine.CapsuleCollider", 8},   {"VezodEngine.MeshCollider", 4},    {"VezodEngine.RaycastHit", 1},
        {"VezodEngine.PhysicMaterial", 15},   {"VezodEngine.WheelCollider", 30},  {"VezodEngine.CharacterController", 19},
        {"VezodEngine.Cloth", 42}};
    std::vector<std::string> table;
    for (const ManifestRow& row : BindingsManifest())
    {
        if (row.exporter == "ExportDynamicsBindings")
            table.push_back(row.name);
    }
    ASSERT_EQ(371u, table.size());
    std::vector<std::pair<std::string, int>> runs;
    for (const std::string& name : table)
    {
        std::string klass = name.substr(0, name.find("::"));
        if (runs.empty() || runs.back().first != klass)
            runs.emplace_back(klass, 0);
        ++runs.back().second;
    }
    EXPECT_EQ(expected, runs);

    // Registered once each, consecutively and in table order.
    const std::vector<const char*>& names = GetRegisteredInternalCallNames();
    size_t first = names.size();
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (table.front() == names[i])
        {
            first = i;
            break;
        }
    }
    ASSERT_LE(first + table.size(), names.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i], names[first + i]) << i;
}

// Every call of the module is built: no row of its table is left to raise.
TEST_F(PhysicsBindings, NoCallOfTheModuleIsLeftUnbuilt)
{
    int rows = 0;
    for (const ManifestRow& row : BindingsManifest())
    {
        if (row.exporter != "ExportDynamicsBindings")
            continue;
        ++rows;
        EXPECT_EQ("built", row.status) << row.name;
    }
    EXPECT_GT(rows, 0);
}

// A script sets a mesh collider's mesh and makes it convex; the calls raise the
// null-object exception on a managed collider with no native one.
TEST_F(PhysicsBindings, ScriptsSetTheMeshAndConvexOfMeshColliders)
{
    // Meshes cook their kit meshes through the module's interface.
    const bool moduleWasUp = GetIPhysics() != nullptr;
    if (!moduleWasUp)
        InitializePhysicsModule();
    Vezod::GameObject& object = MakeObject("meshed", Vector3f(0, -80, 0), {"MeshCollider"});
    MeshCollider* collider = static_cast<MeshCollider*>(object.QueryComponentImplementation(kMeshColliderClassID));
    ASSERT_NE(nullptr, collider);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    const uint16_t indices[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    mesh->SetVertices(vertices, 4);
    ASSERT_TRUE(mesh->SetIndices(indices, 12, 0, kPrimitiveTriangles));
    EXPECT_EQ("False True True", CallProbe("MeshColliderCalls", WrapperOf(*collider), WrapperOf(*mesh)));
    EXPECT_EQ(mesh, static_cast<Mesh*>(collider->GetSharedMesh()));
    EXPECT_TRUE(collider->GetConvex());
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_EQ(physx::PxGeometryType::eCONVEXMESH, collider->GetShape()->getGeometryType());

    MonoMethod* method = mono_class_get_method_from_name(EngineClass("MeshCollider"), "get_convex", 0);
    ASSERT_NE(nullptr, method);
    MonoObject* receiver = mono_object_new(mono_domain_get(), EngineClass("MeshCollider"));
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, receiver, nullptr, &exception);
    EXPECT_NE(nullptr, exception);
    EXPECT_NE(std::string::npos, DescribeException(exception).find("NullReferenceException")) << DescribeException(exception);
    DestroyObjectHighLevel(&object);
    DestroySingleObject(mesh);
    if (!moduleWasUp)
        CleanupPhysicsModule();
}

// The terrain-physics module's two calls: registered together in table order,
// built, and a script reads and sets a terrain collider's data.
TEST_F(PhysicsBindings, ScriptsSetTheTerrainDataOfTerrainColliders)
{
    std::vector<std::string> table;
    for (const ManifestRow& row : BindingsManifest())
    {
        if (row.exporter != "ExportTerrainPhysicsBindings")
            continue;
        table.push_back(row.name);
        EXPECT_EQ("built", row.status) << row.name;
    }
    ASSERT_EQ((std::vector<std::string>{"VezodEngine.TerrainCollider::get_terrainData", "VezodEngine.TerrainCollider::set_terrainData"}), table);
    const std::vector<const char*>& names = GetRegisteredInternalCallNames();
    size_t at = names.size();
    for (size_t i = 0; i + 1 < names.size(); ++i)
    {
        if (table[0] == names[i])
            at = i;
    }
    ASSERT_LT(at + 1, names.size());
    EXPECT_EQ(table[1], names[at + 1]);

    // Terrain data as the terrain system makes it (that system is not in this player).
    void* memory = VEZOD_MALLOC_ALIGNED(kMemBaseObject, sizeof(TerrainData), 16);
    TerrainData* data = new (memory) TerrainData(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(data);
    Vezod::GameObject& object = MakeObject("terrain", Vector3f(0, -120, 0), {"TerrainCollider"});
    TerrainCollider* collider = static_cast<TerrainCollider*>(object.QueryComponentImplementation(kTerrainColliderClassID));
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ("True True True", CallProbe("TerrainColliderCalls", WrapperOf(*collider), WrapperOf(*data)));
    EXPECT_EQ(data, collider->GetTerrainData());
    DestroyObjectHighLevel(&object);
    DestroySingleObject(data);
}

TEST_F(PhysicsBindings, ScriptsQueryTheSceneAndMoveControllers)
{
    Vezod::GameObject& floor = MakeObject("Floor", Vector3f(100, 19.5f, 0), {"BoxCollider"});
    static_cast<BoxCollider*>(floor.QueryComponentImplementation(kBoxColliderClassID))->SetSize(Vector3f(40, 1, 40));
    Vezod::GameObject& wall = MakeObject("Wall", Vector3f(105.5f, 21.5f, 0), {"BoxCollider"});
    static_cast<BoxCollider*>(wall.QueryComponentImplementation(kBoxColliderClassID))->SetSize(Vector3f(1, 3, 10));
    Vezod::GameObject& walker = MakeObject("Walker", Vector3f(100, 21.1f, 0), {"CharacterController"});
    // The ray from 40 meets the walker's capsule (0.5 wide, 2 high: its top at
    // 22.1), then the floor; a zero direction finds nothing; the sphere of 0.5
    // beside the walker meets the floor after 19.5; the walker walks into the
    // wall's face at x = 105 and stops 0.3 + 0.08 short of it, grounded.
    EXPECT_EQ("True Walker 17.900 -1 False 2 0 True True 19.5 0 5 True 104.62", CallProbe("PhysicsQueries", WrapperOf(walker)));
}

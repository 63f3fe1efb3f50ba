// Making game objects from native code: a new game object with a list of
// components, the built-in primitive shapes, and the resets that a newly added
// component gets.
//
// The primitives' meshes, colliders and material come from their subsystems
// (built-in resources, 3D physics, renderers) through IPrimitiveResources; until
// that is installed a primitive has its components but no mesh or material.
// Main thread only.
#pragma once

#include <cstdarg>

class Object;
namespace Vezod
{
class Component;
class GameObject;
}

// A new, active game object with the named components, added in order with
// their requirements (the name list ends with null). A component that cannot be
// added is logged and the next name is tried.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);
Vezod::GameObject* CreateGameObjectWithVAList(const char* name, const char* firstComponentName, va_list componentNames);
// The hide flags are set before the reset; the object is activated only when
// active is set (its components are added either way).
Vezod::GameObject* CreateGameObjectWithHideFlags(const char* name, bool active, int hideFlags, const char* firstComponentName, ...);

// Reset, name, awake as created from code, activate.
void ActivateGameObject(Vezod::GameObject& gameObject, const char* name);
// The same without activating.
void SetNameAndResetGameObject(Vezod::GameObject& gameObject, const char* name);
// Reset, SmartReset, then awake with the default mode.
void SmartResetObject(Object& object);

enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
    kPrimitiveShapeCount = 6
};

enum PrimitiveColliderSetup
{
    kPrimitiveColliderAsAdded = 0,
    // The capsule collider gets height 2 (the capsule and cylinder meshes).
    kPrimitiveColliderCapsuleHeight2 = 1,
    // The collider is smart-reset after the mesh is set, so it fits the mesh.
    kPrimitiveColliderSmartReset = 2
};

struct PrimitiveDescription
{
    const char* name;
    // Passed to CreateGameObject in this order; the Transform that MeshFilter
    // requires is added before them.
    const char* componentNames[3];
    // The built-in mesh (class Mesh) of the shape.
    const char* meshFileName;
    PrimitiveColliderSetup colliderSetup;
};

// Null for a type outside 0..5.
const PrimitiveDescription* GetPrimitiveDescription(int type);

// Null (nothing created) for a type outside 0..5.
Vezod::GameObject* CreatePrimitive(int type);
Vezod::GameObject* CreatePrimitive(const char* name, int type);

// What the primitives ask of the mesh, physics and renderer subsystems.
class IPrimitiveResources
{
public:
    virtual ~IPrimitiveResources() {}

    // The built-in mesh of that file name, or null when it is missing.
    virtual Object* GetBuiltinMesh(const char* fileName) = 0;
    virtual void SetSharedMesh(Vezod::Component& meshFilter, Object* mesh) = 0;
    // False when the 3D physics module is absent.
    virtual bool HasPhysics() = 0;
    virtual void SetCapsuleColliderHeight(Vezod::Component& capsuleCollider, float height) = 0;
    // The default diffuse material, or null.
    virtual Object* GetDefaultDiffuseMaterial() = 0;
    virtual void SetMaterial(Vezod::Component& renderer, Object* material, int slot) = 0;
};

IPrimitiveResources* GetPrimitiveResources();
void SetPrimitiveResources(IPrimitiveResources* resources);

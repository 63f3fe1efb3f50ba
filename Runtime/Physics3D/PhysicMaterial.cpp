/*
 * Keeps a material's serialized friction, bounciness and combine modes in step with a kit material
 * that the object owns. The fields are the source of truth: setters store the value first and then
 * pass it on if a kit material exists, and AwakeFromLoad creates the kit material when it is
 * absent and applies all the fields. Combine modes are stored in the kit's numbering and
 * translated only at the script accessors. Releasing and waking all materials lets the kit objects
 * be rebuilt from the fields.
 */
#include "Runtime/Physics3D/PhysicMaterial.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(PhysicMaterial, kObjectClassFlagsNone)

namespace
{
constexpr TransferMetaFlags kMaterialValueFlags = static_cast<TransferMetaFlags>(0x800);

// Scripts swap multiply (1) and minimum (2); anything else outside 0-3 is average.
int ScriptToStored(int mode)
{
    switch (mode)
    {
        case 1: return physx::PxCombineMode::eMULTIPLY;
        case 2: return physx::PxCombineMode::eMIN;
        case 3: return physx::PxCombineMode::eMAX;
        default: return physx::PxCombineMode::eAVERAGE;
    }
}

// Inverse of ScriptToStored for modes 0 to 3: script 1 is stored as 2 (multiply) and reads back as
// 1. Any other stored value reads as 0, average.
int StoredToScript(int mode)
{
    switch (mode)
    {
        case physx::PxCombineMode::eMULTIPLY: return 1;
        case physx::PxCombineMode::eMIN: return 2;
        case physx::PxCombineMode::eMAX: return 3;
        default: return 0;
    }
}

// The stored mode comes from serialized data and may hold any integer, so the range is checked
// before the cast; 7, for example, becomes average.
physx::PxCombineMode::Enum KitMode(int stored)
{
    return stored >= 0 && stored <= 3 ? static_cast<physx::PxCombineMode::Enum>(stored) : physx::PxCombineMode::eAVERAGE;
}

float ClampBounciness(float value)
{
    // The argument order matters for NaN: max(0, NaN) keeps its first argument, so the result is
    // 0.
    return std::min(1.0f, std::max(0.0f, value));
}

void MaterialError(const std::string& message, const Object& material)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, material.GetInstanceID());
}
}  // namespace

void RegisterClass_PhysicMaterial()
{
    RegisterInitializeClassCallback(kPhysicMaterialClassID, &PhysicMaterial::RegisterClass, &PhysicMaterial::InitializeClass, nullptr,
                                    &PhysicMaterial::CleanupClass);
}

void PhysicMaterial::InitializeClass()
{
    // Lets data saved under the key "bouncyness" load into the field that Transfer names
    // "bounciness".
    RegisterAllowNameConversion("PhysicMaterial", "bouncyness", "bounciness");
}

PhysicMaterial::PhysicMaterial(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_FrictionCombine(0),
      m_BounceCombine(0),
      m_DynamicFriction(0.6f),
      m_StaticFriction(0.6f),
      m_Bounciness(0.0f)
{
}

PhysicMaterial::~PhysicMaterial() = default;

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The name strings are the keys of the saved data; changing one needs a name conversion like
    // that in InitializeClass, or existing values are no longer found.
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", kMaterialValueFlags);
    transfer.Transfer(m_StaticFriction, "staticFriction", kMaterialValueFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kMaterialValueFlags);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

void PhysicMaterial::Reset()
{
    Super::Reset();
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0.0f;
}

// Writes all five values, so the target's previous state does not matter. Bounciness is clamped
// again because loading fills the field without going through SetBounciness.
void PhysicMaterial::ApplyTo(physx::PxMaterial& material) const
{
    material.setDynamicFriction(m_DynamicFriction);
    material.setStaticFriction(m_StaticFriction);
    material.setRestitution(ClampBounciness(m_Bounciness));
    material.setFrictionCombineMode(KitMode(m_FrictionCombine));
    material.setRestitutionCombineMode(KitMode(m_BounceCombine));
}

bool PhysicMaterial::IsDefaultMaterial() const
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->GetCachedDefaultMaterial() == this;
}

// Can be called repeatedly: the first call with an SDK present creates the kit material, later
// ones refresh it. Without an SDK the fields stay as loaded and a later call can create it.
void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_PxMaterial == nullptr && gPhysicsSDK != nullptr)
    {
        // The kit takes static friction before dynamic. It takes no combine modes here, so ApplyTo
        // below is needed for a new material too.
        m_PxMaterial = gPhysicsSDK->createMaterial(m_StaticFriction, m_DynamicFriction, ClampBounciness(m_Bounciness));
        if (m_PxMaterial == nullptr)
            MaterialError("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.", *this);
    }
    if (m_PxMaterial != nullptr)
        ApplyTo(*m_PxMaterial);
    if (IsDefaultMaterial())
        CopyMaterialToDefault();
}

void PhysicMaterial::MainThreadCleanup()
{
    // The kit material goes first, while this object is still intact.
    ReleasePxMaterial();
    Super::MainThreadCleanup();
}

void PhysicMaterial::ReleasePxMaterial()
{
    if (m_PxMaterial != nullptr)
        m_PxMaterial->release();
    // Clearing the pointer makes a second release harmless and tells AwakeFromLoad to create a new
    // kit material.
    m_PxMaterial = nullptr;
}

// Copies this material's values onto the SDK's first material, or onto its own kit material when
// the SDK returns none.
void PhysicMaterial::CopyMaterialToDefault() const
{
    physx::PxMaterial* target = nullptr;
    if (gPhysicsSDK != nullptr)
        gPhysicsSDK->getMaterials(&target, 1, 0);
    if (target == nullptr)
        target = m_PxMaterial;
    if (target != nullptr)
        ApplyTo(*target);
}

// A negative value is logged and stored as 0; the message is formatted before the correction, so
// it shows the value that was passed in.
void PhysicMaterial::SetDynamicFriction(float friction)
{
    if (friction < 0.0f)
    {
        MaterialError(Format("Physics material %s cannot have dynamicFriction = %f", GetName(), friction), *this);
        friction = 0.0f;
    }
    m_DynamicFriction = friction;
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setDynamicFriction(friction);
}

void PhysicMaterial::SetStaticFriction(float friction)
{
    if (friction < 0.0f)
    {
        MaterialError(Format("Physics material %s cannot have staticFriction = %f", GetName(), friction), *this);
        friction = 0.0f;
    }
    m_StaticFriction = friction;
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setStaticFriction(friction);
}

void PhysicMaterial::SetBounciness(float bounciness)
{
    if (bounciness < 0.0f || bounciness > 1.0f)
    {
        MaterialError(Format("Physics material %s cannot have bounciness = %f", GetName(), bounciness), *this);
        // Out-of-range values are pulled to the nearest end after the error is logged: 1.5 is
        // stored as 1 and -0.2 as 0.
        bounciness = ClampBounciness(bounciness);
    }
    m_Bounciness = bounciness;
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setRestitution(bounciness);
    if (IsDefaultMaterial())
        CopyMaterialToDefault();
}

int PhysicMaterial::GetFrictionCombine() const
{
    return StoredToScript(m_FrictionCombine);
}

void PhysicMaterial::SetFrictionCombine(int mode)
{
    // Unknown script modes are stored as average without a message, so the getter then returns 0
    // rather than the number passed in.
    m_FrictionCombine = ScriptToStored(mode);
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setFrictionCombineMode(KitMode(m_FrictionCombine));
    if (IsDefaultMaterial())
        CopyMaterialToDefault();
}

int PhysicMaterial::GetBounceCombine() const
{
    return StoredToScript(m_BounceCombine);
}

void PhysicMaterial::SetBounceCombine(int mode)
{
    m_BounceCombine = ScriptToStored(mode);
    if (m_PxMaterial != nullptr)
        m_PxMaterial->setRestitutionCombineMode(KitMode(m_BounceCombine));
    if (IsDefaultMaterial())
        CopyMaterialToDefault();
}

// Ownership is matched by instance ID, so repeated calls with the returned material give back the
// same instance. Passing another owner's instance makes a further copy, and the suffix grows: "Ice
// (Instance)" becomes "Ice (Instance) (Instance)". Returns null if the object cannot be produced.
PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, const Object& owner)
{
    if (material != nullptr && material->m_OwnerInstanceID == owner.GetInstanceID())
        return material;
    PhysicMaterial* instance = static_cast<PhysicMaterial*>(Object::Produce(kPhysicMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (instance == nullptr)
        return nullptr;
    // Supplies the default values that a null source relies on.
    instance->Reset();
    if (material == nullptr)
    {
        instance->SetName("Default (Instance)");
    }
    else
    {
        instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        instance->m_DynamicFriction = material->m_DynamicFriction;
        instance->m_StaticFriction = material->m_StaticFriction;
        instance->m_Bounciness = material->m_Bounciness;
        instance->m_FrictionCombine = material->m_FrictionCombine;
        instance->m_BounceCombine = material->m_BounceCombine;
    }
    instance->m_OwnerInstanceID = owner.GetInstanceID();
    // Must follow the copying of the fields, because it builds the kit material from them.
    instance->AwakeFromLoad(kDefaultAwakeFromLoad);
    return instance;
}

namespace
{
template<class Function>
void ForEachMaterial(Function function)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    // The static_cast below relies on this search returning PhysicMaterial objects only.
    Object::FindObjectsOfType(kPhysicMaterialClassID, materials, true);
    for (Object* object : materials)
        function(*static_cast<PhysicMaterial*>(object));
}
}  // namespace

// Afterwards GetPxMaterial returns null for these materials until they are awakened again, so no
// kit pointer fetched earlier may be kept across the call.
void ReleaseAllPxMaterials()
{
    ForEachMaterial([](PhysicMaterial& material) { material.ReleasePxMaterial(); });
}

void AwakeAllPxMaterials()
{
    // Creates new kit materials only where the pointer is null; without a preceding release it
    // just reapplies the fields.
    ForEachMaterial([](PhysicMaterial& material) { material.AwakeFromLoad(kDefaultAwakeFromLoad); });
}

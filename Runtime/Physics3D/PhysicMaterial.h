// The surface response of colliders: friction, bounciness and how each is
// combined with the other shape's material. Each material owns one material of
// the kit carrying the same values. Main thread only.
#pragma once

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Objects/NamedObject.h"

class PhysicMaterial : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    PhysicMaterial(MemLabelId label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void ReleasePxMaterial();
    void CopyMaterialToDefault() const;

    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float friction);
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float friction);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float bounciness);
    // In the scripts' numbering, where multiply and minimum trade places.
    int GetFrictionCombine() const;
    void SetFrictionCombine(int mode);
    int GetBounceCombine() const;
    void SetBounceCombine(int mode);
    int GetStoredFrictionCombine() const { return m_FrictionCombine; }
    int GetStoredBounceCombine() const { return m_BounceCombine; }

    physx::PxMaterial* GetPxMaterial() const { return m_PxMaterial; }
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    // A material that belongs to owner: material itself when it already does,
    // else a new instance of it (or of the defaults when material is null).
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, const Object& owner);

private:
    void ApplyTo(physx::PxMaterial& material) const;
    bool IsDefaultMaterial() const;

    int m_FrictionCombine;
    int m_BounceCombine;
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    physx::PxMaterial* m_PxMaterial = nullptr;
    int m_OwnerInstanceID = 0;
};

// The release and rebuild of every loaded material's kit material, around a
// rebuild of the scene.
void ReleaseAllPxMaterials();
void AwakeAllPxMaterials();

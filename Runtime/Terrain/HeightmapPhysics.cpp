// The heightmap's ties to the rest of the engine: its physics height field,
// built through the physics module, the terrain colliders re-created after
// each rebuild, and the owner told of every change.
#include <new>
#include <string>
#include <vector>

#include "External/PxBullet/PxBullet.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"

void Heightmap::Notify(int flags)
{
    if (m_Owner != nullptr)
        m_Owner->NotifyUsers(static_cast<TerrainData::ChangedFlags>(flags));
}

namespace
{
// The physics sample of a height: the 16-bit value with the split flag of the
// first material byte set (bit 23 of the 32-bit sample), material indices 0.
// In line here: a terrain's build makes one for each of its samples.
inline uint32_t PhysicsSampleOf(int16_t height)
{
    return uint32_t(uint16_t(height)) | 0x800000u;
}
}  // namespace

uint32_t Heightmap::PhysicsSample(int16_t height)
{
    return PhysicsSampleOf(height);
}

Heightmap::~Heightmap()
{
    ReleaseHeightField();
    while (!m_TerrainColliders.empty())
        m_TerrainColliders.front()->RemoveFromList();
}

void Heightmap::ReleaseHeightField()
{
    if (m_HeightField == nullptr)
        return;
    if (IPhysics* physics = GetIPhysics())
        physics->ReleaseHeightField(m_HeightField);
    else
        m_HeightField->release();
    m_HeightField = nullptr;
}

bool Heightmap::BuildDesc(physx::PxHeightFieldDesc& desc, dynamic_array<uint32_t>& buffer)
{
    if (!HasSamples())
        return false;
    const size_t count = size_t(m_Width) * size_t(m_Height);
    // The engine's allocation functions do not throw: a block that cannot be
    // had comes back as a failed resize, which is reported here.
    if (!buffer.resize_uninitialized(count))
    {
        const std::string message = "Insufficient memory for allocating terrain physics data of " + std::to_string((long long)count * 4) + " bytes";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
        return false;
    }
    uint32_t* samples = buffer.data();
    const int16_t* heights = m_Heights.data();
    for (size_t i = 0; i < count; ++i)
        samples[i] = PhysicsSampleOf(heights[i]);
    desc.nbRows = physx::PxU32(m_Width);
    desc.nbColumns = physx::PxU32(m_Height);
    desc.samples.data = buffer.data();
    desc.samples.stride = 4;
    desc.thickness = -m_Thickness;
    desc.convexEdgeThreshold = 4.0f;
    desc.flags = 0;
    return true;
}

void Heightmap::RebuildHeightField()
{
    ReleaseHeightField();
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    physx::PxHeightFieldDesc desc;
    dynamic_array<uint32_t> buffer(kMemTempAlloc);
    if (BuildDesc(desc, buffer))
        m_HeightField = static_cast<physx::PxHeightField*>(physics->CreateNxHeightField(&desc));
}

physx::PxHeightField* Heightmap::GetPxHeightField()
{
    if (m_HeightField == nullptr && GetIPhysics() != nullptr)
        RebuildHeightField();
    return m_HeightField;
}

void Heightmap::RecreateColliders()
{
    // Create may relink the collider; walk a snapshot.
    std::vector<TerrainCollider*> colliders;
    for (ListNode<TerrainCollider>* node = m_TerrainColliders.front(); node != m_TerrainColliders.end(); node = node->GetNext())
        colliders.push_back(node->GetData());
    for (TerrainCollider* collider : colliders)
        collider->Create(nullptr);
}

void Heightmap::AwakeFromLoad()
{
    if (GetIPhysics() != nullptr)
        RebuildHeightField();
    RecreateColliders();
}


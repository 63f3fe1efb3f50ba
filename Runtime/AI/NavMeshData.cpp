/*
 * Registers the navigation data asset's class, runs its serialization and takes the asset out of
 * the navigation manager when it is torn down.
 */
#include "Runtime/AI/NavMeshData.h"

#include "Runtime/AI/NavMeshManager.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(NavMeshData, kObjectClassFlagsNone)

void RegisterClass_NavMeshData()
{
    RegisterInitializeClassCallback(kNavMeshDataClassID, &NavMeshData::RegisterClass, nullptr, nullptr, nullptr);
}

NavMeshData::NavMeshData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

NavMeshData::~NavMeshData() = default;

void NavMeshData::MainThreadCleanup()
{
    // The pointer is null until the manager has been made. The purge comes before the base cleanup
    // because loaded layers still point into this object's tile blobs.
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->PurgeData(this);
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void NavMeshData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    m_Fields.Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(NavMeshData)

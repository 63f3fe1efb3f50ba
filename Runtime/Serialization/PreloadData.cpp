/*
 * Serializes a named list of object references and a list of constant strings through a single
 * Transfer template, and registers the class through a static object, before any manager code
 * needs it by ID.
 */
#include "Runtime/Serialization/PreloadData.h"

#include <string>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/ConstantStringTransfer.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(PreloadData, kObjectClassFlagsNone)

PreloadData::PreloadData(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Assets(kMemDynamicArray)
{
}

PreloadData::~PreloadData()
{
}

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    // The base part comes first, then the two lists; reordering or renaming them changes what each
    // transfer function is given.
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    TransferConstantStrings(transfer, m_Dependencies, "m_Dependencies");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

void RegisterClass_PreloadData()
{
    RegisterInitializeClassCallback(kPreloadDataClassID, &PreloadData::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_PreloadDataRegistration(kPreloadDataClassID, RegisterClass_PreloadData);

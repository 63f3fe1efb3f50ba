#include "Runtime/Objects/NamedObject.h"

#include <cstring>
#include <string>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(NamedObject, kObjectClassAbstract)

namespace
{
// The name goes through a temporary string: a transfer reads and writes strings,
// and the stored name is an immutable shared text.
typedef std::basic_string<char, std::char_traits<char>, LabelAllocator<char, kMemTempAllocId> > TemporaryString;

// The name is not shown in the inspector's property list.
const TransferMetaFlags kHideInEditorMask = static_cast<TransferMetaFlags>(1);
}

NamedObject::NamedObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
}

NamedObject::~NamedObject()
{
    ThreadedCleanup();
}

void NamedObject::ThreadedCleanup()
{
    m_Name.cleanup();
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.assign(name, GetMemoryLabel());
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TemporaryString name;
    if (transfer.IsWriting())
        name.assign(m_Name.c_str());
    transfer.Transfer(name, "m_Name", kHideInEditorMask);
    // Names read from files are kept under the string label, not the object's.
    if (transfer.IsReading())
        m_Name.assign(name.c_str(), kMemString);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void RegisterClass_NamedObject()
{
    RegisterInitializeClassCallback(kNamedObjectClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_NamedObjectRegistration(kNamedObjectClassID, RegisterClass_NamedObject);

#include "Runtime/Lighting/LightProbeGroup.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(LightProbeGroup, kObjectClassFlagsNone)

void RegisterClass_LightProbeGroup()
{
    RegisterInitializeClassCallback(kLightProbeGroupClassID, &LightProbeGroup::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_LightProbeGroupRegistration(kLightProbeGroupClassID, RegisterClass_LightProbeGroup);

LightProbeGroupList& GetLightProbeGroups()
{
    // Made on first use rather than by a static constructor, so a group
    // produced during another translation unit's static set-up finds it.
    static LightProbeGroupList s_Groups;
    return s_Groups;
}

LightProbeGroup::LightProbeGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this)
{
}

// Behaviour has taken the group out of the list before it is destroyed; the
// node's own destructor unlinks it should it still be there.
LightProbeGroup::~LightProbeGroup() = default;

void LightProbeGroup::AddToManager()
{
    m_Node.RemoveFromList();
    GetLightProbeGroups().push_back(m_Node);
}

void LightProbeGroup::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

void LightProbeGroup::SetPositions(const Vector3f* positions, size_t count)
{
    if (positions == nullptr)
        count = 0;
    m_Positions.assign(positions, positions + count);
}

// The stored form is the behaviour's alone.
template<class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)

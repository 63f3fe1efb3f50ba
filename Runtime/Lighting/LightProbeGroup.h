// The light probe group (class 220): marks a game object as carrying light
// probes. It keeps itself in one process-wide list while it is enabled and
// active, which the realtime-GI runtime walks to find the groups of the loaded
// scenes. The baked positions and coefficients live in the light probes asset;
// the group's own positions are those scripts give it, held in memory only
// (the stored form is the behaviour's alone). Main thread only.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"

class LightProbeGroup;
typedef ListNode<LightProbeGroup> LightProbeGroupNode;
typedef List<LightProbeGroupNode> LightProbeGroupList;

class LightProbeGroup : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    LightProbeGroup(MemLabelId label, ObjectCreationMode mode);
    ~LightProbeGroup() override;

    // Joins the end of the list (moving there when already in it).
    void AddToManager() override;
    void RemoveFromManager() override;
    void ThreadedCleanup() {}

    bool IsInGroupList() const { return m_Node.IsInList(); }

    // The positions in the group's local space, in the order given; a set
    // replaces them all (a copy of count positions, none for a null pointer).
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    void SetPositions(const Vector3f* positions, size_t count);

private:
    LightProbeGroupNode m_Node;
    dynamic_array<Vector3f> m_Positions;
};

// Walked from the first node to the end, the groups come in the order in which
// they last joined.
LightProbeGroupList& GetLightProbeGroups();

void RegisterClass_LightProbeGroup();

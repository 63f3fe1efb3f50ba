// The light probe group (class 220): marks a game object as carrying light
// probes. In the player it holds no probes of its own (the positions and
// coefficients live in the light probes asset); it only keeps itself in one
// process-wide list while it is enabled and active, which the realtime-GI
// runtime walks to find the groups of the loaded scenes. Main thread only.
#pragma once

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

private:
    LightProbeGroupNode m_Node;
};

// Walked from the first node to the end, the groups come in the order in which
// they last joined.
LightProbeGroupList& GetLightProbeGroups();

void RegisterClass_LightProbeGroup();

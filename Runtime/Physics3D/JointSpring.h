// A spring of the physics components: strength, damper rate and the position
// it pulls towards (for a wheel's suspension, the rest position as a fraction
// of the travel from the top).
#pragma once

#include "Runtime/Serialization/TransferMetaFlags.h"

struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;

    JointSpring() = default;
    JointSpring(float s, float d, float t) : spring(s), damper(d), targetPosition(t) {}
    bool operator==(const JointSpring& o) const { return spring == o.spring && damper == o.damper && targetPosition == o.targetPosition; }
    bool operator!=(const JointSpring& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", static_cast<TransferMetaFlags>(0x800));
        transfer.Transfer(damper, "damper", static_cast<TransferMetaFlags>(0x800));
        transfer.Transfer(targetPosition, "targetPosition", static_cast<TransferMetaFlags>(0x800));
    }
};

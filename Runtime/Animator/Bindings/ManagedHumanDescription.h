// The managed HumanDescription as the avatar builder's binding reads it. The
// scripting converters (Runtime/AnimationClips/HumanDescription.h) and the
// avatar builder (Runtime/Animator/Assets/AvatarBuilder.h) each declare their
// own records under the same names, so no file can include both: this neutral
// copy carries the fields across, and the file that fills it includes only
// the converters' header (it compiles alone for that reason).
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

namespace animationbindings
{
struct ManagedSkeletonBone
{
    std::string name;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    bool transformModified = false;
};

struct ManagedHumanBone
{
    std::string boneName;
    std::string humanName;
    Vector3f min, max, center;
    float axisLength = 0.0f;
    bool modified = false;
};

struct ManagedHumanDescription
{
    std::vector<ManagedHumanBone> human;
    std::vector<ManagedSkeletonBone> skeleton;
    // Arm, forearm, upper leg and leg twist, arm and leg stretch, feet spacing.
    float tuning[7] = {0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0.0f};
    bool hasTranslationDoF = false;
};

// From the unboxed managed record; left at its defaults without the engine
// assembly or for a null record.
void ReadManagedHumanDescription(const void* managed, ManagedHumanDescription& description);
}  // namespace animationbindings

/*
 * Converts a managed human description with the scripting converter into a local engine record,
 * then copies bones, skeleton and settings into the neutral record that the avatar side can
 * include.
 */
#include "Runtime/Animator/Bindings/ManagedHumanDescription.h"

#include "Runtime/AnimationClips/HumanDescription.h"

namespace animationbindings
{
void ReadManagedHumanDescription(const void* managed, ManagedHumanDescription& out)
{
    ::HumanDescription read;
    HumanDescriptionFromMono(managed, read);
    // Emptying both lists first keeps a reused record from gathering the bones of an earlier read.
    out.human.clear();
    for (const ::HumanBone& bone : read.human)
    {
        ManagedHumanBone copy;
        copy.boneName = bone.boneName;
        copy.humanName = bone.humanName;
        copy.min = bone.limit.min;
        copy.max = bone.limit.max;
        copy.center = bone.limit.center;
        copy.axisLength = bone.limit.axisLength;
        copy.modified = bone.limit.modified;
        out.human.push_back(copy);
    }
    out.skeleton.clear();
    for (const ::SkeletonBone& bone : read.skeleton)
    {
        ManagedSkeletonBone copy;
        copy.name = bone.name;
        copy.position = bone.position;
        copy.rotation = bone.rotation;
        copy.scale = bone.scale;
        copy.transformModified = bone.transformModified;
        out.skeleton.push_back(copy);
    }
    // The position in this list is the meaning of each slot: index 4 is arm stretch, index 6 feet
    // spacing. Swapping two entries still compiles.
    const float tuning[7] = {read.armTwist, read.foreArmTwist, read.upperLegTwist, read.legTwist, read.armStretch, read.legStretch, read.feetSpacing};
    for (int i = 0; i < 7; ++i)
        out.tuning[i] = tuning[i];
    out.hasTranslationDoF = read.hasTranslationDoF;
}
}  // namespace animationbindings

// The Animator's stored fields after the director player's, version 3: its
// avatar and controller references, culling and update modes and four
// settings. One template over the reference types, so that the component and
// its fuzz target read them the same way.
//
// Data of version 2 or older kept the update mode as "m_AnimatePhysics":
// the tolerant reader takes it as update mode 1 when set and 0 otherwise.
#pragma once

#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

// The settings' flag in the type tree: hidden from the field inspection of
// authoring tools, stored like any other field.
constexpr TransferMetaFlags kAnimatorSettingMetaFlag = static_cast<TransferMetaFlags>(0x800000);

template<class TransferFunction, class AvatarReference, class ControllerReference>
void TransferAnimatorFields(TransferFunction& transfer, AvatarReference& avatar, ControllerReference& controller, int& cullingMode,
                            int& updateMode, bool& applyRootMotion, bool& linearVelocityBlending, bool& hasTransformHierarchy,
                            bool& allowConstantClipSamplingOptimization)
{
    transfer.SetVersion(3);
    transfer.Transfer(avatar, "m_Avatar");
    transfer.Transfer(controller, "m_Controller");
    transfer.Transfer(cullingMode, "m_CullingMode");
    transfer.Transfer(updateMode, "m_UpdateMode");
    transfer.Transfer(applyRootMotion, "m_ApplyRootMotion", kAnimatorSettingMetaFlag);
    transfer.Transfer(linearVelocityBlending, "m_LinearVelocityBlending", kAnimatorSettingMetaFlag);
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(2))
    {
        bool animatePhysics = false;
        transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        updateMode = animatePhysics ? 1 : 0;
    }
    transfer.Align();
    transfer.Transfer(hasTransformHierarchy, "m_HasTransformHierarchy", kAnimatorSettingMetaFlag);
    transfer.Transfer(allowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kAnimatorSettingMetaFlag);
    transfer.Align();
}

// The stored fields of the Animation component after the behaviour's, as a
// template over the clip reference type, so that the fuzz target reads them
// exactly as the component does.
#pragma once

#include <vector>

#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

// The stored fields after the behaviour's, version 3. Every reader turns a
// stored culling type other than 0 into 1; version 2 stored only
// "m_AnimateOnlyIfVisible", which the tolerant reader takes as the culling type.
template<class TransferFunction, class ClipReference>
void TransferAnimationFields(TransferFunction& transfer, ClipReference& defaultClip, std::vector<ClipReference>& clips, int& wrapMode,
                             bool& playAutomatically, bool& animatePhysics, int& cullingType)
{
    const TransferMetaFlags kStrong = static_cast<TransferMetaFlags>(2048);
    transfer.SetVersion(3);
    transfer.Transfer(defaultClip, "m_Animation", kStrong);
    transfer.Transfer(clips, "m_Animations", kStrong);
    transfer.Transfer(wrapMode, "m_WrapMode");
    transfer.Transfer(playAutomatically, "m_PlayAutomatically", kStrong);
    transfer.Transfer(animatePhysics, "m_AnimatePhysics");
    int culling = cullingType;
    if (transfer.IsReading() && transfer.IsOldVersion(2))
    {
        bool onlyIfVisible = false;
        transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        culling = onlyIfVisible ? 1 : 0;
    }
    transfer.Align();
    transfer.Transfer(culling, "m_CullingType");
    if (transfer.IsReading())
        cullingType = culling != 0 ? 1 : 0;
}

// The stored fields every joint shares, written around each class's own.
#pragma once

#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Physics3D/Joint.h"

namespace JointTransferDetail
{
// For a transfer type without its own overload the answer is true, so JointLimits::Transfer skips
// its fallback for older data with those types, even while they read.
template<class TransferFunction>
inline bool FieldWasRead(TransferFunction&)
{
    return true;
}
// Being a non-template, this overload wins over the one above when the argument is a
// SafeBinaryRead. It answers for the latest transfer alone, so it has to be asked before another
// field is transferred.
inline bool FieldWasRead(SafeBinaryRead& transfer)
{
    return transfer.DidReadLastProperty();
}
}  // namespace JointTransferDetail

template<class TransferFunction>
void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", kJointRecordFieldFlags);
    transfer.Transfer(max, "max", kJointRecordFieldFlags);
    transfer.Transfer(bounciness, "bounciness", kJointRecordFieldFlags);
    // Older data kept a bounce per side: the larger of the two is the bounciness.
    if (transfer.IsReading() && !JointTransferDetail::FieldWasRead(transfer))
    {
        // Both start at zero and go back to zero when their field is absent, so data with neither
        // side gives a bounciness of 0. With minBounce 0.2 and maxBounce 0.5 the result is 0.5.
        float minBounce = 0.0f, maxBounce = 0.0f;
        transfer.Transfer(minBounce, "minBounce", kJointRecordFieldFlags);
        if (!JointTransferDetail::FieldWasRead(transfer))
            minBounce = 0.0f;
        transfer.Transfer(maxBounce, "maxBounce", kJointRecordFieldFlags);
        if (!JointTransferDetail::FieldWasRead(transfer))
            maxBounce = 0.0f;
        bounciness = minBounce > maxBounce ? minBounce : maxBounce;
    }
    transfer.Transfer(bounceMinVelocity, "bounceMinVelocity", kJointRecordFieldFlags);
    transfer.Transfer(contactDistance, "contactDistance", kJointRecordFieldFlags);
}

namespace Vezod
{
template<class TransferFunction>
void Joint::JointTransferPre(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kJointRecordFieldFlags);
    transfer.Transfer(m_Anchor, "m_Anchor", kJointRecordFieldFlags);
    transfer.Transfer(m_Axis, "m_Axis", kJointRecordFieldFlags);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", kJointRecordFieldFlags);
    // Aligns the stream after the flag, before the connected anchor. Dropping this call would
    // change the stored layout of what follows.
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", kJointRecordFieldFlags);
}

// Keeps the order of JointTransferPre but leaves out m_Axis. The two therefore describe different
// layouts, and a joint class that changed from one to the other would no longer match its stored
// data.
template<class TransferFunction>
void Joint::JointTransferPreNoAxis(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kJointRecordFieldFlags);
    transfer.Transfer(m_Anchor, "m_Anchor", kJointRecordFieldFlags);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", kJointRecordFieldFlags);
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", kJointRecordFieldFlags);
}

template<class TransferFunction>
void Joint::JointTransferPost(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
}
}  // namespace Vezod

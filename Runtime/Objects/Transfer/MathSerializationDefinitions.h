// The stored forms of gradients, keyframes and animation curves as template
// definitions: MathSerialization.cpp instantiates them for every transfer
// kind; code that links without the object model (the fuzz targets) includes
// them and instantiates the kinds it uses.
#pragma once

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Objects/Transfer/TransferBase.h"

// Every field of a gradient, and a curve's own three fields, carry meta flag 1.
constexpr TransferMetaFlags kStoredValueField = static_cast<TransferMetaFlags>(0x1);

template<class TransferFunction>
void GradientNEW::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxNumKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxNumKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                             "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxNumKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                             "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i], kStoredValueField);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kStoredValueField);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kStoredValueField);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kStoredValueField);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kStoredValueField);
    transfer.Align();
    if (transfer.IsReading())
        RepairKeyCountsAfterRead();
}

template<class T>
template<class TransferFunction>
void KeyframeTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
    transfer.Transfer(inSlope, "inSlope");
    transfer.Transfer(outSlope, "outSlope");
}

// The wrap values are stored as they are held (0 ping-pong, 1 repeat, 2 clamp).
template<class T>
template<class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Curve, "m_Curve", kStoredValueField);
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kStoredValueField);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kStoredValueField);
    // The caches describe the keys the curve had before.
    if (transfer.IsReading())
        InvalidateCache();
}

// The stored forms of MinMaxCurve and MinMaxGradient as template definitions:
// MinMaxCurve.cpp instantiates them for every transfer kind; code that links
// without the object model (the fuzz target) includes them and instantiates
// the kinds it uses.
#pragma once

#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/TransferBase.h"
#include "Runtime/Particles/MinMaxCurve.h"

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(editCurves.maxCurve, "maxCurve");
    transfer.Transfer(editCurves.minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if (transfer.IsReading())
        RebuildOptimized();
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    transfer.Transfer(minColor, "minColor");
    transfer.Transfer(maxColor, "maxColor");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
}

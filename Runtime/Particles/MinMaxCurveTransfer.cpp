// The stored forms of the min-max curves and gradients for every transfer kind.
#include "Runtime/Particles/MinMaxCurveTransfer.h"

#include "Runtime/Serialization/ProxyTransfer.h"
#include "Runtime/Serialization/RemapPPtrTransfer.h"
#include "Runtime/Serialization/SafeBinaryRead.h"
#include "Runtime/Serialization/StreamedBinaryRead.h"
#include "Runtime/Serialization/StreamedBinaryWrite.h"

#define VEZOD_INSTANTIATE_MINMAX_TRANSFER(Kind)     \
    template void MinMaxCurve::Transfer(Kind&);    \
    template void MinMaxGradient::Transfer(Kind&);
VEZOD_INSTANTIATE_MINMAX_TRANSFER(StreamedBinaryWrite<false>)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(StreamedBinaryWrite<true>)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(StreamedBinaryRead<false>)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(StreamedBinaryRead<true>)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(RemapPPtrTransfer)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(ProxyTransfer)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(SafeBinaryRead)
#undef VEZOD_INSTANTIATE_MINMAX_TRANSFER

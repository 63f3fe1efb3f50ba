// The stored forms of the min-max curves and gradients for every transfer kind.
#include "Runtime/Particles/MinMaxCurveTransfer.h"

#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

// Explicit instantiation: the bodies come from the included header, and code that sees only the
// declarations in MinMaxCurve.h links against what is emitted here. A new transfer kind needs its
// own line below.
#define VEZOD_INSTANTIATE_MINMAX_TRANSFER(Kind)     \
    template void MinMaxCurve::Transfer(Kind&);    \
    template void MinMaxGradient::Transfer(Kind&);
// The true and false variants are separate types, so each must be listed.
VEZOD_INSTANTIATE_MINMAX_TRANSFER(StreamedBinaryWrite<false>)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(StreamedBinaryWrite<true>)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(StreamedBinaryRead<false>)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(StreamedBinaryRead<true>)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(RemapPPtrTransfer)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(ProxyTransfer)
VEZOD_INSTANTIATE_MINMAX_TRANSFER(SafeBinaryRead)
#undef VEZOD_INSTANTIATE_MINMAX_TRANSFER

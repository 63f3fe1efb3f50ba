// Reads arbitrary bytes as a MinMaxCurve and a MinMaxGradient through both
// streamed readers, then uses the curve as the particle step would: evaluates
// it in every mode at several times and random values, finds its ranges and
// those of its integrals, and builds and integrates the general polynomial
// form when the curve supports it.
//
// Whatever the bytes, the reads must stay inside them (the address sanitizer
// watches an allocation of exactly their size), no polynomial build may write
// past its segments, and a curve read once must write and read back to the
// same stored fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Objects/Transfer/MathSerializationDefinitions.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Particles/MinMaxCurveTransfer.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

// What the fuzzer build has no object model for.
void RegisterBuiltinAllowNameConversions() {}
void printf_console(const char*, ...) {}
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}
#define INSTANTIATE_FUZZ_TRANSFER(Kind)                      \
    template void KeyframeTpl<float>::Transfer(Kind&);       \
    template void AnimationCurveTpl<float>::Transfer(Kind&); \
    template void GradientNEW::Transfer(Kind&);              \
    template void MinMaxCurve::Transfer(Kind&);              \
    template void MinMaxGradient::Transfer(Kind&);
INSTANTIATE_FUZZ_TRANSFER(StreamedBinaryWrite<false>)
INSTANTIATE_FUZZ_TRANSFER(StreamedBinaryRead<false>)
INSTANTIATE_FUZZ_TRANSFER(StreamedBinaryRead<true>)
#undef INSTANTIATE_FUZZ_TRANSFER

namespace
{
void Use(const MinMaxCurve& curve)
{
    volatile float sink = 0.0f;
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f, 1.5f})
        for (float r : {0.0f, 0.5f, 1.0f})
        {
            sink = sink + Evaluate(curve, t, r);
            sink = sink + EvaluateInMode<kEMSlow>(curve, t, r);
            if (curve.isOptimizedCurve)
                sink = sink + EvaluateInMode<kEMOptimizedMinMax>(curve, t, r);
        }
    const Vector2f range = curve.FindMinMax();
    sink = sink + range.x + range.y;
    if (curve.isOptimizedCurve || CurvesSupportProcedural(curve.GetCurves(), curve.minMaxState))
    {
        sink = sink + curve.FindMinMaxIntegrated().x + curve.FindMinMaxDoubleIntegrated().y;
        MinMaxPolyCurves general;
        BuildCurves(general, curve.GetCurves(), curve.scalar, curve.minMaxState);
        if (general.max.segmentCount < 1 || general.max.segmentCount > PolynomialCurve::kMaxSegmentCount)
            std::abort();
        general.DoubleIntegrate();
        sink = sink + general.FindMinMaxDoubleIntegrated().x;
    }
}

template<bool kSwap>
void RoundTrip(const std::vector<uint8_t>& bytes)
{
    MinMaxCurve curve;
    MinMaxGradient gradient;
    const ReadResult read = ReadExactBytes<kSwap>(bytes, kNoTransferInstructionFlags, kMemTempAlloc, [&](StreamedBinaryRead<kSwap>& transfer) {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(gradient, "gradient");
    });
    if (read.outOfBounds)
        return;
    Use(curve);
    OptimizedMinMaxGradient baked;
    gradient.InitializeOptimized(baked);
    // Written (little-endian) and read back: the same stored fields.
    const std::vector<uint8_t> again = WriteToBytes<false>(curve);
    MinMaxCurve second;
    if (ReadFromBytes<false>(again, second).outOfBounds)
        std::abort();
    if (std::memcmp(&second.scalar, &curve.scalar, sizeof(float)) != 0 || second.minMaxState != curve.minMaxState ||
        second.GetMaxCurve().GetKeyCount() != curve.GetMaxCurve().GetKeyCount() ||
        second.GetMinCurve().GetKeyCount() != curve.GetMinCurve().GetKeyCount() || second.isOptimizedCurve != curve.isOptimizedCurve)
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    RoundTrip<false>(bytes);
    RoundTrip<true>(bytes);
    return 0;
}

// The animation runtime's vector and transform as its blobs hold them: float4,
// four floats in one 16-byte vector, and xform, a translation, a rotation
// quaternion (x, y, z, w) and a per-axis scale, each a float4.
//
// Stored as "float4" with the children "x", "y", "z", "w" and as "xform" with
// "t", "q", "s". The tolerant reader finds every child by name and leaves a
// missing one as it was; the stored type names of these records are not
// compared.
#pragma once

#include <cstdint>

#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Serialization/OffsetPtr.h"

namespace math
{
// The blob writer lays this type out as a 16-byte vector, so the runtime's
// float4 is that type.
typedef BlobFloat4 float4;

inline float4 float4Make(float x, float y, float z, float w)
{
    float4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

struct alignas(16) xform
{
    float4 t = float4Make(0.0f, 0.0f, 0.0f, 0.0f);
    float4 q = float4Make(0.0f, 0.0f, 0.0f, 1.0f);
    float4 s = float4Make(1.0f, 1.0f, 1.0f, 1.0f);

    static const char* GetTypeString() { return "xform"; }
    static constexpr bool kStoredTypeNotCompared = true;
    // Twelve floats in memory as in the streams: arrays of transforms (the
    // skeleton poses) read in one block.
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};
static_assert(sizeof(xform) == 48 && alignof(xform) == 16, "an xform is three 16-byte vectors");

inline xform xformIdentity()
{
    return xform();
}
}  // namespace math

// The four components go through plain floats, then back into the vector, so
// that every transfer kind sees the basic values it expects.
template<>
struct SerializeTraits<BlobFloat4> : SerializeTraitsBase<BlobFloat4>
{
    static constexpr bool kIsPlainMemory = true;
    static constexpr size_t kMinimumStreamedSize = 16;
    static constexpr bool kStoredTypeNotCompared = true;
    static const char* GetTypeString(const void* = nullptr) { return "float4"; }
    template<class TransferFunction>
    static void Transfer(BlobFloat4& data, TransferFunction& transfer)
    {
        float x = data.x, y = data.y, z = data.z, w = data.w;
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
        data.x = x;
        data.y = y;
        data.z = z;
        data.w = w;
    }
};

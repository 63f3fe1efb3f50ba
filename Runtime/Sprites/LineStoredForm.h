// The stored fields of the line and trail renderers after those of the
// renderer base, shared by the components and the reader fuzzers (which
// stand without the object model).
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"
#include "Runtime/Sprites/LineBuilder.h"

// Five colour keys spread evenly along a trail, newest point first. Each key
// keeps its bytes r, g, b, a in this order whatever the stream's byte order.
struct TrailGradient
{
    ColorRGBA32 keys[5];

    static const char* GetTypeString() { return "Gradient"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(keys[i], kNames[i]);
    }
};

namespace LineStoredForm
{
constexpr TransferMetaFlags kStyleFlags = static_cast<TransferMetaFlags>(2048);

template<class TransferFunction>
void TransferLineFields(TransferFunction& transfer, dynamic_array<Vector3f>& positions, LineParameters& parameters, bool& useWorldSpace)
{
    transfer.Transfer(positions, "m_Positions", kStyleFlags);
    transfer.Transfer(parameters, "m_Parameters", kStyleFlags);
    // The flag is the stored form's last byte: no padding follows it.
    transfer.Transfer(useWorldSpace, "m_UseWorldSpace");
}

template<class TransferFunction>
void TransferTrailFields(TransferFunction& transfer, float& time, float& startWidth, float& endWidth, TrailGradient& colors, float& minVertexDistance,
                         bool& autodestruct)
{
    transfer.Transfer(time, "m_Time", kStyleFlags);
    transfer.Transfer(startWidth, "m_StartWidth", kStyleFlags);
    transfer.Transfer(endWidth, "m_EndWidth", kStyleFlags);
    transfer.Transfer(colors, "m_Colors", kStyleFlags);
    transfer.Transfer(minVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(autodestruct, "m_Autodestruct");
}
}  // namespace LineStoredForm

// Camera-facing strips for the line and trail renderers: every point of a
// polyline becomes two vertices pushed apart across both the line and the
// view ray, in camera space, with a width and a colour interpolated along the
// point sequence. The caller draws the 2 n vertices as a triangle strip with
// the camera-to-world matrix as world matrix.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

// 24 bytes, channel mask 13 (Vertex, Color, TexCoord0).
struct LineVertex
{
    Vector3f position;   // camera space
    ColorRGBA32 color;   // r, g, b, a in memory order (b, g, r, a when the device swizzles)
    Vector2f uv;         // u along the points, v 1 on the first vertex of a pair
};
static_assert(sizeof(LineVertex) == 24, "the line vertex is stored as the device reads it");

constexpr uint32_t kLineVertexChannelMask = 13;
constexpr uint32_t kLineVertexStride = 24;
// One dynamic chunk of a strip holds at most 65,536 vertices, two a point:
// longer lines and trails are cut to this many points, so that a hostile
// count can neither exhaust memory nor ask the device for a chunk it cannot
// give every frame.
constexpr uint32_t kMaxLinePoints = 32768;
// Points that fit on the stack while a renderer draws: the largest n with
// 12 n + 15 <= 1999.
constexpr uint32_t kMaxStackLinePoints = 165;

struct LineParameters
{
    // Filled by the caller before every build.
    LineVertex* outVertices = nullptr;
    MinMaxAABB* outAABB = nullptr;
    const ColorRGBA32* gradientColors = nullptr;   // five keys, or null
    // The style, stored with the line renderer.
    ColorRGBA32 m_StartColor{0, 0, 0, 0};
    ColorRGBA32 m_EndColor{0, 0, 0, 0};
    Matrix4x4f cameraMatrix;   // world to camera
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    LineParameters() { cameraMatrix.SetIdentity(); }

    static const char* GetTypeString() { return "LineParameters"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const TransferMetaFlags flags = static_cast<TransferMetaFlags>(2048);
        transfer.Transfer(startWidth, "startWidth", flags);
        transfer.Transfer(endWidth, "endWidth", flags);
        transfer.Transfer(m_StartColor, "m_StartColor", flags);
        transfer.Transfer(m_EndColor, "m_EndColor", flags);
    }
};

// Writes 2 n vertices into parameters.outVertices and grows *outAABB by every
// point. n must be at least 2.
void Build3DLine(LineParameters* parameters, const Vector3f* points, int n);

// The colour at t of a start-to-end blend, and of five keys spread evenly
// along t (never exactly the last key: at t = 1 it is g3 + (g4 - g3) * 255 / 256).
// Both in r, g, b, a order; the builder swizzles for the device.
ColorRGBA32 LineColorAt(ColorRGBA32 start, ColorRGBA32 end, float t);
ColorRGBA32 LineGradientColorAt(const ColorRGBA32* keys, float t);

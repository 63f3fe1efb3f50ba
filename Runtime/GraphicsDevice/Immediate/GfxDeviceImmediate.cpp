// The device's immediate-mode operations: forwarding to its DrawImmediate, and the
// cube and sphere-like shapes built from them.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Immediate/DrawImmediate.h"

// Like the other forwarding calls here, this does nothing while the device has no DrawImmediate.
// With one, the vertex takes the normal, colour and texture coordinates last set since
// ImmediateBegin, and is dropped when no primitive is open.
void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (m_DrawImmediate)
        m_DrawImmediate->Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_DrawImmediate)
        m_DrawImmediate->Normal(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_DrawImmediate)
        m_DrawImmediate->Color(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_DrawImmediate)
        m_DrawImmediate->TexCoordAll(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (m_DrawImmediate)
        m_DrawImmediate->TexCoord(unit, x, y, z);
}

// Null channels select the default bindings. While a primitive is open the call is ignored, so the
// mode and channels of the first begin stay in force.
void GfxDevice::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    if (m_DrawImmediate)
        m_DrawImmediate->Begin(type, channels);
}

// Draws what has been written since the last full buffer; without an open primitive it does
// nothing.
void GfxDevice::ImmediateEnd()
{
    if (m_DrawImmediate)
        m_DrawImmediate->End();
}

namespace
{
    // Corners of a regular dodecahedron on the unit sphere, A to T.
    const float kDodecahedronCorners[20][3] = {
        {0.607f, 0.0f, 0.795f},     {0.188f, 0.577f, 0.795f},   {-0.491f, 0.357f, 0.795f},  {-0.491f, -0.357f, 0.795f},
        {0.188f, -0.577f, 0.795f},  {0.982f, 0.0f, 0.188f},     {0.795f, 0.577f, -0.188f},  {0.304f, 0.934f, 0.188f},
        {-0.304f, 0.934f, -0.188f}, {-0.795f, 0.577f, 0.188f},  {-0.982f, 0.0f, -0.188f},   {-0.795f, -0.577f, 0.188f},
        {-0.304f, -0.934f, -0.188f}, {0.304f, -0.934f, 0.188f}, {0.795f, -0.577f, -0.188f}, {0.491f, 0.357f, -0.795f},
        {-0.188f, 0.577f, -0.795f}, {-0.607f, 0.0f, -0.795f},   {-0.188f, -0.577f, -0.795f}, {0.491f, -0.357f, -0.795f}};

    // The letters are row numbers of the corner table, A = 0 to T = 19, so the faces below depend
    // on the order of its rows.
    enum Corner { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T };

    // The twelve pentagons in drawing order.
    const uint8_t kDodecahedronFaces[12][5] = {
        {A, B, C, D, E}, {A, F, G, H, B}, {B, H, I, J, C}, {C, J, K, L, D}, {D, L, M, N, E}, {E, N, O, F, A},
        {P, Q, I, H, G}, {Q, R, K, J, I}, {R, S, M, L, K}, {S, T, O, N, M}, {T, P, G, F, O}, {P, T, S, R, Q}};

    // Scales the unit-sphere corners so that the faces lie at the given distance
    // from the centre (the inradius of the unit-circumradius solid is 1 / 1.258408).
    constexpr float kDodecahedronFaceScale = 1.258408f;
}

// Draws the shape around (x, y, z) with size as the distance from the centre to the faces, so a
// cube of size 1 is 2 units wide. No primitive may be open on entry, since the begin in here would
// be ignored and the corners would join that primitive. An unknown shape draws nothing and logs an
// error.
void GfxDevice::ImmediateShape(float x, float y, float z, float size, ImmediateShapeType shape)
{
    if (shape == kShapeCube)
    {
        const float s = size;
        // Corners are repeated for every face that uses them, because quads take the vertices in
        // groups of four: 6 faces make 24 entries.
        const float corners[24][3] = {
            {x + s, y - s, z - s}, {x - s, y - s, z - s}, {x - s, y + s, z - s}, {x + s, y + s, z - s},
            {x - s, y - s, z + s}, {x + s, y - s, z + s}, {x + s, y + s, z + s}, {x - s, y + s, z + s},
            {x - s, y + s, z - s}, {x - s, y - s, z - s}, {x - s, y - s, z + s}, {x - s, y + s, z + s},
            {x + s, y - s, z - s}, {x + s, y + s, z - s}, {x + s, y + s, z + s}, {x + s, y - s, z + s},
            {x - s, y - s, z - s}, {x + s, y - s, z - s}, {x + s, y - s, z + s}, {x - s, y - s, z + s},
            {x + s, y + s, z - s}, {x - s, y + s, z - s}, {x - s, y + s, z + s}, {x + s, y + s, z + s}};
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (const float* corner : corners)
            ImmediateVertex(corner[0], corner[1], corner[2]);
        ImmediateEnd();
    }
    else if (shape == kShapeSphere)
    {
        // For size 1 the corners lie 1.258408 from the centre, which puts the faces at distance 1.
        const float r = size * kDodecahedronFaceScale;
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (const uint8_t* face : kDodecahedronFaces)
        {
            // A pentagon is cut into three triangles that share its first corner: A, B, C, D, E
            // gives ABC, ACD and ADE. Twelve faces make 108 vertices, which fit in one 768-vertex
            // buffer.
            for (int fan = 1; fan <= 3; ++fan)
            {
                const uint8_t triangle[3] = {face[0], face[fan], face[fan + 1]};
                for (uint8_t corner : triangle)
                {
                    const float* p = kDodecahedronCorners[corner];
                    ImmediateVertex(x + p[0] * r, y + p[1] * r, z + p[2] * r);
                }
            }
        }
        ImmediateEnd();
    }
    else
        ErrorString("Unknown ImmediateShape");
}

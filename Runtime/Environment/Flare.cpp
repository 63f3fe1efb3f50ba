/*
 * Turns a flare asset's element list into textured quads and submits them. Render works out the
 * fog factor, reserves four vertices per element in the device's dynamic buffer, and lets
 * BuildVertices fill them in place. BuildVertices cuts each image with GetCell, inset by
 * half-texel offsets that CacheHalfTexel computes on first use. Those offsets are derived state
 * and are not serialized; a load or a new texture marks them stale with -1.
 */
#include "Runtime/Environment/Flare.h"

#include <cmath>
#include <cstring>

#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Textures/Base/Texture.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Flare, kObjectClassFlagsNone)

void RegisterClass_Flare()
{
    RegisterInitializeClassCallback(kFlareClassID, &Flare::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_FlareRegistration(kFlareClassID, RegisterClass_Flare);

namespace
{
const TransferMetaFlags kFlareFieldFlags = static_cast<TransferMetaFlags>(2048);
const uint32_t kFlareChannels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
MeshVertexFormat* s_FlareVertexFormat = nullptr;

// Clamps before scaling, so a colour brightened past 1 saturates at 255 instead of wrapping in the
// byte. The added 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t QuantiseFlareChannel(float value)
{
    const float v = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

void WriteFlareVertex(FlareVertex& v, float x, float y, float z, const uint8_t color[4], float u, float t)
{
    v.position[0] = x, v.position[1] = y, v.position[2] = z;
    std::memcpy(v.color, color, 4);
    v.uv[0] = u, v.uv[1] = t;
}
}  // namespace

template<class TransferFunction>
void Flare::FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", kFlareFieldFlags);
    transfer.Transfer(m_Position, "m_Position", kFlareFieldFlags);
    transfer.Transfer(m_Size, "m_Size", kFlareFieldFlags);
    transfer.Transfer(m_Color, "m_Color", kFlareFieldFlags);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

Flare::Flare(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TextureLayout(0), m_UseFog(true), m_HalfTexelU(-1.0f), m_HalfTexelV(-1.0f)
{
}

Flare::~Flare() = default;

void Flare::Reset()
{
    Super::Reset();
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The load may have brought another texture, so the next BuildVertices must compute the
    // offsets again.
    m_HalfTexelU = m_HalfTexelV = -1.0f;
}

Texture* Flare::GetTexture() const
{
    Object* object = m_FlareTexture;
    // The reference is held as a plain Object, so the class is checked before the cast; an object
    // of another class counts as no texture.
    return object != nullptr && object->IsDerivedFrom(kTextureClassID) ? static_cast<Texture*>(object) : nullptr;
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Object>(texture);
    m_HalfTexelU = m_HalfTexelV = -1.0f;
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeString(m_FlareTexture, "m_FlareTexture", "PPtr<Texture>", kFlareFieldFlags);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", kFlareFieldFlags);
    transfer.Transfer(m_Elements, "m_Elements", kFlareFieldFlags);
    transfer.Transfer(m_UseFog, "m_UseFog");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Flare)

Flare::Cell Flare::GetCell(int layout, uint32_t imageIndex, float hx, float hy)
{
    // Indices past a layout's cells continue the formulas off the texture.
    const int64_t k = imageIndex;
    if (layout <= 0)
    {
        // Image 0 takes the top half, the rest fill the lower half in two columns. Image 3 has i =
        // 2, so column 0, row 1: x 0 to 0.5, y 0.75 to 1 before the inset.
        if (k == 0)
            return Cell{hx, 1.0f - hx, hy, 0.5f - hy};
        const int64_t i = k - 1;
        const float col = static_cast<float>(i % 2), row = static_cast<float>(i / 2);
        return Cell{0.5f * col + hx, 0.5f * (col + 1.0f) - hx, 0.5f + 0.25f * row + hy, 0.5f + 0.25f * (row + 1.0f) - hy};
    }
    if (layout == 1)
    {
        // The three large cells keep their left and top edges.
        if (k == 0)
            return Cell{0.0f, 1.0f - hx, 0.0f, 0.5f - hy};
        if (k == 1)
            return Cell{0.0f, 0.5f - hx, 0.5f, 0.75f - hy};
        if (k == 2)
            return Cell{0.0f, 0.5f - hx, 0.75f, 1.0f - hy};
        // Small cells share the right side of the lower half. Image 6 has i = 3, so column 1, row
        // 1: x 0.75 to 1, y 0.625 to 0.75.
        const int64_t i = k - 3;
        const float col = static_cast<float>(i % 2), row = static_cast<float>(i / 2);
        return Cell{0.5f + 0.25f * col + hx, 0.5f + 0.25f * (col + 1.0f) - hx, 0.5f + 0.125f * row + hy, 0.5f + 0.125f * (row + 1.0f) - hy};
    }
    // A grid of g x g cells; the index is divided as a signed number.
    const int32_t g = layout - 1;
    // g is at least 1 here, as lower layouts have returned. Layout 5 gives g = 4, and image 6
    // lands in column 2, row 1: x 0.5 to 0.75, y 0.25 to 0.5.
    const int32_t signedIndex = static_cast<int32_t>(imageIndex);
    const float col = static_cast<float>(signedIndex % g), row = static_cast<float>(signedIndex / g);
    const float size = static_cast<float>(g);
    return Cell{col / size + hx, (col + 1.0f) / size - hx, row / size + hy, (row + 1.0f) / size - hy};
}

void Flare::CacheHalfTexel()
{
    // Without a texture the offsets are cached as 0 and stay so until they are marked stale again.
    if (m_HalfTexelU != -1.0f)
        return;
    if (Texture* texture = GetTexture())
    {
        m_HalfTexelU = 0.5f * texture->GetTexelSizeX();
        m_HalfTexelV = 0.5f * texture->GetTexelSizeY();
    }
    else
        m_HalfTexelU = m_HalfTexelV = 0.0f;
}

int Flare::BuildVertices(const Vector3f& position, float brightness, const ColorRGBAf& color, float fogFactor, bool linear, bool swizzle,
                         FlareVertex* out)
{
    CacheHalfTexel();
    const float x = position.x, y = position.y, z = position.z;
    // A flare at the view centre has no direction to normalise, so (1, 0) stands in and no
    // division by a tiny length happens.
    float dx = 1.0f, dy = 0.0f;
    const float length2 = x * x + y * y;
    if (length2 > 0.00001f)
    {
        const float length = std::sqrt(length2);
        dx = x / length, dy = y / length;
    }
    const float b = m_UseFog ? brightness * (1.0f - fogFactor) : brightness;
    // Element colours are scaled by the gamma-encoded brightness, as they are decoded to linear
    // only after packing; m_Zoom uses the unencoded b.
    const float g = LinearToGammaSpace(b);

    FlareVertex* v = out;
    for (const FlareElement& element : m_Elements)
    {
        const Cell cell = GetCell(m_TextureLayout, element.m_ImageIndex, m_HalfTexelU, m_HalfTexelV);
        const float p = element.m_Position;
        // With x = 2, position 0 gives 2 (on the flare), 1 gives 0 (the view centre) and 2 gives
        // -2 (mirrored).
        const float cx = (1.0f - p) * x, cy = (1.0f - p) * y;
        // Negative in front of the camera, which keeps the image upright.
        float s = element.m_Size * z * 0.01f;
        if (element.m_Zoom)
            s *= b;
        // Size grows with depth, so the image covers the same part of the screen at any distance.
        // Size 50 at z = -10 gives s = -5, and the first corner is (cx + 5, cy + 5).
        float A = s, B = s;
        if (element.m_Rotate)
        {
            // The factor 1.4 is close to the square root of 2, so the turned quad keeps about the
            // same corner distance. Its first corner points from the view centre towards the
            // flare.
            A = 1.4f * s * dy;
            B = 1.4f * s * dx;
        }
        ColorRGBAf c = element.m_Color;
        if (element.m_UseLightColor)
        {
            c = ColorRGBAf(c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a);
            // With m_Fade off, a light-coloured element ignores brightness and fog in its colour;
            // m_Zoom may still shrink it.
            if (element.m_Fade)
                c = c * g;
        }
        else
            c = c * g;
        uint8_t packed[4] = {QuantiseFlareChannel(c.r), QuantiseFlareChannel(c.g), QuantiseFlareChannel(c.b), QuantiseFlareChannel(c.a)};
        if (linear)
        {
            // Only the colour channels are decoded; alpha is packed again to the same byte.
            for (int k = 0; k < 3; ++k)
                packed[k] = QuantiseFlareChannel(GammaToLinearSpace(packed[k] / 255.0f));
            packed[3] = QuantiseFlareChannel(packed[3] / 255.0f);
        }
        if (swizzle)
            std::swap(packed[0], packed[2]);
        // Cells count y from the top, texture coordinates from the bottom, hence 1 - y.
        WriteFlareVertex(*v++, cx - B, cy - A, z, packed, cell.x1, 1.0f - cell.y0);
        WriteFlareVertex(*v++, cx + A, cy - B, z, packed, cell.x0, 1.0f - cell.y0);
        WriteFlareVertex(*v++, cx + B, cy + A, z, packed, cell.x0, 1.0f - cell.y1);
        WriteFlareVertex(*v++, cx - A, cy + B, z, packed, cell.x1, 1.0f - cell.y1);
    }
    return static_cast<int>(v - out);
}

void Flare::Render(Vector3f& position, float brightness, const ColorRGBAf& color, const ChannelAssigns& channels)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || m_Elements.empty())
        return;
    float fogFactor = 0.0f;
    if (m_UseFog)
        if (RenderSettings* settings = GetRenderSettingsPtr())
            fogFactor = settings->CalcFogFactor(position.z);
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    const uint32_t vertexCount = static_cast<uint32_t>(m_Elements.size() * 4);
    if (!vbo.GetChunk(sizeof(FlareVertex), vertexCount, 0, kPrimitiveQuads, &chunk))
        return;
    const int written = BuildVertices(position, brightness, color, fogFactor, GetActiveColorSpace() == kLinearColorSpace,
                                      gGraphicsCaps.needsToSwizzleVertexColors, static_cast<FlareVertex*>(chunk.vbPtr));
    // The chunk is released with the count written before it is drawn.
    vbo.ReleaseChunk(chunk, static_cast<uint32_t>(written), 0);
    if (s_FlareVertexFormat == nullptr)
        s_FlareVertexFormat = GetMeshVertexFormatManager().GetDefault(kFlareChannels);
    vbo.DrawChunk(chunk, channels, s_FlareVertexFormat->GetVertexDeclaration(channels.GetSourceMap()));
}

/*
 * Turns a GUI rectangle and a texture into indexed triangles in the device's dynamic vertex buffer
 * and draws them once for each pass of a material. Vertices and indices are written and the chunk
 * released first; then the texture goes into the material's property sheet, and only then are the
 * passes set and drawn. The GUI material, the vertex format and the property name are made on
 * first use and kept in file-level variables without a lock. The shorter draw overloads end in the
 * longest one.
 */
#include "Runtime/IMGUI/DrawGUITexture.h"

#include <cmath>
#include <utility>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Base/Texture.h"

// Vertex number is row * 4 + column, so the first cell has corners 0, 1, 4 and 5 and gives the
// triangles 0, 4, 1 and 1, 4, 5. Nine cells of six indices make 54, the centre cell included. The
// numbering must match the order in which BuildGUITextureVertices fills its grid.
const uint16_t kGUINineSliceIndices[54] = {0, 4, 1, 1,  4, 5,  1, 5, 2,  2,  5,  6,  2,  6,  3,  3,  6,  7,
                                           4, 8, 5, 5,  8, 9,  5, 9, 6,  6,  9,  10, 6,  10, 7,  7,  10, 11,
                                           8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};
const uint16_t kGUIQuadIndices[6] = {0, 2, 1, 1, 2, 3};

namespace
{
// Kept as references: the objects are hidden built-ins that live for the run.
PPtr<Vezod::Material> gGUI2DMaterial;
PPtr<Shader> gGUI2DShader;
MeshVertexFormat* gGUI2DVertexFormatPtr = nullptr;
Rizuzev::FastPropertyName gMainTexName;


// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
float RoundHalfUp(float value)
{
    return std::floor(value + 0.5f);
}

bool IsPowerOfTwo(int value)
{
    // Zero and negative sizes count as powers of two, so they don't start the scaling in
    // HandleGUITextureProps. 256 & 255 is 0; 100 & 99 is 96, so 100 is not one.
    return value <= 0 || (value & (value - 1)) == 0;
}

void WriteVertex(GUIVertex& vertex, float x, float y, ColorRGBA32 color, float u, float v)
{
    vertex.x = x;
    vertex.y = y;
    vertex.z = 0.0f;
    vertex.color = color;
    vertex.u = u;
    vertex.v = v;
}

const Rizuzev::FastPropertyName& MainTexName()
{
    if (!gMainTexName.IsValid())
        gMainTexName.Init("_MainTex");
    return gMainTexName;
}
}  // namespace

Vezod::Material* GetGUI2DMaterial()
{
    if (Vezod::Material* material = gGUI2DMaterial)
        return material;
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    Shader* shader = resources != nullptr ? resources->GetResource<Shader>("Internal-GUITexture.shader") : nullptr;
    // Nothing is stored on failure, so the next call looks for the shader again.
    if (shader == nullptr)
        return nullptr;
    gGUI2DShader = shader;
    Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, kGUIHideFlags);
    gGUI2DMaterial = material;
    return material;
}

void UseGUI2DMaterial(Vezod::Material& material)
{
    // GetGUI2DMaterial returns a kept material before it looks for the built-in shader, so setting
    // it here bypasses that lookup until ForgetGUI2DMaterial.
    gGUI2DMaterial = &material;
    gGUI2DShader = material.GetShader();
}

void ForgetGUI2DMaterial()
{
    gGUI2DMaterial = PPtr<Vezod::Material>();
    gGUI2DShader = PPtr<Shader>();
}

// Writes 16 vertices to out if one of the borders is non-zero, else 4; the caller must have room
// for them.
int BuildGUITextureVertices(const Rectf& screenRect, int textureWidth, int textureHeight, const Rectf& source, int left, int right, int top,
                            int bottom, ColorRGBA32 color, GUIVertex* out)
{
    // Both edges are rounded, not the origin and the size: x 10.4 with width 20.3 gives edges 10
    // and 31, so a neighbour that starts at 30.7 also starts at 31 and leaves no gap.
    const float x0 = RoundHalfUp(screenRect.x);
    const float x3 = RoundHalfUp(screenRect.x + screenRect.width);
    const float y0 = RoundHalfUp(screenRect.y);
    const float y3 = RoundHalfUp(screenRect.y + screenRect.height);
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        WriteVertex(out[0], x0, y3, color, source.x, source.y);
        WriteVertex(out[1], x3, y3, color, source.x + source.width, source.y);
        WriteVertex(out[2], x0, y0, color, source.x, source.y + source.height);
        WriteVertex(out[3], x3, y0, color, source.x + source.width, source.y + source.height);
        return 4;
    }
    const float tw = static_cast<float>(textureWidth);
    const float th = static_cast<float>(textureHeight);
    // Rows from the bottom edge up: the texture's first row (v = S.y) is its
    // bottom, so the texture shows upright in y-down GUI space.
    const float ys[4] = {y3, y3 - bottom, y0 + top, y0};
    // A border counts texture pixels here and screen pixels in xs and ys, so corners keep their
    // size while the middle stretches. A left border of 8 on a 64 pixel wide texture moves x by 8
    // and u by 0.125.
    const float vs[4] = {source.y, source.y + bottom / th, source.y + source.height - top / th, source.y + source.height};
    const float xs[4] = {x0, x0 + left, x3 - right, x3};
    const float us[4] = {source.x, source.x + left / tw, source.x + source.width - right / tw, source.x + source.width};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            WriteVertex(out[row * 4 + column], xs[column], ys[row], color, us[column], vs[row]);
    return 16;
}

// The texture is set before its offset is looked up, and a sheet that still has no entry for it is
// left there. The scale starts at 1 and changes only for a 2D texture whose data fills part of its
// device texture: 100 x 50 in 128 x 64 gives 0.78125 on both axes.
void HandleGUITextureProps(Rizuzev::PropertySheet& sheet, Texture* texture)
{
    sheet.SetTexture(MainTexName(), texture);
    const int offset = sheet.FindValueOffset(Rizuzev::PropertySheet::kTexture, MainTexName());
    if (offset < 0)
        return;
    Rizuzev::PropertySheet::TextureProperty* property = sheet.GetValueAt<Rizuzev::PropertySheet::TextureProperty>(offset);
    float sx = 1.0f, sy = 1.0f;
    if (texture != nullptr && texture->GetDimension() == kTexDim2D &&
        (!IsPowerOfTwo(texture->GetDataWidth()) || !IsPowerOfTwo(texture->GetDataHeight())) && !texture->IsNPOTAllowed() &&
        texture->GetUsageMode() != 6)
    {
        // The data sits in the corner of a larger device texture.
        const int shift = texture->HasMipMap() ? (Texture::GetMasterTextureLimit() & 31) : 0;
        // Data and device sizes are shifted alike, so they are compared at the same mip level:
        // with a shift of 1, 50 / 64 is again 0.78125. A device size shifted down to 0 keeps the
        // scale at 1 instead of dividing by zero.
        const int deviceWidth = texture->GetGLWidth() >> shift;
        const int deviceHeight = texture->GetGLHeight() >> shift;
        sx = deviceWidth > 0 ? static_cast<float>(texture->GetDataWidth() >> shift) / deviceWidth : 1.0f;
        sy = deviceHeight > 0 ? static_cast<float>(texture->GetDataHeight() >> shift) / deviceHeight : 1.0f;
        if (property->texEnv != nullptr)
            property->texEnv->OverrideTextureInfo(texture->GetUnscaledTextureID(), sx, sy);
    }
    // Written even when the scale is 1, because the sheet outlives the draw and could still hold
    // the scale of the texture drawn before.
    if (property->scaleOffsetValue >= 0)
        *sheet.GetValueAt<Vector4f>(property->scaleOffsetValue) = Vector4f(sx, sy, 0.0f, 0.0f);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Vezod::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom, ColorRGBA32 color,
                    Vezod::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), left, right, top, bottom, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& source, int left, int right, int top, int bottom, ColorRGBA32 color,
                    Vezod::Material* material)
{
    Vezod::Material* guiMaterial = GetGUI2DMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // The colour is a by-value parameter, so the swap doesn't reach the caller.
    if (gGraphicsCaps.needsToSwizzleVertexColors)
        std::swap(color.r, color.b);

    // Must stay the same test as in BuildGUITextureVertices: a chunk sized for 4 vertices would be
    // overrun by the 16 it writes for a border.
    const bool nineSlice = left != 0 || right != 0 || top != 0 || bottom != 0;
    const uint32_t vertexCount = nineSlice ? 16 : 4;
    const uint32_t indexCount = nineSlice ? 54 : 6;
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(sizeof(GUIVertex), vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    // The data size, not the device size, turns borders into texture coordinates; the scale from
    // HandleGUITextureProps then maps them to the device texture.
    BuildGUITextureVertices(screenRect, texture->GetDataWidth(), texture->GetDataHeight(), source, left, right, top, bottom, color,
                            static_cast<GUIVertex*>(chunk.vbPtr));
    const uint16_t* indices = nineSlice ? kGUINineSliceIndices : kGUIQuadIndices;
    for (uint32_t i = 0; i < indexCount; ++i)
        chunk.ibPtr[i] = indices[i];
    // Released before the material is checked, so a chunk that was obtained is given back even
    // when nothing gets drawn.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);

    Vezod::Material* drawMaterial = material != nullptr ? material : guiMaterial;
    if (drawMaterial == nullptr)
        return;
    Rizuzev::PropertySheet* sheet = drawMaterial->GetBuiltPropertySheet();
    // The texture is written straight into the sheet, so the material is marked as changed by
    // hand.
    drawMaterial->MarkPropertiesChanged();
    if (sheet != nullptr)
        HandleGUITextureProps(*sheet, texture);
    if (gGUI2DVertexFormatPtr == nullptr)
        gGUI2DVertexFormatPtr = GetMeshVertexFormatManager().GetDefault(kGUI2DVertexFormat);
    const int passes = drawMaterial->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // All passes share the one chunk. A pass that returns no channels is skipped, and the
        // others pick the vertex declaration that fits their own channels.
        const ChannelAssigns* channels = drawMaterial->SetPassSlow(pass, *Rizuzev::g_SharedPassContext, 0, false);
        if (channels != nullptr)
            vbo.DrawChunk(chunk, *channels, gGUI2DVertexFormatPtr->GetVertexDeclaration(channels->GetSourceMap()));
    }
}

/*
 * Draws sprites from the vertices and indices they store, coloured by each renderer. Loading the
 * object or setting another sprite refreshes the bounds and the property block, so the draw paths
 * find them ready. Render writes one sprite into a dynamic geometry chunk; RenderMultiple walks a
 * run of renderers, cuts it at the index and vertex limits and hands each range to RenderBatch.
 * Both paths accept a sprite by the same test, DrawableSprite. Class startup installs the rect
 * transform query and the animation binding and registers the loading of the shared default
 * material, which SmartReset assigns.
 */
#include "Runtime/Sprites/SpriteRenderer.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Batching/BatchingTransforms.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRendererAnimationBinding.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(SpriteRenderer, kObjectClassSealed)

namespace
{
// A rect transform reset beside a sprite renderer fits itself to the sprite.
class SpriteRendererFitQuery : public UI::IRectTransformSpriteQuery
{
public:
    bool QuerySpriteFit(Vezod::Component& spriteRenderer, UI::RectTransform::SpriteFit& fit) override
    {
        // The class is sealed, so comparing the exact class ID is enough to make the downcast
        // below valid.
        if (spriteRenderer.GetClassID() != kSpriteRendererClassID)
            return false;
        Sprite* sprite = static_cast<SpriteRenderer&>(spriteRenderer).GetSprite();
        // A renderer without a loadable sprite reports false and leaves fit untouched.
        if (sprite == nullptr)
            return false;
        // The rectangle is passed on unscaled, with the sprite's pixels-to-units value beside it,
        // while the bounds are the same ones UpdateLocalAABB stores.
        fit.rectSize = Vector2f(sprite->GetRect().width, sprite->GetRect().height);
        fit.pixelsToUnits = sprite->GetPixelsToUnits();
        const AABB bounds = sprite->GetBounds(Vector2f(0, 0));
        fit.boundsCenter = bounds.GetCenter();
        fit.boundsExtents = bounds.GetExtent();
        return true;
    }
};

// Installed by address in InitializeClass and compared by address in CleanupClass, so it has to
// outlive the class registration.
SpriteRendererFitQuery s_FitQuery;
}  // namespace

void RegisterClass_SpriteRenderer()
{
    RegisterInitializeClassCallback(kSpriteRendererClassID, &SpriteRenderer::RegisterClass, &SpriteRenderer::InitializeClass, nullptr,
                                    &SpriteRenderer::CleanupClass);
}
static CoreClassRegistration s_SpriteRendererRegistration(kSpriteRendererClassID, RegisterClass_SpriteRenderer);

namespace
{
// Shared by all sprite renderers. It is a null reference until LoadDefaultSpriteMaterial has run
// and again after CleanupClass, so a SmartReset outside that span assigns no material.
MaterialReference g_SpriteDefaultMaterial;

struct SpritePropertyNames
{
    Rizuzev::FastPropertyName mainTex{Rizuzev::GetFastPropertyIndexByName("_MainTex")};
    Rizuzev::FastPropertyName alphaTex{Rizuzev::GetFastPropertyIndexByName("_AlphaTex")};
    Rizuzev::FastPropertyName alphaSplitEnabled{Rizuzev::GetFastPropertyIndexByName("_AlphaSplitEnabled")};
    Rizuzev::FastPropertyName mainTexTexelSize{Rizuzev::GetFastPropertyIndexByName("_MainTex_TexelSize")};
};

const SpritePropertyNames& Names()
{
    // Built on the first call, so the name lookups run when a property block is first filled and
    // not during static initialisation.
    static const SpritePropertyNames s_Names;
    return s_Names;
}

float ToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.2f);
}

inline uint8_t ToByte(float x)
{
    // NaN counts as 0 as a negative value does.
    const float clamped = x > 0.0f ? (x > 1.0f ? 1.0f : x) : 0.0f;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

inline Sprite* LoadedSprite(PPtr<Sprite> sprite)
{
    return sprite;
}

// The sprite when it is loadable with at least one vertex and one index, and
// its counts (0 otherwise).
Sprite* DrawableSprite(PPtr<Sprite> reference, uint32_t& indexCount, uint32_t& vertexCount)
{
    // The counts are cleared before the first return, so a caller that ignores the result still
    // reads zeros.
    indexCount = vertexCount = 0;
    Sprite* sprite = LoadedSprite(reference);
    if (sprite == nullptr)
        return nullptr;
    const SpriteRenderData& data = sprite->GetRenderData();
    if (data.vertices.empty() || data.indices.empty())
        return nullptr;
    indexCount = static_cast<uint32_t>(data.indices.size());
    vertexCount = static_cast<uint32_t>(data.vertices.size());
    return sprite;
}

// Nothing checks the type here: the instances must belong to sprite renderers. The cast goes
// through BaseRenderer because the instance does not hold a SpriteRenderer pointer.
inline SpriteRenderer& RendererOf(const BatchInstanceData& instance)
{
    return *static_cast<SpriteRenderer*>(static_cast<BaseRenderer*>(instance.renderer));
}

// The declaration depends on both the channels stored in the vertices and the shader's source map,
// so the mask must be the one the vertex stride was computed from.
VertexDeclaration* SpriteDeclaration(uint32_t mask, const ChannelAssigns& channels)
{
    return GetMeshVertexFormatManager().GetDefault(mask)->GetVertexDeclaration(channels.GetSourceMap());
}
}  // namespace

namespace
{
// Takes the colour space and byte order as arguments so that a batch can read them once. In gamma
// space (1, 0.5, 0, 1) gives bytes 255, 128, 0, 255, since 0.5 * 255 + 0.5 is 128; in linear space
// 0.5 first becomes 0.214 and ends as 55. Swizzling exchanges the first and third bytes. Alpha is
// never converted to linear.
inline ColorRGBA32 DeviceColorIn(const ColorRGBAf& color, bool linear, bool swizzled)
{
    float r = color.r, g = color.g, b = color.b;
    if (linear)
    {
        r = ToLinear(r);
        g = ToLinear(g);
        b = ToLinear(b);
    }
    // The four bytes at once, as ToByte makes each: clamped to [0, 1], times
    // 255, plus a half, truncated (NaN clamps to 0, as the scalar form's
    // conversion gives). A batch converts every renderer's colour each draw.
    const __m128 lanes = swizzled ? _mm_setr_ps(b, g, r, color.a) : _mm_setr_ps(r, g, b, color.a);
    // The operand order matters: _mm_max_ps returns its second operand when either one is NaN, so
    // a NaN lane becomes 0. With the operands exchanged the NaN would pass through.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(lanes, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i words = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    // The words are already within 0 to 255, so the saturating packs change no value and just
    // narrow the lanes. Lane 0 ends in the lowest byte: 0, 128, 255, 255 packs to 0xFFFF8000.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128());
    const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    ColorRGBA32 out;
    memcpy(&out, &packed, 4);
    return out;
}
}  // namespace

ColorRGBA32 GetDeviceColor(const ColorRGBAf& color)
{
    return DeviceColorIn(color, GetActiveColorSpace() == 1, gGraphicsCaps.needsToSwizzleVertexColors);
}

SpriteRenderer::SpriteRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode), m_Color(1, 1, 1, 1)
{
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetReflectionProbeUsage(0);
    SetLightProbeUsage(0);
}

SpriteRenderer::~SpriteRenderer()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

void SpriteRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Loading writes m_Sprite directly, without SetSprite, so the bounds and the property block
    // have to be refreshed here, after the base class has awoken.
    Renderer::AwakeFromLoad(mode);
    BoundsChanged();
    SetupMaterialProperties();
}

void SpriteRenderer::SmartReset()
{
    Renderer::SmartReset();
    // The slot must exist before it is assigned. One material is all a sprite uses, as Render
    // refuses any subset above 0.
    SetMaterialCount(1);
    SetMaterial(g_SpriteDefaultMaterial, 0);
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    // Equal references return early, which keeps an animation curve that writes the same sprite
    // repeatedly from redoing the bounds and the property hash. Geometry edited inside the same
    // sprite is therefore not noticed here.
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    BoundsChanged();
    SetupMaterialProperties();
}

void SpriteRenderer::SetupMaterialProperties()
{
    // Without a loadable sprite the block keeps its earlier values; the draw paths skip such a
    // renderer, so they are not used for drawing it.
    Sprite* sprite = LoadedSprite(m_Sprite);
    if (sprite == nullptr)
        return;
    MaterialPropertyBlock& block = GetPropertyBlockRememberToUpdateHash();
    SetupMaterialPropertyBlock(block, sprite->GetRenderData());
    // The hash has to follow the last property write, because SetupMaterialPropertyBlock changes
    // values without updating it.
    block.ComputeHash();
}

// Writes into any block the caller passes and leaves the hash to the caller.
void SpriteRenderer::SetupMaterialPropertyBlock(MaterialPropertyBlock& block, const SpriteRenderData& renderData)
{
    const SpritePropertyNames& names = Names();
    if (Texture2D* texture = renderData.texture)
    {
        block.ReplacePropertyTexture(names.mainTex, kTexDim2D, texture->GetUnscaledTextureID());
        block.ReplacePropertyVector(names.mainTexTexelSize, Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                                                                     static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight())));
    }
    else
    {
        // A missing texture is written out as an empty ID with a zero texel size; otherwise the
        // block would go on showing the texture of an earlier sprite.
        block.ReplacePropertyTexture(names.mainTex, kTexDim2D, TextureID());
        block.ReplacePropertyVector(names.mainTexTexelSize, Vector4f(0, 0, 0, 0));
    }
    if (Texture2D* alpha = renderData.alphaTexture)
    {
        block.ReplacePropertyTexture(names.alphaTex, kTexDim2D, alpha->GetUnscaledTextureID());
        block.ReplacePropertyFloat(names.alphaSplitEnabled, 1.0f);
    }
    else
        block.ReplacePropertyFloat(names.alphaSplitEnabled, 0.0f);
}

const SpriteRenderData& SpriteRenderer::GetSpriteRenderDataInContext(PPtr<Sprite> sprite)
{
    Sprite* loaded = sprite;
    // The reference must load: the result is a reference into the sprite, so there is no way to
    // report a missing one.
    assert(loaded != nullptr);
    return loaded->GetRenderDataForPlayMode();
}

bool SpriteRenderer::GetGeometrySize(uint32_t& indexCount, uint32_t& vertexCount) const
{
    return DrawableSprite(m_Sprite, indexCount, vertexCount) != nullptr;
}

// Hands out pointers into the sprite's own arrays, which the caller must neither free nor keep
// past a change to the sprite. Both are null in the same cases in which GetGeometrySize returns
// false.
void SpriteRenderer::GetGeometry(const SpriteVertex*& vertices, const uint16_t*& indices) const
{
    vertices = nullptr;
    indices = nullptr;
    Sprite* sprite = LoadedSprite(m_Sprite);
    if (sprite == nullptr)
        return;
    const SpriteRenderData& data = sprite->GetRenderData();
    if (data.vertices.empty() || data.indices.empty())
        return;
    vertices = data.vertices.data();
    indices = data.indices.data();
}

void SpriteRenderer::UpdateLocalAABB()
{
    Sprite* sprite = LoadedSprite(m_Sprite);
    // Without a sprite the bounds collapse to a point at the local origin, so no extent is left
    // over from the sprite shown before.
    m_TransformInfo.localAABB = sprite != nullptr ? sprite->GetBounds(Vector2f(0, 0)) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SpriteRenderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        // A sprite is never treated as unscaled, uniformly scaled or mirrored.
        const int type = static_cast<int>(GetTransform().CalculateTransformMatrix(m_TransformInfo.worldMatrix));
        // The low three bits of the computed type are cleared and the non-uniform flag is set in
        // their place; the remaining bits are kept.
        m_TransformInfo.transformType = static_cast<TransformType>((type & ~7) | kNonUniformScaleTransform);
    }
    // The local box must be current before the next step, which derives the world box from it and
    // from the matrix above. That step runs on every call, whichever flag was set.
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABBSlow(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

void SpriteRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (LoadedSprite(m_Sprite) == nullptr)
        return;
    // A second material would draw the same geometry again, so subsets above 0 end in a warning.
    // An unattached renderer has no game object to name and gives an empty name.
    if (subsetIndex > 0)
    {
        const std::string name = IsAttached() ? GetGameObject().GetName() : std::string();
        WarningString(Format("%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's material list.",
                             name.c_str())
                          .c_str());
        return;
    }
    uint32_t indexCount, vertexCount;
    // Success here guarantees that GetGeometry returns non-null pointers, as both test the same
    // two arrays.
    if (!GetGeometrySize(indexCount, vertexCount))
        return;
    const SpriteVertex* vertices;
    const uint16_t* indices;
    GetGeometry(vertices, indices);
    const uint32_t mask = CalculateSpriteChannelMask(channels);
    GfxDevice& device = *GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // The chunk is sized by the stride for this channel mask; TransformSprite and the declaration
    // below must be given the same mask, or vertices would be written and read with different
    // layouts. When no chunk can be had, the sprite is not drawn.
    if (!vbo.GetChunk(GetSpriteVertexStride(mask), vertexCount, indexCount, kPrimitiveTriangles, &chunk))
        return;
    // No matrix is passed and the index base is 0: the chunk holds this sprite alone, whereas
    // RenderBatch supplies a world matrix for each instance.
    TransformSprite(static_cast<uint8_t*>(chunk.vbPtr), chunk.ibPtr, mask, nullptr, vertices, vertexCount, indices, indexCount, GetDeviceColor(m_Color), 0);
    // Writing ends here: the chunk is released with the counts actually filled and drawn only
    // afterwards.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    if (m_CustomProperties != nullptr)
        device.SetMaterialProperties(*m_CustomProperties);
    vbo.DrawChunk(chunk, channels, SpriteDeclaration(mask, channels));
}

void SpriteRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    // Each renderer is visited once, here: its sprite looked up and its colour
    // converted while its fields are at hand, for the batches to use. A run of
    // renderers showing one sprite (the common case) resolves it once: nothing
    // loads or unloads objects during the walk, so an equal reference names
    // the same sprite.
    dynamic_array<BatchedSprite> sprites(kMemTempAlloc);
    // If the array cannot be allocated, the whole run is left undrawn.
    if (!sprites.resize_uninitialized(data.count))
        return;
    // The same two tests as in GetDeviceColor, made once for the walk.
    const bool linear = GetActiveColorSpace() == 1;
    const bool swizzled = gGraphicsCaps.needsToSwizzleVertexColors;
    int32_t lastReference = 0;
    Sprite* lastSprite = nullptr;
    uint32_t lastIndexCount = 0, lastVertexCount = 0;
    bool haveLast = false;
    uint32_t indexTotal = 0, vertexTotal = 0, batchStart = 0;
    uint32_t i = 0;
    while (i < data.count)
    {
        const SpriteRenderer& renderer = RendererOf(data.instances[i]);
        const int32_t reference = renderer.m_Sprite.GetInstanceID();
        if (!haveLast || reference != lastReference)
        {
            lastSprite = DrawableSprite(renderer.m_Sprite, lastIndexCount, lastVertexCount);
            lastReference = reference;
            haveLast = true;
        }
        const uint32_t indexCount = lastIndexCount, vertexCount = lastVertexCount;
        // Stored even when null, because the array starts uninitialised and RenderBatch decides by
        // this pointer whether to skip the entry.
        sprites[i].sprite = lastSprite;
        // A renderer without a drawable sprite stays inside the batch range
        // and adds nothing.
        if (lastSprite == nullptr)
        {
            ++i;
            continue;
        }
        sprites[i].color = DeviceColorIn(renderer.m_Color, linear, swizzled);
        // The batch's indices are 16 bits wide and offset by the vertices
        // before them: past 65,536 vertices a later sprite's indices would
        // wrap onto an earlier sprite's vertices.
        if (indexTotal + indexCount <= kMaxBatchIndices && vertexTotal + vertexCount <= kMaxBatchVertices)
        {
            indexTotal += indexCount;
            vertexTotal += vertexCount;
            ++i;
            continue;
        }
        // Draws what has gathered before this renderer and does not advance i, so the renderer is
        // looked at again with empty totals. With quads of 6 indices, 341 of them make 2046; the
        // 342nd would make 2052, over 2048, so it opens the next batch. As the totals are now
        // zero, the second look cannot arrive here again.
        if (indexTotal != 0)
        {
            RenderBatch(data.instances + batchStart, i - batchStart, indexTotal, vertexTotal, channels, sprites.data() + batchStart);
            indexTotal = vertexTotal = 0;
            batchStart = i;
            continue;
        }
        // This sprite alone is past a limit: a batch of its own.
        RenderBatch(data.instances + i, 1, indexCount, vertexCount, channels, sprites.data() + i);
        ++i;
        batchStart = i;
    }
    // The last batch has no later renderer to push it out. Its range may include trailing
    // renderers without a sprite, which RenderBatch passes over.
    if (batchStart < data.count && indexTotal != 0)
        RenderBatch(data.instances + batchStart, data.count - batchStart, indexTotal, vertexTotal, channels, sprites.data() + batchStart);
}

void SpriteRenderer::RenderBatch(const BatchInstanceData* instances, uint32_t count, uint32_t indexTotal, uint32_t vertexTotal, const ChannelAssigns& channels,
                                 const BatchedSprite* sprites)
{
    if (vertexTotal == 0 || indexTotal == 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    // The block is set once, before the batch begins, so renderers with differing properties must
    // not share a call.
    if (count != 0)
        if (const MaterialPropertyBlock* block = RendererOf(instances[0]).GetCustomProperties())
            device.SetMaterialProperties(*block);
    const uint32_t mask = CalculateSpriteChannelMask(channels);
    // The fence number is taken before any geometry is submitted, so that each drawn sprite can be
    // marked with it, and the fence itself is inserted after the batch has ended.
    const uint32_t fence = device.GetNextCPUFence();
    // The totals announce the size of the whole batch and must cover everything the loop submits;
    // RenderMultiple sums them from the same arrays.
    device.BeginDynamicBatching(channels, mask, GetSpriteVertexStride(mask), SpriteDeclaration(mask, channels), vertexTotal, indexTotal,
                                kPrimitiveTriangles);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The run's sizes came from the same sprites.
        Sprite* sprite;
        ColorRGBA32 color;
        if (sprites != nullptr)
        {
            sprite = sprites[i].sprite;
            // An entry without a sprite never had its colour written, so the pointer is tested
            // before the colour is read.
            color = sprite != nullptr ? sprites[i].color : ColorRGBA32();
        }
        else
        {
            // Without prepared entries each renderer is looked up and its colour converted here,
            // with the same results RenderMultiple would have stored.
            SpriteRenderer& renderer = RendererOf(instances[i]);
            uint32_t indexCount, vertexCount;
            sprite = DrawableSprite(renderer.m_Sprite, indexCount, vertexCount);
            color = sprite != nullptr ? GetDeviceColor(renderer.m_Color) : ColorRGBA32();
        }
        if (sprite == nullptr)
            continue;
        const SpriteRenderData& data = sprite->GetRenderData();
        sprite->SetRenderThreadFence(fence);
        device.DynamicBatchSprite(&instances[i].world, data.vertices.data(), static_cast<uint32_t>(data.vertices.size()), data.indices.data(),
                                  static_cast<uint32_t>(data.indices.size()), color);
    }
    device.EndDynamicBatching(kNoScaleTransform);
    device.InsertCPUFence();
}

MaterialReference SpriteRenderer::GetDefaultSpriteMaterial()
{
    return g_SpriteDefaultMaterial;
}

void SpriteRenderer::LoadDefaultSpriteMaterial()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    // A missing resource manager or material yields instance ID 0, a null reference, and no error
    // is raised.
    Object* material = resources != nullptr ? resources->GetResource(kMaterialClassID, "Sprites-Default.mat") : nullptr;
    g_SpriteDefaultMaterial = MaterialReference(material != nullptr ? material->GetInstanceID() : 0);
}

void SpriteRenderer::InitializeClass()
{
    // The material is loaded from a callback because class initialisation can come before graphics
    // are ready. The binding and the query need no such wait.
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&SpriteRenderer::LoadDefaultSpriteMaterial);
    InitializeSpriteRendererAnimationBindingInterface();
    UI::SetRectTransformSpriteQuery(&s_FitQuery);
}

void SpriteRenderer::CleanupClass()
{
    // The query is removed only if it is still this one, so that a replacement installed by other
    // code stays in place.
    if (UI::GetRectTransformSpriteQuery() == &s_FitQuery)
        UI::SetRectTransformSpriteQuery(nullptr);
    CleanupSpriteRendererAnimationBindingInterface();
    g_SpriteDefaultMaterial = MaterialReference();
}

/*
 * Draws a sprite for one frame through a renderer taken from a memory pool.
 * AddSpriteIntermediateRenderer creates the renderer, initialises it and hands it to the scene for
 * a camera; Render later draws the sprite's current mesh with the stored colour and property
 * block. The sprite is held by plain pointer, so the renderer registers as its user and drops the
 * pointer when told of its deletion. The pool is shared by all instances and has to outlive them.
 */
#include "Runtime/Sprites/SpriteIntermediateRenderer.h"

#include <new>

#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Utilities/MemoryPool.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"

namespace
{
MemoryPool* s_SpritePool = nullptr;
const char kSpritePoolName[] = "SpriteIntermediateRenderer";

// Does nothing when the pool exists, so both the runtime's initialiser and Create can call it in
// either order.
void MakeSpritePool()
{
    if (s_SpritePool == nullptr)
        s_SpritePool = new MemoryPool(true, kSpritePoolName, sizeof(SpriteIntermediateRenderer), SpriteIntermediateRenderer::kPoolSize,
                                      kMemPoolAlloc, 16);
}

RegisterRuntimeInitializeAndCleanup s_SpritePoolRegistration(SpriteIntermediateRenderer::StaticInitialize,
                                                             SpriteIntermediateRenderer::StaticDestroy);
}  // namespace

SpriteIntermediateRenderer* SpriteIntermediateRenderer::Create()
{
    // Draws made before the runtime's initialisers ran (tools, tests) still get a pool.
    MakeSpritePool();
    void* memory = s_SpritePool->Allocate();
    // Built in place in the pool's block. Callers must expect null when the pool yields no memory.
    return memory != nullptr ? new (memory) SpriteIntermediateRenderer() : nullptr;
}

// The counterpart of Create: the destructor runs first, while the block still belongs to the
// object. Plain delete would not return the block to the pool.
void SpriteIntermediateRenderer::Destroy()
{
    this->~SpriteIntermediateRenderer();
    s_SpritePool->Deallocate(this);
}

void SpriteIntermediateRenderer::StaticInitialize(void*)
{
    MakeSpritePool();
}

void SpriteIntermediateRenderer::StaticDestroy(void*)
{
    // The scene's list goes first: its renderers live in the pool.
    if (Vezod::RendererScene* scene = Vezod::GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
    delete s_SpritePool;
    // Cleared so that a later Create makes a new pool instead of using the deleted one.
    s_SpritePool = nullptr;
}

void SpriteIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Sprite* sprite, const AABB& localBounds, MaterialReference material,
                                            int layer, const ColorRGBA32& color)
{
    m_Sprite = sprite;
    // Registering is what lets the sprite's MainThreadCleanup reach this renderer through its list
    // of users.
    if (sprite != nullptr)
        sprite->GetIntermediateUsers().AddUser(*this);
    // Bytes become fractions of 255: 255 gives 1 and 51 gives 0.2.
    m_Color = ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    const MaterialReference used = material.Resolve() != nullptr ? material : SpriteRenderer::GetDefaultSpriteMaterial();
    IntermediateRenderer::Initialize(matrix, localBounds, used, layer, 0, false);
    SetSpriteProperties();
}

void SpriteIntermediateRenderer::SetSpriteProperties()
{
    if (m_Sprite == nullptr)
        return;
    MaterialPropertyBlock block;
    SpriteRenderer::SetupMaterialPropertyBlock(block, m_Sprite->GetRenderData());
    // Hashed after the block is filled, so that the hash covers the sprite's properties.
    block.ComputeHash();
    SetPropertyBlock(block);
}

void SpriteIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    // Null when the renderer was made without a sprite or the sprite was deleted after it was
    // queued.
    if (m_Sprite == nullptr)
        return;
    // Set before the draw call, which has to see this sprite's properties.
    if (m_CustomProperties != nullptr)
        GetGfxDevice()->SetMaterialProperties(*m_CustomProperties);
    const SpriteRenderData& data = m_Sprite->GetRenderData();
    DrawUtil::DrawSpriteRaw(channels, data.vertices.data(), static_cast<uint32_t>(data.vertices.size()), data.indices.data(),
                            static_cast<uint32_t>(data.indices.size()), m_Color);
}

SpriteIntermediateRenderer* AddSpriteIntermediateRenderer(const Matrix4x4f& matrix, Sprite* sprite, MaterialReference material, int layer,
                                                          const ColorRGBA32& color, Camera* camera)
{
    const AABB bounds = sprite != nullptr ? sprite->GetBounds(Vector2f(0, 0)) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AddSpriteIntermediateRenderer(matrix, sprite, bounds, material, layer, color, camera);
}

SpriteIntermediateRenderer* AddSpriteIntermediateRenderer(const Matrix4x4f& matrix, Sprite* sprite, const AABB& localBounds,
                                                          MaterialReference material, int layer, const ColorRGBA32& color, Camera* camera)
{
    SpriteIntermediateRenderer* renderer = SpriteIntermediateRenderer::Create();
    if (renderer == nullptr)
        return nullptr;
    // Initialised before it is added, so the scene never gets a renderer without bounds or
    // material.
    renderer->Initialize(matrix, sprite, localBounds, material, layer, color);
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}

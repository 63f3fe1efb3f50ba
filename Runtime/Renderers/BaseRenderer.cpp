/*
 * Holds the state common to all renderers, refreshes their cached matrix and boxes on demand, and
 * packs lightmap indices into 16 bits. Both box getters go through GetTransformInfo, which calls
 * the derived class's UpdateTransformInfo only while a dirty flag is up, so repeated reads cost
 * nothing extra. MaterialReference's resolution from instance ID to object lives here as well.
 */
#include "Runtime/Renderers/BaseRenderer.h"

#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Renderers/MaterialReference.h"

Object* MaterialReference::Resolve() const
{
    Object* object = InstanceIDToObject(m_InstanceID);
    // An ID that finds no object and an ID of some other class both give null, so callers have one
    // case to test.
    if (object == nullptr || !object->IsDerivedFrom(kMaterialClassID))
        return nullptr;
    return object;
}

BaseRenderer::BaseRenderer(RendererType type)
    : m_RendererType(type)
    , m_CastShadows(1)
    , m_ReceiveShadows(1)
    , m_IsVisibleInScene(false)
    , m_ReflectionProbeUsage(0)
    , m_TransformDirty(true)
    , m_BoundsDirty(true)
    , m_CustomProperties(nullptr)
    , m_SortingKey(MakeSortingKey(0, 0))
    , m_LightProbeUsage(0)
    , m_LightProbeIndex(-1)
{
    for (int i = 0; i < kLightmapTypeCount; ++i)
    {
        m_LightmapST[i] = Vector4f(1, 1, 0, 0);
        m_LightmapIndex[i] = kNoLightmap;
    }
    // Placeholders: both dirty flags start up, so the first GetTransformInfo runs
    // UpdateTransformInfo, while GetCachedTransformInfo returns these values until then.
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_TransformInfo.localAABB = m_TransformInfo.worldAABB;
}

BaseRenderer::~BaseRenderer() = default;

const TransformInfo& BaseRenderer::GetTransformInfo()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        // Cleared after the virtual call, so an override can still read which flag was up.
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_TransformInfo;
}

void BaseRenderer::GetLocalAABB(AABB& box)
{
    box = GetTransformInfo().localAABB;
}

void BaseRenderer::GetWorldAABB(AABB& box)
{
    box = GetTransformInfo().worldAABB;
}

int BaseRenderer::GetLightmapIndexInt(LightmapType type) const
{
    return m_LightmapIndex[type] == kNoLightmap ? -1 : m_LightmapIndex[type];
}

void BaseRenderer::SetLightmapIndexIntNoDirty(int index, LightmapType type)
{
    if (index == -1)
    {
        m_LightmapIndex[type] = kNoLightmap;
        return;
    }
    if (index < 0 || index > kMaxLightmapIndex)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Lightmap index must be less than %d", kMaxLightmapIndex);
        ErrorString(message);
        m_LightmapIndex[type] = kNoLightmap;
        return;
    }
    m_LightmapIndex[type] = static_cast<uint16_t>(index);
}

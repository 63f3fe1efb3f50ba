#include "Runtime/Core/Math/GameObjectBounds.h"

#include <atomic>

namespace
{
std::atomic<RendererBoundsLookup> s_Lookup(nullptr);

bool IsPresent(const AABB& box)
{
    return box.m_Extent != Vector3f::zero;
}

RendererBoundsView* FindRenderer(Vezod::GameObject& gameObject)
{
    RendererBoundsLookup lookup = s_Lookup.load();
    return lookup != nullptr ? lookup(gameObject) : nullptr;
}
}

void SetRendererBoundsLookup(RendererBoundsLookup lookup)
{
    s_Lookup.store(lookup);
}

bool CalculateWorldAABB(RendererBoundsView* renderer, AABB& result)
{
    if (renderer != nullptr)
    {
        AABB world = renderer->GetWorldAABB();
        if (IsPresent(world))
        {
            result = world;
            return true;
        }
    }
    result = AABB::zero;
    return false;
}

bool CalculateLocalAABB(RendererBoundsView* renderer, AABB& result)
{
    if (renderer != nullptr)
    {
        if (renderer->IsTransformInfoDirty())
        {
            renderer->UpdateTransformInfo();
            renderer->ClearTransformInfoDirty();
        }
        AABB local = renderer->GetLocalAABB();
        if (IsPresent(local))
        {
            Matrix4x4f toObject = renderer->GetWorldToLocalMatrix() * renderer->GetCachedWorldMatrix();
            TransformAABB(local, toObject, result);
            return true;
        }
    }
    result = AABB::zero;
    return false;
}

bool CalculateAABBCornerVertices(RendererBoundsView* renderer, Vector3f corners[8])
{
    if (renderer == nullptr)
        return false;
    // Skinned bounds are already in world space; others are placed by the transform.
    if (renderer->IsSkinnedMeshRenderer())
    {
        AABB world = renderer->GetWorldAABB();
        world.CalculateVertices(corners);
        return IsPresent(world);
    }
    AABB local = renderer->GetLocalAABB();
    Vector3f localCorners[8];
    local.CalculateVertices(localCorners);
    TransformPoints3x4(renderer->GetLocalToWorldMatrix(), localCorners, corners, 8);
    return IsPresent(local);
}

bool CalculateWorldAABB(Vezod::GameObject& gameObject, AABB& result)
{
    return CalculateWorldAABB(FindRenderer(gameObject), result);
}

AABB CalculateWorldAABB(Vezod::GameObject& gameObject)
{
    AABB result;
    CalculateWorldAABB(gameObject, result);
    return result;
}

bool CalculateLocalAABB(Vezod::GameObject& gameObject, AABB& result)
{
    return CalculateLocalAABB(FindRenderer(gameObject), result);
}

bool CalculateAABBCornerVertices(Vezod::GameObject& gameObject, Vector3f corners[8])
{
    return CalculateAABBCornerVertices(FindRenderer(gameObject), corners);
}

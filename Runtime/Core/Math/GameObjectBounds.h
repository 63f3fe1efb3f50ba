// Bounds of a game object's renderer in world or local space.
//
// The renderer and transform classes live in other subsystems; these functions
// reach them through RendererBoundsView, which the renderer code implements and
// makes findable with SetRendererBoundsLookup. Until a lookup is installed every game
// object counts as having no renderer.
#pragma once

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace Vezod { class GameObject; }

// What the bounds functions read from a renderer (class ID 25) and its game object's
// transform. Bounds whose extent is exactly zero count as absent.
class RendererBoundsView
{
public:
    virtual ~RendererBoundsView() {}
    // The renderer's class derives from SkinnedMeshRenderer (class ID 137).
    virtual bool IsSkinnedMeshRenderer() const = 0;
    virtual AABB GetWorldAABB() = 0;
    virtual AABB GetLocalAABB() = 0;
    // Either of the renderer's two transform-info dirty flags.
    virtual bool IsTransformInfoDirty() const = 0;
    virtual void UpdateTransformInfo() = 0;
    virtual void ClearTransformInfoDirty() = 0;
    // The world matrix cached by the last UpdateTransformInfo.
    virtual Matrix4x4f GetCachedWorldMatrix() const = 0;
    virtual Matrix4x4f GetWorldToLocalMatrix() const = 0;
    virtual Matrix4x4f GetLocalToWorldMatrix() const = 0;
};

// Finds the renderer component of a game object; null when it has none.
typedef RendererBoundsView* (*RendererBoundsLookup)(Vezod::GameObject& gameObject);
void SetRendererBoundsLookup(RendererBoundsLookup lookup);

// These read renderer state, and CalculateLocalAABB refreshes it: main thread only.
bool CalculateWorldAABB(Vezod::GameObject& gameObject, AABB& result);
AABB CalculateWorldAABB(Vezod::GameObject& gameObject);
bool CalculateLocalAABB(Vezod::GameObject& gameObject, AABB& result);
bool CalculateAABBCornerVertices(Vezod::GameObject& gameObject, Vector3f corners[8]);

// The same over a renderer found by the caller; null means no renderer.
bool CalculateWorldAABB(RendererBoundsView* renderer, AABB& result);
bool CalculateLocalAABB(RendererBoundsView* renderer, AABB& result);
bool CalculateAABBCornerVertices(RendererBoundsView* renderer, Vector3f corners[8]);

// The realtime-GI precompute of a scene's static meshes: each renderer's
// triangles are paired into parallelograms (two triangles sharing a diagonal),
// which the GI kit's precompute turns into clusters with form factors, ray-cast
// visibility and albedo texels. Every parallelogram gets a block of the
// system's output texels, and the renderer's vertices get coordinates into the
// block of its rectangles, so that the renderer reads its realtime lightmap
// through one scale and offset.
//
// Used by the data-folder builder's lighting writer and by vezod-gi-precompute.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "External/Enlighten/EnlightenPrecompute.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/Hash128.h"

// One rectangle of a mesh: its two triangles, their six vertex indices with
// where each lies on the rectangle (0 to 1 along each edge), and the corner
// and edges. The normal is U x V, the winding of its triangles.
struct GIMeshRectangle
{
    size_t triangles[2];
    uint32_t indices[6];
    Vector2f st[6];
    Vector3f origin, edgeU, edgeV;
};

// Pairs the triangles (three indices each) into rectangles, in the order of
// their first triangles. False with a reason when a triangle has no partner
// that completes a parallelogram with it, or an index is past the vertices.
bool FindMeshRectangles(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles, std::vector<GIMeshRectangle>& rectangles,
                        std::string& error);

struct GIPrecomputeRenderer
{
    std::string name;              // in messages
    Hash128 instanceHash;          // names its albedo texels and its scene-mapping record
    std::vector<Vector3f> positions;  // in world space
    std::vector<uint32_t> triangles;
    // The clusters along a rectangle's edge: its length over clusterSize,
    // rounded, 1 to 64; or, when both are above 0, clustersU x clustersV for
    // every rectangle.
    float clusterSize = 1.0f;
    int clustersU = 0;
    int clustersV = 0;
};

struct GIPrecomputeRendererLayout
{
    size_t firstQuad = 0;
    size_t quadCount = 0;
    // The block of the system's output texels its rectangles lie in, as a
    // scale and offset over the system's texels (0 to 1 each way).
    Vector4f scaleOffsetInSystem = Vector4f(1, 1, 0, 0);
    // The block in texels.
    int row = 0;
    int width = 0;
    int height = 0;
    // Per vertex, where it lies in the block (0 to 1 each way); vertices of no
    // rectangle keep (0, 0).
    std::vector<Vector2f> uvs;
};

struct GIPrecomputeResult
{
    std::vector<Enlighten::PrecomputeQuad> quads;
    Enlighten::PrecomputedSystem system;
    std::vector<GIPrecomputeRendererLayout> renderers;
};

// Precomputes one system of the renderers (light bounces between them only;
// occluders block rays besides them). False with a reason: a renderer with no
// rectangle, a mesh that does not pair into rectangles, a vertex two
// rectangles give different coordinates, or a non-finite position.
bool PrecomputeGISystem(const Hash128& inputSystemHash, const std::vector<GIPrecomputeRenderer>& renderers,
                        const std::vector<Enlighten::PrecomputeQuad>& occluders, GIPrecomputeResult& result, std::string& error);

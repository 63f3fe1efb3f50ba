// The kit's precompute: turns rectangles (walls, floors, boxes' faces) into a
// system's clusters, form factors, output texel map, input points, visibility
// and albedo map, and probe positions into a probe set, by CPU ray casting
// against the same rectangles.
#pragma once

#include <vector>

#include "External/Enlighten/EnlightenData.h"

namespace Enlighten
{
struct PrecomputeQuad
{
    float corner[3];
    float edgeU[3];
    float edgeV[3];
    int clustersU;
    int clustersV;
    // The normal is edgeU x edgeV.
    // The instance (renderer) the quad belongs to; its albedo texels name it.
    Geo::GeoGuid instance = Geo::GeoGuid::Invalid;
};

struct PrecomputedSystem
{
    RadSystemCore core;
    InputWorkspace workspace;
    std::vector<uint8_t> visibility;     // the stored visibility block
    TextureAlbedoWorkspaceMaterialData albedo;
    // Per cluster, for tests and probe weights.
    std::vector<float> centres;          // 3 per cluster
    std::vector<float> normals;          // 3 per cluster
    std::vector<float> areas;
    std::vector<int32_t> clusterQuad;     // the quad each cluster lies on
};

// Systems are independent: light bounces between the quads of one system only.
// Each cluster has one output texel and 2 x 2 albedo texels; the quads' texels
// are stacked in rows, the first quad's in the first rows, with an empty row
// between two quads (see QuadRect). occluders are rectangles that block rays besides the
// system's own.
PrecomputedSystem PrecomputeSystem(const Geo::GeoGuid& guid, const std::vector<PrecomputeQuad>& quads,
                                   const std::vector<PrecomputeQuad>& occluders);

// Where quad q lies in the system's output texels: columns [0, clustersU),
// rows [row, row + clustersV) of an image of width x height texels (the
// empty rows between quads included).
struct QuadRect
{
    int row;
    int width;
    int height;
};
QuadRect GetQuadRect(const std::vector<PrecomputeQuad>& quads, size_t q);

RadProbeSetCore PrecomputeProbeSet(const Geo::GeoGuid& guid, const std::vector<float>& probePositions,
                                   const std::vector<const PrecomputedSystem*>& systems, const std::vector<PrecomputeQuad>& occluders);
}  // namespace Enlighten

// Changing one instance's material in a system's albedo and emission images
// without drawing them again: the albedo workspace names the instance that
// covers each texel, and the texels of the instance are rewritten in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "External/Enlighten/EnlightenData.h"

namespace Enlighten
{
// The bytes of the scratch block UpdateMaterialInAlbedoTextures needs for the
// workspace (0 without one).
size_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* workspace);

// Rewrites the texels of the instance: the albedo image (when given) with the
// albedo colour's bytes, the emission image (when given) with the emission
// colour as RGBM of emissiveRange.x, each channel first limited to
// emissiveLimit. Only whole instances are known to the workspace: the mesh and
// material GUIDs must be Invalid. False, with nothing written, when the
// workspace, a size or the scratch block does not fit, or no texel belongs to
// the instance. transparency is not used by this solver.
bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* workspace, uint8_t* albedo, uint8_t* emission,
                                    Geo::v128 emissiveRange, int width, int height, Geo::GeoGuid instance, Geo::GeoGuid mesh,
                                    Geo::GeoGuid material, Geo::v128 albedoColour, Geo::v128 emissionColour, Geo::v128 transparency,
                                    Geo::v128 emissiveLimit, void* scratch, size_t scratchSize);
}  // namespace Enlighten

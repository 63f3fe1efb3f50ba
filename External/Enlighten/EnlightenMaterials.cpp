/*
 * Finds the texels one instance covers and overwrites their albedo and RGBM emission bytes in
 * place. The caller supplies the scratch block, sized by the first function, and the second lists
 * the matching texel indices there. All checks and the search run before the first write, so a
 * refused call leaves both images as they were.
 */
#include "External/Enlighten/EnlightenMaterials.h"

#include <algorithm>
#include <cmath>

#include "External/Enlighten/EnlightenSolver.h"

namespace Enlighten
{
// The extra int32_t keeps the size above zero for an empty workspace: 4 texels need 20 bytes, none
// need 4.
size_t CalcMaterialGuidsLookupWorkspaceSize(const TextureAlbedoWorkspaceMaterialData* workspace)
{
    if (!workspace)
        return 0;
    // One texel index for every texel the instance may cover.
    return workspace->texelInstance.size() * sizeof(int32_t) + sizeof(int32_t);
}

bool UpdateMaterialInAlbedoTextures(const TextureAlbedoWorkspaceMaterialData* workspace, uint8_t* albedo, uint8_t* emission,
                                    Geo::v128 emissiveRange, int width, int height, Geo::GeoGuid instance, Geo::GeoGuid mesh,
                                    Geo::GeoGuid material, Geo::v128 albedoColour, Geo::v128 emissionColour, Geo::v128,
                                    Geo::v128 emissiveLimit, void* scratch, size_t scratchSize)
{
    if (!workspace || width != workspace->width || height != workspace->height || width < 0 || height < 0)
        return false;
    const size_t texels = size_t(width) * size_t(height);
    if (workspace->texelInstance.size() != texels || !scratch || scratchSize < CalcMaterialGuidsLookupWorkspaceSize(workspace))
        return false;
    if (mesh != Geo::GeoGuid::Invalid || material != Geo::GeoGuid::Invalid)
        return false;
    auto known = std::find(workspace->instances.begin(), workspace->instances.end(), instance);
    if (known == workspace->instances.end())
        return false;
    // texelInstance holds positions in instances, so the GUID is turned into its index once,
    // before the texel loop.
    const int32_t index = int32_t(known - workspace->instances.begin());
    int32_t* matches = static_cast<int32_t*>(scratch);
    size_t count = 0;
    for (size_t t = 0; t < texels; ++t)
        if (workspace->texelInstance[t] == index)
            matches[count++] = int32_t(t);
    if (count == 0)
        return false;
    // NaN fails the comparison and becomes 0; 0.5 becomes 128.
    auto toByte = [](float v) { return uint8_t(v > 0.0f ? std::min(v, 1.0f) * 255.0f + 0.5f : 0.0f); };
    const float limit[3] = {emissiveLimit.x, emissiveLimit.y, emissiveLimit.z};
    float lit[3] = {emissionColour.x, emissionColour.y, emissionColour.z};
    // Infinite or NaN emission becomes 0, and a limit that is zero, negative or NaN switches its
    // channel off.
    for (int k = 0; k < 3; ++k)
        lit[k] = std::isfinite(lit[k]) ? std::min(std::max(lit[k], 0.0f), limit[k] > 0.0f ? limit[k] : 0.0f) : 0.0f;
    uint8_t encoded[4];
    // A range that is not positive falls back to the default, as EncodeRgbm divides by it.
    EncodeRgbm(lit, encoded, emissiveRange.x > 0.0f ? emissiveRange.x : kEmissiveRgbmRange);
    const uint8_t albedoBytes[4] = {toByte(albedoColour.x), toByte(albedoColour.y), toByte(albedoColour.z), toByte(albedoColour.w)};
    for (size_t i = 0; i < count; ++i)
    {
        const size_t t = size_t(matches[i]);
        for (int k = 0; k < 4; ++k)
        {
            if (albedo)
                albedo[t * 4 + k] = albedoBytes[k];
            if (emission)
                emission[t * 4 + k] = encoded[k];
        }
    }
    return true;
}
}  // namespace Enlighten

// What the GI benchmarks build alike: the open-topped room they precompute,
// and lightmap settings that map one system into one atlas.
#pragma once

#include <vector>

#include "External/Enlighten/EnlightenPrecompute.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/GameManager.h"

// An open-topped room of four faces, n x n clusters each.
inline std::vector<Enlighten::PrecomputeQuad> OpenRoom(int n)
{
    return {
        {{-1, 0, -1}, {0, 0, 2}, {2, 0, 0}, n, n},
        {{-1, 0, -1}, {0, 2, 0}, {0, 0, 2}, n, n},
        {{1, 0, -1}, {0, 0, 2}, {0, 2, 0}, n, n},
        {{-1, 0, -1}, {2, 0, 0}, {0, 2, 0}, n, n},
    };
}

// New lightmap settings made the context's, and in the mapping one atlas of
// atlasSize holding the one system (the caller adds its renderers, builds
// the remap tables and gives the settings the mapping).
inline LightmapSettings& MapOneSystem(EnlightenSceneMapping& mapping, int atlasSize, const Geo::GeoGuid& system, const Hash128& data, int renderers)
{
    LightmapSettings* settings = static_cast<LightmapSettings*>(Object::Produce(kLightmapSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = atlasSize;
    mapping.GetSystemAtlases().push_back(atlas);
    EnlightenSystemInformation info;
    info.inputSystemHash = GuidToHash128(system);
    info.radiositySystemHash = data;
    info.rendererSize = renderers;
    mapping.GetSystems().push_back(info);
    return *settings;
}

// The realtime-GI half of the lighting writer, in a file of its own: only the
// binaries that write GI data (the demo builder, the GI tools and their tests)
// link the GI part and its kit, and the probe and lightmap writers beside it
// must not pull them into everything else that links the builder.
#include "Tools/DataFolderBuilder/LightingWriter.h"

#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/MeshRenderer.h"

// Precomputes each system, writes its files and points its renderers and meshes at the result
// while the scene mapping grows. The settings get the mapping only after the last system succeeds.
// On a failure they stay untouched, but files already written and renderers or meshes already set
// keep their changes.
bool WriteRealtimeGI(const std::vector<RealtimeGISystemSpec>& systems, LightmapSettings& settings, const std::string& folder, std::string& error)
{
    EnlightenSceneMapping mapping;
    for (size_t s = 0; s < systems.size(); ++s)
    {
        const RealtimeGISystemSpec& system = systems[s];
        // A power of two shares no bit with the number below it: 64 & 63 is 0 and passes, 96 & 95
        // is 64 and fails. Zero would pass that test too, so it is refused first.
        if (system.atlasSize <= 0 || (system.atlasSize & (system.atlasSize - 1)) != 0 || system.atlasSize > 4096)
        {
            error = "realtime-GI system " + system.name + ": its atlas size " + std::to_string(system.atlasSize) + " is not a power of two up to 4096";
            return false;
        }
        std::vector<GIPrecomputeRenderer> geometry;
        for (const RealtimeGIRendererSpec& renderer : system.renderers)
            geometry.push_back(renderer.geometry);
        GIPrecomputeResult result;
        std::string why;
        if (!PrecomputeGISystem(system.inputSystemHash, geometry, {}, result, why))
        {
            error = "realtime-GI system " + system.name + ": " + why;
            return false;
        }
        const int width = result.system.core.outputWidth, height = result.system.core.outputHeight;
        // Checked before this system's files are written, so a system too large for its atlas
        // leaves none behind.
        if (width > system.atlasSize || height > system.atlasSize)
        {
            error = "realtime-GI system " + system.name + ": its " + std::to_string(width) + " x " + std::to_string(height) +
                    " output texels do not fit its atlas";
            return false;
        }
        if (!WriteSystemFiles(folder, system.radiositySystemHash, result.system))
        {
            error = "realtime-GI system " + system.name + ": cannot write its data files into " + folder;
            return false;
        }
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = system.atlasSize;
        atlas.atlasHash = system.atlasHash;
        atlas.firstSystemId = int(s);
        mapping.GetSystemAtlases().push_back(atlas);
        EnlightenSystemInformation info;
        // The renderer records of all systems lie in one list and a system is a range of it: after
        // a first system of 3 renderers, one of 2 starts at index 3 and gets the size 5 - 3 = 2
        // below.
        info.rendererIndex = unsigned(mapping.GetRenderers().size());
        // Each system has an atlas of its own, pushed in the same turn, so both share the index s.
        info.atlasIndex = int(s);
        info.inputSystemHash = system.inputSystemHash;
        info.radiositySystemHash = system.radiositySystemHash;
        for (size_t r = 0; r < system.renderers.size(); ++r)
        {
            const RealtimeGIRendererSpec& spec = system.renderers[r];
            // Layouts are matched by position: the geometry list was filled in the order of
            // system.renderers.
            const GIPrecomputeRendererLayout& layout = result.renderers[r];
            EnlightenRendererInformation record;
            record.dynamicLightmapSTInSystem = layout.scaleOffsetInSystem;
            record.systemId = int(s);
            record.instanceHash = spec.geometry.instanceHash;
            if (spec.renderer != nullptr)
            {
                record.renderer = PPtr<Object>(spec.rendererInstanceID);
                spec.renderer->SetLightmapIndexRaw(kDynamicLightmap, uint16_t(s));
                // The system sits at the atlas's origin.
                const float a = float(system.atlasSize);
                // Scale in x and y, then offset: in an atlas of 64, a block of 16 x 8 texels at
                // row 32 gives (0.25, 0.125, 0, 0.5).
                spec.renderer->SetLightmapSTNoDirty(Vector4f(layout.width / a, layout.height / a, 0.0f, layout.row / a), kDynamicLightmap);
            }
            if (spec.mesh != nullptr)
            {
                // The UVs are one per vertex, so a mesh with another vertex count cannot take
                // them.
                if (spec.mesh->GetVertexCount() != layout.uvs.size())
                {
                    error = "realtime-GI system " + system.name + ": " + spec.geometry.name + "'s mesh has " +
                            std::to_string(spec.mesh->GetVertexCount()) + " vertices, its geometry " + std::to_string(layout.uvs.size());
                    return false;
                }
                spec.mesh->SetUv(2, layout.uvs.data(), uint32_t(layout.uvs.size()));
            }
            // Recorded even without a renderer object, so the system's range counts all its
            // renderers.
            mapping.GetRenderers().push_back(record);
        }
        info.rendererSize = unsigned(mapping.GetRenderers().size()) - info.rendererIndex;
        mapping.GetSystems().push_back(info);
    }
    // Comes after the last system is appended, so that the tables are built from complete lists.
    mapping.BuildRemapTables();
    settings.SetEnlightenSceneMapping(mapping);
    return true;
}

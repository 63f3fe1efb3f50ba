// vezod-gi-precompute: the realtime-GI data files of a scene's static meshes.
//
//   vezod-gi-precompute [--system NAME] [--cluster-size S] [--atlas N] SCENE.obj GIFOLDER
//
// SCENE.obj holds the static meshes as Wavefront OBJ text: each "o" (or "g")
// starts a renderer, "v" lines give world-space positions and "f" lines
// faces (a face of n corners is the fan of its n - 2 triangles, so a
// four-cornered face is one rectangle). Texture coordinates, normals and
// materials are read past. The meshes are one system ("Scene" unless
// named), whose clusters are S units across (1 by default), in an atlas of N
// texels (32 by default).
//
// The system's six data files go below GIFOLDER (a scene's GI data folder,
// as the player reads it), under a digest of the scene's text and the
// options, and the system, its renderers' blocks of the output and the files
// are printed. Exit status 1 with a message for a scene the precompute
// refuses.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/File.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"
#include "Tools/GIPrecompute/GIPrecompute.h"
#include "Tools/GIPrecompute/GIPrecomputeScene.h"

namespace
{
int Usage()
{
    fprintf(stderr, "usage: vezod-gi-precompute [--system NAME] [--cluster-size S] [--atlas N] SCENE.obj GIFOLDER\n");
    return 2;
}

Hash128 TextHash(const std::string& text)
{
    uint64_t a = 0x6a09e667f3bcc908ull, b = 0xbb67ae8584caa73bull;
    SpookyHash::Hash128(text.data(), text.size(), &a, &b);
    Hash128 h;
    h.hashData.u64[0] = a;
    h.hashData.u64[1] = b;
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string system = "Scene";
    float clusterSize = 1.0f;
    int atlas = 32;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--system" && hasValue)
            system = argv[++i];
        else if (argument == "--cluster-size" && hasValue)
        {
            char* end = nullptr;
            clusterSize = std::strtof(argv[++i], &end);
            if (*end != '\0' || !(clusterSize > 0.0f) || !std::isfinite(clusterSize))
            {
                fprintf(stderr, "vezod-gi-precompute: the cluster size must be a positive number, not \"%s\"\n", argv[i]);
                return 2;
            }
        }
        else if (argument == "--atlas" && hasValue)
        {
            atlas = std::atoi(argv[++i]);
            if (atlas <= 0 || atlas > 4096 || (atlas & (atlas - 1)) != 0)
            {
                fprintf(stderr, "vezod-gi-precompute: the atlas must be a power of two up to 4096, not \"%s\"\n", argv[i]);
                return 2;
            }
        }
        else if (!argument.empty() && argument[0] == '-')
            return Usage();
        else
            positional.push_back(argument);
    }
    if (positional.size() != 2)
        return Usage();
    const std::string& scenePath = positional[0];
    const std::string& folder = positional[1];

    std::ifstream file(scenePath, std::ios::binary);
    if (!file)
    {
        fprintf(stderr, "vezod-gi-precompute: cannot read %s\n", scenePath.c_str());
        return 1;
    }
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string text = contents.str();

    std::vector<GIPrecomputeRenderer> renderers;
    std::string error;
    if (!ReadGIPrecomputeScene(scenePath, text, clusterSize, renderers, error))
    {
        fprintf(stderr, "vezod-gi-precompute: %s\n", error.c_str());
        return 1;
    }
    for (GIPrecomputeRenderer& renderer : renderers)
        renderer.instanceHash = TextHash("gi-precompute renderer " + renderer.name);

    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    StartEngineServicesForTools(false);

    const Hash128 input = TextHash("gi-precompute system " + system);
    // The data files change with the geometry and the cluster size: their
    // hash is a digest of both, so a scene precomputed again with other
    // meshes does not reuse stale files under the same name.
    char options[64];
    snprintf(options, sizeof(options), "\n%.9g\n", double(clusterSize));
    const Hash128 data = TextHash("gi-precompute data " + system + "\n" + options + text);
    GIPrecomputeResult result;
    if (!PrecomputeGISystem(input, renderers, {}, result, error))
    {
        fprintf(stderr, "vezod-gi-precompute: %s\n", error.c_str());
        return 1;
    }
    const Enlighten::RadSystemCore& core = result.system.core;
    if (core.outputWidth > atlas || core.outputHeight > atlas)
    {
        fprintf(stderr, "vezod-gi-precompute: the system's %d x %d output texels do not fit an atlas of %d\n", core.outputWidth, core.outputHeight,
                atlas);
        return 1;
    }
    if (!WriteSystemFiles(folder, data, result.system))
    {
        fprintf(stderr, "vezod-gi-precompute: cannot write the data files into %s\n", folder.c_str());
        return 1;
    }

    printf("System %s: input %s, data %s\n", system.c_str(), Hash128ToString(input).c_str(), Hash128ToString(data).c_str());
    printf("  %d clusters, %zu form factors, %d x %d output texels in an atlas of %d, %zu input points\n", core.numClusters,
           core.formFactors.size(), core.outputWidth, core.outputHeight, atlas, result.system.workspace.points.size());
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        const GIPrecomputeRendererLayout& layout = result.renderers[r];
        const Vector4f& st = layout.scaleOffsetInSystem;
        printf("  Renderer %s: %zu rectangles, %d x %d texels from row %d, scale and offset in the system %.6g %.6g %.6g %.6g\n",
               renderers[r].name.c_str(), layout.quadCount, layout.width, layout.height, layout.row, st.x, st.y, st.z, st.w);
        for (size_t q = layout.firstQuad; q < layout.firstQuad + layout.quadCount; ++q)
            printf("    rectangle %zu: %d x %d clusters\n", q - layout.firstQuad, result.quads[q].clustersU, result.quads[q].clustersV);
    }
    const std::string paths[6] = {GetHashedDataPath<Enlighten::InputWorkspace>(data, -1),
                                  GetHashedDataPath<Enlighten::PrecomputedVisibilityData>(data, -1),
                                  GetHashedDataPath<Enlighten::RadSystemCore>(data, -1),
                                  GetHashedDataPath<Enlighten::TextureAlbedoWorkspaceMaterialData>(data, -1),
                                  GetHashedDataPath<RadiosityNormalTexture>(data, -1),
                                  GetHashedDataPath<ChartMask>(data, -1)};
    for (const std::string& path : paths)
        printf("  File %s\n", path.c_str());
    return 0;
}

// Reads arbitrary bytes as the precompute's scene text (Wavefront OBJ static
// meshes), pairs what it accepts into rectangles and, when the scene is
// small, precomputes it. Whatever is accepted must be consistent: every
// index lies inside its renderer's vertices, every rectangle corner lies
// where its coordinates say, every vertex's lightmap coordinate lies in its
// renderer's block, and the system's texels name its own clusters.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tools/GIPrecompute/GIPrecompute.h"
#include "Tools/GIPrecompute/GIPrecomputeScene.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "GIPrecomputeSceneFuzzer: %s\n", what);
        abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<GIPrecomputeRenderer> renderers;
    std::string error;
    if (!ReadGIPrecomputeScene("fuzz.obj", text, 0.5f, renderers, error))
        return 0;
    size_t rectangles = 0;
    for (GIPrecomputeRenderer& renderer : renderers)
    {
        for (uint32_t index : renderer.triangles)
            Check(index < renderer.positions.size(), "an index past the renderer's vertices");
        std::vector<GIMeshRectangle> found;
        if (!FindMeshRectangles(renderer.positions, renderer.triangles, found, error))
            continue;
        for (const GIMeshRectangle& r : found)
            for (int i = 0; i < 6; ++i)
            {
                Check(r.indices[i] < renderer.positions.size(), "a rectangle names a vertex past the renderer's");
                const Vector3f at = r.origin + r.edgeU * r.st[i].x + r.edgeV * r.st[i].y;
                const Vector3f d = at - renderer.positions[r.indices[i]];
                const float size = Magnitude(r.edgeU) + Magnitude(r.edgeV);
                Check(Magnitude(d) <= 1e-3f * size + 1e-6f || !std::isfinite(size), "a rectangle corner is not where its coordinates say");
            }
        rectangles += found.size();
        // Few clusters each: the form factors grow with their square.
        renderer.clustersU = renderer.clustersV = 2;
    }
    if (rectangles == 0 || rectangles > 16)
        return 0;
    GIPrecomputeResult result;
    if (!PrecomputeGISystem(Hash128(), renderers, {}, result, error))
        return 0;
    const Enlighten::RadSystemCore& core = result.system.core;
    Check(core.texelCluster.size() == size_t(core.outputWidth) * core.outputHeight, "the texel map is not the output's size");
    for (int32_t c : core.texelCluster)
        Check(c >= -1 && c < core.numClusters, "a texel names a cluster the system lacks");
    for (const Enlighten::FormFactor& f : core.formFactors)
        Check(f.target >= 0 && f.target < core.numClusters && std::isfinite(f.value), "a form factor names a cluster the system lacks");
    for (const GIPrecomputeRendererLayout& layout : result.renderers)
        for (const Vector2f& uv : layout.uvs)
            Check(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f, "a vertex lies outside its renderer's block");
    return 0;
}

// Reads arbitrary bytes as each kind of GI data piece, through the same
// readers the player's file reader calls: the engine's normal texture, chart
// mask and visibility block, and the kit's radiosity core, input workspace,
// albedo workspace, probe-set and cube-map cores. The first byte picks the
// kind. A read must stay inside the bytes (the address sanitizer watches an
// allocation of exactly their size), and whatever a reader accepts must be
// consistent: every index it holds lies inside the arrays it came with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "External/Enlighten/EnlightenData.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "GIDataFuzzer: %s\n", what);
        abort();
    }
}

// Touches every byte a reader says it holds, so an overstated size shows.
template<class T>
void Touch(const T* data, size_t count)
{
    volatile uint8_t sum = 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count * sizeof(T); ++i)
        sum = sum + bytes[i];
}

void CheckCore(const Enlighten::RadSystemCore& c)
{
    Check(c.rowStart.size() == size_t(c.numClusters) + 1, "row count");
    for (int i = 0; i < c.numClusters; ++i)
        for (int f = c.rowStart[i]; f < c.rowStart[i + 1]; ++f)
        {
            Check(f >= 0 && size_t(f) < c.formFactors.size(), "form factor index");
            Check(c.formFactors[f].target >= 0 && c.formFactors[f].target < c.numClusters, "form factor target");
        }
    Check(c.texelCluster.size() == size_t(c.outputWidth) * size_t(c.outputHeight), "texel map size");
    for (int32_t t : c.texelCluster)
        Check(t >= -1 && t < c.numClusters, "texel cluster");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    Geo::MemoryStream stream(bytes.data(), bytes.size());
    switch (data[0] % 8)
    {
        case 0:
            if (RadiosityNormalTexture* t = LoadStream<RadiosityNormalTexture>(stream))
            {
                Check(t->width >= 0 && t->height >= 0, "normal texture size");
                Touch(t->texels, size_t(t->width) * size_t(t->height) * 4);
                DeleteRadiosityNormalTexture(t);
            }
            break;
        case 1:
            if (ChartMask* m = LoadStream<ChartMask>(stream))
            {
                if (m->values)
                    Touch(m->values, size_t(m->width) * size_t(m->height));
                m->Release();
            }
            break;
        case 2:
            if (Enlighten::PrecomputedVisibilityData* v = LoadStream<Enlighten::PrecomputedVisibilityData>(stream))
            {
                Touch(v->openness, size_t(v->numPoints) * 6);
                Geo::AlignedFree(v);
            }
            break;
        case 3:
            if (Enlighten::RadSystemCore* c = LoadStream<Enlighten::RadSystemCore>(stream))
            {
                CheckCore(*c);
                Enlighten::DeleteRadSystemCore(c);
            }
            break;
        case 4:
            if (Enlighten::InputWorkspace* w = LoadStream<Enlighten::InputWorkspace>(stream))
            {
                for (const Enlighten::InputPoint& p : w->points)
                    Check(p.cluster >= 0 && p.cluster < w->numClusters, "point cluster");
                Enlighten::DeleteInputWorkspace(w);
            }
            break;
        case 5:
            if (Enlighten::TextureAlbedoWorkspaceMaterialData* a = LoadStream<Enlighten::TextureAlbedoWorkspaceMaterialData>(stream))
            {
                Check(a->texelCluster.size() == size_t(a->width) * size_t(a->height), "albedo map size");
                Enlighten::DeleteTextureAlbedoWorkspaceMaterialData(a);
            }
            break;
        case 6:
            if (Enlighten::RadProbeSetCore* p = LoadStream<Enlighten::RadProbeSetCore>(stream))
            {
                Check(p->probeStart.size() == size_t(p->numProbes) + 1, "probe count");
                for (int i = 0; i < p->numProbes; ++i)
                    for (int w = p->probeStart[i]; w < p->probeStart[i + 1]; ++w)
                        Check(w >= 0 && size_t(w) < p->weights.size() && p->weights[w].system >= 0 &&
                                  size_t(p->weights[w].system) < p->systems.size(),
                              "probe weight");
                Enlighten::DeleteRadProbeSetCore(p);
            }
            break;
        default:
            if (Enlighten::RadCubeMapCore* c = LoadStream<Enlighten::RadCubeMapCore>(stream))
                Enlighten::DeleteRadCubeMapCore(c);
            break;
    }
    return 0;
}

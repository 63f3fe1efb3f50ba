// A software filter of cube maps on 32-bit float texels: mip chains in which
// each level is the previous one convolved with an angular kernel (uniform,
// cone, cosine, Gaussian or cosine power) split into row jobs per face; the
// projection onto spherical harmonics and the irradiance cube rebuilt from it;
// and the repair of the seams between faces (FixupCubeEdges), which the
// cube-map texture's edge smoothing uses.
//
// Faces are in the order +X, -X, +Y, -Y, +Z, -Z. Their edges are numbered 0
// left (u = 0), 1 right (u = s - 1), 2 top (v = 0), 3 bottom (v = s - 1).
#pragma once

#include <cstdint>
#include <vector>

// width x height texels of channels floats, rows one after another.
struct CImageSurface
{
    int m_Width = 0;
    int m_Height = 0;
    int m_NumChannels = 0;
    float* m_ImgData = nullptr;
    bool m_OwnsData = false;

    CImageSurface() = default;
    CImageSurface(const CImageSurface&) = delete;
    CImageSurface& operator=(const CImageSurface&) = delete;
    ~CImageSurface() { Clear(); }

    // Frees the old data and allocates width x height x channels zeroed floats;
    // false (and empty) when they cannot be had.
    bool Init(int width, int height, int channels);
    // A view on caller memory of that shape, which the surface never frees.
    void Wrap(int width, int height, int channels, float* data);
    void Clear();
    float* GetSurfaceTexelPtr(int u, int v) const { return m_ImgData + (static_cast<size_t>(u) + static_cast<size_t>(v) * m_Width) * m_NumChannels; }
};

// Integer minimum and maximum corners; u and v are used, the third stays 0.
struct CBBoxInt32
{
    int32_t m_minCoord[3];
    int32_t m_maxCoord[3];

    CBBoxInt32() { Clear(); }
    void Clear();
    bool Empty() const;
    void Augment(int32_t x, int32_t y, int32_t z);
    void ClampMin(int32_t x, int32_t y, int32_t z);
    void ClampMax(int32_t x, int32_t y, int32_t z);
};

enum CubemapFilterType
{
    kFilterUniform = 0,
    kFilterCone = 1,
    kFilterCosine = 2,
    kFilterGaussian = 3,
    kFilterCosinePower = 4
};

enum CubemapSpecularModel
{
    kSpecularPowerAsGiven = 0,
    kSpecularPowerPlusOne = 1,
    kSpecularPowerQuarter = 2,
    kSpecularPowerQuarterPlusOne = 3
};

enum CubemapFixupType
{
    kFixupNone = 0,
    kFixupPullLinear = 1,
    kFixupPullSmooth = 2,
    kFixupAverageLinear = 3,
    kFixupAverageSmooth = 4,
    kFixupBend = 5,
    kFixupWarp = 6,
    kFixupStretch = 7
};

// What a level's filtering precomputes: the normalizer cube (per texel its unit
// direction and its solid angle) and the angle-weight table indexed by cosine.
struct PrecomputeContext
{
    CImageSurface normalizerFaces[6];
    std::vector<float> angleWeights;
};

struct CubemapgenOptions
{
    int m_FilterType = kFilterCosinePower;
    // Per level: the specular power for the cosine-power filter, else the cone
    // angle in degrees.
    float m_LevelValue[17] = {};
    int m_SpecularModel = kSpecularPowerAsGiven;
    int m_FixupType = kFixupNone;
    int m_FixupWidth = 1;
    int m_FixupFirstLevel = 0;
    int m_MaxFilterExtent = 0;
    float m_FilterExtentScale = 1.0f;
    bool m_UseSolidAngle = true;
    void (*m_ProgressCallback)(float progress, void* userData) = nullptr;
    void* m_ProgressUserData = nullptr;
};

struct ProgressContext
{
    void (*callback)(float progress, void* userData) = nullptr;
    void* userData = nullptr;
    float start = 0.0f;
    float end = 1.0f;
};

// Texel <-> direction.
void TexelCoordToVect(int face, float u, float v, int size, float direction[3], int fixupType);
void VectToTexelCoord(const float direction[3], int size, int& face, int& u, int& v);
float* GetCubeMapTexelPtr(const float direction[3], CImageSurface* faces);
float TexelCoordSolidAngle(int face, float u, float v, int size);
// slerp of unit vectors; an angle of exactly pi gives the zero vector.
void slerp(float result[3], const float a[3], const float b[3], float t);

void BuildNormalizerSolidAngleCubemap(int size, CImageSurface* faces, int fixupType);
void BuildAngleWeightLUT(std::vector<float>& table, int length, int filterType, float angleDegrees);
void PrecomputeFilterLookupTables(PrecomputeContext& context, int filterType, int sourceSize, float coneAngle, int fixupType);

// The per-face boxes of source texels within `extent` texels of a direction.
void ClearFilterExtents(CBBoxInt32* boxes);
void DetermineFilterExtents(const float direction[3], int sourceSize, int extent, CBBoxInt32* boxes);

// One level: the destination faces from the source faces.
void FilterCubeSurfaces(CImageSurface* source, CImageSurface* destination, float coneAngle, int filterType, bool useSolidAngle, float specularPower,
                        int specularModel, int fixupType, int maxFilterExtent, float filterExtentScale, PrecomputeContext& context,
                        const ProgressContext* progress);
// destination holds six faces per level, level after level, sized by the caller.
void FilterCubeMapMipChain(CImageSurface* source, CImageSurface* destination, int levelCount, const CubemapgenOptions& options);

// The 25 real basis functions of bands 0 to 4 at a unit direction.
void EvalSHBasis(const float direction[3], double basis[25]);
void SHFilterCubeMap(CImageSurface* source, CImageSurface* destination, bool useSolidAngle, int fixupType, PrecomputeContext& context);

// Blends the seams of six equal square faces in place: corners averaged, edge
// texels averaged with their neighbours, and with the pull and average types
// the texels up to min(width, size / 2) - 1 inward moved toward them.
void FixupCubeEdges(CImageSurface* faces, int fixupType, int fixupWidth);

// The texels of six equal square faces within `m_Band` texels of a border
// (bands up to half the face; a band of half the face holds the whole face),
// all that the seam repair reads or writes for a fix-up width up to the band.
// Per face, row after row: the top and bottom `m_Band` rows whole and, of the
// rows between, the first and last `m_Band` texels; `m_NumChannels` floats a
// texel; TexelCount texels.
struct CubeFaceBands
{
    int m_Size = 0;
    int m_Band = 1;
    int m_NumChannels = 0;
    float* m_Faces[6] = {};

    // The band the repair of a fix-up width needs at a face size.
    static int BandFor(int size, int fixupWidth);
    static size_t TexelCount(int size, int band);
    // (u, v) must lie within the band.
    float* GetTexelPtr(int face, int u, int v) const
    {
        const size_t top = static_cast<size_t>(m_Band) * m_Size;
        size_t index;
        if (v < m_Band)
            index = static_cast<size_t>(v) * m_Size + u;
        else if (v < m_Size - m_Band)
            index = top + static_cast<size_t>(v - m_Band) * 2 * m_Band + (u < m_Band ? u : u - m_Size + 2 * m_Band);
        else
            index = top + static_cast<size_t>(m_Size - 2 * m_Band) * 2 * m_Band + static_cast<size_t>(v - m_Size + m_Band) * m_Size + u;
        return m_Faces[face] + index * m_NumChannels;
    }
};

// FixupCubeEdges on the faces' bands: the same texels end with the same values.
void FixupCubeEdges(const CubeFaceBands& faces, int fixupType, int fixupWidth);

// Billboard geometry of the particle system renderer: the 52-byte vertex the
// quads are written in, the per-draw constants, the four quad render modes,
// and the in-place sort that orders particles by depth or age before drawing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class ParticleSystemParticles;
struct ParticleSystemParticlesTempData;

enum ParticleSystemRenderMode : int32_t
{
    kRenderBillboard = 0,
    kRenderStretched = 1,
    kRenderHorizontalBillboard = 2,
    kRenderVerticalBillboard = 3,
    kRenderMesh = 4
};

enum ParticleSystemSortMode : int32_t
{
    kSortNone = 0,
    kSortByDistance = 1,
    kSortOldestOnTop = 2,
    kSortYoungestOnTop = 3
};

// The renderer's settings, in the order geometry generation reads them.
struct ParticleSystemRendererData
{
    int32_t m_RenderMode = kRenderBillboard;
    int32_t m_SortMode = kSortNone;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
};

// Channel mask 0x8F: position, normal, colour, texture coordinate 0 and the
// tangent channel, which carries the next sheet frame and the blend.
struct ParticleSystemVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float nextFrame[4];
};
static_assert(sizeof(ParticleSystemVertex) == 52, "the particle vertex is 52 bytes");
constexpr uint32_t gParticleVertexFormat = 0x8F;
constexpr int kMaxBillboardParticlesPerChunk = 5333;
constexpr float kParticleBillboardCornerFactor = 0.70710677f;

struct ParticleSystemGeomConstInputData
{
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_LocalToWorld;
    Matrix4x4f m_ModelView;
    Matrix4x4f m_ViewToWorld;
    // In view space; a caller that sets none draws as from a camera at rest.
    Vector3f m_CameraVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t m_NumTilesX = 1;
    int32_t m_NumTilesY = 1;
    float m_MaxPlaneScale = 0.0f;
    float m_MaxOrthoSize = 0.0f;
    float m_NumTiles = 1.0f;
    float m_AnimUScale = 1.0f;
    float m_AnimVScale = 1.0f;
    Vector3f m_XSpan;
    Vector3f m_YSpan;
    bool m_UsesSheetIndex = false;
    float m_BentNormalFactor = 0.0f;
    Vector3f m_BentNormalVector;

    // The matrices and the tile scales; the spans and bent normals stay as
    // set by the caller.
    void SetMatrices(const Matrix4x4f& view, const Matrix4x4f& localToWorld);
    void SetTiles(int tilesX, int tilesY);
    // The quad axes and bent normals of the render mode from the view
    // matrix and the renderer's normal direction.
    void SetSpansAndNormals(int renderMode, float normalDirection);
};

// Writes (end - begin) x 4 vertices for render modes 0-3; any other mode
// writes nothing and answers false.
bool GenerateParticleGeometry(int renderMode, ParticleSystemVertex* out, const ParticleSystemGeomConstInputData& constants,
                              const ParticleSystemRendererData& data, const ParticleSystemParticles& particles,
                              const ParticleSystemParticlesTempData& temp, size_t begin, size_t end);

struct ParticleSort
{
    uint32_t index;
    uint32_t key;
    static bool CompareValue(const ParticleSort& left, const ParticleSort& right) { return left.key > right.key; }
};

// Fills index and key for every particle of sort modes 1-3 and answers the
// count; other modes fill nothing and answer 0.
size_t GenerateSortIndices(ParticleSort* out, const Vector3f& planeNormal, float planeDistance, const ParticleSystemParticles& particles,
                           int sortMode);
// Sorts the particles in place, farthest from the matrix's view plane first
// (mode 1) or by age (modes 2, 3); other modes keep storage order. With
// moveTempData the temp colour, size and sheet arrays move along.
void Sort(const Matrix4x4f& matrix, ParticleSystemParticles& particles, int sortMode, ParticleSystemParticlesTempData* temp,
          bool moveTempData);

// The legacy particle renderer (class 26): draws the particles of the legacy
// emitter on its game object as one chunk of view-space quads, camera-facing,
// sorted, stretched, horizontal or vertical, with an optional texture sheet
// whose frame follows each particle's remaining life, and keeps the
// renderer's bounds from the emitter's particle bounds.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Particles/Legacy/LegacyParticles.h"
#include "Runtime/Renderers/Renderer.h"

class Camera;
class ParticleEmitter;

enum ParticleRenderMode : int32_t
{
    kParticleBillboard = 0,
    kParticleScreenStretch = 1,
    kParticleSortedBillboard = 2,
    kParticleVelocityStretch = 3,
    kParticleHorizontalQuad = 4,
    kParticleVerticalQuad = 5
};

// The vertex written into the dynamic buffer, in view space.
struct LegacyParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(LegacyParticleVertex) == 36, "the legacy particle vertex is 36 bytes");
// Position, normal, colour and the first texture coordinate.
constexpr uint32_t kLegacyParticleVertexFormat = 0xF;

struct UVAnimation
{
    int xTile = 1;
    int yTile = 1;
    float cycles = 1.0f;
};

class ParticleRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(ParticleRenderer, Renderer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleRenderer() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The most frames a texture sheet gets (a 1024 x 1024 sheet); a sheet of
    // more tiles is drawn as one frame, with an error.
    static constexpr int kMaxUVFrames = 1 << 20;

    void UpdateParticleRenderer() { UpdateManagerState(true); }
    void GenerateUVFrames();
    void SetUVAnimationXTile(int value);
    void SetUVAnimationYTile(int value);
    void SetUVAnimationCycles(float value);
    void SetUVFrames(const RectT<float>* frames, int count);
    int GetNumUVFrames() const { return m_NumUVFrames; }
    const RectT<float>* GetUVFrames() const { return m_UVFrames; }
    const UVAnimation& GetUVAnimation() const { return m_UVAnimation; }

    // The far-to-near order of the sorted mode: a stable sort by the key, the
    // order the classic neighbour-swapping walk gives, in n log n. The keys
    // are the view-space depths; NaN keys count as nearest.
    static void SortParticlesByKey(ParticleArray& particles, float* keys);
    // Writes the quads of every particle (count × 4 vertices); answers false
    // (nothing written) for render modes outside 0-5.
    bool BuildQuads(const ParticleEmitter& emitter, const Matrix4x4f& modelView, const Vector3f& cameraVelocity, const Vector3f& cameraForward,
                    float orthoLimit, float planeLimit, LegacyParticleVertex* out) const;

    int32_t m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;

protected:
    void ThreadedCleanup();

private:
    void AdjustBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& box) const;
    ParticleEmitter* GetEmitter() const;
    void FreeUVFrames();

    UVAnimation m_UVAnimation;
    int m_NumUVFrames;
    RectT<float>* m_UVFrames;
};

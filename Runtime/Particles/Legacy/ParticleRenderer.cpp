/*
 * Turns the particles of the emitter on the same game object into view-space quads and draws them.
 * UpdateRenderer lets the emitter's particle count decide visibility and marks the bounds for
 * recomputing, and UpdateTransformInfo rebuilds them from the emitter's own box. Render takes
 * matrices and size limits from the current camera, reorders the emitter's particles in place for
 * the sorted mode, has BuildQuads fill a dynamic vertex chunk and draws it under an identity view
 * matrix. The frame rectangles are derived data: they are rebuilt from the tile counts on load and
 * on tile changes, or replaced by SetUVFrames.
 */
#include "Runtime/Particles/Legacy/ParticleRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(ParticleRenderer, kObjectClassFlagsNone)

void RegisterClass_ParticleRenderer()
{
    RegisterInitializeClassCallback(kParticleRendererClassID, &ParticleRenderer::RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
// Half the square root of 2, the distance from the centre of a unit square to its corner.
constexpr float kHalfSqrt2 = 0.70710677f;

// The stored block "UV Animation".
struct UVAnimationTransfer
{
    // Held by reference, so reading the block fills the renderer's own m_UVAnimation directly.
    UVAnimation& value;
    static constexpr bool AllowTransferOptimization() { return false; }
    static const char* GetTypeString() { return "UVAnimation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.xTile, "x Tile", kLegacyHiddenFlag);
        transfer.Transfer(value.yTile, "y Tile", kLegacyHiddenFlag);
        transfer.Transfer(value.cycles, "cycles", kLegacyHiddenFlag);
    }
};

// The size limit of a view depth z: half of min(z × plane + ortho, size); a
// NaN limit gives the size, and a negative one is kept.
struct SizeLimit
{
    // Render leaves at least one of the two at 0: an orthographic camera uses ortho alone, the
    // same limit at any depth, and a perspective camera uses plane alone.
    float ortho;
    float plane;
    float HalfSize(float z, float size) const
    {
        // Depths in front of the camera are negative in view space, and so is plane, which makes
        // the product positive. With plane -0.25 and z -10 the limit is 2.5: a particle of size 4
        // gets the half size 1.25, one of size 1 keeps 0.5.
        const float limit = z * plane + ortho;
        return 0.5f * (limit < size ? limit : size);
    }
};

}  // namespace

ParticleRenderer::ParticleRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererLegacyParticle, label, mode),
      m_StretchParticles(kParticleBillboard),
      m_LengthScale(2.0f),
      m_VelocityScale(0.0f),
      m_MaxParticleSize(0.25f),
      m_CameraVelocityScale(0.0f),
      m_NumUVFrames(0),
      m_UVFrames(nullptr)
{
    // Starts hidden; UpdateRenderer shows it once the emitter has particles.
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer()
{
    ThreadedCleanup();
}

void ParticleRenderer::ThreadedCleanup()
{
    FreeUVFrames();
}

// Pointer and count are cleared together, because BuildQuads tests only the count before it reads
// the array. Clearing the pointer also makes a second call harmless, as when cleanup follows an
// earlier release.
void ParticleRenderer::FreeUVFrames()
{
    if (m_UVFrames != nullptr)
        VEZOD_FREE(kMemParticles, m_UVFrames);
    m_UVFrames = nullptr;
    m_NumUVFrames = 0;
}

template<class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields below hold no object references, so a pass that only remaps references is done
    // after the base class.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kLegacyHiddenFlag);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kLegacyHiddenFlag);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // Data older than version 2 holds a single tile count. It goes into xTile, while yTile and
    // cycles keep the values they already have.
    if (!transfer.IsCurrentVersion())
        transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
    else
    {
        UVAnimationTransfer block{m_UVAnimation};
        transfer.Transfer(block, "UV Animation", kLegacyHiddenFlag);
    }
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The rectangles are not serialized, so they are rebuilt from the loaded tile counts. Any set
    // given through SetUVFrames is replaced here.
    GenerateUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated comparison also catches NaN, which fails every ordered comparison and so becomes
    // 0. The cycles below are treated in the same way.
    m_MaxParticleSize = !(m_MaxParticleSize > 0.0f) ? 0.0f : m_MaxParticleSize;
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    m_UVAnimation.cycles = !(m_UVAnimation.cycles > 0.0f) ? 0.0f : m_UVAnimation.cycles;
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    // The same defaults as in the constructor; the two lists have to be changed together.
    m_StretchParticles = kParticleBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_CameraVelocityScale = 0.0f;
    m_UVAnimation = UVAnimation();
}

// Rebuilds the frame rectangles from the tile counts. When it ends without an array, for a 1 x 1
// sheet or one over the bound, m_NumUVFrames is 0 and BuildQuads maps the whole texture onto each
// quad.
void ParticleRenderer::GenerateUVFrames()
{
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    FreeUVFrames();
    // Both counts come from files and scripts. A sheet of more frames than the
    // bound would cost its rectangles' memory (16 bytes a frame) and a fill of
    // them at every load for frames no texture can show apart: it draws as a
    // single frame, and says so.
    const int64_t n = int64_t(m_UVAnimation.xTile) * int64_t(m_UVAnimation.yTile);
    // The product is taken in 64 bits because two large counts overflow an int: 65536 x 65536
    // would come out as 0 in 32 bits and slip past the bound below.
    if (n == 1)
        return;
    if (n > kMaxUVFrames)
    {
        DebugStringToFile(Format("The particle renderer's texture sheet of %d x %d tiles has more than %d frames; it is drawn as one frame.",
                                 m_UVAnimation.xTile, m_UVAnimation.yTile, kMaxUVFrames)
                              .c_str(),
                          0, __FILE__, __LINE__, kError, GetInstanceID());
        return;
    }
    m_UVFrames = static_cast<RectT<float>*>(VEZOD_MALLOC_ALIGNED(kMemParticles, sizeof(RectT<float>) * size_t(n), 16));
    m_NumUVFrames = static_cast<int>(n);
    const int x = m_UVAnimation.xTile;
    const float w = 1.0f / static_cast<float>(x), h = 1.0f / static_cast<float>(m_UVAnimation.yTile);
    // Frames run left to right and then down from the top row; v grows upwards, hence the
    // subtraction from 1. In a 4 x 2 sheet w is 0.25 and h is 0.5, so frame 5 has column 1 and row
    // 1 and starts at (0.25, 0).
    for (int i = 0; i < m_NumUVFrames; ++i)
        m_UVFrames[i] = RectT<float>(static_cast<float>(i % x) * w, 1.0f - h - static_cast<float>(i / x) * h, w, h);
}

void ParticleRenderer::SetUVAnimationXTile(int value)
{
    // Clamped before the comparison, so setting 0 on a sheet one tile wide changes nothing. An
    // unchanged count returns early and keeps frames given through SetUVFrames; a new count
    // replaces them.
    value = std::max(value, 1);
    if (value == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = value;
    GenerateUVFrames();
}

void ParticleRenderer::SetUVAnimationYTile(int value)
{
    value = std::max(value, 1);
    if (value == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = value;
    GenerateUVFrames();
}

void ParticleRenderer::SetUVAnimationCycles(float value)
{
    // No rebuild is needed, since the cycles do not shape the rectangles; BuildQuads reads them at
    // each draw.
    m_UVAnimation.cycles = value < 0.0f ? 0.0f : value;
}

// Replaces the generated rectangles with a copy of the caller's and leaves the tile counts alone.
// The old array is freed before the copy, so frames must not point into it. A null pointer or a
// count of 0 or less leaves no frames, which shows the whole texture.
void ParticleRenderer::SetUVFrames(const RectT<float>* frames, int count)
{
    FreeUVFrames();
    if (count <= 0 || frames == nullptr)
        return;
    m_UVFrames = static_cast<RectT<float>*>(VEZOD_MALLOC_ALIGNED(kMemParticles, sizeof(RectT<float>) * size_t(count), 16));
    memcpy(m_UVFrames, frames, sizeof(RectT<float>) * size_t(count));
    m_NumUVFrames = count;
}

// Looked up on every call rather than cached, so callers have to handle null each time: there is
// none when the renderer is detached or its object has no emitter.
ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    return IsAttached() ? static_cast<ParticleEmitter*>(GetGameObject().QueryComponentImplementation(kParticleEmitterClassID)) : nullptr;
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        const bool hasParticles = emitter->GetParticleCount() != 0;
        SetVisible(hasParticles);
        // Particles move between updates, so the bounds are marked stale each time there are some
        // to draw.
        if (hasParticles)
            BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Super::UpdateRenderer();
}

// Grows the box by each particle's tail end, using the stretch formula of BuildQuads. With
// velocity (3, 4, 0), size 1, length scale 2 and velocity scale 0, the speed is 5 and k is 0.4, so
// the tail lies (1.2, 1.6, 0) behind the particle, a length of 2.
void ParticleRenderer::AdjustBoundsForStretch(const ParticleEmitter& emitter, MinMaxAABB& box) const
{
    for (const Particle& p : emitter.GetParticles())
    {
        // Near-zero speeds are skipped to keep the division below finite; the negated test skips
        // NaN speeds as well.
        const float speed2 = SqrMagnitude(p.velocity);
        if (!(speed2 > Vector3f::epsilon))
            continue;
        const float k = m_VelocityScale + m_LengthScale * p.size / std::sqrt(speed2);
        box.Encapsulate(p.position - p.velocity * k);
    }
}

void ParticleRenderer::UpdateTransformInfo()
{
    Transform& transform = *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
    if (m_TransformDirty)
        m_TransformInfo.transformType = transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
    {
        // With no emitter there is nothing to enclose, so both boxes shrink to a point at the
        // origin.
        m_TransformInfo.localAABB = m_TransformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    MinMaxAABB box = emitter->GetPrivateInfo().aabb;
    if (m_StretchParticles == kParticleVelocityStretch)
        AdjustBoundsForStretch(*emitter, box);
    // Half the diagonal of a square whose side is m_MaxParticleSize: 0.25 pads each face by about
    // 0.177.
    const float pad = m_MaxParticleSize * kHalfSqrt2;
    box.m_Min -= Vector3f(pad, pad, pad);
    box.m_Max += Vector3f(pad, pad, pad);
    const AABB centred(box);
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    // The emitter's box is in the space its particles are simulated in, so that one is stored as
    // it is and the other derived. Only position and rotation take part, in line with the unscaled
    // matrix Render uses.
    if (emitter->GetPrivateInfo().useWorldSpace)
    {
        m_TransformInfo.worldAABB = centred;
        InverseTransformAABB(centred, position, rotation, m_TransformInfo.localAABB);
    }
    else
    {
        m_TransformInfo.localAABB = centred;
        TransformAABB(centred, position, rotation, m_TransformInfo.worldAABB);
    }
}

// Sorts particles by ascending key and leaves keys in the same new order. Depths in front of the
// camera are negative, so ascending means farthest first, which blending needs.
void ParticleRenderer::SortParticlesByKey(ParticleArray& particles, float* keys)
{
    const size_t count = particles.size();
    if (count < 2)
        return;
    // Each key becomes an unsigned word in the same order (NaN as +infinity,
    // -0 as +0, so equal keys stay equal), with the particle's index below
    // it: the index breaks ties, so an unstable sort of the words gives the
    // stable order, and sorts one 64-bit word per particle.
    static std::vector<uint64_t> s_Order;
    // Both buffers outlive the call to save allocations, so two calls must not run at the same
    // time.
    static ParticleArray s_Sorted(kMemParticles);
    s_Order.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Adding 0.0f is what turns -0 into +0; otherwise the two zeros would get different words
        // and be ordered by sign instead of by index.
        float key = std::isnan(keys[i]) ? std::numeric_limits<float>::infinity() : keys[i] + 0.0f;
        uint32_t bits;
        memcpy(&bits, &key, sizeof(bits));
        // Inverting negative values reverses their order and setting the top bit puts the others
        // above them. -2 becomes 0x3FFFFFFF, -1 becomes 0x407FFFFF and 1 becomes 0xBF800000, which
        // compare correctly as unsigned numbers.
        bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
        s_Order[i] = (uint64_t(bits) << 32) | uint64_t(i);
    }
    std::sort(s_Order.begin(), s_Order.end());
    // Gathered into a second store of the same capacity that then takes the
    // first one's place, so the particles are copied once.
    s_Sorted.reserve(particles.capacity());
    // The contents can stay uninitialized because the loop below writes every element.
    s_Sorted.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        s_Sorted[i] = particles[static_cast<uint32_t>(s_Order[i])];
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t bits = static_cast<uint32_t>(s_Order[i] >> 32);
        // Undoes the mapping above: a set top bit marks a value that was not negative. NaN keys
        // come back as +infinity.
        bits = (bits & 0x80000000u) != 0 ? bits & 0x7FFFFFFFu : ~bits;
        memcpy(&keys[i], &bits, sizeof(bits));
    }
    // s_Sorted is left with the old store, which the next call reuses.
    particles.swap(s_Sorted);
}

// Fills out with four view-space vertices per particle, so it must have room for that many. M
// takes particle space to view space, and C is the camera velocity in particle space, where it can
// be subtracted from particle velocities.
bool ParticleRenderer::BuildQuads(const ParticleEmitter& emitter, const Matrix4x4f& M, const Vector3f& C, const Vector3f& cameraForward,
                                  float orthoLimit, float planeLimit, LegacyParticleVertex* out) const
{
    const int mode = m_StretchParticles;
    if (mode < kParticleBillboard || mode > kParticleVerticalQuad)
        return false;
    const SizeLimit limit{orthoLimit, planeLimit};
    Vector3f U(1, 0, 0), W(0, 0, 1);
    if (mode == kParticleVerticalQuad)
    {
        // Perpendicular to the view direction within the ground plane: looking along +z gives (1,
        // 0, 0). Looking straight up or down leaves no such direction, so U becomes zero and the
        // quads collapse instead of dividing by zero.
        const Vector3f side(cameraForward.z, 0.0f, -cameraForward.x);
        const float length = Magnitude(side);
        U = length > 0.00001f ? side / length : Vector3f(0, 0, 0);
        W = Vector3f(0, 1, 0);
    }
    // A stored cycle count of any size keeps the frame count in the int
    // range (past it the frame index only wraps the sooner); NaN shows the
    // first frame.
    int frameCount = 0;
    if (m_NumUVFrames > 0)
    {
        const float frames = static_cast<float>(m_NumUVFrames) * m_UVAnimation.cycles;
        // Only NaN differs from itself. The upper test uses 2147483648 because a float cannot hold
        // the largest int exactly, and converting a float outside the int range is undefined.
        frameCount = !(frames == frames)               ? 0
                     : frames >= 2147483648.0f         ? std::numeric_limits<int>::max()
                     : frames <= -2147483648.0f        ? std::numeric_limits<int>::min()
                                                       : static_cast<int>(frames);
    }
    const bool swap = gGraphicsCaps.needsToSwizzleVertexColors;
    bool rotated = false;
    const ParticleArray& particles = emitter.GetParticles();
    for (size_t i = 0; i < particles.size(); ++i)
    {
        const Particle& p = particles[i];
        const float s = p.size;
        Vector3f corner[4];
        const Vector3f center = M.MultiplyPoint3(p.position);
        if (mode == kParticleBillboard || mode == kParticleSortedBillboard)
        {
            const float hs = limit.HalfSize(center.z, s);
            rotated = rotated || p.rotation != 0.0f;
            const float sa = rotated ? std::sin(p.rotation) : 0.0f, ca = rotated ? std::cos(p.rotation) : 1.0f;
            // d0 and d1 lead to the top-left and top-right corners, and their negatives to the
            // opposite ones. Unrotated with hs 0.5 they are (-0.5, 0.5) and (0.5, 0.5). A quarter
            // turn makes d0 (0.5, 0.5), so positive rotation runs clockwise on screen.
            const Vector3f d0(hs * (sa - ca), hs * (sa + ca), 0.0f), d1(hs * (sa + ca), hs * (ca - sa), 0.0f);
            corner[0] = center + d0;
            corner[1] = center + d1;
            corner[2] = center - d0;
            corner[3] = center - d1;
        }
        else if (mode == kParticleScreenStretch || mode == kParticleVelocityStretch)
        {
            const Vector3f v = p.velocity - C * m_CameraVelocityScale;
            const float speed2 = SqrMagnitude(v);
            // Scaling v by k gives a streak of speed times m_VelocityScale plus size times
            // m_LengthScale. A particle that is almost still gets 0, which avoids dividing by a
            // vanishing speed.
            const float k = speed2 > 0.00001f ? m_VelocityScale + m_LengthScale * s / std::sqrt(speed2) : 0.0f;
            if (mode == kParticleScreenStretch)
            {
                const Vector3f tail = M.MultiplyPoint3(p.position + v * k);
                float dx = tail.x - center.x, dy = tail.y - center.y;
                // When both ends nearly coincide on screen there is no direction to follow; the x
                // axis stands in so that the division by length stays valid.
                if (dx * dx + dy * dy < 0.00001f)
                    dx = 1.0f, dy = 0.0f;
                const float length = std::sqrt(dx * dx + dy * dy);
                const float hs = limit.HalfSize(tail.z, s);
                // The streak's screen direction turned by 90 degrees and scaled to hs: for (3, 4)
                // and hs 0.5 it is (-0.4, 0.3).
                const Vector3f n(-dy / length * hs, dx / length * hs, 0.0f);
                corner[0] = center + n;
                corner[1] = tail + n;
                corner[2] = tail - n;
                corner[3] = center - n;
            }
            else
            {
                const Vector3f A = center, B = M.MultiplyPoint3(p.position - v * k);
                // The x and y parts of the cross product of B and A. The eye is the origin of view
                // space, so the product is perpendicular to the plane through the eye and both
                // ends, which turns the streak's width towards a perspective camera. It is zero
                // when the ends line up with the eye, and the quad then collapses.
                Vector3f side(B.y * A.z - B.z * A.y, A.x * B.z - B.x * A.z, 0.0f);
                const float length = Magnitude(side);
                side = length > 0.0f ? side * (limit.HalfSize(B.z, s) / length) : Vector3f(0, 0, 0);
                corner[0] = A + side;
                corner[1] = B + side;
                corner[2] = B - side;
                corner[3] = A - side;
            }
        }
        else
        {
            rotated = rotated || p.rotation != 0.0f;
            Vector3f local[4];
            if (!rotated)
            {
                const float hs = limit.HalfSize(center.z - kHalfSqrt2 * s, s);
                local[0] = p.position + (W - U) * hs;
                local[1] = p.position + (U + W) * hs;
                local[2] = p.position + (U - W) * hs;
                local[3] = p.position - (U + W) * hs;
            }
            else
            {
                const float hs = limit.HalfSize(center.z, s);
                const float sa = std::sin(p.rotation), ca = std::cos(p.rotation);
                const Vector3f e0 = (U * ca + W * sa) * hs, e1 = (W * ca - U * sa) * hs;
                local[0] = p.position + e0;
                local[1] = p.position + e1;
                local[2] = p.position - e0;
                local[3] = p.position - e1;
            }
            // These quads are built in particle space and transformed afterwards, so they keep
            // their orientation there instead of turning with the camera.
            for (int c = 0; c < 4; ++c)
                corner[c] = M.MultiplyPoint3(local[c]);
        }

        RectT<float> uv(0.0f, 0.0f, 1.0f, 1.0f);
        if (m_NumUVFrames > 0)
        {
            // The negated clamp sends a NaN life ratio (start energy 0) to
            // the first frame.
            const float ratio = p.energy / p.startEnergy;
            const float t = 1.0f - (!(ratio > 0.0f) ? 0.0f : std::min(ratio, 1.0f));
            // With 16 frames and 2 cycles frameCount is 32; a particle with a quarter of its
            // energy left has t 0.75, giving 24, which wraps to frame 8. The step through int64_t
            // keeps a negative product defined before it becomes unsigned.
            const uint32_t frame = static_cast<uint32_t>(static_cast<int64_t>(t * static_cast<float>(frameCount))) % uint32_t(m_NumUVFrames);
            uv = m_UVFrames[frame];
        }
        const ColorRGBA32 color = swap ? ColorRGBA32(p.color.b, p.color.g, p.color.r, p.color.a) : p.color;
        // Listed in corner order: top-left, top-right, bottom-right, bottom-left. The corners of
        // every mode above have to keep to this order.
        const float us[4] = {uv.x, uv.x + uv.width, uv.x + uv.width, uv.x};
        const float vs[4] = {uv.y + uv.height, uv.y + uv.height, uv.y, uv.y};
        for (int c = 0; c < 4; ++c)
        {
            LegacyParticleVertex& vertex = out[i * 4 + c];
            vertex.position = corner[c];
            vertex.normal = Vector3f(0, 0, 1);
            vertex.color = color;
            vertex.u = us[c];
            vertex.v = vs[c];
        }
    }
    return true;
}

void ParticleRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr || !camera->IsAttached())
        return;
    GfxDevice& device = *GetGfxDevice();
    const Matrix4x4f view = device.GetViewMatrix();
    const bool worldSpace = emitter->GetPrivateInfo().useWorldSpace;
    Transform& transform = *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
    Matrix4x4f modelView = view;
    Vector3f cameraVelocity = camera->GetVelocity();
    if (!worldSpace)
    {
        // For a local-space emitter the camera velocity is turned into local space too, since
        // BuildQuads subtracts it from local particle velocities.
        modelView = view * transform.GetLocalToWorldMatrixNoScale();
        cameraVelocity = transform.InverseTransformDirection(cameraVelocity);
    }
    Transform& cameraTransform = *static_cast<Transform*>(camera->GetGameObject().QueryComponentTransform());
    Matrix3x3f cameraRotation;
    QuaternionToMatrix(cameraTransform.GetRotation(), cameraRotation);
    const Vector3f cameraForward = cameraRotation.MultiplyVector3(Vector3f(0, 0, 1));

    const float farWidth = camera->CalculateFarPlaneWorldSpaceLength();
    float ortho = 0.0f, plane = 0.0f;
    // m_MaxParticleSize is a fraction of the view's extent. In perspective that extent grows
    // linearly with depth: a far plane at 1000 with length 1000 and a fraction of 0.25 gives a
    // plane of -0.25, hence a limit of 2.5 at depth 10.
    if (camera->GetOrthographic())
        ortho = farWidth * m_MaxParticleSize;
    else
        plane = -farWidth * m_MaxParticleSize / camera->GetFar();

    if (m_StretchParticles == kParticleSortedBillboard)
    {
        ParticleArray& particles = emitter->GetParticles();
        std::vector<float> keys(particles.size());
        // The translation is left out of the depth; it would shift every key by the same amount
        // and leave the order as it is.
        for (size_t i = 0; i < particles.size(); ++i)
            keys[i] = modelView.MultiplyVector3(particles[i].position).z;
        SortParticlesByKey(particles, keys.data());
    }
    // Checked before a chunk is requested, so BuildQuads cannot refuse the mode below and its
    // result need not be tested.
    if (m_StretchParticles < kParticleBillboard || m_StretchParticles > kParticleVerticalQuad)
        return;

    const uint32_t count = emitter->GetParticleCount();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(sizeof(LegacyParticleVertex), count * 4, 0, kPrimitiveQuads, &chunk))
        return;
    BuildQuads(*emitter, modelView, cameraVelocity, cameraForward, ortho, plane, static_cast<LegacyParticleVertex*>(chunk.vbPtr));
    vbo.ReleaseChunk(chunk, count * 4, 0);
    // The vertices are already in view space, so the view matrix must not be applied again. The
    // saved one is put back after the draw for whatever renders next.
    device.SetViewMatrix(Matrix4x4f::identity);
    if (m_CustomProperties != nullptr)
        device.SetMaterialProperties(*m_CustomProperties);
    VertexDeclaration* declaration =
        GetMeshVertexFormatManager().GetDefault(kLegacyParticleVertexFormat)->GetVertexDeclaration(channels.GetSourceMap());
    vbo.DrawChunk(chunk, channels, declaration);
    device.SetViewMatrix(view);
}

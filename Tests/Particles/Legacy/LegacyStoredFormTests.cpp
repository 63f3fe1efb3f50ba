// Hostile stored data for the six legacy components: the fields each class
// stores are overwritten with random bytes and special values (NaN, infinities,
// negative and huge numbers), read back through the streamed reader over an
// allocation of exactly the stored bytes, and the effect then runs frames,
// draws quads and sorts. Whatever was read, nothing may read outside the data
// or the sheet, the store never holds more than 16,250 particles, and the
// renderer's frame list matches its tile counts.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/BitField.h"
#include "Tests/Particles/Legacy/LegacyParticleTestSupport.h"
#include "Tests/Player/Support/PlayerTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class LegacyStoredFormTest : public LegacyParticleTest
{
};

// Overwrites [begin, end) of the bytes: random words, half of them replaced by
// a special float or integer.
void Scramble(std::vector<uint8_t>& bytes, size_t begin, size_t end, Rand& rand)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const uint32_t specials[] = {0u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu};
    const float floats[] = {nan, inf, -inf, -1.0f, 1e30f, -1e30f, 1e-38f, 16251.0f, 65536.0f};
    for (size_t i = begin; i + 4 <= end; i += 4)
    {
        uint32_t word = rand.Get();
        const uint32_t pick = rand.Get() % 4;
        if (pick == 0)
            memcpy(&word, &floats[rand.Get() % 9], 4);
        else if (pick == 1)
            word = specials[rand.Get() % 4];
        memcpy(bytes.data() + i, &word, 4);
    }
}
}  // namespace

TEST_F(LegacyStoredFormTest, HostileFieldsReadAndRunSafely)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const uint16_t indices[] = {0, 1, 2};
    mesh->SetVertices(vertices, 3);
    ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kPrimitiveTriangleStrip));
    Vezod::GameObject& floor = scene.MakeObject("floor", Vector3f(0, -0.5f, 0));
    scene.AddBoxCollider(floor, Vector3f(20, 1, 20));

    EllipsoidParticleEmitter& ellipsoid = MakeEmitter<EllipsoidParticleEmitter>("ellipsoid", Vector3f(0, 2, 0));
    MeshParticleEmitter& meshEmitter = MakeEmitter<MeshParticleEmitter>("mesh", Vector3f(0, 2, 0));
    meshEmitter.m_Mesh = mesh;
    ParticleAnimator& animator = AddPartner<ParticleAnimator>(ellipsoid);
    WorldParticleCollider& collider = AddPartner<WorldParticleCollider>(ellipsoid);
    ParticleRenderer& renderer = AddPartner<ParticleRenderer>(ellipsoid);
    AddPartner<ParticleAnimator>(meshEmitter);

    // The component base's stored size, from the collider's 20 bytes of fields.
    const size_t base = WriteStreamed(collider).size() - 20;
    const size_t emitterFields = 92;
    const std::vector<uint8_t> ellipsoidBytes = WriteStreamed(ellipsoid);
    const std::vector<uint8_t> meshBytes = WriteStreamed(meshEmitter);
    const std::vector<uint8_t> animatorBytes = WriteStreamed(animator);
    const std::vector<uint8_t> colliderBytes = WriteStreamed(collider);
    const std::vector<uint8_t> rendererBytes = WriteStreamed(renderer);
    ASSERT_EQ(base + emitterFields + 16, ellipsoidBytes.size());
    // The animator's fields end with its two flags, not followed by padding.
    ASSERT_EQ(base + 82, animatorBytes.size());
    const size_t rendererFields = 32;

    // Scrambled sheets past the frame bound log their error.
    LogCapture expectedErrors;
    Rand rand(99);
    for (int round = 0; round < 30; ++round)
    {
        std::vector<uint8_t> e = ellipsoidBytes, m = meshBytes, a = animatorBytes, c = colliderBytes, r = rendererBytes;
        Scramble(e, base, e.size(), rand);
        // The mesh reference stays: its fields before it are scrambled.
        Scramble(m, base, base + emitterFields + 12, rand);
        Scramble(a, base, a.size(), rand);
        Scramble(c, base, c.size(), rand);
        Scramble(r, r.size() - rendererFields, r.size(), rand);
        ASSERT_FALSE(ReadStreamed(ellipsoid, e).outOfBounds);
        ASSERT_FALSE(ReadStreamed(meshEmitter, m).outOfBounds);
        ASSERT_FALSE(ReadStreamed(animator, a).outOfBounds);
        ASSERT_FALSE(ReadStreamed(collider, c).outOfBounds);
        ASSERT_FALSE(ReadStreamed(renderer, r).outOfBounds);
        renderer.CheckConsistency();
        renderer.GenerateUVFrames();
        const UVAnimation& sheet = renderer.GetUVAnimation();
        ASSERT_GE(sheet.xTile, 1);
        ASSERT_GE(sheet.yTile, 1);
        const int64_t tiles = int64_t(sheet.xTile) * sheet.yTile;
        ASSERT_EQ(tiles > 1 && tiles <= ParticleRenderer::kMaxUVFrames ? tiles : 0, renderer.GetNumUVFrames());
        ASSERT_GE(animator.m_Damping, 0.0f);
        ASSERT_LE(animator.m_Damping, 1.0f);
        for (float dt : {0.02f, 0.5f})
        {
            ellipsoid.UpdateParticleSystem(dt);
            meshEmitter.UpdateParticleSystem(dt);
            ASSERT_LE(ellipsoid.GetParticleCount(), kMaxLegacyParticles);
            ASSERT_LE(meshEmitter.GetParticleCount(), kMaxLegacyParticles);
            std::vector<LegacyParticleVertex> quads(ellipsoid.GetParticleCount() * 4 + 4);
            renderer.BuildQuads(ellipsoid, Matrix4x4f::identity, Vector3f(1, 0, 0), Vector3f(0, 0, 1), 0.0f, -0.1f, quads.data());
            std::vector<float> keys(ellipsoid.GetParticleCount());
            for (size_t i = 0; i < keys.size(); ++i)
                keys[i] = ellipsoid.GetParticles()[i].position.z;
            ParticleRenderer::SortParticlesByKey(ellipsoid.GetParticles(), keys.data());
        }
    }
    scene.Destroy(ellipsoid.GetGameObject());
    scene.Destroy(meshEmitter.GetGameObject());
    DestroySingleObject(mesh);
}

namespace
{
// The older layouts, each with only the fields that changed: the tolerant
// reader matches fields by name, so the rest keep their values.
struct StoredEmitterVersion1
{
    float emitterVelocityScale = 2.0f;
    static const char* GetTypeString() { return "EllipsoidParticleEmitter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    }
};

struct StoredRendererVersion1
{
    int32_t animatedTextureCount = 6;
    static const char* GetTypeString() { return "ParticleRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(animatedTextureCount, "m_AnimatedTextureCount");
    }
};

// A layer mask stored before there were 32 layers.
struct StoredMaskVersion1
{
    uint32_t bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(bits, "m_Bits");
    }
};

struct StoredColliderWithMask
{
    BitField collidesWith;
    static const char* GetTypeString() { return "WorldParticleCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(collidesWith, "m_CollidesWith");
    }
};

struct StoredColliderWithMaskVersion1
{
    StoredMaskVersion1 collidesWith;
    static const char* GetTypeString() { return "WorldParticleCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(collidesWith, "m_CollidesWith");
    }
};
}  // namespace

// The sheet's two tile counts are the stored record's last ints but one: a
// file can ask for 4096 x 4096 tiles, 256 MB of frame rectangles. Past a
// million frames the sheet draws as one frame and the load says why; at the
// bound the frames are made.
TEST_F(LegacyStoredFormTest, ASheetPastTheFrameBoundLoadsAsOneFrameWithAnError)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("sheet");
    ParticleRenderer& renderer = AddPartner<ParticleRenderer>(emitter);
    struct SheetCase
    {
        int32_t x, y;
        int frames;
        bool logged;
    };
    for (const SheetCase& c : {SheetCase{4096, 4096, 0, true}, SheetCase{1024, 1025, 0, true}, SheetCase{1024, 1024, 1 << 20, false},
                               SheetCase{3, 5, 15, false}})
    {
        // "x Tile", "y Tile" and "cycles" end the record.
        std::vector<uint8_t> bytes = WriteStreamed(renderer);
        std::memcpy(bytes.data() + bytes.size() - 12, &c.x, 4);
        std::memcpy(bytes.data() + bytes.size() - 8, &c.y, 4);
        ASSERT_FALSE(ReadStreamed(renderer, bytes).outOfBounds);
        LogCapture log;
        renderer.AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(c.frames, renderer.GetNumUVFrames()) << c.x << " x " << c.y;
        const std::string message = "The particle renderer's texture sheet of " + std::to_string(c.x) + " x " + std::to_string(c.y) +
                                    " tiles has more than 1048576 frames; it is drawn as one frame.";
        EXPECT_EQ(c.logged, log.Contains(message)) << c.x << " x " << c.y;
        EXPECT_EQ(c.logged ? 1u : 0u, log.Errors().size()) << c.x << " x " << c.y;
    }
}

// Files of the older versions, read by name: the emitter's share of its own
// velocity was stored 40 times larger; the renderer's sheet was one count of
// columns (its rows stay as they were); a layer mask of the older form with
// bit 5 set meant every layer from 16 up as well, and one without it keeps
// its bits.
TEST_F(LegacyStoredFormTest, OlderVersionsConvertAsTheyAreRead)
{
    for (const bool bigEndian : {false, true})
    {
        EllipsoidParticleEmitter& emitter = MakeEmitter<EllipsoidParticleEmitter>("old emitter");
        StoredEmitterVersion1 oldEmitter;
        ReadOlderLayout(emitter, oldEmitter, "EllipsoidParticleEmitter", bigEndian);
        EXPECT_FLOAT_EQ(0.05f, emitter.m_EmitterVelocityScale) << bigEndian;

        ParticleRenderer& renderer = AddPartner<ParticleRenderer>(emitter);
        renderer.SetUVAnimationYTile(3);
        StoredRendererVersion1 oldRenderer;
        ReadOlderLayout(renderer, oldRenderer, "ParticleRenderer", bigEndian);
        renderer.AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(6, renderer.GetUVAnimation().xTile) << bigEndian;
        EXPECT_EQ(3, renderer.GetUVAnimation().yTile) << bigEndian;
        EXPECT_EQ(18, renderer.GetNumUVFrames()) << bigEndian;

        WorldParticleCollider& collider = AddPartner<WorldParticleCollider>(emitter);
        struct MaskCase
        {
            uint32_t stored, read;
        };
        for (const MaskCase& c : {MaskCase{0x21u, 0xFFFF0021u}, MaskCase{0x1Fu, 0x1Fu}})
        {
            StoredColliderWithMaskVersion1 oldCollider;
            oldCollider.collidesWith.bits = c.stored;
            ReadOlderLayout(collider, oldCollider, "WorldParticleCollider", bigEndian);
            EXPECT_EQ(c.read, collider.m_CollidesWith.m_Bits) << std::hex << c.stored << " " << bigEndian;
        }
        // The current version's mask is taken as it is.
        StoredColliderWithMask currentCollider;
        currentCollider.collidesWith.m_Bits = 0x21u;
        ReadOlderLayout(collider, currentCollider, "WorldParticleCollider", bigEndian);
        EXPECT_EQ(0x21u, collider.m_CollidesWith.m_Bits) << bigEndian;
    }
}

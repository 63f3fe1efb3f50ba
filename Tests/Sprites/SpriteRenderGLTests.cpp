// Sprites drawn by a camera's real render loop on both GL devices off screen
// (Mesa) with the built-in sprite shader, read back and held against a
// reference computed here: each texture rectangle at its hand-computed screen
// rectangle, one texel per pixel, blended over the black background. A tight
// mesh of the same rectangle must give the quad's pixels exactly; a tint
// multiplies; a run of sprites sharing one texture is batched, and a sprite
// of another texture inside the run still shows its own texture (the loop
// cuts the run where the property blocks differ).
#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"

namespace
{
const int kSize = 64;

class SpriteRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        static bool s_Initialized = false;
        if (!s_Initialized)
        {
            s_Initialized = true;
            Sprite::InitializeClass();
            SpriteRenderer::InitializeClass();
        }
        Shader* shader = LoadShaderFile(BuiltinShaderPath("Sprites-Default.shader"), "Sprites/Default");
        ASSERT_NE(nullptr, shader);
        m_Material = Vezod::Material::CreateMaterial(*shader, 0);
        Track(m_Material->GetInstanceID());
        // One unit a pixel: the orthographic view spans 64 units.
        m_Camera = &MakeCamera(Vector3f(0, 0, -10));
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kSize / 2);
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Target = &MakeTarget(kSize, kSize);
    }

    // A 32 x 32 texture: every texel its own colour, opaque inside a disc of
    // radius 10 around (16, 16) and clear outside, so the corners of its
    // rectangles are transparent.
    Texture2D& MakeSpriteTexture(int seed)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        Track(texture->GetInstanceID());
        EXPECT_TRUE(texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1));
        m_Texels.resize(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const bool inside = (x + 0.5f - 16) * (x + 0.5f - 16) + (y + 0.5f - 16) * (y + 0.5f - 16) <= 100.0f;
                m_Texels[y * 32 + x] = ColorRGBA32(uint8_t(40 + x * 6 + seed), uint8_t(30 + y * 7), uint8_t(200 - x * 3 - seed), inside ? 255 : 0);
            }
        texture->SetPixels32(0, m_Texels.data(), static_cast<int>(m_Texels.size()));
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply(false, false);
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return *texture;
    }

    Sprite& MakeSprite(Texture2D& texture, SpriteMeshType type)
    {
        Sprite* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
        sprite->Reset();
        Track(sprite->GetInstanceID());
        sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        sprite->Initialize(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 1.0f, 1, type, Vector4f(0, 0, 0, 0));
        sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return *sprite;
    }

    SpriteRenderer& Place(Sprite& sprite, const Vector3f& position, const ColorRGBAf& tint = ColorRGBAf(1, 1, 1, 1))
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
        std::string error;
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponent(gameObject, kSpriteRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        QueryTransform(gameObject)->SetPosition(position);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(MaterialReference(m_Material->GetInstanceID()), 0);
        renderer->SetSprite(&sprite);
        renderer->SetColor(tint);
        return *renderer;
    }

    // The texel under screen pixel (px, py) of a 32 x 32 sprite centred at
    // (cx, cy) units, blended over black with the tint; black outside.
    GLRenderPixel Expected(const std::vector<ColorRGBA32>& texels, int cx, int cy, int px, int py, const ColorRGBAf& tint) const
    {
        const int tx = px - (cx + kSize / 2 - 16), ty = py - (cy + kSize / 2 - 16);
        if (tx < 0 || ty < 0 || tx >= 32 || ty >= 32)
            return GLRenderPixel{0, 0, 0};
        const ColorRGBA32& t = texels[ty * 32 + tx];
        const float a = t.a / 255.0f * tint.a;
        return GLRenderPixel{int(std::lround(t.r * tint.r * a)), int(std::lround(t.g * tint.g * a)), int(std::lround(t.b * tint.b * a))};
    }

    Vezod::Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
    std::vector<ColorRGBA32> m_Texels;
};

int Differences(const std::vector<GLRenderPixel>& pixels, int x0, int x1, int y0, int y1, const std::function<GLRenderPixel(int, int)>& expected,
                int tolerance)
{
    int wrong = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const GLRenderPixel& p = pixels[size_t(y) * kSize + x];
            const GLRenderPixel e = expected(x, y);
            if (std::abs(p.r - e.r) > tolerance || std::abs(p.g - e.g) > tolerance || std::abs(p.b - e.b) > tolerance)
                ++wrong;
        }
    return wrong;
}

TEST_P(SpriteRenderGLTest, QuadTightAndTintedSpritesMatchTheReference)
{
    Texture2D& texture = MakeSpriteTexture(0);
    const std::vector<ColorRGBA32> texels = m_Texels;
    Sprite& quad = MakeSprite(texture, kSpriteMeshTypeFullRect);
    Sprite& tight = MakeSprite(texture, kSpriteMeshTypeTight);
    ASSERT_NE(4u, tight.GetRenderData().vertices.size());
    // The quad at the left, the tight sprite at the right; a tinted quad
    // below them would overlap, so it gets a frame of its own.
    Place(quad, Vector3f(-16, 0, 0));
    SpriteRenderer& tightRenderer = Place(tight, Vector3f(16, 0, 0));
    const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
    const ColorRGBAf white(1, 1, 1, 1);
    EXPECT_EQ(0, Differences(pixels, 0, 32, 0, kSize, [&](int x, int y) { return Expected(texels, -16, 0, x, y, white); }, 1));
    // The tight mesh covers every pixel with alpha: the same pixels as the quad's.
    int differing = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const GLRenderPixel& a = pixels[size_t(y) * kSize + x];
            const GLRenderPixel& b = pixels[size_t(y) * kSize + x + 32];
            differing += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_EQ(0, differing);

    tightRenderer.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    const ColorRGBAf tint(1.0f, 128 / 255.0f, 64 / 255.0f, 1.0f);   // as the vertex colour's bytes carry it
    const std::vector<GLRenderPixel> tinted = Render(*m_Camera, *m_Target);
    EXPECT_EQ(0, Differences(tinted, 32, kSize, 0, kSize, [&](int x, int y) { return Expected(texels, 16, 0, x, y, tint); }, 1));
}

TEST_P(SpriteRenderGLTest, ABatchedRunKeepsEachSpritesOwnTexture)
{
    Texture2D& first = MakeSpriteTexture(0);
    const std::vector<ColorRGBA32> firstTexels = m_Texels;
    Texture2D& second = MakeSpriteTexture(9);
    const std::vector<ColorRGBA32> secondTexels = m_Texels;
    Sprite& a = MakeSprite(first, kSpriteMeshTypeFullRect);
    Sprite& b = MakeSprite(second, kSpriteMeshTypeFullRect);
    // Four quads, the third of another texture.
    Place(a, Vector3f(-16, -16, 0));
    Place(a, Vector3f(16, -16, 0));
    Place(b, Vector3f(-16, 16, 0));
    Place(a, Vector3f(16, 16, 0));
    const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
    const ColorRGBAf white(1, 1, 1, 1);
    struct Quadrant
    {
        int cx, cy;
        const std::vector<ColorRGBA32>* texels;
    };
    for (const Quadrant& q : {Quadrant{-16, -16, &firstTexels}, Quadrant{16, -16, &firstTexels}, Quadrant{-16, 16, &secondTexels},
                              Quadrant{16, 16, &firstTexels}})
    {
        const int x0 = q.cx + kSize / 2 - 16, y0 = q.cy + kSize / 2 - 16;
        EXPECT_EQ(0, Differences(pixels, x0, x0 + 32, y0, y0 + 32, [&](int x, int y) { return Expected(*q.texels, q.cx, q.cy, x, y, white); }, 1))
            << q.cx << "," << q.cy;
    }
    EXPECT_TRUE(a.IsUsedByRenderThread()) << "the sprites sharing a texture were batched";
}

std::string SpriteRendererName(const ::testing::TestParamInfo<int32_t>& info)
{
    return GLRendererName(info);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, SpriteRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), SpriteRendererName);
}  // namespace

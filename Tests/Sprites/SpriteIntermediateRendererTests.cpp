// The sprite kind of the one-frame renderers on the recording device: what
// it is made with (bounds, layer, shadows, colour, material fallback, the
// sprite's textures in its own block), its draw, and a sprite destroyed
// before the draw.
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/IntermediateRenderers.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Sprites/SpriteIntermediateRenderer.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Tests/Sprites/SpriteTestSupport.h"

namespace
{
// Runs the one-frame sprite renderer through the recording device and checks its state first, its
// draws second. Each renderer is made by AddSpriteIntermediateRenderer, counted by the scene as an
// intermediate object and, in the second test, drawn by calling Render directly with the channels
// bound in SetUp. The device's draw list is never cleared between steps, so a count that stays at
// 1 proves that later renders added nothing.
class SpriteIntermediateRendererTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, since MakeTexture and the device belong to the base
        // fixture. The pixel vector holds 256 entries because the texture is 16 x 16.
        SpriteTest::SetUp();
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        m_Texture = &MakeTexture(16, 16, std::vector<ColorRGBA32>(256, ColorRGBA32(255, 255, 255, 255)));
    }

    Matrix4x4f Translation(float x, float y)
    {
        Matrix4x4f matrix;
        matrix.SetTranslate(Vector3f(x, y, 0));
        return matrix;
    }

    Texture2D* m_Texture = nullptr;
    ChannelAssigns m_Channels;
};

TEST_F(SpriteIntermediateRendererTest, IsMadeWithTheSpriteBoundsAColourAndTheSpriteTextures)
{
    Sprite& sprite = MakeSprite(m_Texture, Rectf(0, 0, 16, 8), Vector2f(0.0f, 0.0f), 8.0f, kSpriteMeshTypeFullRect);
    Object* material = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Track(*material);
    // Layer 40 is passed on purpose: it comes back as 0, while the in-range layer 3 used further
    // down is kept.
    SpriteIntermediateRenderer* renderer = AddSpriteIntermediateRenderer(Translation(10, 0), &sprite, MaterialReference(material->GetInstanceID()),
                                                                         40, ColorRGBA32(255, 51, 0, 255), nullptr);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(1, Scene().GetIntermediateObjectCount());
    EXPECT_EQ(0, renderer->GetLayer());
    EXPECT_EQ(0, renderer->GetCastShadows());
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(material->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
    // The byte colour is turned into floats: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(0.2f, renderer->GetColor().g);
    // The sprite's box (2 x 1 units from its corner pivot) moved 10 units right.
    const AABB& world = renderer->GetTransformInfo().worldAABB;
    // The box spans 0 to 2 in x, so its centre is 1 + 10 = 11; in y it spans 0 to 1 and does not
    // move, giving 0.5.
    EXPECT_FLOAT_EQ(11.0f, world.GetCenter().x);
    EXPECT_FLOAT_EQ(0.5f, world.GetCenter().y);
    const MaterialPropertyBlock* block = renderer->GetCustomProperties();
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(m_Texture->GetUnscaledTextureID(), block->FindTexture(Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName("_MainTex"))));

    // A material that does not resolve gives the default sprite material.
    SpriteIntermediateRenderer* fallback = AddSpriteIntermediateRenderer(Translation(0, 0), &sprite, MaterialReference(0x7FFFFFF0), 3,
                                                                         ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_EQ(SpriteRenderer::GetDefaultSpriteMaterial(), fallback->GetMaterial(0));
    EXPECT_EQ(3, fallback->GetLayer());
}

TEST_F(SpriteIntermediateRendererTest, DrawsTheSpriteInItsColourUntilTheSpriteGoesAway)
{
    Sprite& sprite = MakeSprite(m_Texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    SpriteIntermediateRenderer* renderer =
        AddSpriteIntermediateRenderer(Translation(0, 0), &sprite, MaterialReference(), 0, ColorRGBA32(255, 128, 0, 255), nullptr);
    // Only the call log is emptied, so that the count of property blocks below covers this one
    // render.
    m_Device->calls.clear();
    renderer->Render(0, m_Channels);
    ASSERT_EQ(1u, m_Device->draws.size());
    const RecordedDraw& draw = m_Device->draws[0];
    // Two triangles that share the edge between vertices 1 and 2 make up the full-rectangle quad.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), draw.indices);
    // The colour follows the three position floats, at byte 12. The bytes FF 80 00 FF (red first)
    // read as a little-endian integer give 0xFF0080FF.
    EXPECT_EQ(0xFF0080FFu, draw.VertexAttribute<uint32_t>(0, 12));
    size_t blocks = 0;
    // A search limited to position 0 is a prefix test; each match adds 1.
    for (const std::string& call : m_Device->calls)
        blocks += call.rfind("SetMaterialProperties", 0) == 0;
    EXPECT_EQ(1u, blocks);

    // The sprite destroyed first: the renderer forgets it and draws nothing.
    DestroySingleObject(&sprite);
    // The renderer outlives its sprite, so it must report null here and not a dangling pointer.
    EXPECT_EQ(nullptr, renderer->GetSprite());
    renderer->Render(0, m_Channels);
    EXPECT_EQ(1u, m_Device->draws.size());

    // Without a sprite: the zero box, nothing drawn.
    SpriteIntermediateRenderer* empty =
        AddSpriteIntermediateRenderer(Translation(5, 5), nullptr, MaterialReference(), 0, ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_FLOAT_EQ(0.0f, empty->GetTransformInfo().localAABB.GetExtent().x);
    empty->Render(0, m_Channels);
    EXPECT_EQ(1u, m_Device->draws.size());
    // Clearing removes both the renderer that lost its sprite and the one made without any.
    Scene().ClearIntermediateRenderers();
    EXPECT_EQ(0, Scene().GetIntermediateObjectCount());
}
}  // namespace

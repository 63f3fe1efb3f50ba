// The sprite renderer on the recording device: the device colour in both
// colour spaces, a single sprite written into the dynamic buffer, the
// material-count warning, runs cut into batches of at most 2048 indices with
// the fence recorded in every sprite read, the property block of the sprite's
// textures, bounds, the animation binding, and the waits on that fence on a
// threaded device.
#include <cmath>
#include <vector>

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Batching/RenderMultipleMeshes.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Sprites/SpriteRendererAnimationBinding.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"
#include "Tests/Sprites/SpriteTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace VezodEngine::Animation;

namespace
{
// Drives the sprite renderer on a device that records its draws, then compares the recorded
// indices, vertex bytes and property values with numbers worked out by hand. The fixture makes
// sprites and renderers, and RenderRun passes a list of renderers to the first of them, which
// draws the whole run through its batched path; Render is the separate path for a single sprite.
// Recorded draws and calls pile up on the device, so a test that counts a run from zero clears
// them first. The colour space source, graphics caps, animation interface and current device are
// global: a test that replaces one restores or clears it before it ends.
struct FixedColorSpace : ColorSpaceSource
{
    explicit FixedColorSpace(int space) : space(space) {}
    int GetDesiredColorSpace() const override { return space; }
    bool DeviceHasSRGBReadWrite() const override { return true; }
    // With 0 the colour values go to bytes as they are; with 1 red, green and blue are first
    // converted to linear, while alpha is not.
    int space;
};

// Widens the channels to int, so a failed comparison prints numbers instead of characters.
std::vector<int> Bytes(const ColorRGBA32& c)
{
    return {c.r, c.g, c.b, c.a};
}

TEST(SpriteDeviceColor, GammaAndLinearBytes)
{
    struct Case
    {
        int space;
        ColorRGBAf color;
        std::vector<int> bytes;
    };
    // Values are clamped to 0..1, scaled by 255 and rounded by adding 0.5: 0.5 gives 128, and 1.5
    // and -0.2 give 255 and 0. In linear space 0.5 first becomes about 0.214, and 0.214 * 255 +
    // 0.5 is cut to 55, but the same value in alpha stays 128. 0.04 is still on the straight part:
    // 0.04 / 12.92 * 255 + 0.5 is about 1.29, so 1.
    const Case cases[] = {
        {0, ColorRGBAf(1, 1, 1, 1), {255, 255, 255, 255}},
        {0, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), {128, 128, 128, 128}},
        {1, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), {55, 55, 55, 128}},
        {0, ColorRGBAf(1.5f, -0.2f, 0.0f, 1.0f), {255, 0, 0, 255}},
        // 0.02 is on the straight part of the curve: 0.02 / 12.92 * 255 + 0.5.
        {1, ColorRGBAf(0.02f, 2.0f, 0.0f, 0.25f), {0, 255, 0, 64}},
        {1, ColorRGBAf(0.04f, 0.0f, 1.0f, 1.0f), {1, 0, 255, 255}},
    };
    for (const Case& c : cases)
    {
        // The source is registered by address and lives for one pass of the loop, so it has to be
        // cleared before the body ends.
        FixedColorSpace space(c.space);
        SetColorSpaceSource(&space);
        EXPECT_EQ(c.bytes, Bytes(GetDeviceColor(c.color))) << c.space << " " << c.color.r;
        ClearColorSpaceSource(&space);
    }
    // The caps are one global struct shared by all tests, so the whole struct is saved here and
    // put back after the check.
    const GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    // Red and blue change places while green and alpha stay: 255, 128, 0, 255 becomes 0, 128, 255,
    // 255. No colour space source is set at this point, and 0.5 comes out as 128, the unconverted
    // value.
    EXPECT_EQ((std::vector<int>{0, 128, 255, 255}), Bytes(GetDeviceColor(ColorRGBAf(1, 0.5f, 0, 1))));
    gGraphicsCaps = saved;
}

class SpriteRendererTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // These three channels are what the tests read back from a 24-byte vertex: position at
        // offset 0, colour at 12 and texture coordinates at 16.
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    }

    // Each call makes a game object of its own, so several renderers can show one sprite. The
    // sprite may be null, which gives a renderer with nothing to draw.
    SpriteRenderer& MakeRenderer(Sprite* sprite)
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", "SpriteRenderer", nullptr);
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(gameObject.QueryComponentExactTypeImplementation(kSpriteRendererClassID));
        EXPECT_NE(nullptr, renderer);
        renderer->SetSprite(sprite);
        return *renderer;
    }

    // A sprite whose mesh has the given index count (indices run over four
    // vertices), set in memory as a loaded one would be.
    Sprite& SpriteWithIndices(size_t count)
    {
        // m_Texture has to be assigned by the test before this helper is called.
        Sprite& sprite = MakeSprite(m_Texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
        SpriteRenderData& rd = sprite.GetRenderData();
        // The new entries hold no defined values until the loop below has written each of them.
        // Taking i modulo 4 keeps any count within the quad's four vertices, so even 3000 indices
        // are all valid.
        rd.indices.resize_uninitialized(count);
        for (size_t i = 0; i < count; ++i)
            rd.indices[i] = static_cast<uint16_t>(i % 4);
        return sprite;
    }

    // Instance i is moved i units along x, so a recorded x position tells which renderer a vertex
    // came from. The list must not be empty, because its first renderer receives the call for the
    // whole run.
    void RenderRun(const std::vector<SpriteRenderer*>& renderers)
    {
        std::vector<BatchInstanceData> instances(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            instances[i].world.SetTranslate(Vector3f(float(i), 0, 0));
            instances[i].renderer = renderers[i];
            instances[i].subMeshIndex = 0;
            instances[i].transformType = kNonUniformScaleTransform;
        }
        RenderMultipleMeshData data;
        // The run is passed as a bare pointer into the local vector, which therefore has to stay
        // alive and unchanged until RenderMultiple returns.
        data.instances = instances.data();
        data.count = static_cast<uint32_t>(instances.size());
        data.allowDynamicBatching = true;
        renderers[0]->RenderMultiple(data, m_Channels);
    }

    // One entry per draw, in drawing order, so a single comparison checks both how many batches
    // there were and where the run was cut.
    std::vector<size_t> DrawnIndexCounts() const
    {
        std::vector<size_t> counts;
        for (const RecordedDraw& draw : m_Device->draws)
            counts.push_back(draw.indices.size());
        return counts;
    }

    // Null until a test assigns it; the tests that do so make it before their sprites.
    Texture2D* m_Texture = nullptr;
    ChannelAssigns m_Channels;
};

TEST_F(SpriteRendererTest, ASingleSpriteIsWrittenIntoTheDynamicBufferInItsColour)
{
    m_Texture = &MakeTexture(16, 16, std::vector<ColorRGBA32>(256, ColorRGBA32(255, 255, 255, 255)));
    Sprite& sprite = MakeSprite(m_Texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    SpriteRenderer& renderer = MakeRenderer(&sprite);
    renderer.SetColor(ColorRGBAf(1, 0.5f, 0, 1));
    renderer.Render(0, m_Channels);
    ASSERT_EQ(1u, m_Device->draws.size());
    const RecordedDraw& draw = m_Device->draws[0];
    // Two triangles, 0 1 2 and 2 1 3, which share the edge between vertices 1 and 2.
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), draw.indices);
    EXPECT_EQ(24u, draw.streams[0].stride);
    // The recorded attributes are addressed by position in the index list, not by vertex number,
    // so the source vertex has to be looked up through draw.indices[e].
    for (size_t e = 0; e < 6; ++e)
    {
        const SpriteVertex& source = sprite.GetRenderData().vertices[draw.indices[e]];
        EXPECT_EQ(source.position.x, draw.VertexAttribute<float>(e, 0));
        // The colour bytes are 255, 128, 0, 255 in the order red, green, blue, alpha. Read as one
        // little-endian integer, alpha is on top and red at the bottom: 0xFF0080FF.
        EXPECT_EQ(0xFF0080FFu, draw.VertexAttribute<uint32_t>(e, 12));
        EXPECT_EQ(source.uv.x, draw.VertexAttribute<float>(e, 16));
    }
    // The single path copies the geometry: no fence is needed.
    EXPECT_FALSE(sprite.IsUsedByRenderThread());

    // A second material slot warns and draws nothing for it.
    renderer.SetMaterialCount(2);
    LogCapture log;
    renderer.Render(1, m_Channels);
    // The count is still the 1 from the first draw, so slot 1 added nothing. Slot 0 goes on
    // drawing below with two slots present, which brings the count to 2.
    EXPECT_EQ(1u, m_Device->draws.size());
    EXPECT_TRUE(log.Contains("Test has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's material list."));
    renderer.Render(0, m_Channels);
    EXPECT_EQ(2u, m_Device->draws.size());
    // Without a sprite, or with an empty mesh, nothing is drawn.
    renderer.SetSprite(nullptr);
    renderer.Render(0, m_Channels);
    Sprite& empty = MakeEmptySprite();
    renderer.SetSprite(&empty);
    renderer.Render(0, m_Channels);
    // Two more Render calls have been made since the count was 2, one with no sprite and one with
    // an empty mesh, and neither added a draw.
    EXPECT_EQ(2u, m_Device->draws.size());
}

TEST_F(SpriteRendererTest, RunsAreCutIntoBatchesOfAtMost2048Indices)
{
    m_Texture = &MakeTexture(16, 16, std::vector<ColorRGBA32>(256, ColorRGBA32(255, 255, 255, 255)));
    struct Case
    {
        const char* name;
        std::vector<int> indexCounts;   // -1: a renderer without a sprite
        std::vector<size_t> batches;
    };
    // A sprite joins the open batch while the sum stays at or below 2048: 2000 + 48 fits exactly,
    // but 2000 + 100 would be 2100 and starts a new batch. A sprite above the limit is drawn alone
    // and closes the batch before it, so 6, 3000, 6, 6 gives 6, 3000 and 12. A renderer without a
    // sprite is skipped and does not cut the run.
    const Case cases[] = {
        {"three of 6", {6, 6, 6}, {18}},
        {"2000 and 100", {2000, 100}, {2000, 100}},
        {"2048 fits", {2000, 48}, {2048}},
        {"3000 alone between batches", {6, 3000, 6, 6}, {6, 3000, 12}},
        {"a large one first", {3000, 6}, {3000, 6}},
        {"no sprite in the middle", {6, -1, 6}, {12}},
    };
    for (const Case& c : cases)
    {
        std::vector<SpriteRenderer*> renderers;
        std::vector<Sprite*> sprites;
        for (int count : c.indexCounts)
        {
            // Each renderer gets its own sprite, so the fence check below covers each member of
            // the run separately.
            Sprite* sprite = count < 0 ? nullptr : &SpriteWithIndices(size_t(count));
            sprites.push_back(sprite);
            renderers.push_back(&MakeRenderer(sprite));
        }
        // Draws from the previous case would otherwise be counted in this one.
        m_Device->draws.clear();
        RenderRun(renderers);
        EXPECT_EQ(c.batches, DrawnIndexCounts()) << c.name;
        for (Sprite* sprite : sprites)
        {
            if (sprite != nullptr)
            {
                // This holds for the 3000-index sprites as well: being drawn alone inside a run
                // still records a fence, unlike a draw through Render.
                EXPECT_TRUE(sprite->IsUsedByRenderThread()) << c.name;
            }
        }
    }
}

// A batch's 16-bit indices are offset by the vertices before them: sprites of
// 40,000 vertices each go into batches of their own, and every drawn index
// reaches the sprite's own vertex (the second sprite is moved one unit right).
TEST_F(SpriteRendererTest, RunsAreCutBefore65536Vertices)
{
    m_Texture = &MakeTexture(16, 16, std::vector<ColorRGBA32>(256, ColorRGBA32(255, 255, 255, 255)));
    // One sprite fits 16-bit indices, its highest being 39999, but two together have 80,000
    // vertices. The run has just 12 indices, far below 2048, so the index limit cannot be what
    // cuts it.
    const size_t vertexCount = 40000;
    std::vector<SpriteRenderer*> renderers;
    for (int n = 0; n < 2; ++n)
    {
        Sprite& sprite = MakeSprite(m_Texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
        SpriteRenderData& rd = sprite.GetRenderData();
        rd.vertices.resize_initialized(vertexCount);
        // The x position equals the vertex number, so a position read back shows which vertex an
        // index reached.
        for (size_t v = 0; v < vertexCount; ++v)
            rd.vertices[v].position = Vector3f(float(v), 0, 0);
        // The quad uses the last four vertices, 39996 to 39999, because the highest indices are
        // the first to overflow when rebased.
        const uint16_t last = uint16_t(vertexCount - 1);
        const uint16_t quad[] = {uint16_t(last - 3), uint16_t(last - 2), uint16_t(last - 1), uint16_t(last - 1), uint16_t(last - 2), last};
        rd.indices.resize_uninitialized(6);
        for (size_t e = 0; e < 6; ++e)
            rd.indices[e] = quad[e];
        renderers.push_back(&MakeRenderer(&sprite));
    }
    m_Device->draws.clear();
    RenderRun(renderers);
    ASSERT_EQ(2u, m_Device->draws.size());
    for (size_t d = 0; d < 2; ++d)
    {
        const RecordedDraw& draw = m_Device->draws[d];
        ASSERT_EQ(6u, draw.indices.size());
        // Element 5 is the index of the last vertex, so x is 39999 in the first draw and 40000 in
        // the second, which is moved by one unit. Had both shared a batch, the index 40000 + 39999
        // = 79999 would have wrapped to 14463 and fetched a vertex of the first sprite.
        EXPECT_FLOAT_EQ(float(vertexCount - 1) + float(d), draw.VertexAttribute<float>(5, 0)) << "batch " << d;
    }
}

TEST_F(SpriteRendererTest, ABatchCarriesEachSpriteWithItsMatrixAndColour)
{
    m_Texture = &MakeTexture(16, 16, std::vector<ColorRGBA32>(256, ColorRGBA32(255, 255, 255, 255)));
    Sprite& sprite = MakeSprite(m_Texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    SpriteRenderer& first = MakeRenderer(&sprite);
    SpriteRenderer& second = MakeRenderer(&sprite);
    second.SetColor(ColorRGBAf(0, 0, 1, 1));
    // Making the renderers and setting the colour may leave calls behind, so the list is emptied
    // to count those of the run alone.
    m_Device->calls.clear();
    RenderRun({&first, &second});
    ASSERT_EQ(1u, m_Device->draws.size());
    const RecordedDraw& draw = m_Device->draws[0];
    ASSERT_EQ(12u, draw.indices.size());
    // The second quad is moved one unit right and its indices rebased.
    EXPECT_EQ(4u, draw.indices[6]);
    EXPECT_FLOAT_EQ(sprite.GetRenderData().vertices[0].position.x, draw.VertexAttribute<float>(0, 0));
    // Elements 0 to 5 belong to the first sprite, so element 6 is the first corner of the second
    // one.
    EXPECT_FLOAT_EQ(sprite.GetRenderData().vertices[0].position.x + 1.0f, draw.VertexAttribute<float>(6, 0));
    EXPECT_EQ(0xFFFFFFFFu, draw.VertexAttribute<uint32_t>(0, 12));
    // Opaque blue: alpha and blue fill the two high bytes, green and red are zero in the two low
    // ones.
    EXPECT_EQ(0xFFFF0000u, draw.VertexAttribute<uint32_t>(6, 12));
    // The whole batch is drawn with the first renderer's block, set once.
    size_t blocks = 0;
    // rfind with position 0 can match at the start of the string alone, so this is a prefix test,
    // and its result adds 0 or 1.
    for (const std::string& call : m_Device->calls)
        blocks += call.rfind("SetMaterialProperties", 0) == 0;
    EXPECT_EQ(1u, blocks);
}

TEST_F(SpriteRendererTest, ThePropertyBlockCarriesTheSpriteTextures)
{
    Texture2D& main = MakeTexture(32, 16, std::vector<ColorRGBA32>(512, ColorRGBA32(255, 255, 255, 255)));
    Texture2D& alpha = MakeTexture(32, 16, std::vector<ColorRGBA32>(512, ColorRGBA32(255, 255, 255, 255)));
    Sprite& split = MakeSprite(&main, Rectf(0, 0, 32, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    // The alpha texture is set directly in the render data. The plain sprite below shares the main
    // texture but has no alpha texture, so the two differ in the split.
    split.GetRenderData().alphaTexture = &alpha;
    Sprite& plain = MakeSprite(&main, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    Sprite& bare = MakeSprite(nullptr, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    const Rizuzev::FastPropertyName mainTex(Rizuzev::GetFastPropertyIndexByName("_MainTex"));
    const Rizuzev::FastPropertyName alphaTex(Rizuzev::GetFastPropertyIndexByName("_AlphaTex"));
    const Rizuzev::FastPropertyName split01(Rizuzev::GetFastPropertyIndexByName("_AlphaSplitEnabled"));
    const Rizuzev::FastPropertyName texel(Rizuzev::GetFastPropertyIndexByName("_MainTex_TexelSize"));

    SpriteRenderer& renderer = MakeRenderer(&split);
    // The same block is filled for all three sprites, so a value that is not written again would
    // show up as a leftover of the sprite before.
    MaterialPropertyBlock block;
    renderer.GetPropertyBlock(block);
    EXPECT_EQ(main.GetUnscaledTextureID(), block.FindTexture(mainTex));
    EXPECT_EQ(alpha.GetUnscaledTextureID(), block.FindTexture(alphaTex));
    // The lookup gives a pointer, so it is checked before the next line reads through it.
    ASSERT_NE(nullptr, block.FindFloat(split01));
    EXPECT_EQ(1.0f, *block.FindFloat(split01));
    const float* size = block.FindVector(texel);
    ASSERT_NE(nullptr, size);
    // The order is 1 / width, 1 / height, width, height. The texture is 32 x 16 rather than
    // square, so swapped sides would fail here.
    EXPECT_EQ((std::vector<float>{1.0f / 32, 1.0f / 16, 32, 16}), std::vector<float>(size, size + 4));
    // A sprite without an alpha texture turns the split off, so the old alpha
    // texture no longer masks.
    renderer.SetSprite(&plain);
    renderer.GetPropertyBlock(block);
    EXPECT_EQ(0.0f, *block.FindFloat(split01));
    // No texture: ID 0 and a zero texel size.
    renderer.SetSprite(&bare);
    renderer.GetPropertyBlock(block);
    EXPECT_EQ(TextureID(), block.FindTexture(mainTex));
    // The vector is looked up again after the block was refilled, rather than trusting the earlier
    // pointer into it.
    size = block.FindVector(texel);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), std::vector<float>(size, size + 4));
}

TEST_F(SpriteRendererTest, BoundsFollowTheSpriteAndTheSameSpriteChangesNothing)
{
    m_Texture = &MakeTexture(16, 16, std::vector<ColorRGBA32>(256, ColorRGBA32(255, 255, 255, 255)));
    // 16 x 8 pixels at 8 pixels a unit make 2 x 1 units, and with the pivot at the bottom-left
    // corner the box runs from 0 to 2 and 0 to 1. Its centre is therefore (1, 0.5).
    Sprite& sprite = MakeSprite(m_Texture, Rectf(0, 0, 16, 8), Vector2f(0.0f, 0.0f), 8.0f, kSpriteMeshTypeFullRect);
    SpriteRenderer& renderer = MakeRenderer(&sprite);
    const TransformInfo& info = renderer.GetTransformInfo();
    EXPECT_FLOAT_EQ(1.0f, info.localAABB.GetCenter().x);
    EXPECT_FLOAT_EQ(0.5f, info.localAABB.GetCenter().y);
    // The box is given a half depth of 0.1 although the sprite itself is flat.
    EXPECT_FLOAT_EQ(0.1f, info.localAABB.GetExtent().z);
    // The comparison takes the low three bits of the type and ignores any flags above them.
    EXPECT_EQ(kNonUniformScaleTransform, info.transformType & 7);
    EXPECT_FALSE(renderer.IsBoundsDirty());
    // Setting the sprite already shown must leave the bounds clean, while the change to null below
    // marks them dirty.
    renderer.SetSprite(&sprite);
    EXPECT_FALSE(renderer.IsBoundsDirty());
    renderer.SetSprite(nullptr);
    EXPECT_TRUE(renderer.IsBoundsDirty());
    // The info is asked for again here, since the bounds are dirty; without a sprite the box
    // shrinks to zero size, depth included.
    EXPECT_EQ(Vector3f(0, 0, 0), renderer.GetTransformInfo().localAABB.GetExtent());
}

// A rect transform added beside a sprite renderer takes the sprite's size in
// units and puts its pivot where the sprite's is; without a sprite it is 1 x 1.
TEST_F(SpriteRendererTest, ARectTransformAddedBesideASpriteFitsItselfToTheSprite)
{
    m_Texture = &MakeTexture(64, 32, std::vector<ColorRGBA32>(64 * 32, ColorRGBA32(255, 255, 255, 255)));
    Sprite& sprite = MakeSprite(m_Texture, Rectf(0, 0, 64, 32), Vector2f(0.25f, 0.5f), 100.0f, kSpriteMeshTypeFullRect);
    // The cast gives both list entries the type Sprite*, without which the list's element type
    // could not be deduced.
    for (Sprite* shown : {&sprite, static_cast<Sprite*>(nullptr)})
    {
        // The renderer already shows its sprite when the rect transform is added, because the
        // fitting happens as part of adding it.
        SpriteRenderer& renderer = MakeRenderer(shown);
        std::string error;
        Vezod::Component* added = AddComponent(renderer.GetGameObject(), kRectTransformClassID, nullptr, &error);
        ASSERT_NE(nullptr, added) << error;
        UI::RectTransform& rect = static_cast<UI::RectTransform&>(*added);
        if (shown != nullptr)
        {
            // 64 and 32 pixels at 100 pixels a unit give 0.64 and 0.32.
            EXPECT_FLOAT_EQ(0.64f, rect.GetSizeDelta().x);
            EXPECT_FLOAT_EQ(0.32f, rect.GetSizeDelta().y);
            EXPECT_FLOAT_EQ(0.25f, rect.GetPivot().x);
            EXPECT_FLOAT_EQ(0.5f, rect.GetPivot().y);
        }
        else
        {
            EXPECT_EQ(Vector2f(1, 1), rect.GetSizeDelta());
        }
    }
}

// Stands in for the animation module and keeps the last registration, so the test can check its
// IDs and call the binding directly.
struct RecordingAnimation : IAnimation
{
    bool PathHashesToIndices(Vezod::Component&, const uint32_t*, unsigned long, uint16_t*) override { return false; }
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Vezod::Component*) override { return fence; }
    // Exists because the getter above returns a reference and needs an object that outlives the
    // call.
    JobFence fence{};
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding) override
    {
        // The parameters have the same names as the fields, so this-> is needed to reach the
        // fields.
        this->classID = classID;
        this->customType = customType;
        this->binding = binding;
    }
    int classID = 0, customType = 0;
    IAnimationBinding* binding = nullptr;
};

TEST_F(SpriteRendererTest, TheAnimationBindingSwapsSpritesOnObjectReferenceCurvesOnly)
{
    // Any binding from earlier setup is dropped first, so the null check below sees the result of
    // initializing with no animation interface.
    CleanupSpriteRendererAnimationBindingInterface();
    SetIAnimation(nullptr);
    InitializeSpriteRendererAnimationBindingInterface();
    EXPECT_EQ(nullptr, GetSpriteRendererAnimationBinding());
    RecordingAnimation animation;
    SetIAnimation(&animation);
    InitializeSpriteRendererAnimationBindingInterface();
    ASSERT_NE(nullptr, animation.binding);
    EXPECT_EQ(212, animation.classID);
    EXPECT_EQ(23, animation.customType);
    IAnimationBinding& binding = *animation.binding;
    GenericBinding generic;
    // A nonzero starting value, so the 0 expected after the successful call must have been written
    // by it.
    generic.attribute = 77;
    // The name is right but the curve is not an object reference, so it is refused. The next two
    // names are one character too long and one too short, which shows that the whole name is
    // compared and not a prefix.
    EXPECT_FALSE(binding.GenerateBinding("m_Sprite", false, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_SpriteX", true, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_Sprit", true, generic));
    EXPECT_TRUE(binding.GenerateBinding("m_Sprite", true, generic));
    EXPECT_EQ(0u, generic.attribute);

    m_Texture = &MakeTexture(16, 16, std::vector<ColorRGBA32>(256, ColorRGBA32(255, 255, 255, 255)));
    Sprite& a = MakeSprite(m_Texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    Sprite& b = MakeSprite(m_Texture, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    SpriteRenderer& renderer = MakeRenderer(&a);
    BoundCurve bound;
    // The later get and set calls receive just this record, and find the renderer through its
    // target.
    bound.targetObject = &renderer;
    // The class ID returned tells the caller that the bound value is a reference to a sprite.
    EXPECT_EQ(kSpriteClassID, binding.BindValue(renderer, generic, bound));
    EXPECT_EQ(a.GetInstanceID(), binding.GetPPtrValue(bound));
    // The new sprite is passed by instance ID, and the renderer must then refer to b.
    binding.SetPPtrValue(bound, b.GetInstanceID());
    EXPECT_EQ(PPtr<Sprite>(&b), renderer.GetSprite());
    EXPECT_EQ(0.0f, binding.GetFloatValue(bound));
    // The animation object is local to this test, so the binding is cleaned up and the interface
    // pointer cleared before it goes out of scope.
    CleanupSpriteRendererAnimationBindingInterface();
    SetIAnimation(nullptr);
}

// On a threaded device the worker writes a batch's vertices from the sprite's
// own arrays some time after the main thread handed the batch over. Replacing
// the geometry and destroying the sprite must wait for the batch's fence
// before the arrays are freed. A slow draw ahead of each batch keeps the
// worker behind the main thread, so freeing without the wait is caught (and
// the batch would read freed arrays).
TEST_F(SpriteRendererTest, ThreadedBatchesKeepTheSpritesArraysUntilTheWorkerHasPassedThem)
{
    RecordingGfxDevice::Options slow;
    // 30 ms a draw, long enough for the main thread to reach the replacement or the destruction
    // while the worker is still busy.
    slow.drawCostMicroseconds = 30000;
    // The creators have to be in place before the client device is made, so that the device behind
    // the worker is a recording one; Last() returns it further down.
    RecordingDeviceCreators creators(slow);
    GfxDevice* device = CreateClientGfxDevice(kGfxRendererOpenGL, kGfxCreateThreaded);
    ASSERT_NE(nullptr, device);
    SetGfxDevice(device);
    GfxDeviceClient& client = *static_cast<GfxDeviceClient*>(device);
    ASSERT_NE(nullptr, client.GetDeviceWorker());

    m_Texture = &MakeTexture(16, 16, std::vector<ColorRGBA32>(256, ColorRGBA32(255, 255, 255, 255)));
    Sprite& lone = MakeSprite(m_Texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    Sprite& sprite = MakeSprite(m_Texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 16.0f, kSpriteMeshTypeFullRect);
    SpriteRenderer& ahead = MakeRenderer(&lone);
    SpriteRenderer& first = MakeRenderer(&sprite);
    SpriteRenderer& second = MakeRenderer(&sprite);
    // The fence counters may wrap: passed means not behind.
    const auto passed = [&](uint32_t fence) { return static_cast<int32_t>(client.GetDeviceWorker()->GetPassedCPUFence() - fence) >= 0; };
    // The lone sprite goes in a run of its own so that it stays a separate slow draw ahead of the
    // batch. The fence is read after the second run, and its value is returned as a copy.
    const auto submit = [&]() {
        RenderRun({&ahead});
        RenderRun({&first, &second});
        EXPECT_TRUE(sprite.IsUsedByRenderThread());
        return sprite.GetRenderThreadFence();
    };

    const uint32_t quadFence = submit();
    // One triangle in the rectangle's bottom-left half, in pixels.
    const Vector2f corners[3] = {Vector2f(0, 0), Vector2f(16, 0), Vector2f(0, 16)};
    const uint16_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(sprite.OverrideGeometry(corners, 3, triangle, 3));
    // Tested straight after the call returns: the fence being passed by now means that
    // OverrideGeometry waited for the worker.
    EXPECT_TRUE(passed(quadFence)) << "the quad's arrays were replaced before the worker drew from them";
    // With the wait done the sprite no longer counts as in use; the submit below marks it again
    // with a new fence.
    EXPECT_FALSE(sprite.IsUsedByRenderThread());
    const uint32_t triangleFence = submit();
    EXPECT_NE(quadFence, triangleFence);
    // From here on the sprite must not be touched, so the check below uses the fence value saved
    // before.
    DestroySingleObject(&sprite);
    EXPECT_TRUE(passed(triangleFence)) << "the triangle's arrays were freed before the worker drew from them";

    // Each batch drew both renderers (the second one unit to the right) from
    // live arrays: the quad's corners at half a unit about the pivot, then
    // the triangle's.
    client.FinishRendering();
    // Read after FinishRendering, when the worker has run all the draws and no longer adds to the
    // list.
    const RecordingGfxDevice& real = *creators.Last();
    // The draws in order: the lone sprite, the quads' batch, the lone sprite,
    // the triangles' batch; a draw's vertices come in index order.
    ASSERT_EQ(4u, real.draws.size());
    // 16 pixels at 16 a unit make one unit, and the centred pivot puts the corners at plus and
    // minus 0.5. For the triangle, pixel 0 becomes (0 - 8) / 16 = -0.5 and pixel 16 becomes 0.5.
    const std::vector<Vector2f> quad = {Vector2f(-0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f(-0.5f, -0.5f), Vector2f(0.5f, -0.5f)};
    const std::vector<Vector2f> third = {Vector2f(-0.5f, -0.5f), Vector2f(0.5f, -0.5f), Vector2f(-0.5f, 0.5f)};
    for (int b = 0; b < 2; ++b)
    {
        const std::vector<Vector2f>& shape = b == 0 ? quad : third;
        const RecordedDraw& draw = real.draws[b == 0 ? 1 : 3];
        // Two renderers share each batch: 2 x 6 indices for the quads, 2 x 3 for the triangles.
        ASSERT_EQ(b == 0 ? 12u : 6u, draw.indices.size()) << b;
        for (size_t e = 0; e < draw.indices.size(); ++e)
        {
            const size_t vertex = draw.indices[e];
            // Vertices of the second renderer follow those of the first, so a valid index is below
            // twice the shape's size.
            ASSERT_LT(vertex, 2 * shape.size()) << "batch " << b;
            const Vector3f at = draw.VertexAttribute<Vector3f>(e, 0);
            const Vector2f& want = shape[vertex % shape.size()];
            // The remainder picks the corner and the size comparison picks the renderer. In the
            // quad batch, vertex 5 is corner 1 of the second renderer, so x is 0.5 + 1 = 1.5.
            EXPECT_FLOAT_EQ(want.x + (vertex < shape.size() ? 0.0f : 1.0f), at.x) << "batch " << b << " index " << e;
            EXPECT_FLOAT_EQ(want.y, at.y) << "batch " << b << " index " << e;
        }
    }
    // The fixture's device becomes current again before the threaded one is deleted, so the global
    // device never points at freed memory.
    SetGfxDevice(m_Device);
    VezodDelete(device, kMemGfxDevice);
}
}  // namespace

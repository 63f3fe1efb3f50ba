/*
 * Gives each sprite test a recording graphics device and a list of the objects it makes, and
 * restores the graphics capabilities afterwards. Suite set-up registers handlers and classes
 * behind static flags, SetUp saves the capabilities before it changes them and installs the
 * device, and the Make functions enter instance IDs in the list that TearDown walks and empties.
 * The base fixture's set-up and tear-down both run before the sprite part of the same step. The
 * area function stands apart and uses none of this state.
 */
#include "Tests/Sprites/SpriteTestSupport.h"

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Sprites/TrailRenderer.h"

void SpriteTest::SetUpTestSuite()
{
    // The trail's transform handler counts only when registered before the
    // environment builds the handler tables.
    static bool s_HandlersSet = false;
    if (!s_HandlersSet)
    {
        s_HandlersSet = true;
        SetRendererTestHandlerRegistration([] {
            TrailRenderer::InitializeClass();
            BillboardRenderer::InitializeClass();
        });
    }
    // Each suite that inherits this function runs it, so the base call repeats while the flags
    // limit the registrations to one run per process.
    RendererTest::SetUpTestSuite();
    static bool s_Initialized = false;
    if (s_Initialized)
        return;
    s_Initialized = true;
    Sprite::InitializeClass();
    SpriteRenderer::InitializeClass();
}

void SpriteTest::SetUp()
{
    RendererTest::SetUp();
    m_SavedCaps = gGraphicsCaps;
    // Device sizes equal to data sizes, as on the GL devices.
    gGraphicsCaps.npot = 2;
    m_Device = new RecordingGfxDevice(RecordingGfxDevice::Options());
    SetGfxDevice(m_Device);
}

void SpriteTest::TearDown()
{
    RendererTest::TearDown();
    // Newest first, so a sprite goes before the texture it was made from; an ID that no longer
    // resolves to an object is skipped.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroySingleObject(object);
    m_Objects.clear();
    GetMeshVertexFormatManager().ReleaseAll();
    // Cleared before the delete so that the global device pointer does not outlive the device.
    SetGfxDevice(nullptr);
    delete m_Device;
    m_Device = nullptr;
    gGraphicsCaps = m_SavedCaps;
}

Texture2D& SpriteTest::MakeTexture(int width, int height, const std::vector<ColorRGBA32>& pixels)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    Track(*texture);
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
    texture->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return *texture;
}

Sprite& SpriteTest::MakeEmptySprite()
{
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
    sprite->Reset();
    Track(*sprite);
    return *sprite;
}

Sprite& SpriteTest::MakeSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit, SpriteMeshType meshType,
                               unsigned extrude, const Vector4f& border)
{
    Sprite& sprite = MakeEmptySprite();
    sprite.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    sprite.Initialize(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border);
    sprite.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return sprite;
}

double TriangleListArea(const std::vector<Vector2f>& p, const std::vector<int>& indices)
{
    double sum = 0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const Vector2f& a = p[size_t(indices[t])];
        const Vector2f& b = p[size_t(indices[t + 1])];
        const Vector2f& c = p[size_t(indices[t + 2])];
        // For (0,0), (1,0), (0,1) this adds 1, twice the area of 0.5; the reverse order adds -1,
        // so opposite windings cancel.
        sum += (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
    }
    return sum;
}

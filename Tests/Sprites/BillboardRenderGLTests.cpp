// Billboards of two assets drawn by a camera's real render loop as one batch
// on both GL devices off screen (Mesa) with the demo's billboard shader, read
// back and held against a reference computed here: each billboard the asset's
// cut-out (a square, a triangle) sized by the asset and the object's scale
// about its position, filled with the one texel of the image the camera's
// angle about the object's yaw picks.
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Sprites/BillboardAsset.h"
#include "Runtime/Sprites/BillboardBatchManager.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/RenderLoops/Support/GLRenderFixture.h"

namespace
{
const int kBillboardTarget = 64;
const float kBillboardPi = 3.14159265f;

const bool s_BillboardHandlers = (cameratest::AddCameraTestHandlerRegistration(&BillboardRenderer::InitializeClass), true);

// Texel i of the 8 x 1 image strip.
GLRenderPixel StripTexel(int i)
{
    return GLRenderPixel{30 * i + 20, 200 - 20 * i, 60 + 25 * i};
}

class BillboardRenderGLTest : public GLRenderFixture
{
protected:
    void SetUp() override
    {
        GLRenderFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The manager's refresh runs before the renderers' on every camera.
        BillboardRenderer::BillboardRendererCleanup();
        CleanupBillboardBatchManager();
        GetBillboardBatchManager();
        BillboardRenderer::BillboardRendererInit();

        Shader* shader = LoadShaderFile(std::string(VEZOD_DEMO_SHADERS) + "/Billboard.shader", "Demo/Billboard");
        ASSERT_NE(nullptr, shader);
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        Track(texture->GetInstanceID());
        ASSERT_TRUE(texture->InitTexture(8, 1, kTexFormatRGBA32, 0, 1));
        std::vector<ColorRGBA32> texels;
        for (int i = 0; i < 8; ++i)
            texels.push_back(ColorRGBA32(uint8_t(StripTexel(i).r), uint8_t(StripTexel(i).g), uint8_t(StripTexel(i).b), 255));
        texture->SetPixels32(0, texels.data(), 8);
        texture->SetFilterMode(kTexFilterNearest);
        texture->Apply(false, false);
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        m_Material = &MakeTintedMaterial(*shader, ColorRGBAf(1, 1, 1, 1));
        Rizuzev::FastPropertyName mainTex, cutoff;
        mainTex.Init("_MainTex");
        cutoff.Init("_Cutoff");
        m_Material->SetTexture(mainTex, texture);
        m_Material->SetFloat(cutoff, 0.5f);

        // One unit a pixel, looking along +z.
        m_Camera = &MakeCamera(Vector3f(0, 0, -10));
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kBillboardTarget / 2);
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Target = &MakeTarget(kBillboardTarget, kBillboardTarget);
    }

    void TearDown() override
    {
        GLRenderFixture::TearDown();
        BillboardRenderer::BillboardRendererCleanup();
        CleanupBillboardBatchManager();
    }

    // Images firstTexel.. of the strip, one texel each.
    BillboardAsset& MakeAsset(float width, float height, float bottom, int firstTexel, int images, const std::vector<Vector2f>& cut,
                              const std::vector<uint16_t>& triangles)
    {
        BillboardAsset* asset = static_cast<BillboardAsset*>(Object::Produce(kBillboardAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->Reset();
        Track(asset->GetInstanceID());
        asset->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        asset->SetWidth(width);
        asset->SetHeight(height);
        asset->SetBottom(bottom);
        dynamic_array<Vector4f> uv(kMemTempAlloc);
        dynamic_array<uint8_t> rotated(kMemTempAlloc);
        for (int i = 0; i < images; ++i)
        {
            uv.push_back(Vector4f((firstTexel + i) / 8.0f, 0, 1 / 8.0f, 1));
            rotated.push_back(0);
        }
        asset->SetImages(uv, rotated);
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        for (const Vector2f& v : cut)
            vertices.push_back(v);
        asset->SetVertices(vertices);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        for (uint16_t i : triangles)
            indices.push_back(i);
        asset->SetIndices(indices);
        asset->SetMaterial(MaterialReference(m_Material->GetInstanceID()));
        return *asset;
    }

    BillboardRenderer& Place(BillboardAsset& asset, const Vector3f& position, float yawDegrees, float scaleX)
    {
        Vezod::GameObject& gameObject = MakeGameObject("Transform", nullptr);
        std::string error;
        BillboardRenderer* renderer = static_cast<BillboardRenderer*>(AddComponent(gameObject, kBillboardRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        Transform& transform = *QueryTransform(gameObject);
        transform.SetPosition(position);
        transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), yawDegrees * kBillboardPi / 180));
        transform.SetLocalScale(Vector3f(scaleX, 1, 1));
        renderer->SetBillboard(&asset);
        return *renderer;
    }

    Vezod::Material* m_Material = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

struct BillboardExpectation
{
    bool checked;   // pixels on an edge are left out
    GLRenderPixel color;
};

TEST_P(BillboardRenderGLTest, ABatchOfTwoAssetsMatchesTheHandComputedCutOuts)
{
    // A: 8 x 8 from its position up, a square cut-out, four images (texels
    // 0 to 3). B: 12 x 12 from 2 below its position, a triangle with its apex
    // on top, two images (texels 4 and 5). Both share one material, so one
    // batch holds them: A in slot 0 with images 0 to 3, B in slot 1 with 4, 5.
    BillboardAsset& a = MakeAsset(8, 8, 0, 0, 4, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3});
    BillboardAsset& b = MakeAsset(12, 12, -2, 4, 2, {{0, 0}, {1, 0}, {0.5f, 1}}, {0, 1, 2});
    // The camera's angle is 3 pi / 2. Image = round((angle - yaw) n / 2 pi)
    // mod n: A unturned 3, A at 90 degrees 2; B at 90 degrees 1, B at 270
    // degrees 0 (and twice as wide).
    struct Placed
    {
        BillboardAsset* asset;
        float x, y, yaw, scaleX;
        int texel;
    };
    const Placed placed[] = {
        {&a, -20, -28, 0, 1, 3},
        {&a, -20, 4, 90, 1, 2},
        {&b, 10, -26, 90, 1, 5},
        {&b, 14, 6, 270, 2, 4},
    };
    std::vector<BillboardRenderer*> renderers;
    for (const Placed& p : placed)
        renderers.push_back(&Place(*p.asset, Vector3f(p.x, p.y, 0), p.yaw, p.scaleX));

    const std::vector<GLRenderPixel> pixels = Render(*m_Camera, *m_Target);
    ASSERT_EQ(size_t(kBillboardTarget * kBillboardTarget), pixels.size());

    BillboardBatchManager& manager = GetBillboardBatchManager();
    const int aIndex = renderers[0]->GetAssetIndex(), bIndex = renderers[2]->GetAssetIndex();
    ASSERT_GE(aIndex, 0);
    ASSERT_GE(bIndex, 0);
    EXPECT_EQ(manager.GetAssetData(aIndex).batchIndex, manager.GetAssetData(bIndex).batchIndex);

    auto reference = [&](int px, int py) -> BillboardExpectation {
        const float x = px + 0.5f - kBillboardTarget / 2, y = py + 0.5f - kBillboardTarget / 2;
        for (const Placed& p : placed)
        {
            const float dx = std::fabs(x - p.x);
            if (p.asset == &a)
            {
                const float halfWidth = 4 * p.scaleX, y0 = p.y, y1 = p.y + 8;
                const bool nearEdge = (std::fabs(dx - halfWidth) < 1 && y > y0 - 1 && y < y1 + 1) ||
                                      ((std::fabs(y - y0) < 1 || std::fabs(y - y1) < 1) && dx < halfWidth + 1);
                if (nearEdge)
                    return BillboardExpectation{false, {0, 0, 0}};
                if (dx < halfWidth && y > y0 && y < y1)
                    return BillboardExpectation{true, StripTexel(p.texel)};
                continue;
            }
            // The triangle: base at y - 2, apex 12 above, half as wide as
            // 12 units times the scale at its base.
            const float y0 = p.y - 2, y1 = y0 + 12;
            const float halfWidth = 6 * p.scaleX * (1 - (y - y0) / 12);
            // The slanted sides are steep for the wide one: two pixels apart.
            const bool nearEdge = (y > y0 - 1 && y < y1 + 1 && std::fabs(dx - halfWidth) < 2 * p.scaleX) ||
                                  (std::fabs(y - y0) < 1 && dx < 6 * p.scaleX + 1);
            if (nearEdge)
                return BillboardExpectation{false, {0, 0, 0}};
            if (y > y0 && y < y1 && dx < halfWidth)
                return BillboardExpectation{true, StripTexel(p.texel)};
        }
        return BillboardExpectation{true, {0, 0, 0}};
    };
    int wrong = 0, inside = 0;
    for (int py = 0; py < kBillboardTarget; ++py)
        for (int px = 0; px < kBillboardTarget; ++px)
        {
            const BillboardExpectation e = reference(px, py);
            if (!e.checked)
                continue;
            const GLRenderPixel& p = pixels[size_t(py) * kBillboardTarget + px];
            inside += e.color.r != 0;
            if (std::abs(p.r - e.color.r) > 2 || std::abs(p.g - e.color.g) > 2 || std::abs(p.b - e.color.b) > 2)
            {
                if (wrong < 5)
                    ADD_FAILURE() << "pixel " << px << "," << py << ": " << p.r << " " << p.g << " " << p.b << " expected " << e.color.r << " "
                                  << e.color.g << " " << e.color.b;
                ++wrong;
            }
        }
    EXPECT_EQ(0, wrong);
    EXPECT_GT(inside, 120) << "the billboards cover what the reference draws";
}

std::string BillboardRendererName(const ::testing::TestParamInfo<int32_t>& info)
{
    return GLRendererName(info);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, BillboardRenderGLTest, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), BillboardRendererName);
}  // namespace

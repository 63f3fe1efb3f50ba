// The legacy GUI elements drawn on the GL core device by a camera's GUILayer
// after its scene: a tinted texture element against plain GL filling the
// rectangle its position and inset give with the doubled tint, and a text
// element whose ink stays inside the screen rectangle it reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextTypes.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/UI/Support/CanvasGLSupport.h"
#include "Tools/DataFolderBuilder/ShaderWriter.h"

namespace
{
// Each test prepares a layered camera, puts one element in the middle of a 96 x 64 screen, renders
// a single frame into a texture and examines the pixels read back. The target has the size of the
// screen, so element coordinates and target pixels agree. MakeLayeredCamera has to run first, as
// it stores the camera that Render and the text test use. Screen rectangles count y from the
// bottom while the rows read back start at the top, and PixelAt converts between the two.
const int kWidth = 96, kHeight = 64;
// Used three times: as the camera's background, as the clear colour of the reference image and as
// the colour that ink is told apart from.
const ColorRGBA32 kClear(20, 40, 80, 255);
// The text test reads this file from the system's font folder, so the machine running it needs the
// font at this path.
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class LegacyGUIGLTests : public CanvasGLTest
{
protected:
    // The registry outlives a single test, so the class is initialised once for the suite, and
    // only if nothing else in the process has done so already.
    static void SetUpTestSuite()
    {
        CanvasGLTest::SetUpTestSuite();
        // As the player's class initialisation does: the layers' registry and
        // the camera's hook that draws its layer.
        if (GUIElement::RegisteredElements() == nullptr)
            GUILayer::InitializeClass();
    }

    // A camera with a GUI layer drawing into a fresh target of the screen's size.
    RenderTexture& MakeLayeredCamera()
    {
        RenderTexture& target = MakeTarget(kWidth, kHeight);
        // The screen takes the target's size so that a position of 0.5 means pixel 48 across and
        // 32 up in both. EXPECT is used because a function returning a reference cannot contain
        // gtest's ASSERT macros.
        EXPECT_TRUE(GetScreenManager().SetResolutionImmediate(kWidth, kHeight, false, 0));
        Camera& camera = MakeCamera(Vector3f(0, 0, 0));
        camera.SetClearFlags(kClearSolidColor);
        // Divides the bytes by 255 so that an 8-bit target rounds them back to the same 20, 40 and
        // 80.
        camera.SetBackgroundColor(ColorRGBAf(kClear.r / 255.0f, kClear.g / 255.0f, kClear.b / 255.0f, 1));
        camera.SetTargetTexture(&target);
        std::string error;
        EXPECT_NE(nullptr, AddComponent(camera.GetGameObject(), kGUILayerClassID, nullptr, &error)) << error;
        m_Camera = &camera;
        return target;
    }

    // A material of the built-in shader's source file.
    Vezod::Material& MaterialOf(const char* file)
    {
        std::string text, error;
        EXPECT_TRUE(ReadShaderFile(std::string(VEZOD_BUILTIN_SHADERS_DIR) + "/" + file, text, error)) << error;
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Noted by instance ID right after creation, so that the shader is already recorded when a
        // later expectation fails.
        m_Owned.push_back(shader->GetInstanceID());
        shader->Reset();
        // The source has to be set before AwakeFromLoad, and only after that is the shader asked
        // whether it is supported.
        shader->SetScript(text, false);
        shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(shader->IsSupported()) << file;
        Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, 0);
        m_Owned.push_back(material->GetInstanceID());
        return *material;
    }

    void TearDown() override
    {
        // UseGUI2DMaterial keeps a material that MaterialOf listed among the owned objects. It is
        // dropped before the base class cleans up, so the GUI code is not left with a destroyed
        // material.
        ForgetGUI2DMaterial();
        CanvasGLTest::TearDown();
    }

    // Takes the position as a share of the screen, from 0 to 1. The scale is 0 in x and y, so a
    // texture element gets its size from its pixel inset alone.
    Vezod::GameObject& MakePlaced(float x, float y)
    {
        Vezod::GameObject& object = MakeGameObject("Transform", nullptr);
        QueryTransform(object)->SetPosition(Vector3f(x, y, 0));
        QueryTransform(object)->SetLocalScale(Vector3f(0, 0, 1));
        return object;
    }

    std::vector<uint8_t> Render(RenderTexture& target)
    {
        GfxDevice& device = *GetGfxDevice();
        device.BeginFrame();
        // The camera has a target texture, so it is drawn as an offscreen camera, inside the frame
        // opened above. The pixels are read only after the frame has ended.
        GetPlayerGraphicsServices().RenderOffscreenCameras();
        device.EndFrame();
        std::vector<uint8_t> pixels = ReadTarget(target);
        // Takes the target off the camera again, so a test can call Render once only and must ask
        // beforehand for anything that depends on the target.
        m_Camera->SetTargetTexture(nullptr);
        return pixels;
    }

    static const uint8_t* PixelAt(const std::vector<uint8_t>& rows, int x, int yFromBottom)
    {
        // Four bytes a pixel with the top row first: y = 0 is row 63 of the 64, so its pixel x
        // starts at (63 x 96 + x) x 4.
        return &rows[(static_cast<size_t>(kHeight - 1 - yFromBottom) * kWidth + x) * 4];
    }

    // Not owned here. It is null until MakeLayeredCamera has run, and Render uses it without a
    // check.
    Camera* m_Camera = nullptr;
};
}  // namespace

// Position (0.5, 0.5), scale 0 and inset (-20, -10, 40, 20): the 40 x 20
// rectangle from (28, 22), the texture times twice the tint.
TEST_F(LegacyGUIGLTests, ATextureElementFillsItsRectangleWithTheDoubledTint)
{
    RenderTexture& target = MakeLayeredCamera();
    std::string error;
    GUITexture* element = static_cast<GUITexture*>(AddComponent(MakePlaced(0.5f, 0.5f), kGUITextureClassID, nullptr, &error));
    ASSERT_NE(nullptr, element) << error;
    UseGUI2DMaterial(MaterialOf("Internal-GUITexture.shader"));
    // White leaves the tint unchanged, so the expected colour is the doubled tint alone.
    element->SetTexture(builtintex::GetWhiteTexture());
    // Doubled, this is (1, 0.5, 0.25, 1), or 255, 128, 64, 255 in bytes. The alpha of 0.5 becomes
    // fully opaque, so the background does not show through.
    element->SetColor(ColorRGBAf(0.5f, 0.25f, 0.125f, 0.5f));
    element->m_PixelInset = Rectf(-20, -10, 40, 20);
    const std::vector<uint8_t> drawn = Render(target);
    WritePNG("legacy-gui-texture", kWidth, kHeight, drawn);

    std::vector<uitest::ColoredVertex> triangles;
    const ColorRGBA32 doubled(255, 128, 64, 255);
    // The anchor is at 96 x 0.5 = 48 and 64 x 0.5 = 32. The inset gives x from 48 - 20 = 28 to 68
    // and y from 32 - 10 = 22 to 42.
    const float x0 = 28, y0 = 22, x1 = 68, y1 = 42;
    for (const Vector2f& p : {Vector2f(x0, y0), Vector2f(x0, y1), Vector2f(x1, y1), Vector2f(x1, y1), Vector2f(x1, y0), Vector2f(x0, y0)})
        triangles.push_back({p, doubled});
    const std::vector<uint8_t> reference = uitest::DrawWithRawGL(kWidth, kHeight, kClear, triangles, error);
    // Must stop the test on a mismatch, as the loop below reads both images with the same offset.
    ASSERT_EQ(reference.size(), drawn.size()) << error;
    std::ostringstream listing;
    int different = 0;
    for (size_t i = 0; i + 3 < drawn.size(); i += 4)
    {
        // One step of difference per channel is allowed for rounding, since 0.5 x 255 = 127.5 may
        // go either way. Alpha is not compared.
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(int(drawn[i + c]) - int(reference[i + c])) <= 1;
        // Every differing pixel is counted, but only the first 20 are listed. The rows listed
        // count from the top.
        if (!near && ++different <= 20)
            listing << " (" << (i / 4) % kWidth << ", " << (i / 4) / kWidth << "): " << int(drawn[i]) << "," << int(drawn[i + 1]) << ","
                    << int(drawn[i + 2]) << " for " << int(reference[i]) << "," << int(reference[i + 1]) << "," << int(reference[i + 2]) << "\n";
    }
    EXPECT_EQ(0, different) << listing.str();
}

// Ink (pixels unlike the clear colour) appears, and only inside the screen
// rectangle the element reports, which is centred on the middle pixel.
TEST_F(LegacyGUIGLTests, ATextElementsInkStaysInItsScreenRectangle)
{
    RenderTexture& target = MakeLayeredCamera();
    TextRenderingPrivate::Font& font = MakeDynamicFont(kFontPath, 16);
    Vezod::Material& fontMaterial = MaterialOf("Font.shader");
    Rizuzev::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    Texture* fontTexture = font.GetTexture();
    fontMaterial.SetTexture(mainTex, fontTexture);
    // The font refers to its material by instance ID, and the glyph texture has to be on that
    // material for the text to be drawn from it.
    font.SetMaterial(PPtr<Vezod::Material>(fontMaterial.GetInstanceID()));
    std::string error;
    auto* text = static_cast<TextRenderingPrivate::GUIText*>(AddComponent(MakePlaced(0.5f, 0.5f), kGUITextClassID, nullptr, &error));
    ASSERT_NE(nullptr, text) << error;
    text->SetFont(PPtr<TextRenderingPrivate::Font>(font.GetInstanceID()));
    text->SetText("Hi");
    text->SetAnchor(kMiddleCenter);
    // Asked before Render, which takes the target off the camera and with it the size this
    // rectangle is based on.
    const Rectf r = text->GetScreenRect(m_Camera->GetCameraRect(true));
    const std::vector<uint8_t> drawn = Render(target);
    WritePNG("legacy-gui-text", kWidth, kHeight, drawn);
    ASSERT_EQ(static_cast<size_t>(kWidth * kHeight * 4), drawn.size());

    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint8_t* p = PixelAt(drawn, x, y);
            // A pixel is ink if any channel is more than 8 steps from the clear colour, so
            // rounding in the background does not count.
            const bool ink = std::abs(int(p[0]) - kClear.r) > 8 || std::abs(int(p[1]) - kClear.g) > 8 || std::abs(int(p[2]) - kClear.b) > 8;
            if (!ink)
                continue;
            // The left and bottom edges belong to the rectangle, the right and top ones do not. y
            // counts from the bottom here, as in the reported rectangle.
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
                ++inside;
            else
                ++outside;
        }
    // Without this, a frame with no text at all would pass, as it has no ink outside either.
    EXPECT_GT(inside, 10) << "rect " << r.x << "," << r.y << "," << r.width << "," << r.height;
    EXPECT_EQ(0, outside) << "rect " << r.x << "," << r.y << "," << r.width << "," << r.height;
    // The middle is (48, 32). Half a pixel of tolerance is needed because a rectangle with an odd
    // width or height and whole-pixel edges has its centre between two whole numbers.
    EXPECT_NEAR(kWidth / 2, r.x + r.width / 2, 0.5f);
    EXPECT_NEAR(kHeight / 2, r.y + r.height / 2, 0.5f);
}

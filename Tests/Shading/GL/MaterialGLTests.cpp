// A material drawn on both GL devices on Mesa and read back: its shader, its
// colour, a texture placed by the material's scale and offset, a keyword that
// chooses the tinted variant and an override tag; in gamma and in linear
// colour space against hand-computed sRGB values, then with a property block
// over it, then saved into a file with its shader and texture and drawn again
// as the player loads it.
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Shading/Asset/ShaderAssetTestSupport.h"
#include "Tests/Shading/FixedColorSpace.h"
#include "Tests/Shading/GL/ShaderGLTestSupport.h"
#include "Tools/DataFolderBuilder/BundleWriter.h"

using namespace shadergl;
using Vezod::Material;

namespace
{
    // Variant {} shows the texture; variant {MAT_TINT} multiplies it by _Color.
    // Texture coordinates go through _MainTex_ST.
    std::string MaterialShaderText()
    {
        std::string variants;
        for (bool tinted : {false, true})
        {
            const std::string keywords = tinted ? "Keywords { \"MAT_TINT\" } " : "";
            const std::string tint = tinted ? " * _Color" : "";
            variants += "SubProgram \"opengl \" { " + keywords +
                        "Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0 Vector 0 [_Color] Vector 1 [_MainTex_ST] SetTexture 0 [_MainTex] 2D 0 "
                        "\"!!GLSL\n#version 120\nvarying vec2 uv;\n#ifdef VERTEX\nuniform vec4 _MainTex_ST;\n"
                        "void main() { uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw; gl_Position = gl_Vertex; }\n#endif\n"
                        "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform sampler2D _MainTex;\n"
                        "void main() { gl_FragColor = texture2D(_MainTex, uv)" + tint + "; }\n#endif\n\" }\n";
            variants += "SubProgram \"glcore \" { " + keywords +
                        "Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0 Vector 0 [_Color] Vector 1 [_MainTex_ST] SetTexture 0 [_MainTex] 2D 0 "
                        "\"!!GL4x\n#version 410\n#ifdef VERTEX\nuniform vec4 _MainTex_ST;\nin vec4 in_POSITION0;\nin vec2 in_TEXCOORD0;\n"
                        "out vec2 uv;\nvoid main() { uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw; gl_Position = in_POSITION0; }\n#endif\n"
                        "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform sampler2D _MainTex;\nin vec2 uv;\nout vec4 color;\n"
                        "void main() { color = texture(_MainTex, uv)" + tint + "; }\n#endif\n\" }\n";
        }
        return "Shader \"Test/MaterialGL\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) _MainTex (\"Texture\", 2D) = \"white\" {} } "
               "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Program \"vp\" { " + variants +
               " } Program \"fp\" { SubProgram \"opengl \" { \"!!GLSL\" } SubProgram \"glcore \" { \"!!GL4x\" } } } } Fallback Off }";
    }

    Rizuzev::FastPropertyName MaterialProperty(const char* text)
    {
        Rizuzev::FastPropertyName name;
        name.Init(text);
        return name;
    }

    // A colour component in 0..1 as the 8-bit target stores it.
    int Stored(double value)
    {
        return static_cast<int>(std::lround(value * 255.0));
    }

    // The sRGB transfer function, in double precision.
    double ToLinear(double v)
    {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }

    class MaterialGL : public TargetDeviceTest
    {
    protected:
        void SetUp() override
        {
            TargetDeviceTest::SetUp();
            if (HasFatalFailure())
                return;
            SetColorSpaceSource(&m_Space);
            m_Files.SetUp();
            Shader::LoadDefaultShaders();
        }
        void TearDown() override
        {
            ClearColorSpaceSource(&m_Space);
            m_Files.TearDown();
            TargetDeviceTest::TearDown();
        }

        // 2 x 2, sampled without filtering and repeated: only texel (0, 0) is
        // white, so a pixel shows white only where the material's placement
        // puts that texel (the centre samples texel (1, 1) unplaced).
        static void FillTexture(Texture2D& texture)
        {
            texture.InitTexture(2, 2, kTexFormatRGBA32, 0);
            texture.SetFilterMode(kTexFilterNearest);
            texture.SetWrapMode(kTexWrapRepeat);
            const ColorRGBA32 texels[] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                          ColorRGBA32(0, 0, 0, 255)};
            texture.SetPixels32(0, texels, 4);
            texture.Apply(false, false);
        }

        // Pass 0 of the material set up as renderers set it up, the block (when
        // given) applied after it, the triangle drawn.
        Pixel DrawMaterial(Material& material, const MaterialPropertyBlock* block = nullptr)
        {
            return DrawWith([&]() {
                const ChannelAssigns* channels = material.SetPassSlow(0, m_Context, 0, true);
                if (block != nullptr)
                    GetGfxDevice()->SetMaterialProperties(*block);
                return channels;
            });
        }

        void SwitchColorSpace(int space, Material& material)
        {
            m_Space.space = space;
            material.BuildProperties();
        }

        static void ExpectNear(const Pixel& expected, const Pixel& drawn, const char* what)
        {
            EXPECT_NEAR(expected.r, drawn.r, 1) << what << " " << drawn;
            EXPECT_NEAR(expected.g, drawn.g, 1) << what << " " << drawn;
            EXPECT_NEAR(expected.b, drawn.b, 1) << what << " " << drawn;
            EXPECT_EQ(expected.a, drawn.a) << what << " " << drawn;
        }

        FixedColorSpace m_Space;
        Rizuzev::ShaderPassContext m_Context;
        shaderasset::Files m_Files;
    };
}

TEST_P(MaterialGL, DrawsInGammaAndLinearSpaceTakesABlockAndDrawsTheSameOnceReloaded)
{
    const Rizuzev::FastPropertyName color = MaterialProperty("_Color");
    const Rizuzev::FastPropertyName mainTex = MaterialProperty("_MainTex");
    // The hand-computed values: 0.5 and 0.25 through the sRGB curve.
    const double half = ToLinear(0.5), quarter = ToLinear(0.25);
    ASSERT_NEAR(0.2140, half, 1e-4);
    ASSERT_NEAR(0.0508, quarter, 1e-4);

    const std::string path = m_Files.Folder() + "/material.assets";
    Pixel beforeSaving{};
    ASSERT_TRUE(WriteFileWithFileReferences(path, path, {1, 2, 3}, [&](const std::vector<int>& ids) {
        std::vector<Object*> objects;
        Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, ids[0], kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->SetName("MaterialGL");
        {
            LogCapture log;
            EXPECT_TRUE(shader->SetScript(MaterialShaderText()));
            for (const std::string& line : log.Errors())
                ADD_FAILURE() << line;
        }
        EXPECT_TRUE(shader->IsSupported());
        objects.push_back(shader);
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, ids[1], kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetName("Corner");
        FillTexture(*texture);
        objects.push_back(texture);
        Material* material = static_cast<Material*>(Object::Produce(kMaterialClassID, ids[2], kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->SetName("Stored");
        material->SetShader(shader);
        objects.push_back(material);
        if (HasFailure())
            return objects;

        // The texture's placement puts texel (0, 0) under the centre; without
        // the tinting keyword the white texel shows as it is.
        material->SetTexture(mainTex, texture);
        EXPECT_EQ((Pixel{0, 0, 0, 255}), DrawMaterial(*material)) << "texel (1, 1) before the placement";
        material->SetTextureScale(mainTex, Vector2f(1.0f, 1.0f));
        material->SetTextureOffset(mainTex, Vector2f(0.5f, 0.5f));
        EXPECT_EQ((Pixel{255, 255, 255, 255}), DrawMaterial(*material));
        material->SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        material->EnableKeyword("MAT_TINT");
        material->SetOverrideTag("RenderType", "Transparent");

        // Gamma space: the colour as given. Linear space: converted in the sheet.
        SwitchColorSpace(kGammaColorSpace, *material);
        ExpectNear(Pixel{Stored(0.5), Stored(0.5), Stored(0.5), 255}, DrawMaterial(*material), "gamma");
        SwitchColorSpace(kLinearColorSpace, *material);
        ExpectNear(Pixel{Stored(half), Stored(half), Stored(half), 255}, DrawMaterial(*material), "linear");
        EXPECT_NEAR(0.5f, material->GetColor(color).r, 1e-4f);

        // A property block over the material, converted at the door alike.
        MaterialPropertyBlock block;
        block.AddPropertyColor(color, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        ExpectNear(Pixel{Stored(half), Stored(quarter), 255, 255}, DrawMaterial(*material, &block), "linear block");
        SwitchColorSpace(kGammaColorSpace, *material);
        MaterialPropertyBlock gammaBlock;
        gammaBlock.AddPropertyColor(color, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
        ExpectNear(Pixel{Stored(0.5), Stored(0.25), 255, 255}, DrawMaterial(*material, &gammaBlock), "gamma block");
        beforeSaving = DrawMaterial(*material);
        return objects;
    }));

    // The player's load: shader, texture and material come back from the file.
    PersistentManager& manager = GetPersistentManager();
    Object* read = ReadObjectFromPersistentManager(manager.GetInstanceIDFromPathAndFileID(path, 3));
    ASSERT_NE(nullptr, read);
    Material& reloaded = static_cast<Material&>(*read);
    ASSERT_TRUE(reloaded.GetShader()->IsSupported());
    EXPECT_EQ("MAT_TINT", reloaded.GetShaderKeywords());
    EXPECT_EQ("Transparent", reloaded.GetTag("RenderType", false, ""));
    EXPECT_EQ(Vector2f(0.5f, 0.5f), reloaded.GetTextureOffset(mainTex));
    EXPECT_EQ(beforeSaving, DrawMaterial(reloaded));
    ExpectNear(Pixel{Stored(0.5), Stored(0.5), Stored(0.5), 255}, DrawMaterial(reloaded), "reloaded");
    for (int64_t local : {3, 2, 1})
        if (Object* object = Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(path, local)))
            DestroySingleObject(object);
    Rizuzev::SubProgram* none[kShaderTypeCount] = {};
    Rizuzev::PropertySheet sheet(kMemShader);
    GraphicsHelper::SetShaders(*GetGfxDevice(), none, &sheet, m_Context);
}

INSTANTIATE_TEST_SUITE_P(BothDevices, MaterialGL, ::testing::Values(kGfxRendererOpenGL, kGfxRendererOpenGLCore), RendererName);

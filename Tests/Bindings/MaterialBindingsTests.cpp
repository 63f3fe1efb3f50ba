// Property blocks, the global shader state, render buffers and spherical
// harmonics from scripts (probes compiled by mcs, run on the real runtime):
// the defaults a block answers, Set against Add, a disposed block, keywords
// past the registry's capacity, globals read back from the native sheet, a
// RenderBuffer whose surface pointer a script made up.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shading/FormerShaderNames.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class MaterialBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    static MonoObject* BoxedInt(int value) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value); }
    static MonoObject* BoxedLong(int64_t value) { return mono_value_box(mono_domain_get(), mono_get_int64_class(), &value); }
};

Rizuzev::FastPropertyName Name(const char* text)
{
    Rizuzev::FastPropertyName name;
    name.Init(text);
    return name;
}

template<class T>
const T* GlobalValue(Rizuzev::PropertySheet::PropertyType type, const char* name)
{
    const Rizuzev::PropertySheet& globals = Rizuzev::g_SharedPassContext->GetProperties();
    const int offset = globals.FindValueOffset(type, Name(name));
    return offset < 0 ? nullptr : globals.GetValueAt<T>(offset);
}

// A created render texture on the recording device: one colour and one depth
// surface of its own. Destroyed by the caller.
RenderTexture* MakeCreatedRenderTexture()
{
    GraphicsCaps& caps = gGraphicsCaps;
    caps.hasRenderToTexture = true;
    caps.hasRenderToDepthTexture = true;
    caps.maxRenderTextureSize = 256;
    caps.npotRT = 2;
    for (int i = 0; i < GraphicsCaps::kRenderTextureFormatCount; ++i)
        caps.supportsRenderTextureFormat[i] = true;
    RenderTexture::SetEnabled(true);
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetWidth(16);
    texture->SetHeight(16);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_TRUE(texture->Create());
    return texture;
}
}  // namespace

TEST_F(MaterialBindings, ABlockAnswersDefaultsAndSetOverwritesWhereAddAppends)
{
    LogCapture log;
    EXPECT_EQ("True 0 0,0,0,0 True True", CallProbe("BlockDefaults"));
    // Set twice keeps one float, Add twice two (the first found); the vector
    // Set finds the added one; Clear empties the block.
    EXPECT_EQ("2 1 5,6,7,8 9 True False", CallProbe("BlockSetAgainstAdd"));
    EXPECT_TRUE(log.Errors().empty());

    // A block keeps the texture's ID; reading it back finds the texture
    // uploaded under that ID.
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    Texture2D* texture = NewTexture2D("ProbeBlockTexture");
    ASSERT_NE(nullptr, texture);
    texture->Apply(false, false);
    EXPECT_EQ("True True", CallProbe("BlockTexture", Scripting::ScriptingWrapperFor(texture)));
    DestroySingleObject(texture);
    SetGfxDevice(nullptr);
}

TEST_F(MaterialBindings, ADisposedBlockRaisesButANullTextureIsRefusedFirst)
{
    LogCapture log;
    EXPECT_EQ("ok|NullReferenceException:GetRef|NullReferenceException:GetRef|ok", CallProbe("BlockDisposed"));
    EXPECT_TRUE(log.Contains("Invalid argument for SetTexture()"));
}

TEST_F(MaterialBindings, PropertyNamesAndGlobalsReachTheSharedSheet)
{
    EXPECT_EQ("True -1 False", CallProbe("PropertyIDs"));
    ASSERT_EQ("set", CallProbe("GlobalProperties"));
    const float* f = GlobalValue<float>(Rizuzev::PropertySheet::kFloat, "_ProbeGlobalF");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(2.5f, *f);
    const Vector4f* c = GlobalValue<Vector4f>(Rizuzev::PropertySheet::kVector, "_ProbeGlobalC");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(Vector4f(0.25f, 0.5f, 0.75f, 1.0f), *c);
    const Matrix4x4f* m = GlobalValue<Matrix4x4f>(Rizuzev::PropertySheet::kMatrix, "_ProbeGlobalM");
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(3.0f, m->Get(1, 2));
    EXPECT_EQ(1.0f, m->Get(3, 3));
}

TEST_F(MaterialBindings, KeywordsPastTheRegistrysCapacityActOnTheLastKeyword)
{
    LogCapture log;
    // 200 new names fill the registry; every name past it acts on keyword 127,
    // so disabling the last one clears the bit they share.
    EXPECT_EQ("True False True", CallProbe("GlobalKeywords", BoxedInt(200)));
    EXPECT_TRUE(log.Contains("Maximum number (128) of shader keywords exceeded"));
    const ShaderKeywordSet& set = Rizuzev::g_SharedPassContext->GetKeywords();
    EXPECT_FALSE(set.IsEnabled(keywords::kMaxShaderKeywords - 1));
    EXPECT_TRUE(set.IsEnabled(keywords::Create("PROBE_KEYWORD_0")));
    for (int i = 0; i < 200; ++i)
    {
        const int index = keywords::Create(("PROBE_KEYWORD_" + std::to_string(i)).c_str());
        if (index != keywords::kInvalidKeyword)
            Rizuzev::g_SharedPassContext->GetKeywords().Disable(index);
    }
}

TEST_F(MaterialBindings, ARenderBufferReachesOnlyASurfaceOfItsLiveTarget)
{
    const GraphicsCaps savedCaps = gGraphicsCaps;
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    RenderTexture* target = MakeCreatedRenderTexture();
    RenderTexture* other = MakeCreatedRenderTexture();
    ASSERT_TRUE(target->IsCreated() && other->IsCreated());
    RenderSurfaceBase* color = target->GetColorSurfaceHandle().object;
    RenderSurfaceBase* depth = target->GetDepthSurfaceHandle().object;
    RenderSurfaceBase* othersColor = other->GetColorSurfaceHandle().object;
    ASSERT_NE(nullptr, color);
    ASSERT_NE(nullptr, depth);
    color->loadAction = color->storeAction = 0;
    othersColor->loadAction = 7;
    const int id = target->GetInstanceID();
    Texture2D* plain = NewTexture2D("ProbeNotARenderTarget");
    const auto address = [](const RenderSurfaceBase* surface) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(surface)); };
    EXPECT_EQ("0/0 ok", CallProbe("RenderBufferActions", BoxedInt(id), BoxedLong(address(color))));
    EXPECT_EQ(2, color->loadAction);
    EXPECT_EQ(1, color->storeAction);
    EXPECT_EQ("2/1 ok", CallProbe("RenderBufferActions", BoxedInt(id), BoxedLong(address(color))));
    EXPECT_EQ("0/0 ok", CallProbe("RenderBufferActions", BoxedInt(id), BoxedLong(address(depth))));

    const std::string refused = "ArgumentException:The RenderBuffer does not refer to a surface of a live render target.";
    struct Case
    {
        int instanceID;
        int64_t surface;
    };
    const Case cases[] = {
        {id, address(othersColor)},                      // a surface its texture does not own
        {other->GetInstanceID(), address(color)},        // another texture's
        {id, 0},                                         // a buffer that refers to nothing
        {0, address(othersColor)},                       // not a back-buffer surface
        {id, 0x10},                                      // a made-up address
        {plain->GetInstanceID(), address(color)},        // a live object that is no render texture
    };
    for (const Case& c : cases)
        EXPECT_EQ(refused, CallProbe("RenderBufferActions", BoxedInt(c.instanceID), BoxedLong(c.surface))) << c.instanceID << " " << c.surface;
    EXPECT_EQ(7, othersColor->loadAction);

    // Released surfaces and destroyed textures are no longer reachable.
    other->Release();
    EXPECT_EQ(refused, CallProbe("RenderBufferActions", BoxedInt(other->GetInstanceID()), BoxedLong(address(othersColor))));
    DestroySingleObject(target);
    EXPECT_EQ(refused, CallProbe("RenderBufferActions", BoxedInt(id), BoxedLong(address(color))));
    DestroySingleObject(other);
    DestroySingleObject(plain);
    RenderTexture::SetActive(nullptr);
    SetGfxDevice(nullptr);
    gGraphicsCaps = savedCaps;
}

TEST_F(MaterialBindings, SphericalHarmonicsFollowTheCoreFormulas)
{
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    expected.AddAmbientLight(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    expected.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    std::istringstream text(CallProbe("SphericalHarmonics"));
    std::vector<float> values;
    float v = 0;
    while (text >> v)
        values.push_back(v);
    ASSERT_EQ(28u, values.size());
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(expected.sh[i], values[i]) << "coefficient " << i;
    // Ambient light lands in the constant term only; the directional light from
    // straight above leaves the z and x terms (2 and 3 of the basis) at zero.
    EXPECT_NE(0.0f, values[0]);
    EXPECT_NE(0.0f, values[1]);
    EXPECT_EQ(0.0f, values[2]);
    EXPECT_EQ(0.0f, values[3]);
    EXPECT_EQ(0.0f, values[27]);   // after Clear
}

namespace
{
// Materials need a device to parse their shaders on: the recording one, as
// the renderer of the "opengl " programs.
class MaterialAssetBindings : public MaterialBindings
{
protected:
    void SetUp() override { SetGfxDevice(&m_Device); }
    void TearDown() override { SetGfxDevice(nullptr); }
    RecordingGfxDevice m_Device;
};
}  // namespace

TEST_F(MaterialAssetBindings, AMaterialFromTextReadsBackItsValuesTagsAndKeywords)
{
    LogCapture log;
    EXPECT_EQ("True 2007 1 0.5 0.25 0.5,0.25,1,0.75 True False 0,0,0,0 True Opaque Probed Opaque dflt FOG_EXP+LIGHTMAP_ON True 0 2,3 0.25 Probe/Material 0.5",
              CallProbe("MaterialFromText"));
    for (const std::string& error : log.Errors())
        ADD_FAILURE() << error;
}

TEST_F(MaterialAssetBindings, SetPassRefusesIndicesOutsideThePasses)
{
    LogCapture log;
    EXPECT_EQ("False False True", CallProbe("MaterialPasses"));
    EXPECT_TRUE(log.Contains("Trying to access pass -1, but material 'Probe/Material' subshader (0) has only 1 valid passes."));
    EXPECT_TRUE(log.Contains("Trying to access pass 1, but material 'Probe/Material' subshader (0) has only 1 valid passes."));
    int refusals = 0;
    for (const std::string& error : log.Errors())
        refusals += error.find("Trying to access pass") != std::string::npos ? 1 : 0;
    EXPECT_EQ(2, refusals);
}

TEST_F(MaterialAssetBindings, VariantCollectionsFromScripts)
{
    LogCapture log;
    // A blank keyword adds nothing and spaces around one are trimmed, so the
    // second variant is the first; pass type 12 names no pass.
    EXPECT_EQ("True False False 1 1 True False True True 0 1 0", CallProbe("VariantCollection"));
}

TEST_F(MaterialAssetBindings, FindUsesTheNameMapAndFormerNames)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript("Shader \"Legacy Shaders/Diffuse\" { SubShader { Pass { } } Fallback Off }", false);
    shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mapper->Reset();
    mapper->AddShader(*shader);
    Object* previous = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    EXPECT_EQ("Legacy Shaders/Diffuse", CallProbe("ShaderFind", reinterpret_cast<MonoObject*>(mono_string_new_wrapper("Legacy Shaders/Diffuse"))));
    EXPECT_EQ("null", CallProbe("ShaderFind", reinterpret_cast<MonoObject*>(mono_string_new_wrapper("No Such Shader"))));
    // A former name finds the shader under its current one.
    ASSERT_EQ("Legacy Shaders/Diffuse", Rizuzev::FindCurrentShaderName("Diffuse"));
    EXPECT_EQ("Legacy Shaders/Diffuse", CallProbe("ShaderFind", reinterpret_cast<MonoObject*>(mono_string_new_wrapper("Diffuse"))));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, previous);
    DestroySingleObject(mapper);
    DestroySingleObject(shader);
}

TEST_F(MaterialBindings, SortingLayersAnswerForTheDefaultAndUnknownLayers)
{
    EXPECT_EQ("Default True 0 <unknown layer> False 0 0", CallProbe("SortingLayers"));
}

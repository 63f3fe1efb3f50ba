// Command buffers recorded by scripts (probes compiled by mcs, run on the real
// runtime) and replayed on the legacy GL device off screen, read back: a
// camera's events 10, 12 and 20 in a real render, a light's event 1,
// Graphics.ExecuteCommandBuffer; the lists and references behind
// GetCommandBuffers; the stream the recording calls write; a plug-in event
// into a loaded plug-in only; bad event indices
// and null or released buffers.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Bindings/Generated/ExportRenderingCommandBufferBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineCameraBindings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Engine/Plugins/RecordingPlugin.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Each test gets its own off-screen GL device, a blit shader with its material, and a camera; a
// probe script then records or attaches command buffers. The native side checks what came of it:
// pixels read back from 8 x 8 targets, globals in the shared pass context, reference counts, or
// the raw words of the recorded stream. Device, API list, threading mode and script mapper are
// process-wide, so SetUp saves or installs them and TearDown takes them down again, dependants
// before what they depend on. The list below limits device creation to the one legacy renderer.
struct CommandBufferLegacyRendererList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        // The caller receives the address of this value and reads it after the call has returned,
        // so it must be static.
        static const int32_t s_Renderer = kGfxRendererOpenGL;
        *apis = &s_Renderer;
        *count = 1;
        return true;
    }
};
CommandBufferLegacyRendererList s_CommandBufferLegacyRendererList;

Rizuzev::FastPropertyName CommandBufferProperty(const char* text)
{
    Rizuzev::FastPropertyName name;
    name.Init(text);
    return name;
}

// A name the shared sheet does not hold as a float has a negative offset and gives null, so a test
// can tell a global that was never set from one set to 0.
const float* CommandBufferGlobalFloat(const char* name)
{
    Rizuzev::PropertySheet& globals = Rizuzev::g_SharedPassContext->GetProperties();
    const int offset = globals.FindValueOffset(Rizuzev::PropertySheet::kFloat, CommandBufferProperty(name));
    return offset >= 0 ? globals.GetValueAt<float>(offset) : nullptr;
}

const Vector4f* CommandBufferGlobalVector(const char* name)
{
    Rizuzev::PropertySheet& globals = Rizuzev::g_SharedPassContext->GetProperties();
    const int offset = globals.FindValueOffset(Rizuzev::PropertySheet::kVector, CommandBufferProperty(name));
    return offset >= 0 ? globals.GetValueAt<Vector4f>(offset) : nullptr;
}

// The fixed-size records the recording test reads (after the kind word):
// clear (colour, flags, depth, stencil), temporary (name, width, height,
// format, depth format, filter, read-write, anti-aliasing), global vector
// (name, four floats) and blit (source and destination as instance ID, type
// and name, the material's instance ID, the pass in 16 bits and padding).
struct RecordedCommand
{
    int32_t kind;
    std::vector<int32_t> words;
};

// Walks the stream record by record: a 4-byte kind, then a payload whose length follows from the
// kind. A clear, for example, takes 4 + 7 * 4 = 32 bytes, so a temporary recorded after it starts
// at byte 32 and ends at 32 + 4 + 8 * 4 = 68. A kind added to the switch must have its exact
// payload length, or everything after it is read from the wrong place.
std::vector<RecordedCommand> ReadFixedRecords(const RenderingCommandBuffer& buffer)
{
    std::vector<RecordedCommand> commands;
    const char* data = buffer.GetBufferData();
    size_t at = 0;
    while (at + 4 <= buffer.GetBufferSize())
    {
        RecordedCommand command;
        std::memcpy(&command.kind, data + at, 4);
        at += 4;
        size_t words = 0;
        switch (command.kind)
        {
            case kRenderCommand_ClearRenderTarget: words = 7; break;
            case kRenderCommand_GetTempRT: words = 8; break;
            case kRenderCommand_SetGlobalVector: words = 5; break;
            case kRenderCommand_Blit: words = 8; break;
            default: break;
        }
        // Zero words marks a kind this reader has no length for. The start of the next record is
        // then unknown, so reading ends and only the records before it are returned.
        if (words == 0)
            break;
        command.words.resize(words);
        // Fields are kept as raw 32-bit words whatever their type. A float is recovered by copying
        // the bytes of its word, not by converting the integer.
        std::memcpy(command.words.data(), data + at, words * 4);
        at += words * 4;
        commands.push_back(command);
    }
    return commands;
}

class CommandBufferBindingsGL : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }

    // Whatever steers device creation (batch mode, player device, API list, threading mode) is set
    // before InitializeGfxDevice. The shader, material and camera come after it, since they are
    // made for a running device.
    void SetUp() override
    {
        SetGraphicsBatchMode(true);
        InstallGLPlayerDevice();
        SetGraphicsAPIList(&s_CommandBufferLegacyRendererList);
        // The mode is a global, so the value found here is kept for TearDown to put back.
        m_SavedThreading = g_ForcedGfxThreadingMode;
        g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
        {
            LogCapture quiet;
            ASSERT_TRUE(InitializeGfxDevice());
        }
        RenderBufferManager::InitRenderBufferManager();
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
        m_Device = GetGfxDevice();
        // The frame opened here is closed by TearDown, so the whole test body, with its renders
        // and readbacks, lies inside one frame.
        m_Device->BeginFrame();
        std::ifstream in(VEZOD_BLIT_SHADER_FILE);
        std::stringstream text;
        text << in.rdbuf();
        // An object from Produce is completed by hand: Reset first, then its content, then
        // AwakeFromLoad, which has to see the finished content. MakeTarget follows the same
        // sequence for its textures.
        m_Shader = static_cast<Shader*>(Object::Produce(kShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Shader->Reset();
        m_Shader->SetScript(text.str(), false);
        m_Shader->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_TRUE(m_Shader->IsSupported());
        // The copy shader is "Hidden/BlitCopy", found through a mapper of
        // this test's own by blits without a material.
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(kScriptMapperClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mapper->Reset();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_Mapper->AddShader(*m_Shader);
        m_Material = Vezod::Material::CreateMaterial(*m_Shader, 0);
        ASSERT_EQ("ok", CallProbe("CommandBufferUseMaterial", Wrap(m_Material)));
        m_GameObject = &NewGameObject("Command buffer viewer");
        std::string error;
        m_Camera = static_cast<Camera*>(AddComponent(*m_GameObject, kCameraClassID, nullptr, &error));
        ASSERT_NE(nullptr, m_Camera) << error;
    }

    void TearDown() override
    {
        // Takes the material handed over in SetUp away from the probes before the native material
        // is destroyed below.
        CallProbe("CommandBufferUseMaterial", nullptr);
        // A failed ASSERT in SetUp skips the test body but gtest still calls TearDown, so the
        // camera and its game object may never have been made.
        if (m_Camera != nullptr)
        {
            m_Camera->GetRenderEventsContext().ReleaseTempRTs();
            m_Camera->GetRenderEventsContext().RemoveAllCommandBuffers();
        }
        if (m_GameObject != nullptr)
            DestroyObjectHighLevel(m_GameObject);
        m_Device->EndFrame();
        // No target may stay active while the textures are destroyed in the loop that follows.
        RenderTexture::SetActive(nullptr);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        // The copy material uses a shader found through this test's mapper. It must not survive
        // into the next test, which brings a shader and a mapper of its own.
        if (Vezod::Material* blit = ImageFilters::GetBlitCopyMaterial())
            DestroySingleObject(blit);
        CleanupImageFilterGlobals();
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
        // The saved mapper returns to the context before this test's mapper is destroyed, so the
        // context never points at a dead object.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        DestroySingleObject(m_Mapper);
        // Pooled render buffers and vertex formats are given back while the device still exists;
        // the GL context goes after the device that used it.
        RenderBufferManager::CleanupRenderBufferManager();
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        if (IsMasterGraphicsContextValid())
            DestroyMainContextGL();
        CleanupMasterContext();
        SetGraphicsAPIList(nullptr);
        g_ForcedGfxThreadingMode = m_SavedThreading;
    }

    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    // Creates an 8 x 8 target with a depth buffer and clears it to the given colour, so a test
    // whose commands drew nothing reads that colour back. The texture is listed in m_Objects and
    // destroyed by TearDown; callers must not destroy it themselves. The active target is null
    // again on return.
    RenderTexture& MakeTarget(const ColorRGBAf& fill)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(8);
        texture->SetHeight(8);
        texture->SetDepthFormat(kDepthFormat24);
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(texture->Create());
        m_Objects.push_back(texture);
        RenderTexture::SetActive(texture);
        m_Device->Clear(kGfxClearAll, fill, 1.0f, 0);
        RenderTexture::SetActive(nullptr);
        return *texture;
    }

    // Reads the single pixel at (4, 4) of an 8 x 8 target. If the capture fails, the bytes stay
    // zero and the result is transparent black, which differs from the opaque colours the tests
    // expect.
    ColorRGBA32 CentreOf(RenderTexture& texture)
    {
        RenderTexture::SetActive(&texture);
        uint8_t bytes[4] = {};
        EXPECT_TRUE(m_Device->CaptureScreenshot(4, 4, 1, 1, bytes));
        RenderTexture::SetActive(nullptr);
        return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }

    // The light is added to the camera's game object and is destroyed with it, so it needs no
    // entry in m_Objects.
    Light& MakeLight()
    {
        std::string error;
        Light* light = static_cast<Light*>(AddComponent(*m_GameObject, kLightClassID, nullptr, &error));
        EXPECT_NE(nullptr, light) << error;
        return *light;
    }

    GfxDevice* m_Device = nullptr;
    Shader* m_Shader = nullptr;
    // Whatever mapper the context held before SetUp, possibly null. It is only put back, never
    // used, so the base type is enough.
    Object* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Vezod::Material* m_Material = nullptr;
    Vezod::GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<Object*> m_Objects;
    int32_t m_SavedThreading = 0;
};

// Event 10 clears to red over the camera's green, 12 sets a global, 20 copies
// the finished image out; the script released its buffers before the render.
TEST_F(CommandBufferBindingsGL, AScriptsBuffersRunAtTheCamerasEvents)
{
    RenderTexture& target = MakeTarget(ColorRGBAf(0, 0, 0, 1));
    RenderTexture& copy = MakeTarget(ColorRGBAf(0, 0, 0, 1));
    m_Camera->SetTargetTexture(&target);
    m_Camera->SetClearFlags(2);
    m_Camera->SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    m_Camera->SetRenderingPath(kRenderPathForward);
    ASSERT_EQ("3 1 Opaque red", CallProbe("CommandBuffersOnCamera", Wrap(m_Camera), Wrap(&copy)));
    RenderEventsContext& events = m_Camera->GetRenderEventsContext();
    for (int event : {kCameraEventBeforeForwardOpaque, kCameraEventBeforeImageEffectsOpaque, kCameraEventAfterEverything})
    {
        ASSERT_EQ(1u, events.GetCommandBuffers(event).size()) << event;
        // The script released every object it held: only the listing is left.
        EXPECT_EQ(1, events.GetCommandBuffers(event)[0]->GetRefCount()) << event;
    }
    // The script is not called again for this render: the buffers it attached run from the
    // camera's listing alone, whose reference is the only one left.
    m_Camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), CentreOf(target));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), CentreOf(copy)) << "the last event saw the finished image";
    const Vector4f* vector = CommandBufferGlobalVector("_ScriptBeforeEffects");
    ASSERT_NE(nullptr, vector);
    EXPECT_EQ(Vector4f(4, 3, 2, 1), *vector);
}

TEST_F(CommandBufferBindingsGL, GetCommandBuffersHandsOutNewObjectsHoldingReferences)
{
    // count, the list in order, two calls giving distinct objects that are not
    // the attaching one, then removals.
    EXPECT_EQ("4 aba distinct new 2 b 1 0 0", CallProbe("CameraCommandBufferLists", Wrap(m_Camera)));
    EXPECT_EQ(0, m_Camera->GetRenderEventsContext().GetCommandBufferCount());

    // The count is followed by hand: 1 on creation, 2 once attached, 3 with the managed object of
    // the listing, then 2 and 1 as those holders let go. The test's own reference keeps the buffer
    // readable until the last Release.
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer();
    m_Camera->GetRenderEventsContext().AddCommandBuffer(kCameraEventAfterSkybox, buffer);
    // Calls the binding function directly instead of going through a probe, so that the returned
    // array and its element can be examined natively.
    MonoArray* listed = Camera_CUSTOM_GetCommandBuffers(ReadOnlyScriptingObjectOfType<Camera>{Wrap(m_Camera)}, kCameraEventAfterSkybox);
    ASSERT_NE(nullptr, listed);
    ASSERT_EQ(1u, scripting_array_length_safe(listed));
    EXPECT_EQ(3, buffer->GetRefCount()) << "ours, the listing's and the managed object's";
    MonoObject* element = Scripting::GetScriptingArrayObjectElementNoRefImpl(listed, 0);
    EXPECT_EQ(buffer, ScriptingObjectWithIntPtrField<RenderingCommandBuffer>{element}.GetPtr());
    // Released explicitly, because a count that depended on when the garbage collector runs could
    // not be checked.
    CommandBuffer_CUSTOM_ReleaseBuffer(ScriptingObjectWithIntPtrField<RenderingCommandBuffer>{element});
    EXPECT_EQ(2, buffer->GetRefCount());
    m_Camera->GetRenderEventsContext().RemoveAllCommandBuffers();
    EXPECT_EQ(1, buffer->GetRefCount());
    buffer->Release();
}

// The light keeps its buffer at event 1; shadow maps are not drawn yet, so
// the test runs the event the shadow pass will run.
TEST_F(CommandBufferBindingsGL, ALightsEventOneTakesAScriptsBuffer)
{
    Light& light = MakeLight();
    EXPECT_EQ("1 1 0", CallProbe("CommandBufferOnLight", Wrap(&light)));
    RenderEventsContext& events = light.GetRenderEventsContext();
    ASSERT_EQ(1u, events.GetCommandBuffers(kLightEventAfterShadowMap).size());
    // Runs against the same shared pass context that CommandBufferGlobalFloat reads, which is how
    // the value set by the script's buffer becomes visible below.
    events.ExecuteCommandBuffers(kLightEventAfterShadowMap, *Rizuzev::g_SharedPassContext, nullptr, &light);
    const float* value = CommandBufferGlobalFloat("_ScriptLightEvent");
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(7.0f, *value);
    EXPECT_EQ("0 1 0", CallProbe("LightCommandBuffersRemoved", Wrap(&light)));
}

TEST_F(CommandBufferBindingsGL, ExecuteCommandBufferRunsTheScriptsCommandsAtOnce)
{
    RenderTexture& target = MakeTarget(ColorRGBAf(0, 0, 0, 1));
    RenderTexture& copy = MakeTarget(ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ("ok", CallProbe("ExecuteCommandBufferNow", Wrap(&target), Wrap(&copy)));
    // Both targets started black and no camera renders in this test, so the blue and yellow show
    // that the commands had run by the time CallProbe returned.
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), CentreOf(target));
    EXPECT_EQ(ColorRGBA32(255, 255, 0, 255), CentreOf(copy)) << "the temporary by name was filled and copied";
    EXPECT_EQ(0, GetRenderBufferManager().GetTakenCount()) << "the temporary went back";
}

TEST_F(CommandBufferBindingsGL, BadEventsAndNullOrReleasedBuffersRaise)
{
    Light& light = MakeLight();
    const std::string outcome = CallProbe("CommandBufferBadAttachments", Wrap(m_Camera), Wrap(&light));
    std::vector<std::string> parts;
    std::stringstream in(outcome);
    for (std::string part; std::getline(in, part, '|');)
        parts.push_back(part);
    // The checks below index up to parts[11], so a wrong count has to end the test here, with the
    // whole text in the message.
    ASSERT_EQ(12u, parts.size()) << outcome;
    // 23 is one above the last valid camera event and -1 one below the first, so both ends of the
    // range are covered. Light events are tried at 4, one above their last.
    EXPECT_EQ("ArgumentException:Invalid camera event 23 (valid events are 0 to 22)", parts[0]);
    EXPECT_EQ("ArgumentException:Invalid camera event -1 (valid events are 0 to 22)", parts[1]);
    EXPECT_EQ(parts[0], parts[2]);
    EXPECT_EQ(parts[0], parts[3]);
    for (int i : {4, 5, 6, 8})
        EXPECT_EQ("ArgumentException:The command buffer is null or has been released", parts[size_t(i)]) << i;
    EXPECT_EQ("ArgumentException:Invalid light event 4 (valid events are 0 to 3)", parts[7]);
    EXPECT_EQ("NullReferenceException:GetRef", parts[9]);
    EXPECT_EQ("ok", parts[10]) << "a second release does nothing";
    EXPECT_EQ("0 0", parts[11]) << "nothing was attached";
}

TEST_F(CommandBufferBindingsGL, RecordingCallsWriteTheirFlagsAndFormats)
{
    LogCapture log;
    RenderTexture& texture = MakeTarget(ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ("Unnamed command buffer|0|unchanged|Recorded|0", CallProbe("CommandBufferRecordings", Wrap(m_Camera), Wrap(&texture)));
    // Target counts of 0, 9 and null, two foreign plug-in addresses and a null
    // argument buffer are logged and recorded nothing.
    const std::vector<std::string> errors = log.Errors();
    EXPECT_EQ(3, static_cast<int>(std::count_if(errors.begin(), errors.end(), [](const std::string& e) {
                  return e.find("Invalid color buffer count for SetRenderTarget") != std::string::npos;
              })));
    EXPECT_TRUE(log.Contains("not in a loaded native plug-in"));
    EXPECT_TRUE(log.Contains("CommandBuffer.DrawProceduralIndirect with null buffer"));
    // The script attached its recorded buffer to this event; the listing is how the test reaches
    // the native stream.
    const dynamic_array<RenderingCommandBuffer*>& listed = m_Camera->GetRenderEventsContext().GetCommandBuffers(kCameraEventBeforeDepthTexture);
    ASSERT_EQ(1u, listed.size());
    const std::vector<RecordedCommand> commands = ReadFixedRecords(*listed[0]);
    // Three clears, three temporaries, one vector and one blit make eight. ReadFixedRecords stops
    // at a kind it does not know, so a record of such a kind among them would cut the list short
    // and fail here.
    ASSERT_EQ(8u, commands.size());
    const int32_t clearFlags[] = {6, 1, 7};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(kRenderCommand_ClearRenderTarget, commands[size_t(i)].kind);
        // The colour fills words 0 to 3 of a clear, which puts the flags in word 4, the depth in
        // word 5 and the stencil in word 6.
        EXPECT_EQ(clearFlags[i], commands[size_t(i)].words[4]) << i;
        EXPECT_EQ(0, commands[size_t(i)].words[6]) << "stencil";
    }
    float depth;
    std::memcpy(&depth, &commands[2].words[5], 4);
    EXPECT_EQ(0.5f, depth);
    // The depth format is word 4 of a temporary, after name, width, height and format. The
    // temporaries named 1, 2 and 3 are expected with none, 16 and 24 bits in that order.
    const int32_t depthFormats[] = {kDepthFormatNone, kDepthFormat16, kDepthFormat24};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(kRenderCommand_GetTempRT, commands[size_t(3 + i)].kind);
        EXPECT_EQ(i + 1, commands[size_t(3 + i)].words[0]) << "name";
        EXPECT_EQ(depthFormats[i], commands[size_t(3 + i)].words[4]) << i;
    }
    // A colour is recorded as a vector of its four components.
    EXPECT_EQ(kRenderCommand_SetGlobalVector, commands[6].kind);
    EXPECT_EQ(5, commands[6].words[0]);
    float color[4];
    // The four floats start at word 1, right after the name. The first and last differ (1 and 4),
    // so checking these two also shows that the order was kept.
    std::memcpy(color, &commands[6].words[1], sizeof(color));
    EXPECT_EQ(1.0f, color[0]);
    EXPECT_EQ(4.0f, color[3]);
    // A texture source is recorded by its instance ID alone (type 0, no name);
    // no material is 0, no pass -1.
    EXPECT_EQ(kRenderCommand_Blit, commands[7].kind);
    // Seven words are compared whole: three for the source, three for the destination and the
    // material. The eighth is left out because only half of it carries a value.
    const std::vector<int32_t> blit(commands[7].words.begin(), commands[7].words.begin() + 7);
    EXPECT_EQ((std::vector<int32_t>{texture.GetInstanceID(), 0, -1, 0, 2, -1, 0}), blit);
    // The pass sits in the low 16 bits and the rest is padding that may hold anything. Masked to
    // 0xFFFF and read as a signed 16-bit number, no pass comes out as -1.
    EXPECT_EQ(-1, static_cast<int16_t>(commands[7].words[7] & 0xFFFF));
}
// A script hands over a plug-in's render-event function by address: taken
// only because the library is a registered plug-in, and called at replay.
TEST_F(CommandBufferBindingsGL, APluginEventFromAScriptGoesIntoALoadedPlugin)
{
    void* handle = dlopen(VEZOD_RECORDING_PLUGIN_A, RTLD_NOW);
    ASSERT_NE(nullptr, handle) << dlerror();
    VezodPluginFunctions functions;
    functions.renderEvent = reinterpret_cast<VezodPluginFunctions::RenderEventFunc>(dlsym(handle, "VezodRenderEvent"));
    const RecordingPluginGetLogFunc getLog = reinterpret_cast<RecordingPluginGetLogFunc>(dlsym(handle, "RecordingPluginGetLog"));
    ASSERT_NE(nullptr, functions.renderEvent);
    ASSERT_NE(nullptr, getLog);
    void* address = reinterpret_cast<void*>(functions.renderEvent);
    // CallProbe passes objects only, so the address travels as a boxed IntPtr. The box holds a
    // copy of the pointer value, not a reference to the local variable.
    MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_intptr_class(), &address);
    {
        LogCapture log;
        // The library is already loaded into the process at this point, so the refusal shows that
        // loading is not enough: it has to be registered through RegisterPlugin. The same boxed
        // address is accepted afterwards.
        EXPECT_EQ("refused", CallProbe("CommandBufferPluginEvent", boxed)) << "not registered yet";
        EXPECT_TRUE(log.Contains("not in a loaded native plug-in"));
    }
    RegisterPlugin(handle, functions);
    // The plug-in's log may already hold events, so the test compares against the count found here
    // instead of expecting 1.
    const int before = getLog()->renderEventCount;
    EXPECT_EQ("recorded", CallProbe("CommandBufferPluginEvent", boxed));
    ASSERT_EQ(before + 1, getLog()->renderEventCount);
    // The old count is the index of the new entry: with 0 events before, the new one is
    // renderEvents[0]. The bound keeps that index below 16 for the read that follows.
    ASSERT_LT(before, 16);
    EXPECT_EQ(42, getLog()->renderEvents[before]);
    // Gives back the handle it registered; ours goes after it.
    UnloadAllPlugins();
    dlclose(handle);
}
}  // namespace

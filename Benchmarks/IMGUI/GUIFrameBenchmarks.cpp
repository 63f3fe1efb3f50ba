// A frame of the immediate-mode GUI (the layout and repaint passes of an
// OnGUI script with 500 labels and 500 buttons, run by the GUI manager)
// beside a plain loop that draws the same texts and backgrounds straight
// through the text mesh cache and DrawGUITexture, with the same materials, on
// a recording device (its uploads and draws recorded only, so both sides pay
// the same device cost).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tools/TextDump/TextKit.h"

using TextRenderingPrivate::Font;

namespace
{
constexpr int kPairs = 500;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The built-in GUI shader from its source, under the built-in file's identifier.
bool LoadBuiltinShader(const char* name, int64_t local)
{
    const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID("library/vezod default resources", local);
    if (Object::IDToPointer(id) != nullptr)
        return true;
    Shader* shader = static_cast<Shader*>(Object::Produce(kShaderClassID, id, kMemBaseObject, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript(ReadText(std::string(VEZOD_BUILTIN_SHADER_FOLDER) + "/" + name), false);
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    return shader->IsSupported();
}

// The recording device as the player's GL device is: threadable, so passes
// set their programs through the threadable path. Its shaders are built for no
// driver (the programs need none to record); once they are, it answers as the
// GL renderer, so text meshes are drawn as the player draws them (copied into
// the dynamic geometry buffer).
class PlayerLikeRecordingDevice : public RecordingGfxDevice
{
public:
    explicit PlayerLikeRecordingDevice(const Options& options) : RecordingGfxDevice(options) { m_IsThreadable = true; }
    void AnswerAsGL() { m_Renderer = kGfxRendererOpenGL; }
};

struct FrameWorld
{
    std::unique_ptr<PlayerLikeRecordingDevice> device;
    Font* font = nullptr;
    Texture2D* background = nullptr;
    std::vector<int> objects;
    std::vector<GUIContent> contents;
    std::string error;

    FrameWorld()
    {
        MonoManager* manager = StartScriptingBenchmarkRuntime("BenchIMGUI.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        gGraphicsCaps.maxTextureSize = 8192;
        RecordingGfxDevice::Options options;
        options.logCalls = false;
        options.captureGeometry = false;
        // Shaders build without programs for a driver.
        options.renderer = kGfxRendererNull;
        device.reset(new PlayerLikeRecordingDevice(options));
        SetGfxDevice(device.get());
        if (GetPersistentManagerPtr() == nullptr)
            InitPathNamePersistentManager();
        if (GetBuiltinResourceManager() == nullptr)
            BuiltinResourceManager::StaticInitialize();
        if (!BuiltinResourceManager::AreResourcesInitialized())
            BuiltinResourceManager::InitializeAllResources();
        if (!LoadBuiltinShader("Internal-GUITextureClip.shader", 9000) || !LoadBuiltinShader("Internal-GUITextureClipText.shader", 9001) ||
            !LoadBuiltinShader("Internal-GUITexture.shader", 9002))
        {
            error = "the GUI shaders are not supported";
            return;
        }
        if (TextRendering::GetITextRendering() == nullptr)
            InitializeModule_TextRendering();
        if (GetIIMGUI() == nullptr)
            InitializeModule_IMGUI();
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        std::string bytes;
        ReadWholeFile(kDejaVuSansPath, bytes);
        font = MakeDynamicFontObject(bytes, 16, 0, objects);
        background = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        background->Reset();
        background->InitTexture(16, 16, kTexFormatARGB32, 0, 1, -1, 0);
        MonoClass* frame = manager->GetMonoClassWithAssemblyName("GUIFrame", "Bench", "BenchIMGUI.dll");
        MonoMethod* setup = frame != nullptr ? mono_class_get_method_from_name(frame, "Setup", 2) : nullptr;
        if (font == nullptr || setup == nullptr)
        {
            error = "no font or no benchmark script";
            return;
        }
        void* args[2] = {Scripting::ScriptingWrapperFor(font), Scripting::ScriptingWrapperFor(background)};
        mono_runtime_invoke(setup, nullptr, args, nullptr);
        Vezod::GameObject* gameObject = MonoCreateGameObject("GUI frame");
        MonoObject* type = reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(frame)));
        if (MonoAddComponentWithType(*gameObject, type) == nullptr)
            error = "the benchmark script could not be added";
        contents.resize(kPairs);
        for (int i = 0; i < kPairs; ++i)
            contents[size_t(i)].m_Text = UTF16String(("Item " + std::to_string(i)).c_str());
        // Every material and pass the frames use is made before the device
        // answers as GL.
        if (GetGUITextMaterial() == nullptr || GetGUIBlendMaterial() == nullptr)
        {
            error = "no GUI materials";
            return;
        }
        device->BeginFrame();
        GetGUIManager().Repaint();
        device->EndFrame();
        device->AnswerAsGL();
    }
};

FrameWorld& World()
{
    static FrameWorld* world = new FrameWorld();
    return *world;
}

Rectf Cell(int k)
{
    return Rectf(static_cast<float>((k % 20) * 40), static_cast<float>((k / 20) * 20), 40, 20);
}

// A text as the styles draw it: the cached generator's mesh through the GUI
// text material at the generator's offset in the padded rectangle.
void DrawText(GfxDevice& device, Vezod::Material& material, Font& font, const Rectf& rect, const RectOffset& padding, GUIContent& content,
              TextAnchor anchor)
{
    static Rizuzev::FastPropertyName colorName, mainTexName;
    if (!colorName.IsValid())
    {
        colorName.Init("_Color");
        mainTexName.Init("_MainTex");
    }
    const Rectf padded(rect.x + padding.left, rect.y + padding.top, rect.width - padding.left - padding.right,
                       rect.height - padding.top - padding.bottom);
    TextRenderingPrivate::TextMeshGenerator* generator =
        IMGUI::GetGenerator(padded, content, &font, anchor, false, false, ColorRGBA32(0, 0, 0, 255), 1.0f, 0, 0, 0);
    if (generator == nullptr || generator->GetMesh() == nullptr)
        return;
    material.GetBuiltPropertySheet();
    material.SetColor(colorName, ColorRGBAf(1, 1, 1, 1));
    material.MarkPropertiesChanged();
    material.SetTexture(mainTexName, font.GetTexture());
    const Vector2f offset = generator->GetTextOffset(padded);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view);
    for (int pass = 0; pass < material.GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = material.SetPassSlow(pass, *Rizuzev::g_SharedPassContext, 0, false))
            DrawUtil::DrawTextMeshRaw(*channels, *generator->GetMesh(), 13);
}
}  // namespace

// The frame: the layout and the repaint pass of the script, as the player
// loop's repaint step runs them.
void BM_GUIFrame1000LabelsAndButtons(benchmark::State& state)
{
    FrameWorld& world = World();
    if (!world.error.empty())
        return state.SkipWithError(world.error.c_str());
    GUIManager& manager = GetGUIManager();
    // Each side starts from an empty text mesh cache: its lookups walk the
    // entries, so the other side's would count against it.
    TextRenderingPrivate::TextMeshGenerator::Flush();
    const int drawsBefore = world.device->drawCallCount;
    for (auto _ : state)
    {
        world.device->BeginFrame();
        manager.Repaint();
        world.device->EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPairs);
    state.counters["draws"] = static_cast<double>(world.device->drawCallCount - drawsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GUIFrame1000LabelsAndButtons)->Unit(benchmark::kMicrosecond);

// Anchor: the same texts and backgrounds drawn by a plain loop, the texts
// through the text mesh cache and the backgrounds through DrawGUITexture.
void BM_PlainDrawLoop1000LabelsAndButtons(benchmark::State& state)
{
    FrameWorld& world = World();
    if (!world.error.empty())
        return state.SkipWithError(world.error.c_str());
    Vezod::Material* text = GetGUITextMaterial();
    Vezod::Material* blend = GetGUIBlendMaterial();
    if (text == nullptr || blend == nullptr)
        return state.SkipWithError("no GUI materials");
    const RectOffset labelPadding{2, 2, 3, 3}, buttonPadding{6, 6, 3, 3};
    TextRenderingPrivate::TextMeshGenerator::Flush();
    const int drawsBefore = world.device->drawCallCount;
    for (auto _ : state)
    {
        world.device->BeginFrame();
        for (int i = 0; i < kPairs; ++i)
        {
            GUIContent& content = world.contents[size_t(i)];
            DrawText(*world.device, *text, *world.font, Cell(2 * i), labelPadding, content, kUpperLeft);
            const Rectf button = Cell(2 * i + 1);
            DrawGUITexture(button, world.background, Rectf(0, 0, 1, 1), 4, 4, 4, 4, ColorRGBA32(255, 255, 255, 255), blend);
            DrawText(*world.device, *text, *world.font, button, buttonPadding, content, kMiddleCenter);
        }
        world.device->EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kPairs);
    state.counters["draws"] = static_cast<double>(world.device->drawCallCount - drawsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainDrawLoop1000LabelsAndButtons)->Unit(benchmark::kMicrosecond);

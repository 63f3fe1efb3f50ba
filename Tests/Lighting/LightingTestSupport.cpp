/*
 * Supplies the lighting tests with objects, services and global state that they can control and
 * read back. Test objects are produced by class ID, and their instance IDs go into a list that
 * TearDown looks up again, so an object that died during the test is skipped. The class registry
 * has to be filled before the first object is produced, which both fixtures do once per suite.
 * Lightmap services answer from fields and tables the test fills, while halo and flare calls
 * become text lines in the live recorder. Device, colour space, manager slots and services are
 * process-wide, so each fixture puts them in place before a test and takes them out afterwards.
 */
#include "Tests/Lighting/LightingTestSupport.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightServices.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(LightingTestFlare, kObjectClassFlagsNone)

// In the place of the engine's own registration of class 121, so that the
// class registry takes it for the known-but-absent class.
static void RegisterClass_LightingTestFlare()
{
    RegisterInitializeClassCallback(kLightingTestFlareClassID, &LightingTestFlare::RegisterClass, nullptr, nullptr, nullptr);
}
// A namespace-scope object, so its constructor runs during static initialisation, before a test
// can ask for the class.
static CoreClassRegistration s_LightingTestFlareRegistration(kLightingTestFlareClassID, RegisterClass_LightingTestFlare);

Object* LightingTestRenderer::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ProduceObjectOfClass<LightingTestRenderer, false>(label, mode);
}

// Registered under Renderer, so derivation checks for class 25 see it.
void LightingTestRenderer::RegisterClass()
{
    // Class 25 is named as the parent in the registration below, so its own callback runs first
    // when it has no RTTI yet. If the callback table has no entry for it, the step is skipped.
    if (Object::ClassIDToRTTI(kRendererClassID) == nullptr)
    {
        const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(kRendererClassID);
        if (slot != nullptr && slot->registerClass != nullptr)
            slot->registerClass();
    }
    Object::RegisterClass(kLightingTestRendererClassID, kRendererClassID, "LightingTestRenderer",
                          static_cast<int>(sizeof(LightingTestRenderer)), &LightingTestRenderer::PRODUCE, false, false);
}

// The four accessors cast without a check, so an object handed to these services must be a
// LightingTestRenderer.
LightmapIndices LightingTestRenderers::GetLightmapIndices(const Object& renderer)
{
    return static_cast<const LightingTestRenderer&>(renderer).indices;
}

void LightingTestRenderers::SetLightmapIndices(Object& renderer, const LightmapIndices& indices)
{
    static_cast<LightingTestRenderer&>(renderer).indices = indices;
}

LightmapBatchInfo LightingTestRenderers::GetBatchInfo(const Object& renderer)
{
    return static_cast<const LightingTestRenderer&>(renderer).batch;
}

int LightingTestRenderers::GetLightProbeCellIndex(const Object& renderer)
{
    return static_cast<const LightingTestRenderer&>(renderer).lightProbeCell;
}

// Appends in list order without clearing the array first; a renderer listed twice is also reported
// twice.
void LightingTestRenderers::CollectSceneRenderers(dynamic_array<Object*>& renderers)
{
    for (Object* renderer : sceneRenderers)
        renderers.push_back(renderer);
}

// A texture that is not in the table gives false and leaves the three outputs untouched.
bool LightingTestTextures::GetTextureInfo(const Object& texture, TextureID& id, TextureUsageMode& usageMode, TextureColorSpace& colorSpace)
{
    auto found = textures.find(texture.GetInstanceID());
    if (found == textures.end())
        return false;
    id = found->second.id;
    usageMode = found->second.usage;
    colorSpace = found->second.colorSpace;
    return true;
}

// The lookup creates a missing entry with a count of 0, so retaining an unlisted texture leaves it
// at 1, and GetTextureInfo finds it from then on.
void LightingTestTextures::Retain(Object& texture)
{
    ++textures[texture.GetInstanceID()].references;
}

// The count is not held at 0: a release without a matching retain shows up as -1.
void LightingTestTextures::Release(Object& texture)
{
    --textures[texture.GetInstanceID()].references;
}

namespace
{
struct LightingTestColorSpace : ColorSpaceSource
{
    int space = kGammaColorSpace;
    int GetDesiredColorSpace() const override { return space; }
    bool DeviceHasSRGBReadWrite() const override { return true; }
};
LightingTestColorSpace s_LightingColorSpace;
}  // namespace

void InstallTestColorSpace()
{
    // Back to gamma before the source is installed, so a linear setting from an earlier test does
    // not carry over.
    s_LightingColorSpace.space = kGammaColorSpace;
    SetColorSpaceSource(&s_LightingColorSpace);
}

void SetTestColorSpaceLinear(bool linear)
{
    s_LightingColorSpace.space = linear ? kLinearColorSpace : kGammaColorSpace;
}

void RemoveTestColorSpace()
{
    ClearColorSpaceSource(&s_LightingColorSpace);
}

void LightingGraphicsState::Begin()
{
    InstallTestColorSpace();
    // Has to be read before the initialise call, after which the pointer no longer tells who made
    // the context. End destroys the context only if this is true.
    m_CreatedPassContext = Rizuzev::g_SharedPassContext == nullptr;
    Rizuzev::ShaderPassContextStaticInitialize();
    m_Device.reset(new RecordingGfxDevice());
    SetGfxDevice(m_Device.get());
}

void LightingGraphicsState::End()
{
    // The global device pointer is cleared before the device it points to is freed.
    SetGfxDevice(nullptr);
    m_Device.reset();
    // A context that existed before Begin outlives this test, so its keywords are cleared by hand.
    // This needs the context and therefore comes before the destroy call below.
    Rizuzev::g_SharedPassContext->GetKeywords().Reset();
    Rizuzev::g_GlobalFogMode = 0;
    if (m_CreatedPassContext)
        Rizuzev::ShaderPassContextStaticDestroy();
    RemoveTestColorSpace();
}

Vector4f LightingGraphicsState::Builtin(const char* name) const
{
    int index = -1;
    EXPECT_TRUE(IsVectorBuiltinParam(name, &index)) << name;
    return m_Device->GetBuiltinParamValues().GetVectorParam(static_cast<BuiltinShaderVectorParam>(index));
}

void EnsureLightingTestClasses()
{
    static bool s_Initialized = false;
    if (!s_Initialized)
    {
        RegisterInitializeClassCallback(kLightingTestRendererClassID, &LightingTestRenderer::RegisterClass, nullptr, nullptr, nullptr);
    }
    // Another suite may have filled the callback table already; registering
    // the classes again is harmless and picks up stand-ins added since.
    const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(kRenderSettingsClassID);
    // The render settings slot stands for the whole table: if it has no callback, the engine's
    // classes have not been registered yet.
    if (slot == nullptr || slot->registerClass == nullptr)
        RegisterAllClasses();
    // Runs on every call, not just the first, so classes whose callbacks were added between two
    // suites are picked up too. What follows the flag check runs once per process.
    Object::InitializeAllClasses();
    if (s_Initialized)
        return;
    s_Initialized = true;
    // Lives to the end of the function, so it captures what the one-time initialisation below
    // logs.
    LogCapture quiet;
    Vezod::GameObject::InitializeMessageIdentifiers();
    RenderSettings::InitializeClass();
    Light::InitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
}

void LightingFixture::SetUpTestSuite()
{
    EnsureLightingTestClasses();
}

// Clears what another suite may have left installed. A derived fixture has to call this before it
// installs its own services, or they are removed again.
void LightingFixture::SetUp()
{
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    SetLightmapRenderers(nullptr);
    SetLightmapTextures(nullptr);
    InstallTestColorSpace();
}

// The slot and the service pointers are cleared first, so none of them still refers to the
// settings or the fixture's members while the objects are destroyed.
void LightingFixture::TearDown()
{
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    SetLightmapRenderers(nullptr);
    SetLightmapTextures(nullptr);
    RemoveTestColorSpace();
    builtintex::gBlackTextureID = TextureID();
    for (int id : m_Made)
    {
        // The lookup gives null for objects the test already lost, such as settings destroyed by a
        // merge, which keeps them from being destroyed twice.
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
    }
}

// The check does not stop the test: on failure the caller gets null and nothing is added to the
// list.
Object* ProduceTestObject(ClassIDType classID, std::vector<int>& made)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_NE(nullptr, object) << classID;
    if (object != nullptr)
        made.push_back(object->GetInstanceID());
    return object;
}

Object* LightingFixture::MakeObject(ClassIDType classID)
{
    return ProduceTestObject(classID, m_Made);
}

// The settings are not made active; slot 23 stays as it was, which is what a test needs for the
// settings of a scene still to be merged.
LightmapSettings* LightingFixture::MakeSettings()
{
    LightmapSettings* settings = static_cast<LightmapSettings*>(MakeObject(kLightmapSettingsClassID));
    settings->Reset();
    return settings;
}

LightmapSettings* LightingFixture::MakeActiveSettings()
{
    LightmapSettings* settings = MakeSettings();
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
    return settings;
}

LightingTestRenderer* LightingFixture::MakeRenderer(uint16_t staticIndex, uint16_t dynamicIndex)
{
    LightingTestRenderer* renderer = static_cast<LightingTestRenderer*>(MakeObject(kLightingTestRendererClassID));
    renderer->indices.staticIndex = staticIndex;
    renderer->indices.dynamicIndex = dynamicIndex;
    return renderer;
}

// Each entry takes two consecutive IDs, direct then indirect: count 3 from 2000 gives 2000/2001,
// 2002/2003 and 2004/2005. Only the IDs are set; no textures are made.
dynamic_array<LightmapData> LightingFixture::Lightmaps(int count, int firstID)
{
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        LightmapData data;
        data.m_Lightmap.SetInstanceID(firstID + 2 * i);
        data.m_IndirectLightmap.SetInstanceID(firstID + 2 * i + 1);
        lightmaps.push_back(data);
    }
    return lightmaps;
}

void LightingFixture::SetLinear(bool linear)
{
    SetTestColorSpaceLinear(linear);
}

// ---------------------------------------------------------------------------
// Lights

namespace
{
// Non-null only while a LightServiceRecorder lives, and Record depends on that.
LightServiceRecorder* s_Recorder = nullptr;

void Record(const char* format, ...)
{
    // A line longer than 255 characters is cut off, not overrun.
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    s_Recorder->calls.push_back(text);
}

// Rounding noise of rotations (a cosine of 90 degrees) reads as 0.
float Tidy(float value)
{
    // A float cosine of 90 degrees is about -4.4e-8 and would print as such. Negative zero also
    // becomes plain 0, so no line reads "-0".
    return std::fabs(value) < 1e-6f ? 0.0f : value;
}

// One stateless object serves both interfaces; handles and lines live in the recorder, so every
// new recorder starts counting afresh.
class RecordingHalosAndFlares : public ILightHalos, public ILightFlares
{
public:
    int AddHalo() override
    {
        const int handle = s_Recorder->nextHalo++;
        Record("halo+ %d", handle);
        return handle;
    }

    void UpdateHalo(int handle, const Vector3f& p, const ColorRGBA32& c, float size, uint32_t layers, Object*) override
    {
        // The colour bytes are promoted to int and print as numbers. The object argument is left
        // out of the line.
        Record("halo %d %g,%g,%g %d,%d,%d,%d %g %u", handle, Tidy(p.x), Tidy(p.y), Tidy(p.z), c.r, c.g, c.b, c.a, size, layers);
    }

    void DeleteHalo(int handle, Object*) override { Record("halo- %d", handle); }

    int AddFlare() override
    {
        const int handle = s_Recorder->nextFlare++;
        Record("flare+ %d", handle);
        return handle;
    }

    void UpdateFlare(int handle, Object&, const Vector3f& v, bool directional, float brightness, const ColorRGBAf& c, float fade, uint32_t layers,
                     uint32_t ignored) override
    {
        // The flare object and the colour's alpha are not recorded, so a test cannot tell them
        // from the line.
        Record("flare %d %g,%g,%g %d %g %g,%g,%g %g %u %u", handle, Tidy(v.x), Tidy(v.y), Tidy(v.z), directional ? 1 : 0, brightness, c.r, c.g, c.b,
               fade, layers, ignored);
    }

    void DeleteFlare(int handle) override { Record("flare- %d", handle); }
};
RecordingHalosAndFlares s_Recording;
}  // namespace

LightServiceRecorder::LightServiceRecorder()
{
    // Set before the services are installed, so a call can find its recorder. Only one recorder
    // may live at a time, since a second would take over this pointer.
    s_Recorder = this;
    SetLightHalos(&s_Recording);
    SetLightFlares(&s_Recording);
}

LightServiceRecorder::~LightServiceRecorder()
{
    SetLightHalos(nullptr);
    SetLightFlares(nullptr);
    s_Recorder = nullptr;
}

void LightTestFixture::SetUpTestSuite()
{
    EnsureLightingTestClasses();
}

// The recording device is in place before the first object is made, so textures and lights made
// later work against it.
void LightTestFixture::SetUp()
{
    m_Graphics.Begin();
    m_Device = &m_Graphics.Device();
    m_Settings = static_cast<RenderSettings*>(MakeObject(kRenderSettingsClassID));
    m_Settings->Reset();
    SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
}

// Game objects go first, while the recorder, a fixture member that outlives TearDown, still takes
// their halo and flare calls. The device goes last, because textures are destroyed before it.
void LightTestFixture::TearDown()
{
    for (int id : m_GameObjects)
        if (Object* object = Object::IDToPointer(id))
            DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(object));
    for (int id : m_Made)
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
    EXPECT_EQ(0u, GetLightManager().GetLightCount()) << "a destroyed light stayed in the registry";
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    m_Graphics.End();
    m_Device = nullptr;
}

Light& LightTestFixture::MakeLight(LightType type, const Vector3f& position, const char* name)
{
    // The component names are a variadic list, ended by the null pointer.
    Vezod::GameObject* gameObject = CreateGameObject(name, "Transform", "Light", nullptr);
    m_GameObjects.push_back(gameObject->GetInstanceID());
    QueryTransform(*gameObject)->SetPosition(position);
    Light& light = *static_cast<Light*>(gameObject->QueryComponentImplementation(kLightClassID));
    light.SetType(type);
    return light;
}

Object* LightTestFixture::MakeObject(ClassIDType classID)
{
    return ProduceTestObject(classID, m_Made);
}

Texture2D* LightTestFixture::MakeTexture2D(int width, int height)
{
    Texture2D* texture = static_cast<Texture2D*>(MakeObject(kTexture2DClassID));
    texture->Reset();
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
    return texture;
}

Cubemap* LightTestFixture::MakeCubemap(int size)
{
    Cubemap* cubemap = static_cast<Cubemap*>(MakeObject(kCubemapClassID));
    cubemap->Reset();
    EXPECT_TRUE(cubemap->InitTexture(size, size, kTexFormatRGBA32, 0));
    return cubemap;
}

uint32_t LightTestFixture::GlobalTextureID(const char* name) const
{
    const Rizuzev::PropertySheet& sheet = Rizuzev::g_SharedPassContext->GetProperties();
    const int offset = sheet.FindValueOffset(Rizuzev::PropertySheet::kTexture, Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(name)));
    // A negative offset means the sheet holds no such texture property. A property bound to ID 0
    // gives the same result.
    if (offset < 0)
        return 0;
    return sheet.GetValueAt<Rizuzev::PropertySheet::TextureProperty>(offset)->texEnv->m_TextureID.m_ID;
}

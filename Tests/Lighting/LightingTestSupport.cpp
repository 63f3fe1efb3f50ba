#include "Tests/Lighting/LightingTestSupport.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Textures/BuiltinTextures.h"

Object* LightingTestRenderer::PRODUCE(MemLabelId label, ObjectCreationMode mode)
{
    return ProduceObjectOfClass<LightingTestRenderer, false>(label, mode);
}

// Registered under Renderer, so derivation checks for class 25 see it.
void LightingTestRenderer::RegisterClass()
{
    if (Object::ClassIDToRTTI(kRendererClassID) == nullptr)
    {
        const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(kRendererClassID);
        if (slot != nullptr && slot->registerClass != nullptr)
            slot->registerClass();
    }
    Object::RegisterClass(kLightingTestRendererClassID, kRendererClassID, "LightingTestRenderer",
                          static_cast<int>(sizeof(LightingTestRenderer)), &LightingTestRenderer::PRODUCE, false, false);
}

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

void LightingTestRenderers::CollectSceneRenderers(dynamic_array<Object*>& renderers)
{
    for (Object* renderer : sceneRenderers)
        renderers.push_back(renderer);
}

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

void LightingTestTextures::Retain(Object& texture)
{
    ++textures[texture.GetInstanceID()].references;
}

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

void LightingFixture::SetUpTestSuite()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterInitializeClassCallback(kLightingTestRendererClassID, &LightingTestRenderer::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
}

void LightingFixture::SetUp()
{
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    SetLightmapRenderers(nullptr);
    SetLightmapTextures(nullptr);
    s_LightingColorSpace.space = kGammaColorSpace;
    SetColorSpaceSource(&s_LightingColorSpace);
}

void LightingFixture::TearDown()
{
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    SetLightmapRenderers(nullptr);
    SetLightmapTextures(nullptr);
    ClearColorSpaceSource(&s_LightingColorSpace);
    builtintex::gBlackTextureID = TextureID();
    for (int id : m_Made)
    {
        if (Object* object = Object::IDToPointer(id))
            DestroySingleObject(object);
    }
}

Object* LightingFixture::MakeObject(ClassIDType classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_NE(nullptr, object) << classID;
    if (object != nullptr)
        m_Made.push_back(object->GetInstanceID());
    return object;
}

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
    s_LightingColorSpace.space = linear ? kLinearColorSpace : kGammaColorSpace;
}

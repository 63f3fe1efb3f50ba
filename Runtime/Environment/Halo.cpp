/*
 * Keeps the list of halos and turns it into one triangle strip each time a camera draws. Halo
 * components and lights hold a handle from AddHalo and push their state through UpdateHalo;
 * drawing reads only the list. RenderRenderable reserves a dynamic chunk, lets WriteVertices fill
 * it in view space and draws it with one shared material. Two hooks tie the manager to the render
 * manager's life and give lights their access. Manager, material and vertex format are statics of
 * this file, and while the manager is null the calls of components and lights do nothing.
 */
#include "Runtime/Environment/Halo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/LightServices.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Halo, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(HaloLayer, kObjectClassFlagsNone)

void RegisterClass_Halo()
{
    RegisterInitializeClassCallback(kHaloClassID, &Halo::RegisterClass, &Halo::InitializeClass, nullptr, &Halo::CleanupClass);
}

void RegisterClass_HaloLayer()
{
    RegisterInitializeClassCallback(kHaloLayerClassID, &HaloLayer::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_HaloRegistration(kHaloClassID, RegisterClass_Halo);
static CoreClassRegistration s_HaloLayerRegistration(kHaloLayerClassID, RegisterClass_HaloLayer);

namespace
{
const int kHaloQueue = 3000;
const int kHaloHiddenFlags = 61;
const uint32_t kHaloChannels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
const TransferMetaFlags kHaloFieldFlags = static_cast<TransferMetaFlags>(0x800);

HaloManager* s_HaloManager = nullptr;
PPtr<Vezod::Material> s_HaloMaterial;
// Looked up at the first draw and kept for later ones.
MeshVertexFormat* s_HaloVertexFormat = nullptr;

Shader* FindHaloShader()
{
    // The script mapper is asked first; the builtin resource serves when there is no mapper or it
    // does not know the shader. Null when both fail.
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        if (Shader* shader = mapper->FindShader("Hidden/Internal-Halo"))
            return shader;
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    return resources != nullptr ? resources->GetResource<Shader>("Internal-Halo.shader") : nullptr;
}

// Clamp to [0, 1], scale to a byte, round half up.
uint8_t QuantiseHaloChannel(float value)
{
    const float v = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    // The cast truncates, so adding 0.5 rounds: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
    // cut to 255.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

void WriteHaloVertex(HaloVertex& v, float x, float y, float z, const uint8_t color[4], float u, float t)
{
    v.position[0] = x, v.position[1] = y, v.position[2] = z;
    std::memcpy(v.color, color, 4);
    v.uv[0] = u, v.uv[1] = t;
}

// The halos lights ask for; "no halo" while there is no manager.
class LightHalos : public ILightHalos
{
public:
    // Zero can stand for "no halo" because the manager's handles start at 1, so a later update or
    // delete with 0 matches nothing.
    int AddHalo() override { return s_HaloManager != nullptr ? s_HaloManager->AddHalo() : 0; }
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layers, Object* owner) override
    {
        if (s_HaloManager != nullptr)
            s_HaloManager->UpdateHalo(handle, position, color, size, layers, owner);
    }
    void DeleteHalo(int handle, Object* owner) override
    {
        if (s_HaloManager != nullptr)
            s_HaloManager->DeleteHalo(handle, owner);
    }
};
LightHalos s_LightHalos;

// The halo manager lives as long as the render manager.
class HaloManagerLife : public IRenderManagerLifeListener
{
public:
    void RenderManagerCreated() override { InitializeHaloManager(); }
    void RenderManagerDestroying() override { CleanupHaloManager(); }
};
HaloManagerLife s_HaloManagerLife;

void InstallHaloHooks(void*)
{
    SetLightHalos(&s_LightHalos);
    SetRenderManagerLifeListener(&s_HaloManagerLife);
    // The render manager may already exist when the hooks go in, and then its creation is not
    // awaited: the halo manager is made at once.
    if (GetRenderManagerPtr() != nullptr)
        InitializeHaloManager();
}

void RemoveHaloHooks(void*)
{
    // Each hook is cleared only while it is still ours, so one that something else has installed
    // since stays in place.
    if (GetLightHalos() == &s_LightHalos)
        SetLightHalos(nullptr);
    if (GetRenderManagerLifeListener() == &s_HaloManagerLife)
        SetRenderManagerLifeListener(nullptr);
    CleanupHaloManager();
}

RegisterRuntimeInitializeAndCleanup s_HaloHookRegistration(InstallHaloHooks, RemoveHaloHooks);

void OnHaloTransformChanged(void* receiver, int, MessageData&)
{
    // The receiver goes back to Object* before the downcast: a void pointer may only be turned
    // into the type it was made from, and Halo* need not have the same address.
    static_cast<Halo*>(static_cast<Object*>(receiver))->TransformChanged();
}
}  // namespace

// ---------------------------------------------------------------------------
// The manager

void InitializeHaloManager()
{
    // Both the install hook and the life listener can get here, so a second call must not make a
    // second manager.
    if (s_HaloManager != nullptr)
        return;
    s_HaloManager = new HaloManager();
    GetRenderManager().AddCameraRenderable(s_HaloManager, kHaloQueue);
}

void CleanupHaloManager()
{
    if (s_HaloManager == nullptr)
        return;
    // The renderable is taken off the list before the delete, or the render manager would keep a
    // pointer to freed memory. The pointer is set to null afterwards, which makes a repeated
    // cleanup harmless.
    if (RenderManager* renderManager = GetRenderManagerPtr())
        renderManager->RemoveCameraRenderable(s_HaloManager);
    delete s_HaloManager;
    s_HaloManager = nullptr;
}

HaloManager* GetHaloManager()
{
    return s_HaloManager;
}

// A halo starts black with radius 1 on layer bit 0 and keeps these values until its owner's first
// UpdateHalo.
HaloManager::Halo::Halo(int inHandle) : position(0.0f, 0.0f, 0.0f), color(0, 0, 0, 255), size(1.0f), handle(inHandle), layers(1)
{
}

HaloManager::Halo::Halo(const Vector3f& inPosition, const ColorRGBA32& inColor, float inSize, int inHandle, uint32_t inLayers)
    : position(inPosition), color(inColor), size(inSize), handle(inHandle), layers(inLayers)
{
}

int HaloManager::AddHalo()
{
    // Handles only ever rise: reusing the number of a deleted last halo would
    // let its old owner move the next one.
    const int handle = ++m_LastHandle;
    m_Halos.push_back(Halo(handle));
    return handle;
}

void HaloManager::UpdateHalo(int handle, Vector3f position, ColorRGBA32 color, float size, uint32_t layers, Object*)
{
    // Handles are unique, so the search stops at the first match. An unknown handle, such as 0 or
    // one already deleted, changes nothing.
    for (Halo& halo : m_Halos)
        if (halo.handle == handle)
        {
            halo.position = position;
            halo.color = color;
            halo.size = size;
            halo.layers = layers;
            return;
        }
}

void HaloManager::DeleteHalo(int handle, Object*)
{
    for (std::vector<Halo>::iterator it = m_Halos.begin(); it != m_Halos.end(); ++it)
        if (it->handle == handle)
        {
            // Erasing invalidates the iterator, so the loop must end here. The remaining halos
            // keep their order, which is also their drawing order.
            m_Halos.erase(it);
            return;
        }
}

Vezod::Material* HaloManager::GetHaloMaterial()
{
    // A failed search for the shader is not remembered: the next call tries again until a material
    // exists.
    if (Vezod::Material* material = s_HaloMaterial)
        return material;
    Shader* shader = FindHaloShader();
    if (shader == nullptr)
        return nullptr;
    Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, kHaloHiddenFlags);
    s_HaloMaterial = PPtr<Vezod::Material>(material);
    return material;
}

// Fills out with view-space vertices, skipping hidden halos without leaving gaps. The caller must
// provide room for 21 vertices for each halo in the list, up to kMaxHalos, since how many are
// skipped is known only at the end.
int HaloManager::WriteVertices(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool linear, bool swizzle, HaloVertex* out) const
{
    // The cap counts list entries, not drawn halos: entries past the first 3120 stay out even when
    // earlier ones are culled.
    const size_t count = std::min(m_Halos.size(), static_cast<size_t>(kMaxHalos));
    HaloVertex* v = out;
    for (size_t i = 0; i < count; ++i)
    {
        // Inside the manager, Halo means the nested record, not the component class of the same
        // name.
        const Halo& halo = m_Halos[i];
        const float s = halo.size;
        const Vector3f p = worldToCamera.MultiplyPoint3(halo.position);
        // The camera looks along negative z, so a halo is dropped once its centre is less than one
        // radius in front. With radius 2, z = -1.5 is skipped and z = -2 is kept.
        if (p.z > -s || (halo.layers & cullingMask) == 0)
            continue;
        uint8_t c[4] = {halo.color.r, halo.color.g, halo.color.b, halo.color.a};
        // Together with the test above this can only hold for a positive radius, so the division
        // by s below never meets zero.
        if (p.z > -2.0f * s)
        {
            // Between one and two radii in front: fade out towards the camera.
            const float d = -p.z;
            // The factor m runs from 1 at one radius to 256 at two. At 1.5 radii it is floor(127.5
            // + 0.5) + 1 = 129, so a channel of 200 becomes 200 * 129 / 256 = 100. Alpha fades
            // along with the colours.
            const int m = static_cast<int>(std::floor(255.0f * (d / s - 1.0f) + 0.5f)) + 1;
            for (uint8_t& channel : c)
                channel = static_cast<uint8_t>(channel * m / 256);
        }
        // Conversion follows the fade, so the fade works on the gamma values. Alpha is not a
        // colour and only makes the round trip through the quantiser, which returns the same byte.
        if (linear)
        {
            for (int k = 0; k < 3; ++k)
                c[k] = QuantiseHaloChannel(GammaToLinearSpace(c[k] / 255.0f));
            c[3] = QuantiseHaloChannel(c[3] / 255.0f);
        }
        if (swizzle)
            std::swap(c[0], c[2]);
        // The centre sits a third of a radius nearer to the camera than the rim, making the fan a
        // shallow cone.
        const float qz = p.z + 0.333f * s;
        // Offsets in radii, then texture coordinates, going round a square of side two radii. The
        // ninth entry repeats the first to close the fan.
        static const float kRim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0},   {0, -1, 0.5f, 0}, {1, -1, 1, 0},    {1, 0, 1, 0.5f},
                                         {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},    {-1, 0, 0, 0.5f}};
        // Doubling the centre here and at the end makes the triangles joining two halos
        // degenerate, so one strip holds them all. The count is 2 + 9 * 2 + 1 = 21, which must
        // agree with kVerticesPerHalo.
        WriteHaloVertex(*v++, p.x, p.y, qz, c, 0.5f, 0.5f);
        WriteHaloVertex(*v++, p.x, p.y, qz, c, 0.5f, 0.5f);
        for (const float* rim : kRim)
        {
            // Alternating rim and centre gives one real triangle per pair of neighbouring rim
            // points, eight in all; the triangles between them use the centre twice and have no
            // area.
            WriteHaloVertex(*v++, p.x + rim[0] * s, p.y + rim[1] * s, p.z, c, rim[2], rim[3]);
            WriteHaloVertex(*v++, p.x, p.y, qz, c, 0.5f, 0.5f);
        }
        WriteHaloVertex(*v++, p.x, p.y, qz, c, 0.5f, 0.5f);
    }
    return static_cast<int>(v - out);
}

void HaloManager::RenderRenderable(const CullResults& results, Rizuzev::ShaderPassContext& context)
{
    // A camera drawing with a replacement shader gets no halos.
    if (m_Halos.empty() || results.shaderReplaceData.replacementShader != nullptr)
        return;
    Vezod::Material* material = GetHaloMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    GfxDevice* device = GetUncheckedGfxDevice();
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0 || device == nullptr || camera == nullptr)
        return;
    const int subShaderIndex = runtime->GetActiveSubShaderIndex();

    const int count = std::min(static_cast<int>(m_Halos.size()), kMaxHalos);
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Reserves for the worst case, in which no halo is culled.
    if (!vbo.GetChunk(sizeof(HaloVertex), static_cast<uint32_t>(count * kVerticesPerHalo), 0, kPrimitiveTriangleStrip, &chunk))
        return;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    const int written = WriteVertices(camera->GetWorldToCameraMatrix(), camera->GetCullingMask(), linear, gGraphicsCaps.needsToSwizzleVertexColors,
                                      static_cast<HaloVertex*>(chunk.vbPtr));
    // The chunk is released with the count really written, and before the empty test, so that a
    // chunk obtained is also given back when all halos were culled.
    vbo.ReleaseChunk(chunk, static_cast<uint32_t>(written), 0);
    if (written == 0)
        return;

    DeviceMVPMatricesState saved(*device);
    // The vertices are already in view space; the camera's view matrix would move them a second
    // time.
    device->SetViewMatrix(Matrix4x4f::identity);
    const ChannelAssigns* channels = material->SetPassSlow(0, context, subShaderIndex, true);
    if (channels == nullptr)
        return;
    if (s_HaloVertexFormat == nullptr)
        s_HaloVertexFormat = GetMeshVertexFormatManager().GetDefault(kHaloChannels);
    vbo.DrawChunk(chunk, *channels, s_HaloVertexFormat->GetVertexDeclaration(channels->GetSourceMap()));
}

// ---------------------------------------------------------------------------
// The components

Halo::Halo(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Color(128, 128, 128, 255), m_Size(5.0f), m_Handle(0)
{
}

Halo::~Halo() = default;

void Halo::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kHaloClassID, kTransformChanged, &OnHaloTransformChanged, kTransformChanged.parameterClassId);
}

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::Refresh()
{
    // Handle 0 means the component is not in the manager, so transform messages and awakenings
    // outside that time end here.
    if (m_Handle == 0)
        return;
    HaloManager* manager = GetHaloManager();
    Vezod::GameObject* owner = GetGameObjectPtr();
    if (manager == nullptr || owner == nullptr)
        return;
    Transform* transform = QueryTransform(*owner);
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    // Masking with 31 keeps the shift inside the 32 bits. Layer 5 gives 1 << 5 = 32, which
    // WriteVertices tests against the camera's culling mask.
    manager->UpdateHalo(m_Handle, position, m_Color, m_Size, 1u << (owner->GetLayer() & 31), this);
}

void Halo::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kDidLoadFromDisk) == 0)
        Refresh();
    // Called for its side effect: the material is made now rather than during the first draw.
    HaloManager::GetHaloMaterial();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManager();
    m_Handle = manager != nullptr ? manager->AddHalo() : 0;
    Refresh();
}

void Halo::RemoveFromManager()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle, this);
    // Forgetting the handle makes later Refresh calls do nothing until AddToManager fetches a new
    // one.
    m_Handle = 0;
}

void Halo::TransformChanged()
{
    Refresh();
}

// The handle is left out because it belongs to the running manager and means nothing in stored
// data.
template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", kHaloFieldFlags);
    transfer.Transfer(m_Size, "m_Size", kHaloFieldFlags);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Halo)

HaloLayer::HaloLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

HaloLayer::~HaloLayer() = default;

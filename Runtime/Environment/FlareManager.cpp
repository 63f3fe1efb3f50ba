/*
 * Tracks flare sources in numbered slots and draws the ones the current camera can see. LensFlare
 * components and, through the ILightFlares hook, lights take a slot with AddFlare and push their
 * values into it with UpdateFlare; a FlareLayer gives its camera a brightness list. RenderFlares
 * first runs Update, which moves the camera's brightness values towards visible or hidden, then
 * draws the flares above zero. Each brightness list runs parallel to m_Flares, index for index, so
 * whatever adds a slot must extend every list.
 */
#include "Runtime/Environment/FlareManager.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Modules/RaycastHit.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Environment/Flare.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/LightServices.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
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
#include "Runtime/Textures/Base/Texture.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(LensFlare, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(FlareLayer, kObjectClassFlagsNone)

void RegisterClass_LensFlare()
{
    // LensFlare needs the InitializeClass callback because it installs the transform-changed
    // handler there; FlareLayer listens to no message and passes none.
    RegisterInitializeClassCallback(kLensFlareClassID, &LensFlare::RegisterClass, &LensFlare::InitializeClass, nullptr, &LensFlare::CleanupClass);
}

void RegisterClass_FlareLayer()
{
    RegisterInitializeClassCallback(kFlareLayerClassID, &FlareLayer::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_LensFlareRegistration(kLensFlareClassID, RegisterClass_LensFlare);
static CoreClassRegistration s_FlareLayerRegistration(kFlareLayerClassID, RegisterClass_FlareLayer);

namespace
{
const int kFlareHiddenFlags = 61;
const float kDirectionalFlareRayLength = 10000.0f;
const TransferMetaFlags kLensFlareFieldFlags = static_cast<TransferMetaFlags>(2048);

FlareManager* s_FlareManager = nullptr;

Shader* FindFlareShader()
{
    // The script mapper is asked first and the built-in resource is the fallback. When neither has
    // the shader, the manager is built without a material and RenderFlares returns at once.
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        if (Shader* shader = mapper->FindShader("Hidden/Internal-Flare"))
            return shader;
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    return resources != nullptr ? resources->GetResource<Shader>("Internal-Flare.shader") : nullptr;
}

Rizuzev::FastPropertyName FlareTextureName()
{
    // The static keeps the property index, so the name is looked up once, on the first draw that
    // needs it.
    static const Rizuzev::FastPropertyName s_Name(Rizuzev::GetFastPropertyIndexByName("_FlareTexture"));
    return s_Name;
}

Flare* ResolveFlare(int instanceID)
{
    // Entries hold instance IDs, so the asset is looked up afresh at each use. ID 0, or an object
    // of another class, does not yield a flare to draw.
    Object* object = PPtr<Object>(instanceID);
    return object != nullptr && object->IsDerivedFrom(kFlareClassID) ? static_cast<Flare*>(object) : nullptr;
}

// What lights ask of the manager.
class LightFlares : public ILightFlares
{
public:
    int AddFlare() override { return GetFlareManager().AddFlare(); }
    void UpdateFlare(int handle, Object& flare, const Vector3f& vector, bool directional, float brightness, const ColorRGBAf& color, float fadeSpeed,
                     uint32_t layers, uint32_t ignoredLayers) override
    {
        // Lights hand over a plain Object. One that is not a Flare becomes null, which is stored
        // as ID 0 and skipped when drawing.
        Flare* asset = flare.IsDerivedFrom(kFlareClassID) ? static_cast<Flare*>(&flare) : nullptr;
        GetFlareManager().UpdateFlare(handle, asset, vector, directional, brightness, color, fadeSpeed, layers, ignoredLayers);
    }
    void DeleteFlare(int handle) override { GetFlareManager().DeleteFlare(handle); }
};
LightFlares s_LightFlares;

void InstallFlareHooks(void*)
{
    SetLightFlares(&s_LightFlares);
}

void CleanupFlareManager(void*)
{
    // The hook is cleared only if it is still this one. It goes before the manager is deleted,
    // since a light calling through it later would make GetFlareManager create a new manager.
    if (GetLightFlares() == &s_LightFlares)
        SetLightFlares(nullptr);
    delete s_FlareManager;
    s_FlareManager = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_FlareManagerRegistration(InstallFlareHooks, CleanupFlareManager);

void OnLensFlareTransformChanged(void* receiver, int, MessageData&)
{
    // The message system passes a void pointer, which is taken as an Object first and then cast
    // down to the component.
    static_cast<LensFlare*>(static_cast<Object*>(receiver))->TransformChanged();
}

Camera* CameraOf(const Vezod::Component& component)
{
    Vezod::GameObject* owner = component.GetGameObjectPtr();
    Vezod::Component* camera = owner != nullptr ? owner->QueryComponentExactTypeImplementation(kCameraClassID) : nullptr;
    return static_cast<Camera*>(camera);
}
}  // namespace

FlareManager& GetFlareManager()
{
    // Created on first use rather than at static initialisation, because the constructor looks up
    // a shader and creates a material.
    if (s_FlareManager == nullptr)
        s_FlareManager = new FlareManager();
    return *s_FlareManager;
}

// ---------------------------------------------------------------------------
// The manager

FlareManager::FlareManager()
{
    if (Shader* shader = FindFlareShader())
        m_Material = PPtr<Vezod::Material>(Vezod::Material::CreateMaterial(*shader, kFlareHiddenFlags));
}

Vezod::Material* FlareManager::GetMaterial() const
{
    return m_Material;
}

// Reuses slots so the lists do not grow with each enable and disable. A reused slot keeps its
// former owner's values until UpdateFlare is called, so callers should follow up with that at
// once, as LensFlare::AddToManager does.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].used)
        {
            m_Flares[i].used = true;
            // The former owner may have left this slot bright; zeroing it makes the new flare fade
            // in from nothing on every camera.
            for (auto& camera : m_Brightness)
                camera.second[i] = 0.0f;
            return static_cast<int>(i);
        }
    m_Flares.push_back(FlareEntry());
    for (auto& camera : m_Brightness)
        camera.second.push_back(0.0f);
    return static_cast<int>(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness, const ColorRGBAf& color,
                               float fadeSpeed, uint32_t layers, uint32_t ignoreLayers)
{
    // Only the range is checked, not whether the slot is in use, so a caller must drop its handle
    // once it has deleted the flare.
    if (!IsValidHandle(handle))
        return;
    FlareEntry& entry = m_Flares[handle];
    entry.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layers = layers;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    // The slot stays in place because removing it would shift the later indices, which other
    // owners hold as handles.
    if (IsValidHandle(handle))
        m_Flares[handle].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Sized to the present slots, so the list matches m_Flares from the start. Adding a camera
    // again resets its fades to 0.
    m_Brightness[&camera].assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Brightness.erase(&camera);
}

const std::vector<float>* FlareManager::GetBrightness(const Camera& camera) const
{
    auto found = m_Brightness.find(&camera);
    return found != m_Brightness.end() ? &found->second : nullptr;
}

void FlareManager::Update()
{
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr || m_Flares.empty())
        return;
    // Only cameras registered by a flare layer have a list; for others there is nothing to fade.
    auto found = m_Brightness.find(camera);
    if (found == m_Brightness.end())
        return;
    std::vector<float>& brightness = found->second;
    TimeManager* time = GetTimeManagerPtr();
    // Outside play mode a step of 1 stands for the frame time, so at the default fade speed of 3 a
    // flare reaches full or zero brightness in a single call.
    const float t = IsWorldPlaying() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    const Vector3f eye = camera->GetPosition();
    IRaycast* raycast = GetRaycastInterface();
    for (size_t i = 0; i < m_Flares.size() && i < brightness.size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        if (!entry.used)
            continue;
        // Fading out takes twice as long as fading in. With speed 3 and a frame of 0.02 s the
        // steps are 0.06 up and 0.03 down, about 17 frames against 34. Every call takes a step, so
        // calling Update twice in a frame doubles the rate.
        const float fadeIn = entry.fadeSpeed * t, fadeOut = 0.5f * entry.fadeSpeed * t;
        float visible = 0.0f;
        const Vector3f target = entry.directional ? eye + entry.position : entry.position;
        const Vector3f viewport = camera->WorldToViewportPoint(target);
        bool mayBeVisible = viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f;
        // The far plane hides only flares with a place in the world; a directional one has no
        // distance to compare.
        if (!entry.directional && !(camera->GetFar() > viewport.z))
            mayBeVisible = false;
        if (mayBeVisible)
        {
            visible = 1.0f;
            // Without a raycast interface nothing can block a flare, so being inside the viewport
            // is enough.
            if (raycast != nullptr)
            {
                Vector3f direction = entry.directional ? -entry.position : entry.position - eye;
                // The ray to a placed flare ends at the flare, so objects behind it do not hide
                // it. A directional flare has no end point and uses a fixed length.
                const float length = entry.directional ? kDirectionalFlareRayLength : Magnitude(direction);
                const float magnitude = Magnitude(direction);
                // A flare exactly at the eye gives a zero vector, which is left as it is to avoid
                // dividing by zero.
                if (magnitude > 0.0f)
                    direction = direction / magnitude;
                RaycastHit hit;
                // The mask is inverted: layers set in ignoreLayers are left out of the ray test
                // and so never block the flare.
                if (raycast->Raycast(Ray(eye, direction), length, static_cast<int>(~entry.ignoreLayers), 0, hit))
                    visible = 0.0f;
            }
        }
        // The value moves towards visible and is clamped at the ends, so it stays within 0 to 1
        // however long the frame was.
        float& b = brightness[i];
        if (visible > b)
            b = std::min(1.0f, b + fadeIn);
        else if (visible < b)
            b = std::max(0.0f, b - fadeOut);
    }
}

void FlareManager::RenderFlares()
{
    Vezod::Material* material = m_Material;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return;
    const int subShaderIndex = runtime->GetActiveSubShaderIndex();
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (camera == nullptr || device == nullptr || Rizuzev::g_SharedPassContext == nullptr)
        return;
    const float nearPlane = camera->GetNear();
    // Runs before the brightness list is read, so the draw below uses this call's fade values.
    Update();

    DeviceMVPMatricesState saved(*device);
    // Flare::Render gets positions already in camera space; with the camera's view still set they
    // would be transformed twice.
    device->SetViewMatrix(Matrix4x4f::identity);
    const std::vector<float>* brightness = GetBrightness(*camera);
    if (brightness == nullptr)
        return;
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    Rizuzev::ShaderPassContext& context = *Rizuzev::g_SharedPassContext;
    const Texture* boundTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_Flares.size() && i < brightness->size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        const float b = (*brightness)[i];
        if (!entry.used || !(b > 0.0f))
            continue;
        Flare* flare = ResolveFlare(entry.flare);
        if (flare == nullptr)
            continue;
        // A directional flare is placed against its direction, two near-plane distances from the
        // eye: near 0.3 and a unit direction give 0.6. MultiplyVector3 leaves out the camera's
        // translation. The short distance does not alter the size on screen, since BuildVertices
        // scales elements by depth.
        Vector3f position = entry.directional ? worldToCamera.MultiplyVector3(-entry.position * (2.0f * nearPlane))
                                              : worldToCamera.MultiplyPoint3(entry.position);
        Texture* texture = flare->GetTexture();
        if (texture == nullptr)
            continue;
        // The pass is applied again only when the texture changes, so neighbouring flares with one
        // texture share it. The texture must be set on the context before SetPassSlow. If that
        // returns null, the next flare tries again.
        if (texture != boundTexture || channels == nullptr)
        {
            context.GetProperties().SetTexture(FlareTextureName(), texture);
            channels = material->SetPassSlow(0, context, subShaderIndex, true);
            boundTexture = texture;
        }
        // The fade multiplies the flare's own brightness: half faded in at brightness 0.8 draws
        // with 0.4.
        if (channels != nullptr)
            flare->Render(position, b * entry.brightness, entry.color, *channels);
    }
}

// ---------------------------------------------------------------------------
// The lens flare component

LensFlare::LensFlare(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Color(1.0f, 1.0f, 1.0f, 0.0f), m_Brightness(1.0f), m_FadeSpeed(3.0f), m_Handle(-1), m_Directional(false)
{
    // Sets bits 1 and 2, so by default objects on layers 1 and 2 do not block the flare.
    m_IgnoreLayers.m_Bits = 6;
}

LensFlare::~LensFlare() = default;

void LensFlare::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kLensFlareClassID, kTransformChanged, &OnLensFlareTransformChanged, kTransformChanged.parameterClassId);
}

void LensFlare::Reset()
{
    Super::Reset();
    m_Brightness = 1.0f;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_FadeSpeed = 3.0f;
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

Flare* LensFlare::GetFlare() const
{
    return ResolveFlare(m_Flare.GetInstanceID());
}

void LensFlare::UpdateFlare()
{
    // A handle of -1 means not registered. Setters may be called in that state, as AddToManager
    // pushes all the values later.
    if (m_Handle < 0)
        return;
    Vezod::GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner != nullptr ? QueryTransform(*owner) : nullptr;
    Vector3f vector(0.0f, 0.0f, 0.0f);
    // The same vector carries a world direction for a directional flare and a world position
    // otherwise; without a transform it stays zero.
    if (transform != nullptr)
        vector = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    // Masking with 31 keeps the shift inside 32 bits; layer 5 gives 32. Without an owner the flare
    // counts as being on layer 0.
    const uint32_t layers = owner != nullptr ? 1u << (owner->GetLayer() & 31) : 1u;
    GetFlareManager().UpdateFlare(m_Handle, GetFlare(), vector, m_Directional, m_Brightness, m_Color, m_FadeSpeed, layers, m_IgnoreLayers.m_Bits);
}

void LensFlare::AddToManager()
{
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    if (m_Handle >= 0)
        GetFlareManager().DeleteFlare(m_Handle);
    // Forgetting the handle matters because the slot may soon belong to another flare, which a
    // late update would overwrite.
    m_Handle = -1;
}

void LensFlare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // After a load from disk the push is skipped here; AddToManager sends the loaded values when
    // the component registers.
    if ((mode & kDidLoadFromDisk) == 0)
        UpdateFlare();
}

void LensFlare::TransformChanged()
{
    UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateFlare();
}

void LensFlare::SetFadeSpeed(float fadeSpeed)
{
    m_FadeSpeed = fadeSpeed;
    UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateFlare();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = PPtr<Object>(flare);
    UpdateFlare();
}

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeString(m_Flare, "m_Flare", "PPtr<Flare>", kLensFlareFieldFlags);
    transfer.Transfer(m_Color, "m_Color", kLensFlareFieldFlags);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(LensFlare)

// ---------------------------------------------------------------------------
// The flare layer

FlareLayer::FlareLayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

FlareLayer::~FlareLayer() = default;

void FlareLayer::AddToManager()
{
    // A flare layer on an object without a camera has nothing to register.
    if (Camera* camera = CameraOf(*this))
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    // Dropping the list stops both fading and drawing for this camera. If the layer is added
    // again, its flares start from 0.
    if (Camera* camera = CameraOf(*this))
        GetFlareManager().RemoveCamera(*camera);
}

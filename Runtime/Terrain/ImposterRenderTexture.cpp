/*
 * Renders each tree prototype into its own strip of one atlas and derives the billboard parameters
 * from the pitch it was drawn at. The constructor fixes the strips and creates the mip-mapped
 * atlas and the hidden camera. UpdateImposters then compares the viewer's angles with the last
 * drawn ones and, when a new picture is due, turns the camera, clears the atlas and has
 * UpdateImposter fill one strip after the other. The stored angles link the parts: they are
 * infinite until the first drawing, decide whether the next one can be skipped, and feed
 * GetBillboardParams. Strips and prototypes are matched by index.
 */
#include "Runtime/Terrain/ImposterRenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
const float kTwoPi = 6.28318548f;
const float kPi = 3.14159274f;
// A tenth of a degree in radians.
const float kTurnThreshold = 0.00174532924f;
const float kRadToDeg = 57.2957764f;
// Updates that drew nothing, counted in m_UnchangedUpdates, needed before UpdateImposters selects
// the mip-mapped atlas again.
const int kUnchangedBeforeMipmap = 16;

// Brings an angle difference into the range from -pi to pi, so that a turn across the full circle
// counts as the small turn it is: 6.2 becomes about -0.083, and -6.2 becomes about 0.083 because
// floor rounds down for negative values too.
float WrapAngle(float d)
{
    d = d - kTwoPi * std::floor(d / kTwoPi);
    if (d > kPi)
        d -= kTwoPi;
    return d;
}

// Shadow, meta and deferred passes draw nothing a billboard could show; the
// lit forward, vertex-lit and plain passes make the picture.
bool ShouldRenderImposterPass(const Vezod::Material& material, int passIndex)
{
    const Shader* shader = material.GetShader();
    const Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() <= 0)
        return false;
    // The index is checked before the sub shader is fetched, so the pass count below is asked only
    // of one that exists.
    const int active = runtime->GetActiveSubShaderIndex();
    if (active < 0 || active >= runtime->GetSubShaderCount())
        return false;
    const Rizuzev::SubShader& sub = runtime->GetActiveSubShader();
    if (passIndex < 0 || passIndex >= sub.GetPassCount())
        return false;
    const Rizuzev::Pass* pass = sub.GetPass(passIndex);
    if (pass == nullptr)
        return false;
    switch (pass->GetState().m_LightMode)
    {
        case Rizuzev::kPassAlways:
        case Rizuzev::kPassVertex:
        case Rizuzev::kPassVertexLM:
        case Rizuzev::kPassVertexLMRGBM:
        case Rizuzev::kPassForwardBase: return true;
        default: return false;
    }
}
}  // namespace

// The negated test sends NaN to 1 together with every ratio of 1 or more, and a negative ratio
// ends as 0. The strip width and the camera aspect both go through here, so a picture keeps the
// proportions of its strip.
float ImposterRenderTexture::UsableAspect(float aspectRatio)
{
    if (!(aspectRatio < 1.0f))
        return 1.0f;
    return aspectRatio > 0.0f ? aspectRatio : 0.0f;
}

// Ratios 1 and 0.5 at height 256 ask for 257 + 129 = 386 texels. The neighbouring powers are 256
// and 512, at distances 130 and 126, so the width is 512. The strips take 256 / 386 and 128 / 386
// of it, and the part belonging to the two gap texels stays free at the right end.
int ImposterRenderTexture::ComputeLayout(const std::vector<float>& aspectRatios, int textureHeight, int maxWidth, std::vector<Rectf>& areas)
{
    areas.clear();
    float sum = 0.0f;
    for (float ratio : aspectRatios)
        sum += UsableAspect(ratio) * float(textureHeight) + 1.0f;
    // A sum beyond twice the cap lands on the cap either way; converting it
    // to an integer first could overflow.
    int width;
    const double w0d = double(sum) + 0.5;
    if (w0d >= 2.0 * double(maxWidth))
        width = maxWidth;
    else
    {
        const int64_t w0 = int64_t(w0d);
        int64_t p = 1;
        while (p < w0)
            p *= 2;
        // p is the first power of two not below w0 and p / 2 the one before it. A tie goes to the
        // larger: 384 gives 512.
        width = int(w0 - p / 2 < p - w0 ? p / 2 : p);
        width = std::min(width, maxWidth);
    }
    // An empty atlas (no prototypes) still needs a texel to exist on the device.
    width = std::max(width, 1);
    float t = 0.0f;
    const float texel = 1.0f / float(width);
    for (float ratio : aspectRatios)
    {
        // A fraction of the atlas, not a texel count, so when the width is capped all strips
        // shrink by the same factor.
        const float h = UsableAspect(ratio) * float(textureHeight) / sum;
        // One texel is left out on either side of the strip, which keeps neighbouring pictures
        // apart when the atlas is filtered.
        areas.push_back(Rectf(t + texel, 0.0f, h - 2.0f * texel, 1.0f));
        t += h;
    }
    return width;
}

// Infinite angles mean that nothing has been drawn yet, so the first update cannot be skipped as
// unchanged.
ImposterRenderTexture::ImposterRenderTexture(const TreeDatabase& database)
    : m_TreeDatabase(database)
    , m_CameraAngleX(std::numeric_limits<float>::infinity())
    , m_CameraAngleY(std::numeric_limits<float>::infinity())
{
    // Without render textures the object stays empty: no strips, atlas or camera, and
    // UpdateImposters returns at once.
    if (!RenderTexture::IsEnabled())
        return;
    m_Usable = true;
    std::vector<float> ratios;
    for (const TreeDatabase::Prototype& prototype : database.GetPrototypes())
        ratios.push_back(prototype.treeAspectRatio);
    const int width = ComputeLayout(ratios, m_TextureHeight, m_MaxTextureWidth, m_Areas);

    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetHideFlags(kTerrainHideAndDontSave);
    texture->SetName("Tree Imposter Texture");
    texture->SetWidth(width);
    texture->SetHeight(m_TextureHeight);
    texture->SetColorFormat(kRTFormatARGB32);
    texture->SetDepthFormat(kDepthFormat16);
    texture->SetMipMap(true);
    texture->SetMipMapBias(-1.0f);
    texture->SetSRGBReadWrite(false);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    m_MipmappedTexture = texture;

    Vezod::GameObject* owner = CreateGameObjectWithHideFlags("Imposter Camera", true, kTerrainHideAndDontSave, "Camera", nullptr);
    Vezod::Component* component = owner != nullptr ? owner->QueryComponentExactTypeImplementation(kCameraClassID) : nullptr;
    m_Camera = static_cast<Camera*>(component);
    // The atlas exists but the camera does not. The other methods test the camera separately from
    // m_Usable for this case, and the destructor still frees the atlas.
    if (m_Camera == nullptr)
        return;
    m_Camera->SetTargetTexture(GetCurrentTexture());
    m_Camera->SetClearFlags(2);
    // Alpha 0 lets the texels that no tree covers be told from those that one does.
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // No layer is visible to this camera; the trees reach the atlas only through the direct mesh
    // draws in UpdateImposter.
    m_Camera->SetCullingMask(0);
    // The render manager must never draw it as a camera of the scene.
    m_Camera->SetEnabled(false);
}

// The constructor created the camera's whole game object, so that is destroyed and not just the
// component. It goes before the atlas it draws into.
ImposterRenderTexture::~ImposterRenderTexture()
{
    if (m_Camera != nullptr)
        DestroyObjectHighLevel(&m_Camera->GetGameObject());
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
    if (m_MipmappedTexture != nullptr)
        DestroySingleObject(m_MipmappedTexture);
}

bool ImposterRenderTexture::SetUseMipmap(bool useMipmap)
{
    if (useMipmap == m_UseMipmap)
        return false;
    // Set before the camera is retargeted, because GetCurrentTexture chooses the atlas by this
    // flag.
    m_UseMipmap = useMipmap;
    if (m_Camera != nullptr)
        m_Camera->SetTargetTexture(GetCurrentTexture());
    return true;
}

bool ImposterRenderTexture::UpdateImposters(const Camera& renderingCamera)
{
    if (!m_Usable || m_Camera == nullptr)
        return false;
    bool switched = false;
    // Besides retargeting the camera, a switch rules out the early return below, so the newly
    // selected atlas is drawn in this same call.
    if (m_UnchangedUpdates >= kUnchangedBeforeMipmap && !m_UseMipmap)
    {
        m_UseMipmap = true;
        m_Camera->SetTargetTexture(m_MipmappedTexture);
        switched = true;
    }
    // A viewer without a transform counts as looking along zero angles. Only pitch and yaw are
    // used; neither roll nor the viewer's position causes a new drawing.
    Vector3f euler(0.0f, 0.0f, 0.0f);
    if (Vezod::GameObject* owner = renderingCamera.GetGameObjectPtr())
        if (Transform* transform = QueryTransform(*owner))
            euler = QuaternionToEuler(transform->GetRotation());
    const float x = euler.x, y = euler.y;
    const RenderTexture* target = GetCurrentTexture();
    const float infinity = std::numeric_limits<float>::infinity();
    if (!switched && target != nullptr && target->IsCreated() && m_CameraAngleX < infinity && m_CameraAngleY < infinity)
    {
        // The comparison is with the angles last drawn, not last seen, so slow turning adds up:
        // two updates of 0.06 degrees each make 0.12, and the second one draws.
        const float dx = WrapAngle(x - m_CameraAngleX), dy = WrapAngle(y - m_CameraAngleY);
        if (std::fabs(dx) < kTurnThreshold && std::fabs(dy) < kTurnThreshold)
        {
            ++m_UnchangedUpdates;
            return false;
        }
    }

    // Without an atlas (the plain one is never made) the camera would draw
    // the trees into the screen: nothing is drawn, and the update counts
    // towards the switch back to the mip-mapped atlas.
    if (target == nullptr)
    {
        ++m_UnchangedUpdates;
        return switched;
    }
    GfxDevice* devicePtr = GetGfxDevice();
    // Returning before the angles are stored leaves this turn pending, so a later update tries it
    // again.
    if (devicePtr == nullptr)
        return switched;
    GfxDevice& device = *devicePtr;
    // A frame is opened only when none is running, and only such a frame is closed at the end.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    m_CameraAngleX = x;
    m_CameraAngleY = y;
    Transform* own = QueryTransform(m_Camera->GetGameObject());
    // The stored angles are in radians while the transform takes degrees. Roll is left at 0, so
    // the trees stand upright in their strips.
    if (own != nullptr)
        own->SetLocalEulerAngles(Vector3f(x * kRadToDeg, y * kRadToDeg, 0.0f));
    // Read after the turn, so it holds the rotation of this drawing, and before UpdateImposter
    // moves the camera for each tree.
    m_CameraToWorld = m_Camera->GetCameraToWorldMatrix();
    RenderManager& manager = GetRenderManager();
    Camera* previous = manager.GetCurrentCamera();
    RenderTexture* previousTarget = RenderTexture::GetActive();
    // The previous drawing left the last strip's viewport and other clear flags on the camera.
    // Both are set back so that the clear below covers the whole atlas and not one strip.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Camera->SetClearFlags(2);
    manager.SetCurrentCamera(m_Camera);
    m_Camera->SetupRender(*Rizuzev::g_SharedPassContext, kRenderFlagSetRenderTarget);
    m_Camera->ClearNoSkybox(false);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_TreeDatabase.GetPrototypes();
    // The strips were laid out at construction while the prototypes are read anew, so the loop
    // stops at the shorter of the two lists.
    for (size_t i = 0; i < prototypes.size() && i < m_Areas.size(); ++i)
        UpdateImposter(m_Areas[i], int(i));
    manager.SetCurrentCamera(previous);
    if (previous != nullptr)
        previous->StandaloneSetup(*Rizuzev::g_SharedPassContext);
    else
        // Outside any camera's rendering: whatever drew before draws on where it was.
        RenderTexture::SetActive(previousTarget);
    if (beganFrame)
        device.EndFrame();
    return switched;
}

void ImposterRenderTexture::UpdateImposter(const Rectf& area, int prototypeIndex)
{
    const TreeDatabase::Prototype& prototype = m_TreeDatabase.GetPrototypes()[size_t(prototypeIndex)];
    // A prototype skipped here or below leaves its strip as the clear made it.
    if (prototype.imposterMaterials.empty())
        return;
    Mesh* mesh = prototype.mesh;
    if (mesh == nullptr)
        return;
    Transform* own = QueryTransform(m_Camera->GetGameObject());
    if (own == nullptr)
        return;
    // The middle of the unscaled tree above the origin, seen from far enough
    // back that the whole tree lies in front of the near plane.
    const Vector3f middle(0.0f, prototype.treeTop - prototype.treeHeight * 0.5f, 0.0f);
    // Relies on the rotation UpdateImposters has just set. For a tree of height 10, width 6 and
    // top 10 the middle is at y = 5 and the camera stands 2 * (10 + 6) = 32 units behind it.
    const Vector3f backward = own->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    own->SetPosition(middle + backward * (2.0f * (prototype.treeHeight + prototype.treeWidth)));
    m_Camera->SetClearFlags(4);
    m_Camera->SetNormalizedViewportRect(area);
    m_Camera->SetAspect(UsableAspect(prototype.treeAspectRatio));
    // The orthographic size is half the height of the view. Width 4, height 8 and ratio 0.5 give
    // size 4: a view 8 units high and 8 * 0.5 = 4 wide. Taking the larger measure keeps a tree
    // wider than tall inside its square view.
    m_Camera->SetOrthographicSize(std::max(prototype.treeWidth, prototype.treeHeight) * 0.5f);
    m_Camera->SetupRender(*Rizuzev::g_SharedPassContext, kRenderFlagSetRenderTarget);
    const Quaternionf identity(0.0f, 0.0f, 0.0f, 1.0f);
    const int subMeshes = mesh->GetSubMeshCount();
    for (size_t i = 0; i < prototype.imposterMaterials.size(); ++i)
    {
        Vezod::Material* material = prototype.imposterMaterials[i];
        // Material i belongs to submesh i; materials beyond the submesh count have nothing to
        // draw.
        if (material == nullptr || int(i) >= subMeshes)
            continue;
        for (int j = 0; j < material->GetPassCount(); ++j)
        {
            if (!ShouldRenderImposterPass(*material, j))
                continue;
            const ChannelAssigns* channels = material->SetPassSlow(j, *Rizuzev::g_SharedPassContext, 0, false);
            if (channels == nullptr)
                continue;
            // Drawn unscaled at the origin, the place the camera position above was worked out
            // for.
            DrawUtil::DrawMesh(*channels, *mesh, Vector3f(0.0f, 0.0f, 0.0f), identity, int(i));
        }
    }
}

// Meaningful only once UpdateImposters has drawn, since the pitch is infinite until then.
void ImposterRenderTexture::GetBillboardParams(float& a, float& b) const
{
    float deg = m_CameraAngleX * 0.5f / kPi * 360.0f;
    // Turns a pitch given as a nearly full circle into a signed one: 350 becomes -10.
    if (!(deg <= 90.0f))
        deg -= 360.0f;
    // The sign of the pitch does not matter here: 60 and -60 degrees both give 1 - 0.5 = 0.5.
    a = 1.0f - std::cos(deg / 360.0f * kTwoPi);
    const float magnitude = std::fabs(deg);
    if (magnitude < 40.0f)
        b = 0.0f;
    else
    {
        // A smooth step from 0 at 40 degrees to 1 at 90. At 65 degrees t is 0.5 and b = 0.75 -
        // 0.25 = 0.5.
        const float t = std::min(std::max((magnitude - 40.0f) / 50.0f, 0.0f), 1.0f);
        b = 3.0f * t * t - 2.0f * t * t * t;
    }
    // The floor also covers the start of the curve: 49 degrees would give about 0.086 and is
    // raised to 0.1.
    b = std::max(b, 0.1f);
}

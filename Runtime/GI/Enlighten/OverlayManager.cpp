/*
 * Draws a debug view of realtime GI: the selected object's bounds in the scene and its system's
 * texture in a framed corner panel, with the object's UV layout over it as a wireframe.
 * RenderGIOverlays enters once per call through OverlayManager::RenderOverlays, which advances the
 * cycle, refreshes the cached texture and hands over to the free drawing functions. These share
 * one map of debug materials keyed by shader name. Each drawing step first applies a shader and
 * goes on only if it got channels back, and each function that changes device matrices or the
 * viewport puts the old ones back before it returns.
 */
#include "Runtime/GI/Enlighten/OverlayManager.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Runtime/Core/Math/Rand.h"
#include "Platform/Linux/SystemInfo/TimeSinceStartup.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/EnlightenSceneObjects.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

const ColorRGBAf kUVColor(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
const ColorRGBAf kBoxColor(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kPixelPerfectBoxColor(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f);

namespace
{
const char* const kTextureUVShader = "Hidden/GIDebug/TextureUV";
const char* const kVertexColorsShader = "Hidden/GIDebug/VertexColors";
const char* const kUVsAsPositionsShader = "Hidden/GIDebug/UV1sAsPositions";
const char* const kColorShader = "Unlit/Color";
constexpr int kDebugHideFlags = 61;

OverlayManager* gOverlayManager = nullptr;

// Built on the first call, so no material map exists before something asks for one. The Apply
// functions fill it, and OverlayManager::Destroy empties it.
std::map<std::string, PPtr<Vezod::Material>>& DebugMaterials()
{
    static std::map<std::string, PPtr<Vezod::Material>> s_Materials;
    return s_Materials;
}

// Made on first use and kept; a missing shader is looked for again next
// time, and a material whose shader went away is made again.
Vezod::Material* DebugMaterial(const char* shaderName)
{
    // Indexing inserts an empty slot for a new name, so a name being in the map does not mean its
    // material exists. The reference stays good through the function because map nodes do not
    // move.
    PPtr<Vezod::Material>& slot = DebugMaterials()[shaderName];
    if (Vezod::Material* material = slot.GetIfLoaded())
    {
        // A material whose shader is gone draws with the error shader.
        if (material->GetShaderPPtr().GetIfLoaded())
            return material;
        DestroySingleObject(material);
        // Cleared at once, so that if the shader cannot be found below, the slot is not left
        // naming a destroyed material.
        slot = PPtr<Vezod::Material>();
    }
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader(shaderName) : nullptr;
    if (!shader)
        return nullptr;
    Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, kDebugHideFlags);
    slot = PPtr<Vezod::Material>(material);
    return material;
}

// Writes the same scale and offset under the static and the dynamic name, so the shader gets st
// whichever UV set _StaticUV1 makes it read.
void SetStaticAndDynamicLightmapScaleAndOffset(GfxDevice& device, ApplyBuiltinInstanceProperty& block, const Vector4f& st)
{
    // Looked up on the first call only and reused, since this runs for every textured or wireframe
    // draw.
    static const Rizuzev::FastPropertyName kStatic = GIPropertyName("vezod_LightmapST");
    static const Rizuzev::FastPropertyName kDynamic = GIPropertyName("vezod_DynamicLightmapST");
    block.Init(device);
    for (Rizuzev::FastPropertyName name : {kStatic, kDynamic})
    {
        // A name that is a builtin vector is also written to the device's own parameter values,
        // besides the property block that gets every name.
        if (name.IsBuiltinVector())
            device.GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(name.BuiltinIndex()), st);
        block.AddPropertyVector(name, st);
    }
}

// Sets pass 0 of the material. A null result means nothing may be drawn: there was no shared pass
// context, no device, or the pass did not set. Callers test it before they issue geometry.
const ChannelAssigns* SetPass(Vezod::Material& material, ApplyBuiltinInstanceProperty* block)
{
    if (!Rizuzev::g_SharedPassContext || !IsGfxDevice())
        return nullptr;
    const ChannelAssigns* channels = material.SetPassSlow(0, *Rizuzev::g_SharedPassContext, 0, true);
    // The block goes to the device after the pass is set, and is left out when the pass failed.
    if (channels && block)
        GetGfxDevice()->SetMaterialProperties(*block);
    return channels;
}

// Corners serve as both position and texture coordinate, so the quad covers the 0 to 1 square. The
// caller's projection and viewport decide where that lands on screen, and a shader must already be
// applied.
void DrawUnitQuad(GfxDevice& device, const ChannelAssigns* channels)
{
    device.ImmediateBegin(kPrimitiveQuads, channels);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
    {
        device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
    device.ImmediateEnd();
}

// The active render texture wins over the screen, since that is what the panel is drawn into. With
// neither one the size is 0 by 0.
void ScreenSize(int& width, int& height)
{
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        width = active->GetWidth();
        height = active->GetHeight();
        return;
    }
    ScreenManager* screen = GetScreenManagerPtr();
    width = screen ? screen->GetWidth() : 0;
    height = screen ? screen->GetHeight() : 0;
}

const EnlightenSceneMapping* Mapping()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings ? &settings->GetEnlightenSceneMapping() : nullptr;
}

void DoRenderMeshRendererUVOverlay(int lightmapType, MeshRenderer& renderer)
{
    // Scale 1 and offset 0 leave the UVs as they are in the mesh. That value stays for a realtime
    // renderer without a record and for a statically batched one with baked textures.
    Vector4f st(1.0f, 1.0f, 0.0f, 0.0f);
    if (lightmapType == 1)
    {
        const EnlightenSceneMapping* mapping = Mapping();
        const EnlightenRendererInformation* record = mapping ? mapping->GetRendererInformation(renderer.GetInstanceID()) : nullptr;
        if (record)
            st = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(&renderer, *record);
    }
    else if (lightmapType == 0 && !renderer.IsStaticBatched())
        st = renderer.GetLightmapST(kStaticLightmap);
    // This must come before the wireframe switch: a null result returns here with the device state
    // still untouched.
    const ChannelAssigns* channels = ApplyUVsAsPositionsShader(kUVColor, st, lightmapType);
    if (!channels)
        return;
    GfxDevice& device = *GetGfxDevice();
    device.SetWireframe(true);
    // Each material slot is drawn with its own subset index, so a mesh of several parts shows the
    // UVs of all of them through the one debug shader.
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        renderer.Render(renderer.GetSubsetIndex(i), *channels);
    // Wireframe is device state, so leaving it on would turn later drawing into lines as well.
    device.SetWireframe(false);
}
// A terrain's UVs over the panel: its proxy mesh (the terrain module's) drawn
// in wireframe at the terrain's lightmap scale and offset, or for realtime GI
// at its record's place in its system.
void DoRenderTerrainUVOverlay(int lightmapType, ITerrainManager& terrains, Terrain& terrain, int terrainInstanceID)
{
    Vector4f st = terrains.GetLightmapST(&terrain, lightmapType == 0 ? 0 : 1);
    if (lightmapType == 1)
    {
        const EnlightenSceneMapping* mapping = Mapping();
        // Without a mapping or a record for this terrain, the value from the terrain module stays
        // in use.
        if (const EnlightenRendererInformation* record = mapping ? mapping->GetRendererInformation(terrainInstanceID) : nullptr)
            st = record->dynamicLightmapSTInSystem;
    }
    const ChannelAssigns* channels = ApplyUVsAsPositionsShader(kUVColor, st, lightmapType);
    Mesh* mesh = terrains.GetEnlightenProxyMesh(&terrain);
    if (!channels || !mesh)
        return;
    GfxDevice& device = *GetGfxDevice();
    device.SetWireframe(true);
    DrawUtil::DrawMeshRaw(*channels, *mesh, 0);
    device.SetWireframe(false);
}

// The UV wireframe of whichever the object is, a mesh renderer or a terrain.
void DoRenderObjectUVOverlay(int lightmapType, Object* object)
{
    if (MeshRenderer* renderer = GetRendererFromObject(object))
        DoRenderMeshRendererUVOverlay(lightmapType, *renderer);
    ITerrainManager* terrains = GetITerrainManager();
    // The object is tested before its instance ID is read, so a null object or an absent terrain
    // module simply draws no terrain.
    if (Terrain* terrain = terrains && object ? terrains->AsTerrain(GetTerrainFromInstanceId(object->GetInstanceID())) : nullptr)
        DoRenderTerrainUVOverlay(lightmapType, *terrains, *terrain, object->GetInstanceID());
}
}  // namespace

bool IsBakedUV(int textureType) { return textureType == kGITextureTypeBaked || textureType == kGITextureTypeBakedDirectional; }
int GetLightmapTypeFromGIType(int textureType) { return IsBakedUV(textureType) ? 0 : 1; }

// Works out the panel in pixels. With scale above 0 the texture is fitted to the screen less 10
// pixels, keeping its shape; otherwise it keeps its own size. A 512 by 256 texture on a 1920 by
// 1080 screen at scale 1 has r = 0.5, so a = 955 and b = 1070; h becomes 955 and w 1910.
OverlayPanel ComputeOverlayPanel(int screenWidth, int screenHeight, int textureWidth, int textureHeight, float scale)
{
    OverlayPanel out;
    int w = textureWidth, h = textureHeight;
    // The frame colour tells the viewer which sizing is in use: this one for the texture's own
    // size, kBoxColor for a fitted panel.
    out.frameColor = kPixelPerfectBoxColor;
    // The width test also guards the division below.
    if (scale > 0.0f && textureWidth > 0)
    {
        const float r = float(textureHeight) / float(textureWidth);
        const int a = int(float(int((float(screenWidth) - 10.0f + 0.5f) * scale)) * r);
        const int b = int((float(screenHeight) - 10.0f + 0.5f) * scale);
        // The smaller of the height allowed by the screen's width and the one allowed by its
        // height, so the panel fits both ways. A 256 by 256 texture on 1920 by 1080 gives
        // min(1910, 1070) = 1070.
        h = std::min(a, b);
        // The width is derived back from the chosen height. A texture of height 0 has r = 0 and
        // gets width 0 instead of a division by zero.
        w = r > 0.0f ? int(float(h) / r) : 0;
        out.frameColor = kBoxColor;
    }
    out.panel = RectInt(5, 5, w, h);
    // One pixel larger than the panel on each side. The frame is drawn first as a filled quad, and
    // the panel covers all but that one-pixel border.
    out.frame = RectInt(4, 4, w + 2, h + 2);
    return out;
}

Vezod::Material* GetOverlayDebugMaterial(const char* shaderName)
{
    // Uses find, not indexing, so asking about a name never adds a slot. A slot left empty by a
    // missing shader also gives null.
    auto it = DebugMaterials().find(shaderName);
    return it == DebugMaterials().end() ? nullptr : it->second.GetIfLoaded();
}

// Sets up the shared texture material for one GI kind and returns its channels, or null when the
// material or the device is missing. All callers share the material, so every property that
// depends on the kind is written again on each call.
const ChannelAssigns* ApplyTextureUVShader(Texture* texture, int textureType, const Vector4f& scaleOffset)
{
    Vezod::Material* material = DebugMaterial(kTextureUVShader);
    if (!material || !IsGfxDevice())
        return nullptr;
    material->SetTexture(GIPropertyName("_MainTex"), texture);
    material->SetFloat(GIPropertyName("_StaticUV1"), IsBakedUV(textureType) ? 1.0f : 0.0f);
    // The decode factor does not follow the same split as the UV set:
    // kGITextureTypeBakedDirectional counts as baked for IsBakedUV above but takes -1 here, while
    // kGITextureTypeBaked takes 5.
    const float decode = textureType == kGITextureTypeEmissive ? 97.0f
                         : (textureType == kGITextureTypeIrradiance || textureType == kGITextureTypeBaked) ? 5.0f
                                                                                                            : -1.0f;
    material->SetColor(GIPropertyName("_Decode_HDR"), ColorRGBAf(decode, 1.0f, 0.0f, 0.0f));
    const bool hdr = textureType == kGITextureTypeEmissive || textureType == kGITextureTypeIrradiance;
    // The flag is 1 only for the emissive and irradiance kinds, and only while the project runs in
    // gamma colour space.
    material->SetFloat(GIPropertyName("_ConvertToLinearSpace"), hdr && GetActiveColorSpace() == kGammaColorSpace ? 1.0f : 0.0f);
    ApplyBuiltinInstanceProperty block;
    SetStaticAndDynamicLightmapScaleAndOffset(*GetGfxDevice(), block, scaleOffset);
    return SetPass(*material, &block);
}

const ChannelAssigns* ApplyColoredShader(const ColorRGBAf& color)
{
    Vezod::Material* material = DebugMaterial(kColorShader);
    if (!material)
        return nullptr;
    material->SetColor(GIPropertyName("_Color"), color);
    return SetPass(*material, nullptr);
}

const ChannelAssigns* ApplyVertexColorsShader()
{
    Vezod::Material* material = DebugMaterial(kVertexColorsShader);
    return material ? SetPass(*material, nullptr) : nullptr;
}

// Sets up the shader for the UV wireframe. A lightmapType of -1 stands for no lightmap and gives
// null, which callers treat as nothing to draw.
const ChannelAssigns* ApplyUVsAsPositionsShader(const ColorRGBAf& color, const Vector4f& scaleOffset, int lightmapType)
{
    if (lightmapType == -1)
        return nullptr;
    Vezod::Material* material = DebugMaterial(kUVsAsPositionsShader);
    if (!material || !IsGfxDevice())
        return nullptr;
    material->SetColor(GIPropertyName("_Color"), color);
    material->SetFloat(GIPropertyName("_StaticUV1"), lightmapType == 0 ? 1.0f : 0.0f);
    ApplyBuiltinInstanceProperty block;
    SetStaticAndDynamicLightmapScaleAndOffset(*GetGfxDevice(), block, scaleOffset);
    return SetPass(*material, &block);
}

void GetBoundingBoxLines(const AABB& box, Vector3f out[24])
{
    const Vector3f m = box.GetCenter();
    // Extents of 1 become 1.01, so a unit box around the origin runs from -1.01 to 1.01 and its
    // lines sit just outside geometry that touches the real bounds.
    const Vector3f e = box.GetExtent() + box.GetExtent() * 0.01f;
    const Vector3f lo = m - e, hi = m + e;
    // Both rings list their corners in the same order around the box, so b[i] and t[i] differ only
    // in y. The last loop relies on that for the vertical edges.
    const Vector3f b[4] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
    const Vector3f t[4] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    int n = 0;
    for (int i = 0; i < 4; ++i)
    {
        out[n++] = b[i];
        // The modulo closes the ring: at i = 3 the line runs from corner 3 back to corner 0.
        out[n++] = b[(i + 1) % 4];
    }
    for (int i = 0; i < 4; ++i)
    {
        out[n++] = t[i];
        out[n++] = t[(i + 1) % 4];
    }
    for (int i = 0; i < 4; ++i)
    {
        out[n++] = b[i];
        out[n++] = t[i];
    }
}

// Only sends the lines. The shader and the world matrix must already be set, as
// DoRenderBoundingBox does.
void RenderBoundingBox(GfxDevice& device, const AABB& box)
{
    Vector3f lines[24];
    GetBoundingBoxLines(box, lines);
    device.ImmediateBegin(kPrimitiveLines, nullptr);
    for (const Vector3f& p : lines)
        device.ImmediateVertex(p.x, p.y, p.z);
    device.ImmediateEnd();
}

void DoRenderBoundingBox(const AABB& box)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = *GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    // The box is already in world space, so any world matrix left from earlier drawing would move
    // it. The view and projection stay as they were, which places the box in the scene.
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (ApplyColoredShader(kUVColor))
        RenderBoundingBox(device, box);
    device.SetWorldMatrix(world);
}

// Draws the frame, the texture panel and then the wireframe, each depending on the one before. The
// order matters, as later steps paint over earlier ones and the wireframe uses the viewport that
// the panel set.
void DoRenderUVOverlay(Texture* texture, int lightmapType, Object* object, int textureType, float scale)
{
    if (!texture || !IsGfxDevice())
        return;
    GfxDevice& device = *GetGfxDevice();
    // Saved before anything is changed. The steps below have no early return, so the restore at
    // the end runs even when a shader is missing.
    const RectInt viewport = device.GetViewport();
    const Matrix4x4f view = device.GetViewMatrix(), world = device.GetWorldMatrix(), projection = device.GetProjectionMatrix();
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    const OverlayPanel layout = ComputeOverlayPanel(screenWidth, screenHeight, texture->GetDataWidth(), texture->GetDataHeight(), scale);
    Matrix4x4f ortho;
    // Maps the unit square onto the whole viewport, so frame and panel are placed by SetViewport
    // alone.
    ortho.SetOrtho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    bool drawn = false;
    if (const ChannelAssigns* frame = ApplyColoredShader(layout.frameColor))
    {
        device.SetViewport(layout.frame);
        DrawUnitQuad(device, frame);
        if (const ChannelAssigns* panel = ApplyTextureUVShader(texture, textureType, Vector4f(1.0f, 1.0f, 0.0f, 0.0f)))
        {
            device.SetViewport(layout.panel);
            DrawUnitQuad(device, panel);
            drawn = true;
        }
    }
    // The UV layout is drawn only over a fitted panel; at scale 0 or below the texture is shown
    // bare.
    if (drawn && scale > 0.0f && object)
        DoRenderObjectUVOverlay(lightmapType, object);
    device.SetViewport(viewport);
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
}

// Draws the texture and the object's UV layout into a given rectangle of a view instead of the
// corner panel. Unlike DoRenderUVOverlay it takes the lightmap type from the texture kind and
// finds the renderer and terrain on the game object itself.
void DrawTextureWithUVOverlay(Texture* texture, Vezod::GameObject* gameObject, const Rectf& rect, const Rectf& visible, int textureType, bool)
{
    if (!texture || !IsGfxDevice())
        return;
    // Clips rect to visible. With rect from x 0 to 100 and visible from 50 to 150, x0 is 50 and w
    // is min(100, 150) - 50 = 50. Rectangles that do not meet clamp to 0.
    const float x0 = std::max(rect.x, visible.x), y0 = std::max(rect.y, visible.y);
    const float w = std::max(0.0f, std::min(rect.x + rect.width, visible.x + visible.width) - x0);
    const float h = std::max(0.0f, std::min(rect.y + rect.height, visible.y + visible.height) - y0);
    // Less than one pixel to show ends the call here. The tests on visible also keep the divisions
    // by its width and height valid.
    if (w < 1.0f || h < 1.0f || visible.width <= 0.0f || visible.height <= 0.0f)
        return;
    GfxDevice& device = *GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    const Matrix4x4f view = device.GetViewMatrix(), world = device.GetWorldMatrix(), projection = device.GetProjectionMatrix();
    const float vx = visible.x, vy = visible.y, vw = visible.width, vh = visible.height;
    Matrix4x4f ortho;
    ortho.SetOrtho((x0 - vx) / vw, 1.0f - (vx + vw - (x0 + w)) / vw, 1.0f - (vy + vh - (y0 + h)) / vh, (y0 - vy) / vh, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (const ChannelAssigns* channels = ApplyTextureUVShader(texture, textureType, Vector4f(1.0f, 1.0f, 0.0f, 0.0f)))
    {
        device.SetViewport(RectInt(int(vx), int(vy), int(vw), int(vh)));
        DrawUnitQuad(device, channels);
        if (gameObject)
        {
            const int lightmapType = IsBakedUV(textureType) ? 0 : 1;
            // Renderer and terrain are looked up separately, so an object that carries both gets
            // both wireframes.
            if (MeshRenderer* renderer = GetRendererFromObject(gameObject->QueryComponentExactTypeImplementation(kMeshRendererClassID)))
                DoRenderMeshRendererUVOverlay(lightmapType, *renderer);
            if (Object* terrain = gameObject->QueryComponentExactTypeImplementation(kTerrainClassID))
                DoRenderObjectUVOverlay(lightmapType, terrain);
        }
    }
    device.SetViewport(viewport);
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
}

ColorRGBAf GenerateRandomColor(Rand& random, const ColorRGBAf* mix)
{
    float c[3];
    // Keeps the low 23 bits and divides by the largest 23-bit value, so each channel runs from 0
    // to 1 with both ends possible. The generator always advances three steps, with or without a
    // mix colour.
    for (float& v : c)
        v = float(random.Get() & 0x7FFFFFu) * (1.0f / 8388607.0f);
    // Averages each channel with the given colour: 0.2 drawn against 0.6 gives 0.4. The alpha of
    // mix is ignored and the result is opaque.
    if (mix)
    {
        c[0] = (c[0] + mix->r) * 0.5f;
        c[1] = (c[1] + mix->g) * 0.5f;
        c[2] = (c[2] + mix->b) * 0.5f;
    }
    return ColorRGBAf(c[0], c[1], c[2], 1.0f);
}

ColorRGBAf GenerateMixedColor(const ColorRGBA32& bytes, const ColorRGBAf& color)
{
    // Bytes are scaled to 0 to 1 before averaging, so a byte of 255 against 0.0 gives 0.5. Both
    // input alphas are ignored.
    return ColorRGBAf((bytes.r / 255.0f + color.r) * 0.5f, (bytes.g / 255.0f + color.g) * 0.5f, (bytes.b / 255.0f + color.b) * 0.5f, 1.0f);
}

// ---------------------------------------------------------------------------
// The manager

OverlayManager::OverlayManager() {}
OverlayManager::~OverlayManager() { Clear(); }

bool OverlayManager::IsAvailable() { return gOverlayManager != nullptr; }
// Dereferences the global without a test, so callers must check IsAvailable first or know that
// Create has run.
OverlayManager& OverlayManager::Get() { return *gOverlayManager; }

// A second call keeps the existing manager with its selection and cached texture.
void OverlayManager::Create()
{
    if (!gOverlayManager)
        gOverlayManager = new OverlayManager();
}

void OverlayManager::Destroy()
{
    delete gOverlayManager;
    gOverlayManager = nullptr;
    // The debug materials belong to no manager instance, so they are destroyed here, also when no
    // manager was created. Pointers from GetOverlayDebugMaterial are dead after this.
    for (auto& entry : DebugMaterials())
        if (Vezod::Material* material = entry.second.GetIfLoaded())
            DestroySingleObject(material);
    DebugMaterials().clear();
}

// Looked up on every call and not stored, so a process manager that is created or replaced later
// is picked up.
EnlightenRuntimeManager* OverlayManager::Runtime() const { return m_Runtime ? m_Runtime : EnlightenRuntimeManager::Get(); }

Texture2D* OverlayManager::GetCachedTexture() const { return m_CachedTexture.GetIfLoaded(); }

std::vector<std::pair<Object*, Hash128>> OverlayManager::GetLightmapInstances() const
{
    std::vector<std::pair<Object*, Hash128>> out;
    const EnlightenSceneMapping* mapping = Mapping();
    if (!mapping)
        return out;
    const auto& records = mapping->GetRenderers();
    const auto& systems = mapping->GetSystems();
    for (size_t i = 0; i < records.size(); ++i)
    {
        const EnlightenRendererInformation& record = records[i];
        const int id = record.renderer.GetInstanceID();
        int mainSystem = -1;
        // A terrain without a main chunk system fails this test and is listed per record like a
        // mesh. If records 4 to 7 are chunks of one terrain and its main system has rendererIndex
        // 5, only i = 5 gets through.
        if (GetTerrainFromInstanceId(id) && mapping->GetTerrainMainChunkSystemId(mainSystem, id))
        {
            // A chunked terrain is listed once: by the first record of its main chunk system.
            if (mainSystem < 0 || size_t(mainSystem) >= systems.size() || size_t(systems[mainSystem].rendererIndex) != i)
                continue;
        }
        // Stays default when the record's system index is negative or past the end; the object is
        // still listed.
        Hash128 hash;
        if (record.systemId >= 0 && size_t(record.systemId) < systems.size())
            hash = systems[record.systemId].inputSystemHash;
        out.push_back({static_cast<Object*>(record.renderer), hash});
    }
    return out;
}

void OverlayManager::Select(int index, Object* object, const Hash128& hash)
{
    m_CycleIndex = index;
    m_SelectedInstanceID = object ? object->GetInstanceID() : 0;
    m_SelectedSystemHash = hash;
}

// Any change of mode, on or off, drops the selection and the texture. Switching on while already
// on keeps the index but restarts the timer.
void OverlayManager::SetCycleMode(bool on)
{
    if (on != m_CycleMode)
        Clear();
    m_CycleMode = on;
    if (on)
    {
        m_NextCycleTime = GetTimeSinceStartup() + m_CycleInterval;
        // A step of 0 selects the entry at the current index, so something shows at once instead
        // of after the first interval.
        DoCycleSkipInstances(0);
    }
}

// Forgets the selection and the texture it produced. The texture kind, the pause flag and the
// cycle mode are kept.
void OverlayManager::Clear()
{
    m_SelectedInstanceID = 0;
    m_CycleIndex = 0;
    m_SelectedSystemHash = Hash128();
    ResetTextures();
}

void OverlayManager::ResetTextures()
{
    // The hash must go with the texture. If it stayed, UpdateCachedTexture would see a match and
    // never make a new one.
    m_CachedTextureHash = Hash128();
    if (Texture2D* texture = m_CachedTexture.GetIfLoaded())
        DestroySingleObject(texture);
    m_CachedTexture = PPtr<Texture2D>();
}

// Moves the selection by n entries, wrapping at both ends. The list is rebuilt on each call, so it
// may have shrunk or been reordered since m_CycleIndex was stored.
void OverlayManager::DoCycleSkipInstances(int n)
{
    const std::vector<std::pair<Object*, Hash128>> list = GetLightmapInstances();
    const int k = int(list.size());
    if (k <= 0)
        return;
    // The remainder keeps the sign of n. With 5 entries, index 4 and n = 7 give 2 + 4 = 6, wrapped
    // to 1; index 0 and n = -1 give -1, wrapped to 4.
    int i = n % k + m_CycleIndex;
    if (i >= k)
        i -= k;
    else if (i < 0)
        i += k;
    // Needed when the stored index is beyond a list that shrank: index 9 with 3 entries wraps once
    // to 6 and is then held at 2.
    i = std::min(std::max(i, 0), k - 1);
    m_CycleIndex = i;
    // An entry without an object moves the index but leaves the old selection showing, so the next
    // step goes on past it.
    if (list[size_t(i)].first)
    {
        m_SelectedInstanceID = list[size_t(i)].first->GetInstanceID();
        m_SelectedSystemHash = list[size_t(i)].second;
    }
}

// Moves the selection by n systems, passing over entries whose hash equals the selected one. With
// hashes A, A, B, C and the first A selected, n = 1 lands on B and n = -1 wraps to C.
void OverlayManager::DoCycleSkipSystems(int n)
{
    const std::vector<std::pair<Object*, Hash128>> list = GetLightmapInstances();
    const int k = int(list.size());
    if (k <= 0 || n == 0)
        return;
    const int step = n > 0 ? 1 : -1;
    int remaining = n > 0 ? n : -n;
    int at = std::min(std::max(m_CycleIndex, 0), k - 1);
    int lastSelected = at;
    while (remaining > 0)
    {
        at += step;
        if (at >= k)
            at = 0;
        else if (at < 0)
            at = k - 1;
        // Compared with the current selection, which Select updates, so each counted step is a
        // change from the system chosen just before.
        if (list[size_t(at)].second != m_SelectedSystemHash)
        {
            Select(at, list[size_t(at)].first, list[size_t(at)].second);
            lastSelected = at;
            --remaining;
            continue;
        }
        // Back at the last chosen entry after a full round with no other hash. Without this exit a
        // scene with a single system would loop forever.
        if (at == lastSelected)
            break;
    }
}

// Replaces the texture only when the runtime's hash for the selected system and kind differs from
// the stored one, so unchanged frames cost one hash query.
void OverlayManager::UpdateCachedTexture()
{
    EnlightenRuntimeManager* runtime = Runtime();
    if (!runtime)
        return;
    const Hash128 hash = runtime->GetRuntimeTextureHash(m_SelectedSystemHash, m_TextureType);
    if (hash == m_CachedTextureHash)
        return;
    if (Texture2D* texture = m_CachedTexture.GetIfLoaded())
        DestroySingleObject(texture);
    m_CachedTexture = PPtr<Texture2D>(runtime->CreateRuntimeTexture(m_SelectedSystemHash, m_TextureType));
    // Stored even if no texture came back, so a failed creation is not tried again until the hash
    // changes or ResetTextures runs.
    m_CachedTextureHash = hash;
}

// Runs the overlay for one render: cycle, find the object, refresh the texture, then draw. It does
// nothing outside play or without a runtime manager.
void OverlayManager::RenderOverlays()
{
    if (!IsWorldPlaying() || !Runtime())
        return;
    const double now = GetTimeSinceStartup();
    if (m_CycleMode && !m_Paused && m_NextCycleTime < now)
    {
        // Counted from now, not from the missed deadline, so a long stall causes one step and not
        // several. With a deadline of 10.0, now at 10.5 and an interval of 2, the next step is due
        // after 12.5.
        m_NextCycleTime = now + m_CycleInterval;
        DoCycleSkipInstances(1);
    }
    if (m_SelectedInstanceID == 0)
        return;
    // The selection is held by ID, so an object destroyed since then is simply not found. The ID
    // is kept and nothing is drawn.
    Object* object = GetObjectFromInstanceId(m_SelectedInstanceID);
    if (!object)
        return;
    UpdateCachedTexture();
    Texture2D* texture = m_CachedTexture.GetIfLoaded();
    if (!texture)
        return;
    // The filter mode is changed only for the drawing and put back at the end.
    const int filter = texture->GetSettings().m_FilterMode;
    texture->SetFilterMode(m_DisplayFilterMode);
    if (MeshRenderer* renderer = GetRendererFromInstanceId(m_SelectedInstanceID))
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        DoRenderBoundingBox(bounds);
    }
    else if (ITerrainManager* terrains = GetITerrainManager())
    {
        if (Terrain* terrain = terrains->AsTerrain(GetTerrainFromInstanceId(m_SelectedInstanceID)))
            DoRenderBoundingBox(terrains->GetWorldAABB(terrain));
    }
    // This overlay shows realtime textures, hence lightmap type 1; scale 1 fits the panel to the
    // screen.
    DoRenderUVOverlay(texture, 1, object, m_TextureType, 1.0f);
    texture->SetFilterMode(filter);
}

void RenderGIOverlays()
{
    if (OverlayManager::IsAvailable())
        OverlayManager::Get().RenderOverlays();
}

/*
 * Draws the registered GUI elements for a camera, finds the one under a screen point, and
 * implements the textured element with fixed-size borders. The overlay code reaches a layer
 * through the renderer installed at class setup; the layer then sorts the elements by local z and
 * lets those the camera's culling mask admits draw themselves. Hit testing walks the same registry
 * and picks the highest z. A texture element draws through a shared material with a property sheet
 * of its own, rebuilt when its texture or colour is set and when a draw finds the texture's size
 * or mip limit changed.
 */
#include "Runtime/IMGUI/GUIElements.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderLoops/CameraOverlays.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"
#include "Runtime/Textures/Base/Texture.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(GUILayer, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(GUITexture, kObjectClassFlagsNone)

void RegisterClass_GUILayer()
{
    RegisterInitializeClassCallback(kGUILayerClassID, &GUILayer::RegisterClass, &GUILayer::InitializeClass, nullptr, &GUILayer::CleanupClass);
}

void RegisterClass_GUITexture()
{
    // The base first.
    RegisterClass_GUIElement();
    RegisterInitializeClassCallback(kGUITextureClassID, &GUITexture::RegisterClass, &GUITexture::InitializeClass, nullptr,
                                    &GUITexture::CleanupClass);
}

static CoreClassRegistration s_GUILayerRegistration(kGUILayerClassID, RegisterClass_GUILayer);
static CoreClassRegistration s_GUITextureRegistration(kGUITextureClassID, RegisterClass_GUITexture);

namespace
{
const TransferMetaFlags kGUITextureFieldFlags = static_cast<TransferMetaFlags>(2048);
// Masked out in HitTest only; RenderGUILayer still draws elements on this layer.
const int kNeverHitLayer = 2;

// The registry holds instance IDs, not pointers, so an ID that no longer resolves, or resolves to
// something else, gives null and is skipped by the callers.
GUIElement* ResolveElement(int instanceID)
{
    Object* object = PPtr<Object>(instanceID);
    return object != nullptr && object->Is<GUIElement>() ? static_cast<GUIElement*>(object) : nullptr;
}

Camera* CameraOf(const Behaviour& layer)
{
    Vezod::GameObject* owner = layer.GetGameObjectPtr();
    return owner != nullptr ? static_cast<Camera*>(owner->QueryComponentExactTypeImplementation(kCameraClassID)) : nullptr;
}

// Local z, so moving a parent does not change the order. An element without a transform counts as
// depth 0.
float DepthOf(GUIElement& element)
{
    Transform* transform = QueryTransform(element.GetGameObject());
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

bool LayerSeen(const GUIElement& element, uint32_t mask)
{
    const int layer = element.GetGameObject().GetLayer();
    // The range test must come before the shift, which is undefined for counts outside 0 to 31.
    // Layer 5 tests the mask against 32.
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

// The mip limit a texture's device copy reflects.
int BaseLevelOf(const Texture& texture)
{
    // Textures without mip maps report 0, so a change of the global limit rebuilds no sheet for
    // them.
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

// Lets the overlay code draw a layer as a plain component. The cast is unchecked, so the caller
// must pass a GUILayer.
class GUILayerRenderer : public IGUILayerRenderer
{
public:
    void RenderGUILayer(Vezod::Component& layer) override { static_cast<GUILayer&>(layer).RenderGUILayer(); }
};
GUILayerRenderer s_GUILayerRenderer;
}  // namespace

// ---------------------------------------------------------------------------
// GUILayer

GUILayer::GUILayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

GUILayer::~GUILayer() = default;

void GUILayer::InitializeClass()
{
    // The registry exists before the renderer is handed out; CleanupClass undoes the two in
    // reverse.
    GUIElement::CreateElementRegistry();
    SetGUILayerRenderer(&s_GUILayerRenderer);
}

void GUILayer::CleanupClass()
{
    // Unhooks only its own renderer, so another one installed in the meantime stays.
    if (GetGUILayerRenderer() == &s_GUILayerRenderer)
        SetGUILayerRenderer(nullptr);
    GUIElement::DestroyElementRegistry();
}

void GUILayer::RenderGUILayer()
{
    // Has to run before the set is read, so that this pass sees whatever it changes.
    GUIElement::ApplyDelayedChanges();
    const std::set<int>* registered = GUIElement::RegisteredElements();
    if (registered == nullptr || registered->empty())
        return;
    // The set is ordered by ID while drawing goes by depth, hence the separate list.
    std::vector<GUIElement*> elements;
    elements.reserve(registered->size());
    for (int id : *registered)
        if (GUIElement* element = ResolveElement(id))
            elements.push_back(element);
    // Ascending z: an element at z 1 is drawn after one at z 0.
    std::sort(elements.begin(), elements.end(), [](GUIElement* a, GUIElement* b) { return DepthOf(*a) < DepthOf(*b); });

    Camera* camera = CameraOf(*this);
    GfxDevice* device = GetUncheckedGfxDevice();
    if (camera == nullptr || device == nullptr)
        return;
    const uint32_t cullingMask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetCameraRect(true);
    const bool sRGBWrite = device->GetSRGBWrite();
    // Device state outlives this call, so the old setting is put back after the loop; a return
    // added in between would leave sRGB writing off.
    device->SetSRGBWrite(false);
    for (GUIElement* element : elements)
        if (LayerSeen(*element, cullingMask))
            element->RenderGUIElement(cameraRect);
    device->SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    Camera* camera = CameraOf(*this);
    const std::set<int>* registered = GUIElement::RegisteredElements();
    if (camera == nullptr || registered == nullptr)
        return nullptr;
    const Vector3f v = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Phrased as a negated inside test, so NaN coordinates are refused too, since every comparison
    // with NaN is false. The edges at 1 count as outside.
    if (!(v.x >= 0 && v.x < 1 && v.y >= 0 && v.y < 1))
        return nullptr;
    const Rectf cameraRect = camera->GetCameraRect(true);
    // The screen's size, not the camera's pixel size: elements answer in
    // screen pixels here.
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return nullptr;
    // For a camera on the left half of an 800 pixel wide screen, screen x 200 is viewport 0.5 and
    // becomes 400 here.
    const Vector2f point(v.x * screen->GetWidth(), v.y * screen->GetHeight());
    const uint32_t mask = camera->GetCullingMask() & ~(1u << kNeverHitLayer);
    GUIElement* best = nullptr;
    // Below every finite depth, so the first element hit is taken even if its z is negative.
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int id : *registered)
    {
        GUIElement* element = ResolveElement(id);
        // The game object is tested before LayerSeen, which uses it without a check. The layer
        // test also spares hidden elements their own hit test.
        if (element == nullptr || element->GetGameObjectPtr() == nullptr || !LayerSeen(*element, mask) || !element->HitTest(point, cameraRect))
            continue;
        const float z = DepthOf(*element);
        // Strictly greater, and the set runs in ascending order, so among equal depths the lowest
        // instance ID wins.
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

// ---------------------------------------------------------------------------
// GUITexture

GUITexture::GUITexture(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode)
{
    m_PrevTextureBaseLevel = Texture::GetMasterTextureLimit();
}

GUITexture::~GUITexture()
{
    ReleaseSheet();
}

void GUITexture::ThreadedCleanup()
{
    ReleaseSheet();
}

void GUITexture::CleanupClass()
{
    ForgetGUI2DMaterial();
}

// Clearing the pointer lets both ThreadedCleanup and the destructor call this on one object while
// the sheet is released once.
void GUITexture::ReleaseSheet()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = nullptr;
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0, 0, 0, 0);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (Texture* texture = GetTexture())
    {
        // Recorded so that the first draw finds no difference and does not build the sheet a
        // second time.
        m_PrevTextureWidth = texture->GetDataWidth();
        m_PrevTextureHeight = texture->GetDataHeight();
        m_PrevTextureBaseLevel = BaseLevelOf(*texture);
    }
    BuildSheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture;
}

void GUITexture::SetTexture(Texture* texture)
{
    if (texture != nullptr)
    {
        m_Texture = texture;
        m_PrevTextureWidth = texture->GetDataWidth();
        m_PrevTextureHeight = texture->GetDataHeight();
        m_PrevTextureBaseLevel = BaseLevelOf(*texture);
    }
    else
    {
        // BuildSheet returns early without a texture, so the old sheet and recorded size stay.
        // Nothing is drawn with them, as both drawing methods test the texture first.
        m_Texture = PPtr<Texture>();
        m_PrevTextureBaseLevel = Texture::GetMasterTextureLimit();
    }
    BuildSheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildSheet();
}

// All the early returns come before the release, so a missing texture, material or shader leaves
// the present sheet in place. If the shader yields no sheet, m_Sheet stays null and the next
// RenderGUIElement tries again.
void GUITexture::BuildSheet()
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    Vezod::Material* material = GetGUI2DMaterial();
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    ReleaseSheet();
    m_Sheet = material->GetShader()->CreatePropertySheet();
    if (m_Sheet != nullptr)
        HandleGUITextureProps(*m_Sheet, texture);
}

// Position and scale are fractions of the camera's rectangle, and the pixel inset is added on top.
// With width 800, position 0.5, scale 0.25 and no inset, x is 0.375 * 800 = 300 and the width 500
// - 300 = 200. With scale 0 and an inset of x -32, width 64, x is 368 and the width 64. The result
// is relative to the camera rectangle's corner, not the screen's.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    Transform* transform = QueryTransform(GetGameObject());
    if (transform == nullptr)
        return Rectf(0, 0, 0, 0);
    const Vector3f pos = transform->GetPosition();
    const Vector3f s = transform->GetWorldScaleLossy();
    const float w = cameraRect.width, h = cameraRect.height;
    const float x = (pos.x - 0.5f * s.x) * w + m_PixelInset.x;
    const float width = m_PixelInset.x + m_PixelInset.width + (pos.x + 0.5f * s.x) * w - x;
    const float y = (pos.y - 0.5f * s.y) * h + m_PixelInset.y;
    const float height = m_PixelInset.y + m_PixelInset.height + (pos.y + 0.5f * s.y) * h - y;
    return Rectf(x, y, width, height);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = GetTexture();
    GfxDevice* device = GetUncheckedGfxDevice();
    if (texture == nullptr || device == nullptr)
        return;
    // The texture can change size or mip level without a call to SetTexture, so this is compared
    // at each draw. The null test also covers an element whose sheet could not be built earlier.
    if (texture->GetDataWidth() != m_PrevTextureWidth || texture->GetDataHeight() != m_PrevTextureHeight ||
        BaseLevelOf(*texture) != m_PrevTextureBaseLevel || m_Sheet == nullptr)
    {
        m_PrevTextureWidth = texture->GetDataWidth();
        m_PrevTextureHeight = texture->GetDataHeight();
        m_PrevTextureBaseLevel = BaseLevelOf(*texture);
        BuildSheet();
    }
    // Must be constructed before LoadPixelMatrix replaces the matrices it saves, and stay in scope
    // until the drawing is done.
    DeviceMVPMatricesState saved(*device);
    // Starts at (0, 0) because GetScreenRect answers relative to the camera's rectangle.
    LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), *device, true, false);
    DrawGUITexture(GetScreenRect(cameraRect));
}

// Draws a grid of 4 by 4 vertices as nine quads, which makes 9 * 2 * 3 = 54 indices. The corners
// keep their size while the middle row and column stretch with the rectangle.
void GUITexture::DrawGUITexture(const Rectf& r)
{
    Vezod::Material* material = GetGUI2DMaterial();
    GfxDevice* device = GetUncheckedGfxDevice();
    Texture* texture = GetTexture();
    if (material == nullptr || device == nullptr || texture == nullptr || m_Sheet == nullptr)
        return;
    Shader* shader = material->GetShader();
    Rizuzev::IntShader* rizuzev = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    if (rizuzev == nullptr || rizuzev->GetSubShaderCount() == 0)
        return;
    ColorRGBA32 color = GUIColorToBytes(m_Color);
    // Swaps red and blue in the local copy only; m_Color keeps its order.
    if (gGraphicsCaps.needsToSwizzleVertexColors)
        std::swap(color.r, color.b);

    const float tw = static_cast<float>(texture->GetDataWidth());
    const float th = static_cast<float>(texture->GetDataHeight());
    auto round = [](float v) { return std::floor(v + 0.5f); };
    // The edges are rounded rather than the size, so rectangles that share an edge still meet.
    // With x 10.4 and width 20.3 the edges fall on 10 and 31.
    const float x0 = round(r.x), x3 = round(r.x + r.width), y0 = round(r.y), y3 = round(r.y + r.height);
    // Borders count as pixels here and as texels in us and vs. A 64 wide texture with borders 16
    // and 8, drawn from 10 to 110, gives xs 10, 26, 102, 110 and us 0, 0.25, 0.875, 1.
    const float xs[4] = {x0, x0 + m_LeftBorder, x3 - m_RightBorder, x3};
    const float ys[4] = {y0, y0 + m_BottomBorder, y3 - m_TopBorder, y3};
    // A texture size of 0 would divide by zero, so the inner coordinates then fall back to the
    // outer ones.
    const float us[4] = {0, tw > 0 ? m_LeftBorder / tw : 0, tw > 0 ? 1 - m_RightBorder / tw : 1, 1};
    const float vs[4] = {0, th > 0 ? m_BottomBorder / th : 0, th > 0 ? 1 - m_TopBorder / th : 1, 1};

    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(sizeof(GUIVertex), 16, 54, kPrimitiveTriangles, &chunk))
        return;
    GUIVertex* out = static_cast<GUIVertex*>(chunk.vbPtr);
    // Row by row from the lowest y, so row 2, column 1 is vertex 9; the index table has to agree
    // with this numbering.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            GUIVertex& v = out[row * 4 + column];
            v.x = xs[column];
            v.y = ys[row];
            v.z = 0;
            v.color = color;
            v.u = us[column];
            v.v = vs[row];
        }
    for (int i = 0; i < 54; ++i)
        chunk.ibPtr[i] = kGUINineSliceIndices[i];
    // The vertices and indices must be complete before this call; the handle is still needed for
    // the draws below.
    vbo.ReleaseChunk(chunk, 16, 54);

    MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(kGUI2DVertexFormat);
    Rizuzev::SubShader& subShader = rizuzev->GetActiveSubShader();
    // The geometry is written once and drawn again for each pass of the active subshader.
    for (int pass = 0; pass < subShader.GetPassCount(); ++pass)
    {
        device->AddSetPassStat();
        // Applying the pass comes first because it returns the channel mapping that the draw and
        // the vertex declaration need; a pass that returns none is not drawn.
        const ChannelAssigns* channels = subShader.GetPass(pass)->ApplyPass(0, m_Sheet, *Rizuzev::g_SharedPassContext, shader, pass);
        if (channels != nullptr && format != nullptr)
            vbo.DrawChunk(chunk, *channels, format->GetVertexDeclaration(channels->GetSourceMap()));
    }
}

// The sheet and the recorded texture size and mip level are not transferred; AwakeFromLoad derives
// them again from the loaded fields.
template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeString(m_Texture, "m_Texture", "PPtr<Texture>", kGUITextureFieldFlags);
    transfer.Transfer(m_Color, "m_Color", kGUITextureFieldFlags);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

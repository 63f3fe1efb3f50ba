// The screen-space text: fields, the font and material fallbacks, and the
// placement of the cached text mesh in whole screen pixels or by the
// transform and the font's pixel scale.
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/FreeTypeFonts.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
VEZOD_IMPLEMENT_OBJECT_CLASS(GUIText, kObjectClassFlagsNone)

namespace
{
const TransferMetaFlags kGUITextFieldFlags = static_cast<TransferMetaFlags>(2048);
// Position, colour and the first texture coordinate.
const uint32_t kTextChannels = 13;

// The default GUI font, looked up once; null until it loads.
Font* DefaultGUIFont()
{
    static PPtr<Font> s_Font;
    Font* font = s_Font;
    // A null result is not final: while the font cannot be had, each call looks for it again.
    if (font == nullptr)
    {
        font = GetBuiltinDefaultFont();
        s_Font = font;
    }
    return font;
}
}  // namespace

void RegisterClass_GUIText()
{
    // The base first; its own registration then does nothing.
    RegisterClass_GUIElement();
    RegisterInitializeClassCallback(kGUITextClassID, &GUIText::RegisterClass, &GUIText::InitializeClass, nullptr, &GUIText::CleanupClass);
}

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}

GUIText::~GUIText() = default;

// The base's fields go first. The order here is the order in which the transfer meets the fields,
// so a transfer that works by position depends on it.
template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kGUITextFieldFlags);
    transfer.Transfer(m_Anchor, "m_Anchor", kGUITextFieldFlags);
    transfer.Transfer(m_Alignment, "m_Alignment", kGUITextFieldFlags);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(GUIText)

void GUIText::Reset()
{
    Super::Reset();
    // Restores placement and layout defaults. Text, font, material, font size, style, colour and
    // rich text are not touched by these lines.
    m_PixelCorrect = true;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
    m_PixelOffset = Vector2f(0, 0);
}

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    return DefaultGUIFont();
}

void GUIText::SetMaterial(Vezod::Material* material)
{
    // A null material is stored as ID 0, which lets GetFontAndMaterial choose one.
    m_Material = PPtr<Vezod::Material>(material != nullptr ? material->GetInstanceID() : 0);
}

// Returns either both pointers or neither, so the caller can draw without mixing in checks of its
// own. The element's font with its own material comes first, then that font with the font's
// material. After that the default font fills the gaps: a lone material is paired with the default
// font, and a font without a material gets the default font's.
std::pair<Font*, Vezod::Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font;
    Vezod::Material* material = m_Material;
    if (font != nullptr && material != nullptr)
        return {font, material};
    if (font != nullptr && material == nullptr)
    {
        material = font->GetMaterial();
        if (material != nullptr)
            return {font, material};
    }
    Font* fallback = DefaultGUIFont();
    if (fallback == nullptr)
    {
        LogString("Couldn't load default font!");
        return {nullptr, nullptr};
    }
    Vezod::Material* fallbackMaterial = fallback->GetMaterial();
    if (fallbackMaterial == nullptr)
    {
        LogString("Couldn't load default font material!");
        return {nullptr, nullptr};
    }
    return {font != nullptr ? font : fallback, material != nullptr ? material : fallbackMaterial};
}

// Drawing and GetScreenRect both get their generator here, so the picture and the hit rectangle
// come from the same layout settings. A new layout field has to be passed here to reach both.
TextMeshGenerator* GUIText::GetMeshGenerator(Font& font) const
{
    UTF16String text(m_Text.c_str());
    return TextMeshGenerator::Get(text, &font, static_cast<TextAnchor>(m_Anchor), static_cast<TextAlignment>(m_Alignment), 0.0f, m_TabSize,
                                  m_LineSpacing, m_RichText, m_PixelCorrect, m_Color, 1.0f, m_FontSize, m_FontStyle);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return;
    const std::pair<Font*, Vezod::Material*> fontAndMaterial = GetFontAndMaterial();
    Font* font = fontAndMaterial.first;
    Vezod::Material* material = fontAndMaterial.second;
    GfxDevice* device = GetUncheckedGfxDevice();
    Transform* transform = QueryTransform(GetGameObject());
    if (font == nullptr || material == nullptr || device == nullptr || transform == nullptr)
        return;
    TextMeshGenerator* generator = GetMeshGenerator(*font);
    Mesh* mesh = generator != nullptr ? generator->GetMesh() : nullptr;
    // Text can be non-empty and still produce no vertices; leaving here avoids touching the device
    // matrices.
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return;

    // Taken before the projection, view and world matrices are replaced below, and held in scope
    // until the last pass is drawn.
    DeviceMVPMatricesState saved(*device);
    const float w = generator->GetRect().width, h = generator->GetRect().height;
    // GetScreenRect asks for its offset with the same rectangle; a change to one needs the same
    // change in the other, or the hit area drifts from the text.
    Vector2f offset = generator->GetTextOffset(Rectf(0, 0, -w, 2 * h));
    // Centred text moves right by half its width and right-aligned text by all of it. For a width
    // of 101, centring adds 51 in pixel-correct mode, where the half is rounded to stay on whole
    // pixels, and 50.5 otherwise.
    if (m_Alignment == kCenter)
        offset.x += m_PixelCorrect ? std::floor(w * 0.5f + 0.5f) : w * 0.5f;
    else if (m_Alignment == kRight)
        offset.x += w;

    const Vector3f p = transform->GetPosition();
    Matrix4x4f view;
    if (!m_PixelCorrect)
    {
        const Vector3f s = transform->GetWorldScaleLossy();
        const float pixelScale = font->GetPixelScale();
        // Here the projection spans 0 to 1, so text is sized in viewport units and m_PixelOffset
        // plays no part. The negative y factor turns the mesh upright.
        const Vector3f scale(pixelScale * 0.05f * s.x, pixelScale * -0.05f * s.y, 1.0f);
        Matrix4x4f projection;
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device->SetProjectionMatrix(projection);
        Matrix4x4f scaling;
        scaling.SetScale(scale);
        // The offset is in text units and needs the scale before it joins the position. With a
        // pixel scale of 0.1, world scale 1, position 0.5 and offset (10, 20), the factors are
        // 0.005 and -0.005, giving x 0.55 and y 0.6.
        view.SetTranslate(Vector3f(offset.x * scale.x + p.x, p.y - offset.y * scale.y, 0.0f));
        view *= scaling;
    }
    else
    {
        LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), *device, true, false);
        // Rounding to whole pixels keeps the glyph texture from being smeared between pixels:
        // position 0.5 in a width of 800 with offset 3.3 gives 403.3, drawn at 403.
        const float x = std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f);
        const float y = std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f);
        Matrix4x4f flip, shift;
        flip.SetScale(Vector3f(1, -1, 1));
        shift.SetTranslate(Vector3f(offset.x, -offset.y, 0.0f));
        // The vertex is shifted first, then flipped, then moved to the anchor, so a vertex y ends
        // at y + offset.y - vertex y. In another order the offset would miss the flip and change
        // sign.
        view.SetTranslate(Vector3f(x, y, 0.0f));
        view *= flip;
        view *= shift;
    }
    device->SetViewMatrix(view);
    device->SetWorldMatrix(Matrix4x4f::identity);

    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        const ChannelAssigns* channels = material->SetPassSlow(pass, *Rizuzev::g_SharedPassContext, 0, false);
        // A pass that yields no channels is skipped, and the remaining ones are still drawn.
        if (channels != nullptr)
            DrawUtil::DrawTextMeshRaw(*channels, *mesh, kTextChannels);
    }
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = GetFont();
    Transform* transform = QueryTransform(GetGameObject());
    // The empty rectangle can never be hit, because HitTest leaves out the right and top edges.
    if (m_Text.empty() || font == nullptr || transform == nullptr)
        return Rectf(0, 0, 0, 0);
    TextMeshGenerator* generator = GetMeshGenerator(*font);
    if (generator == nullptr)
        return Rectf(0, 0, 0, 0);
    const float w = generator->GetRect().width, h = generator->GetRect().height;
    const Vector2f offset = generator->GetTextOffset(Rectf(0, 0, -w, 2 * h));
    const ScreenManager* screen = GetScreenManagerPtr();
    // The viewport position turns into pixels through these sizes. Without a screen manager they
    // are 0, and in pixel-correct mode just the offsets remain.
    const float sw = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float sh = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const Vector3f p = transform->GetPosition();
    Rectf rect;
    if (!m_PixelCorrect)
    {
        const Vector3f s = transform->GetWorldScaleLossy();
        const float sx = font->GetPixelScale() * 0.05f * s.x;
        const float sy = font->GetPixelScale() * -0.05f * s.y;
        // Mirrors the viewport-unit placement in RenderGUIElement, then multiplies by the screen
        // size. With a positive y scale sy is negative, so the height comes out negative.
        rect = Rectf((offset.x * sx + p.x) * sw, (p.y - sy * offset.y) * sh, w * sx * sw, h * sy * sh);
    }
    else
    {
        // The same rounding as in drawing, with the height negative because the text runs down
        // from its top edge.
        rect = Rectf(offset.x + std::floor(sw * p.x + m_PixelOffset.x + 0.5f), offset.y + std::floor(sh * p.y + m_PixelOffset.y + 0.5f), w, -h);
    }
    // HitTest needs a positive height, so the rectangle is restated from its lower edge: y 300
    // with height -20 becomes y 280 with height 20.
    if (rect.height < 0)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}
}  // namespace TextRenderingPrivate

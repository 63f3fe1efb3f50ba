/*
 * Picks the look of an element from its mouse, focus and on/off state, draws its background, text
 * and image, and measures the same content for layout. The Draw that takes a control ID derives
 * the flags, the other Draw rounds and culls the rect, then DrawBackground and DrawContent run in
 * that order. Clipping uses one process-wide rect, which SetGUIClipRect turns into a matrix into a
 * small alpha texture, so it must be set before the draw it applies to. Fonts, materials and the
 * skin are fetched on first use and again once their object is gone.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::TextMeshGenerator;

Vector2f s_GUIStyleIconSize(0.0f, 0.0f);

namespace
{

// The rect last given to SetGUIClipRect. It is kept even when there is no graphics device, so
// GetGUIClipRect answers in either case.
Rectf s_GUIClipRect(0, 0, 1, 1);
PPtr<Texture2D> gGUIClipTexture;
PPtr<Vezod::Material> kBlitMaterial;
PPtr<Vezod::Material> kBlendMaterial;
PPtr<Vezod::Material> kGUITextMaterial;

namespace GUIStyle_Static
{
// Fonts are kept as instance IDs, with 0 for none, and resolved through PPtr on each use. A font
// that has been destroyed then resolves to null and is loaded again instead of leaving a dangling
// pointer.
int s_DefaultFont = 0;
int s_BuiltinFont = 0;
}
int s_BuiltinSkins[3] = {0, 0, 0};

// Returns the material in the slot, or creates it from the built-in shader. When the resource
// manager or the shader is not available the slot stays empty, so the result is null and the next
// call tries again.
Vezod::Material* GetMaterial(PPtr<Vezod::Material>& slot, const char* shaderName)
{
    if (Vezod::Material* material = slot)
        return material;
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    Shader* shader = resources != nullptr ? resources->GetResource<Shader>(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Vezod::Material* material = Vezod::Material::CreateMaterial(*shader, kGUIHideFlags);
    slot = material;
    // The GUI materials clip through this texture, so it is made to exist before a new material is
    // handed out.
    InitializeGUIClipTexture();
    return material;
}

Font* LoadBuiltinFont()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    return resources != nullptr ? resources->GetResource<Font>("Arial.ttf") : nullptr;
}

bool IsEnabled(const GUIState& state)
{
    return state.m_OnGUIState.m_Enabled != 0;
}

Texture* ResolveImage(const GUIContent& content)
{
    return content.m_Image != 0 ? static_cast<Texture*>(PPtr<Texture>(content.m_Image)) : nullptr;
}


// A null generator measures as zero, so callers can pass on the result of GetGenerator unchecked.
Vector2f TextSizeOf(TextMeshGenerator* generator)
{
    return generator != nullptr ? Vector2f(generator->GetRect().width, generator->GetRect().height) : Vector2f(0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Colours, states and fonts

ColorRGBA32 GUIColorToBytes(const ColorRGBAf& color)
{
    // Maps 0..1 to 0..255 with rounding: 0.5 gives 127.5, plus 0.5 is 128. Negative values become
    // 0 and values above 1 become 255, so products of bright tints cannot wrap around in the byte.
    auto toByte = [](float v) {
        const float c = std::max(v, 0.0f);
        return static_cast<uint8_t>(static_cast<int>((c > 1.0f ? 255.0f : c * 255.0f) + 0.5f));
    };
    return ColorRGBA32(toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a));
}

Texture2D* GUIStyleState::GetBackground() const
{
    // ID 0 means no background and skips the lookup. A texture that no longer exists also yields
    // null, so the state then counts as having no background in GetGUIStyleState.
    return background.GetInstanceID() != 0 ? static_cast<Texture2D*>(PPtr<Texture2D>(background.GetInstanceID())) : nullptr;
}

bool GUIStyleState::HasBackground() const
{
    return GetBackground() != nullptr;
}

void GUIStyle::SetStyleState(int index, const ColorRGBAf& textColor, Texture2D* texture)
{
    // An index outside the state array is ignored. A null texture is stored as ID 0, which clears
    // the background.
    if (index < 0 || index >= kStateCount)
        return;
    m_States[index].background.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
    m_States[index].textColor = textColor;
}

void GUIStyle::SetDefaultFont(Font* font)
{
    // Passing null clears the setting: the next GetDefaultFont loads the built-in font and
    // remembers it as the default.
    GUIStyle_Static::s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

Font* GUIStyle::GetDefaultFont()
{
    if (Font* font = PPtr<Font>(GUIStyle_Static::s_DefaultFont))
        return font;
    Font* font = LoadBuiltinFont();
    GUIStyle_Static::s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}

Font* GUIStyle::GetBuiltinFont()
{
    if (Font* font = PPtr<Font>(GUIStyle_Static::s_BuiltinFont))
        return font;
    Font* loaded = LoadBuiltinFont();
    GUIStyle_Static::s_BuiltinFont = loaded != nullptr ? loaded->GetInstanceID() : 0;
    // The stored ID is 0 after a failed load, so each later call tries again and logs again.
    if (loaded == nullptr)
    {
        LogString("Couldn't load default font or font material!");
        return nullptr;
    }
    return loaded;
}

Font* GUIStyle::GetCurrentFont() const
{
    // The style's own font wins, then the default font, then the built-in one. The own font is
    // skipped when its ID no longer resolves, so the result is null only if the built-in font
    // cannot be loaded either.
    if (m_Font.GetInstanceID() != 0)
        if (Font* font = PPtr<Font>(m_Font.GetInstanceID()))
            return font;
    if (Font* font = PPtr<Font>(GUIStyle_Static::s_DefaultFont))
        return font;
    return GetBuiltinFont();
}

// ---------------------------------------------------------------------------
// Process-wide resources

void InitializeGUIClipTexture()
{
    // Creates the texture once; while it is loaded, further calls do nothing.
    if (gGUIClipTexture.GetIfLoaded() != nullptr)
        return;
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(kGUIHideFlags);
    texture->SetName("VezodGUIClip");
    texture->InitTexture(16, 16, kTexFormatAlpha8, 0, 1, -1, 0);
    uint8_t* data = texture->GetRawImageData(0);
    // The outermost texels are 0 and the inner 14 by 14 are 255. CalcClipMatrix depends on this
    // layout: its constants place the clip rect exactly over the inner texels.
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            data[j * 16 + i] = (i == 0 || i == 15 || j == 0 || j == 15) ? 0 : 255;
    // Nearest filtering gives a hard clip edge instead of a fade between 255 and 0. Clamping makes
    // every coordinate outside the texture read the transparent ring, so points far outside the
    // clip rect stay hidden.
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->UpdateImageDataDontTouchMipmap();
    texture->ApplySettings();
    gGUIClipTexture = texture;
    if (Rizuzev::g_SharedPassContext != nullptr)
    {
        Rizuzev::FastPropertyName name;
        name.Init("_GUIClipTexture");
        Rizuzev::g_SharedPassContext->GetProperties().SetTexture(name, texture);
    }
}

Texture2D* GUIStyle::GetClipTexture()
{
    // Does not create the texture: the result is null until InitializeGUIClipTexture has run.
    return gGUIClipTexture.GetIfLoaded();
}

Vezod::Material* GetGUIBlitMaterial()
{
    return GetMaterial(kBlitMaterial, "Internal-GUITextureBlit.shader");
}

Vezod::Material* GetGUIBlendMaterial()
{
    return GetMaterial(kBlendMaterial, "Internal-GUITextureClip.shader");
}

Vezod::Material* GetGUITextMaterial()
{
    return GetMaterial(kGUITextMaterial, "Internal-GUITextureClipText.shader");
}

void GUIStyle::CalcClipMatrix(const Rectf& rect, Matrix4x4f& matrix)
{
    matrix.SetIdentity();
    if (rect.width > 0.0f && rect.height > 0.0f)
    {
        const float sx = 0.875f / rect.width;
        const float sy = 0.875f / rect.height;
        matrix.Get(0, 0) = sx;
        matrix.Get(1, 1) = sy;
        matrix.Get(2, 2) = 0.0f;
        matrix.Get(0, 3) = 0.0625f - sx * rect.x;
        matrix.Get(1, 3) = 0.0625f - sy * rect.y;
        matrix.Get(2, 3) = 1.0f;
        return;
    }
    // Every point maps to (0, 0), a transparent texel of the ring: nothing of
    // a clip without area shows, and no infinity reaches the shaders.
    matrix.Get(0, 0) = 0.0f;
    matrix.Get(1, 1) = 0.0f;
    matrix.Get(2, 2) = 0.0f;
    matrix.Get(0, 3) = 0.0f;
    matrix.Get(1, 3) = 0.0f;
    matrix.Get(2, 3) = 1.0f;
}

void GUIStyle::SetGUIClipRect(const Rectf& rect)
{
    // The rect is recorded first, and the matrix goes to the device only if there is one. It
    // affects the draws that follow, so code that narrows the clip has to put the former rect
    // back, as DrawContent does.
    s_GUIClipRect = rect;
    Matrix4x4f matrix;
    CalcClipMatrix(rect, matrix);
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->GetBuiltinParamValues().SetMatrixParam(kShaderMatGUIClip, matrix);
}

const Rectf& GUIStyle::GetGUIClipRect()
{
    return s_GUIClipRect;
}

MonoBehaviour* GetBuiltinSkin(int skinIndex)
{
    // The skin is looked up again when its stored ID is 0 or its object is gone. Only slot 0 is
    // filled here, so indices 1 and 2 return null, like those out of range.
    if (s_BuiltinSkins[0] == 0 || PPtr<MonoBehaviour>(s_BuiltinSkins[0]).IsNull())
    {
        BuiltinResourceManager* resources = GetBuiltinResourceManager();
        // The skin's script first: a behaviour read before its script is
        // loaded loses its stored fields, and the skin is nothing but them.
        if (resources != nullptr)
            resources->GetResource<MonoScript>("GUISkin");
        MonoBehaviour* skin = resources != nullptr ? resources->GetResource<MonoBehaviour>("GameSkin/GameSkin.guiskin") : nullptr;
        s_BuiltinSkins[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    if (skinIndex < 0 || skinIndex > 2 || s_BuiltinSkins[skinIndex] == 0)
        return nullptr;
    return PPtr<MonoBehaviour>(s_BuiltinSkins[skinIndex]);
}

MonoBehaviour* GetDefaultSkin(int)
{
    // The index is ignored: every caller gets skin 0.
    return GetBuiltinSkin(0);
}

// ---------------------------------------------------------------------------
// Drawing

const GUIStyleState* GUIStyle::GetGUIStyleState(GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    // Later checks override earlier ones, so active beats focused and focused beats hover. A state
    // without a background is passed over together with its text colour: a hover text colour has
    // no effect unless the hover state also has a background.
    const GUIStyleState* normal = &m_States[kNormal];
    const GUIStyleState* hover = &m_States[on ? kOnHover : kHover];
    const GUIStyleState* focused = &m_States[on ? kOnFocused : kFocused];
    const GUIStyleState* active = &m_States[on ? kOnActive : kActive];
    const GUIStyleState* candidate = nullptr;
    if (isHover && hover->HasBackground())
        candidate = hover;
    // Focus without a background of its own borrows the hover look, even when the mouse is
    // elsewhere.
    if (hasKeyboardFocus)
    {
        if (focused->HasBackground())
            candidate = focused;
        else if (hover->HasBackground())
            candidate = hover;
    }
    // Active also needs hover, so a pressed control loses its pressed look while the mouse is
    // dragged off it.
    if (isActive && isHover && active->HasBackground())
        candidate = active;
    if (!on)
    {
        if (!IsEnabled(state))
            candidate = normal;
        return candidate != nullptr && candidate->HasBackground() ? candidate : normal;
    }
    // A control that is on falls back to the on-normal state, and to plain normal only if that has
    // no background. It does not borrow the off variants of hover, focused or active.
    if (!IsEnabled(state) || candidate == nullptr || !candidate->HasBackground())
        candidate = &m_States[kOnNormal];
    return candidate->HasBackground() ? candidate : normal;
}

// Derives the flags from the current event, the hot control and the keyboard focus, draws, and
// then publishes the tooltip of the content.
void GUIStyle::Draw(GUIState& state, const Rectf& position, GUIContent& content, int controlID, bool on) const
{
    const Vector2f mouse = state.GetCurrentEvent().mousePosition;
    const bool mouseInside = IMGUI::GUIRectContains(position, mouse);
    const int hot = state.m_EternalGUIState->m_HotControl;
    const bool overClip = mouseInside && state.m_ClipState.IsClipEnabled();
    bool isHover = false;
    if (overClip)
    {
        // Recorded as soon as the mouse is over the element inside an enabled clip, even if
        // another control is hot. Hover is stricter: while one control holds the mouse, no other
        // control lights up.
        state.m_MouseUsed = 1;
        isHover = hot == 0 || hot == controlID;
    }
    const bool enabled = IsEnabled(state);
    const bool isActive = hot == controlID && enabled && mouseInside;
    const bool hasKeyboardFocus = state.m_KeyboardControl == controlID && enabled && state.m_OnGUIState.m_ShowKeyboardControl != 0;
    Draw(state, position, content, isHover, isActive, on, hasKeyboardFocus);
    if (!content.m_Tooltip.IsEmpty())
    {
        // The hot control keeps its mouse tooltip even when the mouse has left its rect, for
        // example during a drag.
        if (overClip || isActive || hot == controlID)
            state.m_OnGUIState.SetMouseTooltip(content.m_Tooltip);
        if (hasKeyboardFocus)
            state.m_OnGUIState.SetKeyTooltip(content.m_Tooltip);
    }
}

void GUIStyle::Draw(GUIState& state, const Rectf& position, GUIContent& content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    // A fixed size of 0 means not fixed, so the size of the given rect applies.
    const float w = m_FixedWidth != 0.0f ? m_FixedWidth : position.width;
    const float h = m_FixedHeight != 0.0f ? m_FixedHeight : position.height;
    // The edges are rounded, not the size, so neighbours sharing an edge stay joined. With x =
    // 10.4 and width = 20.3 the edges become 10 and 31, and a neighbour starting at 30.7 also
    // begins at 31. Rounding the width alone would give 20 and leave a gap.
    const float xMin = std::floor(position.x + 0.5f);
    const float xMax = std::floor(position.x + w + 0.5f);
    const float yMin = std::floor(position.y + 0.5f);
    const float yMax = std::floor(position.y + h + 0.5f);
    const Rectf rect(xMin, yMin, xMax - xMin, yMax - yMin);
    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    // Only vertical culling: long lists scroll vertically, and the clip texture
    // takes care of everything else.
    if (visible.y > yMax || yMin > visible.y + visible.height)
        return;
    // Masking hover here also suppresses the active look, because GetGUIStyleState demands hover
    // for it.
    const GUIStyleState* styleState = GetGUIStyleState(state, isHover && state.m_EternalGUIState->m_AllowHover, isActive, on, hasKeyboardFocus);
    DrawBackground(state, rect, styleState);
    DrawContent(state, rect, content, styleState);
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& position, const GUIStyleState* styleState) const
{
    // Set before the null check, so the clip is up to date even for a style without a background.
    SetGUIClipRect(state.m_ClipState.GetVisibleRect());
    Texture2D* background = styleState != nullptr ? styleState->GetBackground() : nullptr;
    if (background == nullptr)
        return;
    ColorRGBAf tint = state.m_OnGUIState.m_Color * state.m_OnGUIState.m_BackgroundColor;
    if (!IsEnabled(state))
        tint.a *= 0.5f;
    // Overflow enlarges only the drawn background; the content is still laid out in the original
    // rect. A 100 by 20 rect at (10, 10) with an overflow of 2 on every side is drawn at (8, 8) as
    // 104 by 24.
    const RectOffset& overflow = GetOverflow();
    const Rectf grown(position.x - overflow.left, position.y - overflow.top, position.width + overflow.left + overflow.right,
                      position.height + overflow.top + overflow.bottom);
    const RectOffset& border = GetBorder();
    DrawGUITexture(grown, background, Rectf(0, 0, 1, 1), border.left, border.right, border.top, border.bottom, GUIColorToBytes(tint),
                   GetGUIBlendMaterial());
}

// Lays out text and image together, narrows the clip if the content does not fit, draws the text
// and then the image over it, and restores the clip.
void GUIStyle::DrawContent(GUIState& state, const Rectf& position, GUIContent& content, const GUIStyleState* styleState) const
{
    ColorRGBAf contentColor = state.m_OnGUIState.m_Color * state.m_OnGUIState.m_ContentColor;
    ColorRGBAf textColor = (styleState != nullptr ? styleState->textColor : m_States[kNormal].textColor) * contentColor;
    if (!IsEnabled(state))
    {
        contentColor.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    const RectOffset& padding = GetPadding();
    const Rectf padded(position.x + padding.left, position.y + padding.top, position.width - padding.left - padding.right,
                       position.height - padding.top - padding.bottom);
    TextMeshGenerator* generator = nullptr;
    Vector2f textSize(0, 0);
    if (m_ImagePosition != kImageOnly && !content.m_Text.IsEmpty())
    {
        // Takes the unpadded rect because GetGenerator subtracts the padding itself; passing the
        // padded one would subtract it twice.
        generator = GetGenerator(position, content, GUIColorToBytes(textColor));
        textSize = TextSizeOf(generator);
    }
    Texture* image = ResolveImage(content);
    Vector2f imageSize(0, 0);
    if (image != nullptr && m_ImagePosition != kTextOnly)
        imageSize = Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight()));

    // CalcContentRects writes only the rects it places, so these must start at zero: a width of 0
    // is what tells the drawing below to skip that part.
    Rectf imageRect(0, 0, 0, 0), textRect(0, 0, 0, 0);
    float contentWidth = 0.0f, contentHeight = 0.0f;
    CalcContentRects(padded, imageSize, textSize, imageRect, textRect, contentWidth, contentHeight, m_ImagePosition, m_Alignment, m_ContentOffset);

    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    bool clipped = false;
    // The narrower clip is needed only when clipping is on and the content is larger than the
    // padded rect in at least one direction.
    if (m_TextClipping == 0 || (contentWidth <= padded.width && contentHeight <= padded.height))
        SetGUIClipRect(visible);
    else
    {
        // The content offset moves the content and the clip window together, while the clip offset
        // moves only the window. The window is then cut to the visible rect: visible 0..50 and
        // padded 10..110 leave 10..50, a width of 40.
        const float offX = m_ContentOffset.x + m_ClipOffset.x;
        const float offY = m_ContentOffset.y + m_ClipOffset.y;
        const float left = std::max(visible.x, padded.x + offX);
        const float right = std::min(visible.x + visible.width, padded.x + offX + padded.width);
        const float top = std::max(visible.y, padded.y + offY);
        const float bottom = std::min(visible.y + visible.height, padded.y + offY + padded.height);
        const float width = std::max(0.0f, right - left);
        const float height = std::max(0.0f, bottom - top);
        // Nothing would show. The device still has the previous clip at this point, so returning
        // here leaves nothing to restore.
        if (width == 0.0f || height == 0.0f)
            return;
        SetGUIClipRect(Rectf(left, top, width, height));
        clipped = true;
    }
    if (textRect.width != 0.0f && generator != nullptr)
        RenderText(textRect, *generator, textColor);
    if (imageRect.width != 0.0f && image != nullptr)
        DrawGUITexture(imageRect, image, Rectf(0, 0, 1, 1), 0, 0, 0, 0, GUIColorToBytes(contentColor), GetGUIBlendMaterial());
    // Later draws would otherwise be cut to this element's window.
    if (clipped)
        SetGUIClipRect(visible);
}

void GUIStyle::RenderText(const Rectf& textRect, TextMeshGenerator& generator, const ColorRGBAf&) const
{
    Vezod::Material* material = GetGUITextMaterial();
    if (material == nullptr)
        return;
    // The property names are set up on the first call and reused by later ones.
    static Rizuzev::FastPropertyName colorName, mainTexName;
    if (!colorName.IsValid())
    {
        colorName.Init("_Color");
        mainTexName.Init("_MainTex");
    }
    // The text colour is in the mesh's vertex colours already.
    material->GetBuiltPropertySheet();
    material->SetColor(colorName, ColorRGBAf(1, 1, 1, 1));
    material->MarkPropertiesChanged();
    // One material serves the text of every font, so the texture has to be set for each draw;
    // otherwise the glyphs would be read from the font drawn before.
    if (Font* font = GetCurrentFont())
    {
        Texture* fontTexture = font->GetTexture();
        material->SetTexture(mainTexName, fontTexture);
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    Mesh* mesh = generator.GetMesh();
    if (device == nullptr || mesh == nullptr)
        return;
    // The text is positioned by replacing the view matrix with a translation, so the matrices are
    // copied first and put back after the passes. The early returns above come before any matrix
    // change.
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Vector2f offset = generator.GetTextOffset(textRect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device->SetViewMatrix(view);
    const int passes = material->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that yields no channels is skipped, and the remaining passes still draw.
        const ChannelAssigns* channels = material->SetPassSlow(pass, *Rizuzev::g_SharedPassContext, 0, false);
        if (channels != nullptr)
            DrawUtil::DrawTextMeshRaw(*channels, *mesh, 13);
    }
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

// Pure layout arithmetic, free of GUI state. Example for an image to the left: padded 100 by 20 at
// the origin, text 60 by 16, image 64 by 64. The scale is min(20/64, 40/64) = 0.3125, so the image
// becomes 20 by 20 and the content 80 by 20. Centred, left is 10 and top is 0, which puts the
// image at x = 10 and the text at x = 31, y = 2.
void GUIStyle::CalcContentRects(const Rectf& padded, Vector2f image, const Vector2f& text, Rectf& imageRect, Rectf& textRect, float& contentWidth,
                                float& contentHeight, int imagePosition, int alignment, const Vector2f& contentOffset)
{
    contentWidth = contentHeight = 0.0f;
    if (image.x > 0.0f)
    {
        // The image is only ever shrunk, with its proportions kept, to fit the space the text
        // leaves. If the text alone fills the width, or the height for an image above, the scale
        // is clamped to 0 and the image disappears.
        float s = 1.0f;
        switch (imagePosition)
        {
            case kImageLeft:
                s = Clamp01(std::min(padded.height / image.y, (padded.width - text.x) / image.x));
                break;
            case kImageAbove:
                s = Clamp01(std::min(padded.width / image.x, (padded.height - text.y) / image.y));
                break;
            case kImageOnly:
                s = std::min(1.0f, std::min(padded.height / image.y, padded.width / image.x));
                break;
            default:
                break;
        }
        image = Vector2f(std::floor(image.x * s + 0.5f), std::floor(image.y * s + 0.5f));
    }
    switch (imagePosition)
    {
        case kImageLeft:
            contentWidth = image.x + text.x;
            contentHeight = std::max(text.y, image.y);
            break;
        case kImageAbove:
            contentWidth = std::max(text.x, image.x);
            contentHeight = image.y + text.y;
            break;
        case kImageOnly:
            contentWidth = image.x;
            contentHeight = image.y;
            break;
        case kTextOnly:
            contentWidth = text.x;
            contentHeight = text.y;
            break;
        default:
            // An unknown image position leaves both rects as the caller set them and the content
            // size at zero.
            return;
    }
    // The alignment counts row by row from top left (0) to bottom right (8): 5 gives v = 0.5 and h
    // = 1, the middle of the right edge. Values outside this range act like 0.
    static const float kVertical[9] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1};
    static const float kHorizontal[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    const float v = alignment >= 0 && alignment < 9 ? kVertical[alignment] : 0.0f;
    const float h = alignment >= 0 && alignment < 9 ? kHorizontal[alignment] : 0.0f;
    // For content larger than the padded rect the free space is negative: centred content then
    // sticks out on both sides, and right-aligned content sticks out to the left.
    const float top = std::floor((padded.height - contentHeight) * v + padded.y + contentOffset.y + 0.5f);
    const float left = std::floor((padded.width - contentWidth) * h + padded.x + contentOffset.x + 0.5f);
    switch (imagePosition)
    {
        case kImageLeft:
            if (image.x > 0.0f)
                imageRect = Rectf(left, top + (contentHeight - image.y) * 0.5f, image.x, image.y);
            // The text starts one unit after a visible image. That unit is not counted in
            // contentWidth.
            if (text.x > 0.0f)
                textRect = Rectf(image.x > 0.0f ? left + image.x + 1.0f : left, top + (contentHeight - text.y) * 0.5f, text.x, text.y);
            break;
        case kImageAbove:
            // Image and text are each centred on the wider of the two; the alignment only moves
            // the block as a whole.
            if (image.x > 0.0f)
                imageRect = Rectf(std::floor((contentWidth - image.x) * 0.5f + left + 0.5f), top, image.x, image.y);
            if (text.x > 0.0f)
                textRect = Rectf(std::floor((contentWidth - text.x) * 0.5f + left + 0.5f), top + image.y, text.x, text.y);
            break;
        case kImageOnly:
            if (image.x > 0.0f)
                imageRect = Rectf(std::floor((contentWidth - image.x) * 0.5f + left + 0.5f), top, image.x, image.y);
            break;
        case kTextOnly:
            if (text.x > 0.0f)
                textRect = Rectf(left, top, text.x, text.y);
            break;
        default:
            break;
    }
}

void GUIStyle::SetMouseTooltip(GUIState& state, const UTF16String& tooltip, const Rectf&)
{
    state.m_OnGUIState.SetMouseTooltip(tooltip);
}

// ---------------------------------------------------------------------------
// Measuring

TextMeshGenerator* GUIStyle::GetGenerator(const Rectf& rect, GUIContent& content) const
{
    GUIState* state = GetGUIStatePtr();
    // Measuring callers have no visual state, so the normal text colour is used, tinted and dimmed
    // by the same factors as in DrawContent. Without a GUI state the plain colour is used.
    ColorRGBAf color = m_States[kNormal].textColor;
    if (state != nullptr)
    {
        color = state->m_OnGUIState.m_Color * state->m_OnGUIState.m_ContentColor * color;
        if (!IsEnabled(*state))
            color.a *= 0.5f;
    }
    return GetGenerator(rect, content, GUIColorToBytes(color));
}

TextMeshGenerator* GUIStyle::GetGenerator(const Rectf& rect, GUIContent& content, ColorRGBA32 color) const
{
    const RectOffset& padding = GetPadding();
    // The rect is the outer one, including padding. Every caller relies on the subtraction
    // happening here, so none of them may do it beforehand.
    const Rectf padded(rect.x + padding.left, rect.y + padding.top, rect.width - padding.left - padding.right,
                       rect.height - padding.top - padding.bottom);
    GUIState* state = GetGUIStatePtr();
    const float pixelsPerPoint = state != nullptr ? state->m_PixelsPerPoint : 1.0f;
    return IMGUI::GetGenerator(padded, content, GetCurrentFont(), static_cast<TextAnchor>(m_Alignment), m_WordWrap, m_RichText, color,
                               pixelsPerPoint, m_FontSize, m_FontStyle, m_ImagePosition);
}

Vector2f GUIStyle::CalcSize(GUIContent& content) const
{
    // With both dimensions fixed the content cannot change the result, so nothing is measured.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    Vector2f text(0, 0);
    if (!content.m_Text.IsEmpty() && m_ImagePosition != kImageOnly)
        text = TextSizeOf(GetGenerator(Rectf(0, 0, 0, 0), content));
    Texture* image = ResolveImage(content);
    Vector2f imageSize(0, 0);
    // The image counts at its full size here, whereas CalcContentRects shrinks it to the rect it
    // finally gets.
    if (image != nullptr && m_ImagePosition != kTextOnly)
        imageSize = Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight()));
    Vector2f size(0, 0);
    switch (m_ImagePosition)
    {
        case kImageLeft:
            size = Vector2f(text.x + imageSize.x, std::max(imageSize.y, text.y));
            break;
        case kImageAbove:
            size = Vector2f(std::max(imageSize.x, text.x), text.y + imageSize.y);
            break;
        case kImageOnly:
            size = imageSize;
            break;
        case kTextOnly:
            size = text;
            break;
        default:
            break;
    }
    // Empty content still gets the height of one line, so an empty element does not collapse to
    // its padding.
    if (m_ImagePosition != kImageOnly && image == nullptr && content.m_Text.IsEmpty())
        size.y = GetLineHeight();
    const RectOffset& padding = GetPadding();
    // A fixed dimension is the whole outer size and gets no padding added. With a line height of
    // 16 and a padding of 3 above and below, an empty element is 22 high.
    size.y = m_FixedHeight != 0.0f ? m_FixedHeight : size.y + padding.top + padding.bottom;
    size.x = m_FixedWidth != 0.0f ? m_FixedWidth : size.x + padding.left + padding.right;
    return size;
}

float GUIStyle::CalcHeight(GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    Texture* image = ResolveImage(content);
    const float imageHeight = image != nullptr ? static_cast<float>(image->GetDataHeight()) : 0.0f;
    // The width is the outer width, since GetGenerator takes the padding off. The padding is
    // therefore added back only to the height.
    const float textHeight = TextSizeOf(GetGenerator(Rectf(0, 0, width, 1000), content)).y;
    float height = 0.0f;
    switch (m_ImagePosition)
    {
        case kImageLeft:
            height = std::max(imageHeight, textHeight);
            break;
        case kImageAbove:
            height = imageHeight + textHeight;
            break;
        case kImageOnly:
            height = imageHeight;
            break;
        case kTextOnly:
            height = textHeight;
            break;
        default:
            break;
    }
    return height + GetPadding().top + GetPadding().bottom;
}

void GUIStyle::CalcMinMaxWidth(GUIContent& content, float* minWidth, float* maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        *minWidth = *maxWidth = m_FixedWidth;
        return;
    }
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return;
    // Font size and style are passed on only when the style's own font resolves; with a fallback
    // font both are 0.
    const bool ownFont = m_Font.GetInstanceID() != 0 && !PPtr<Font>(m_Font.GetInstanceID()).IsNull();
    GUIState* state = GetGUIStatePtr();
    TextMeshGenerator* generator =
        text->TMGenGet(content.m_Text, GetCurrentFont(), static_cast<TextAnchor>(m_Alignment), kAuto, 0.0f, 16.0f, 1.0f, m_RichText, true,
                       ColorRGBA32(255, 255, 255, 255), state != nullptr ? state->m_PixelsPerPoint : 1.0f, ownFont ? m_FontSize : 0,
                       ownFont ? m_FontStyle : 0);
    // The maximum is the measured text width. With word wrap the minimum drops to at most 32: text
    // 200 wide with a horizontal padding of 8 gives 40 and 208, and without wrapping 208 for both.
    float max = TextSizeOf(generator).x;
    float min = m_WordWrap ? std::min(max, 32.0f) : max;
    if (Texture* image = ResolveImage(content))
    {
        const float w = static_cast<float>(image->GetDataWidth());
        switch (m_ImagePosition)
        {
            case kImageOnly:
                min = max = w;
                break;
            // Stacked parts need the wider of the two widths, while side by side the image width
            // is added to both limits.
            case kImageAbove:
                min = std::max(min, w);
                max = std::max(max, w);
                break;
            case kImageLeft:
                min += w;
                max += w;
                break;
            default:
                break;
        }
    }
    const float horizontal = static_cast<float>(GetPadding().left + GetPadding().right);
    *minWidth = min + horizontal;
    *maxWidth = max + horizontal;
}

float GUIStyle::GetLineHeight() const
{
    Font* font = GetCurrentFont();
    if (font == nullptr)
        return 0.0f;
    // Scales the font's line spacing to the style's size, capped at 500. A font of size 16 with
    // spacing 18 gives 36 at size 32. The second check avoids a division by zero; in that case the
    // unscaled spacing is returned.
    if (m_FontSize != 0 && font->GetFontSize() != 0)
        return std::min(m_FontSize, 500) * font->GetLineSpacing() / font->GetFontSize();
    return font->GetLineSpacing();
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const
{
    TextRendering::ITextRendering* module = TextRendering::GetITextRendering();
    if (module == nullptr)
        return 0;
    // The width is the outer one, so the horizontal padding is removed before counting.
    return module->FontGetNumCharactersThatFitWithinWidth(GetCurrentFont(), text, width - (GetPadding().left + GetPadding().right), m_FontSize,
                                                          static_cast<unsigned int>(m_FontStyle));
}

Rectf GUIStyle::ClampRect(const Rectf& rect) const
{
    // Only the size is replaced by the fixed dimensions; the position stays, so the rect grows or
    // shrinks at its right and bottom edges.
    return Rectf(rect.x, rect.y, m_FixedWidth != 0.0f ? m_FixedWidth : rect.width, m_FixedHeight != 0.0f ? m_FixedHeight : rect.height);
}

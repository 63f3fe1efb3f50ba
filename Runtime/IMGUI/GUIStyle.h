// The look of one kind of immediate-mode control: a background and a text
// colour for each of eight interaction states, nine-slice borders, margins,
// padding, overflow, the font and text settings and where an image sits.
// Every control draws through a style: it picks the state to show, draws the
// background through DrawGUITexture, lays the image and the text out in the
// padded rectangle, and answers the measuring questions of layout.
//
// Clipping needs no scissor rectangles: every GUI shader multiplies its output
// by a 16 x 16 clip texture (a transparent ring around an opaque interior)
// looked up through a matrix that maps the current clip rectangle onto the
// interior. This file owns that texture and matrix, the three GUI materials,
// the default and built-in fonts and the built-in skin. Main thread only.
//
// The data part (fields and stored form) is also what script fields of type
// GUIStyle hold, so it is kept free of drawing types.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

class GUIState;
namespace IMGUI
{
struct TextLineSpan;
}
class UTF16String;
class Object;
class Texture2D;
class MonoBehaviour;
struct GUIContent;
struct GUIStyleState;
namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;
}
namespace Vezod
{
class Material;
}

// A reference inside a style to an engine object of a fixed class: only the
// instance ID and the stored type name belong to the data.
template<const char* (*kTypeName)()>
struct GUIStyleReference
{
    int m_InstanceID = 0;

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    static const char* GetTypeString() { return kTypeName(); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }
};

inline const char* GUIStyleTextureTypeName()
{
    return "PPtr<Texture2D>";
}
inline const char* GUIStyleFontTypeName()
{
    return "PPtr<Font>";
}
typedef GUIStyleReference<&GUIStyleTextureTypeName> GUIStyleTexturePtr;
typedef GUIStyleReference<&GUIStyleFontTypeName> GUIStyleFontPtr;

// Four signed offsets: left, right, top, bottom.
struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    int GetHorizontal() const { return left + right; }
    int GetVertical() const { return top + bottom; }

    static const char* GetTypeString() { return "RectOffset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};

// The look of one interaction state.
struct GUIStyleState
{
    GUIStyleTexturePtr background;
    ColorRGBAf textColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);

    // Whether the background resolves to a live texture.
    bool HasBackground() const;
    Texture2D* GetBackground() const;

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(background, "m_Background");
        transfer.Transfer(textColor, "m_TextColor");
    }
};

// Where content sits relative to the text.
enum ImagePosition : int32_t
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3
};

class GUIStyle
{
public:
    enum
    {
        kStateCount = 8,
        kOffsetCount = 4
    };
    enum StateIndex
    {
        kNormal = 0,
        kHover,
        kActive,
        kFocused,
        kOnNormal,
        kOnHover,
        kOnActive,
        kOnFocused
    };
    enum OffsetIndex
    {
        kBorder = 0,
        kMargin,
        kPadding,
        kOverflow
    };

    // State order: normal, hover, active, focused, then the four "on" states.
    GUIStyleState m_States[kStateCount];
    // Offset order: border, margin, padding, overflow.
    RectOffset m_Offsets[kOffsetCount];
    std::string m_Name;
    GUIStyleFontPtr m_Font;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0.0f, 0.0f);
    // Not stored.
    Vector2f m_ClipOffset = Vector2f(0.0f, 0.0f);
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    static const char* GetTypeString() { return "GUIStyle"; }

    // The stored form; a remap meets the eight state backgrounds, then the font.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kStateNames[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                             "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        static const char* const kOffsetNames[kOffsetCount] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        for (int i = 0; i < kStateCount; ++i)
            transfer.Transfer(m_States[i], kStateNames[i]);
        for (int i = 0; i < kOffsetCount; ++i)
            transfer.Transfer(m_Offsets[i], kOffsetNames[i]);
        transfer.Transfer(m_Font, "m_Font");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }

    const RectOffset& GetBorder() const { return m_Offsets[kBorder]; }
    const RectOffset& GetPadding() const { return m_Offsets[kPadding]; }
    const RectOffset& GetOverflow() const { return m_Offsets[kOverflow]; }

    // ---- Drawing (during an OnGUI repaint, after the clip state applied its clip) ----
    // Hover, active and keyboard focus follow from the control ID; tooltips are set.
    void Draw(GUIState& state, const Rectf& position, GUIContent& content, int controlID, bool on) const;
    void Draw(GUIState& state, const Rectf& position, GUIContent& content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    // Never null: normal is the fallback of every case.
    const GUIStyleState* GetGUIStyleState(GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    // ---- Text fields: selection, cursor, composition underline ----
    void DrawWithTextSelection(GUIState& state, const Rectf& position, GUIContent& content, bool isHover, bool isActive, bool on,
                               bool hasKeyboardFocus, bool drawSelectionAsComposition, int first, int last, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor) const;
    void DrawTextSelection(GUIState& state, const Rectf& rect, GUIContent& content, int first, int last, const ColorRGBAf& cursorColor,
                           const ColorRGBAf& selectionColor) const;
    void DrawTextUnderline(GUIState& state, const Rectf& rect, GUIContent& content, int from, int to, const GUIStyleState* styleState) const;
    void DrawCursor(GUIState& state, const Rectf& position, GUIContent& content, int index, const ColorRGBAf& cursorColor) const;
    Vector2f GetCursorPixelPosition(const Rectf& position, GUIContent& content, int index) const;
    int GetCursorStringIndex(const Rectf& position, GUIContent& content, const Vector2f& pixel) const;
    IMGUI::TextLineSpan ApplyTextLineClip(GUIState& state, const Rectf& rect) const;
    void DrawBackground(GUIState& state, const Rectf& position, const GUIStyleState* styleState) const;
    void DrawContent(GUIState& state, const Rectf& position, GUIContent& content, const GUIStyleState* styleState) const;
    void RenderText(const Rectf& textRect, TextRenderingPrivate::TextMeshGenerator& generator, const ColorRGBAf& color) const;
    static void CalcContentRects(const Rectf& padded, Vector2f imageSize, const Vector2f& textSize, Rectf& imageRect, Rectf& textRect,
                                 float& contentWidth, float& contentHeight, int imagePosition, int alignment, const Vector2f& contentOffset);
    static void SetMouseTooltip(GUIState& state, const UTF16String& tooltip, const Rectf& rect);

    // ---- Measuring ----
    Vector2f CalcSize(GUIContent& content) const;
    float CalcHeight(GUIContent& content, float width) const;
    void CalcMinMaxWidth(GUIContent& content, float* minWidth, float* maxWidth) const;
    float GetLineHeight() const;
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;
    Rectf ClampRect(const Rectf& rect) const;
    TextRenderingPrivate::TextMeshGenerator* GetGenerator(const Rectf& rect, GUIContent& content) const;
    TextRenderingPrivate::TextMeshGenerator* GetGenerator(const Rectf& rect, GUIContent& content, ColorRGBA32 color) const;
    TextRenderingPrivate::Font* GetCurrentFont() const;

    // ---- Style state and fonts ----
    void SetStyleState(int index, const ColorRGBAf& textColor, Texture2D* background);
    static void SetDefaultFont(TextRenderingPrivate::Font* font);
    static TextRenderingPrivate::Font* GetDefaultFont();
    static TextRenderingPrivate::Font* GetBuiltinFont();

    // ---- Process-wide resources ----
    static Texture2D* GetClipTexture();
    // Stores the rectangle and makes the clip matrix the device's built-in
    // "_GUIClipTextureMatrix".
    static void SetGUIClipRect(const Rectf& rect);
    static const Rectf& GetGUIClipRect();
    // The matrix that maps the rectangle onto the opaque interior of the clip
    // texture. A rectangle without area maps every point to the transparent
    // corner texel instead of putting infinities into the matrix.
    static void CalcClipMatrix(const Rectf& rect, Matrix4x4f& matrix);
};

// The fewest stored bytes of a style: an empty name, eight states of a
// reference and a colour, four offsets, the font and the numbers and flags.
constexpr size_t kGUIStyleMinimumStoredSize = 4 + 8 * (12 + 16) + 4 * 16 + 12 + 3 * 4 + 4 + 2 * 4 + 8 + 2 * 4 + 4;

// Each float channel becomes a byte: truncation of max(v, 0) x 255 (255 above
// 1) plus 0.5.
ColorRGBA32 GUIColorToBytes(const ColorRGBAf& color);

void InitializeGUIClipTexture();
Vezod::Material* GetGUIBlitMaterial();
Vezod::Material* GetGUIBlendMaterial();
Vezod::Material* GetGUITextMaterial();
// The skin object of a slot (0 holds the built-in game skin; 1 and 2 stay
// empty); null for any other index.
MonoBehaviour* GetBuiltinSkin(int skinIndex);
MonoBehaviour* GetDefaultSkin(int ignored);

// The styles' fixed icon size; nothing changes it in this player.
extern Vector2f s_GUIStyleIconSize;

// The native values behind the managed GUIStyle and RectOffset as script
// fields hold them: what a style looks like in each state, its offsets, font
// and text settings, and their stored form.
//
// Only the data and its transfer live here: script fields of these classes
// are read into, written from and remapped through these values. Drawing and
// measuring with a style belong to the immediate-mode GUI, which owns the
// type once it exists in this player.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Serialization/MathSerialization.h"
#include "Runtime/Serialization/TransferMetaFlags.h"

// A reference inside a style to an engine object of a fixed class. The
// classes (textures, fonts) need not be part of this player: only the
// instance ID and the stored type name matter here.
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

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(background, "m_Background");
        transfer.Transfer(textColor, "m_TextColor");
    }
};

class GUIStyle
{
public:
    enum { kStateCount = 8, kOffsetCount = 4 };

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
        static const char* const kStateNames[kStateCount] = {"m_Normal", "m_Hover", "m_Active", "m_Focused",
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
};

// The fewest stored bytes of a style: an empty name, eight states of a
// reference and a colour, four offsets, the font and the numbers and flags.
constexpr size_t kGUIStyleMinimumStoredSize = 4 + 8 * (12 + 16) + 4 * 16 + 12 + 3 * 4 + 4 + 2 * 4 + 8 + 2 * 4 + 4;

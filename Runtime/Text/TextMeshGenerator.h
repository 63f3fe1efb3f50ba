// The cache of laid-out text meshes. Every request with the same text, font and
// settings finds the same entry; an entry nobody asked for during more than
// five frames is destroyed by the per-frame collection. Main thread only.
#pragma once

#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/TextTypes.h"

class Mesh;

namespace TextRenderingPrivate
{
class Font;

class TextMeshGenerator
{
public:
    static TextMeshGenerator* Get(const UTF16String& text, Font* font, TextAnchor anchor, TextAlignment alignment, float wordWrapWidth,
                                  float tabSize, float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, float fontScale,
                                  int fontSize, int fontStyle);
    static void GarbageCollect();
    static void Flush();
    static const std::vector<TextMeshGenerator*>& GetGenerators();
    // The frames an unused entry survives before the collection drops it.
    static constexpr int kFramesKept = 5;

    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;

    Mesh* GetMesh() const { return m_Mesh; }
    const Rectf& GetRect() const { return m_Rect; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPos; }
    TextAlignment GetAlignment() const { return m_Alignment; }
    TextAnchor GetAnchor() const { return m_Anchor; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }

    Mesh* m_Mesh = nullptr;
    PPtr<Font> m_Font;
    Rectf m_Rect;
    TextAnchor m_Anchor = kUpperLeft;
    bool m_PixelCorrect = false;
    float m_WordWrapWidth = 0;
    TextAlignment m_Alignment = kLeft;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    bool m_RichText = true;
    int m_FontSize = 0;
    float m_FontScale = 1;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    UTF16String m_UTF16Text;
    std::vector<Vector2f> m_CursorPos;
    int m_LastUsedFrame = 0;

    TextMeshGenerator() = default;
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

private:
    void Generate();
    bool Matches(const UTF16String& text, int fontID, TextAnchor anchor, TextAlignment alignment, float wordWrapWidth, float tabSize,
                 float lineSpacing, bool richText, bool pixelCorrect, ColorRGBA32 color, float fontScale, int fontSize, int fontStyle) const;
};

// The built-in "Arial.ttf", looked up once.
Font* GetDefaultTextFont();
}  // namespace TextRenderingPrivate

namespace TextRendering
{
typedef TextRenderingPrivate::TextMeshGenerator TextMeshGenerator;
}

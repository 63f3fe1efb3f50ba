// The legacy screen-space text element (class 132): its transform's position
// in viewport units places the text's anchor point, and the camera's GUILayer
// draws it from the cached text mesh of its settings, either in whole screen
// pixels or scaled by the transform and the font's pixel scale.
#pragma once

#include <string>
#include <utility>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/GUIElement.h"

namespace Vezod
{
class Material;
}

namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;

class GUIText : public GUIElement
{
    VEZOD_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    GUIText(MemLabelId label, ObjectCreationMode mode);
    ~GUIText() override;
    void ThreadedCleanup() {}

    static void InitializeClass() {}
    static void CleanupClass() {}

    void Reset() override;
    void RenderGUIElement(const Rectf& cameraRect) override;
    // Screen pixels; the screen's size stands in for the camera's and the
    // alignment does not move it.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    Font* GetFont() const;
    void SetFont(PPtr<Font> font) { m_Font = font; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    // The assigned font and material, the font's own material for none, then
    // the default GUI font and its material; (null, null) when those fail.
    std::pair<Font*, Vezod::Material*> GetFontAndMaterial();
    Vezod::Material* GetMaterial() { return GetFontAndMaterial().second; }
    void SetMaterial(Vezod::Material* material);
    PPtr<Vezod::Material> GetMaterialReference() const { return m_Material; }

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    short GetAnchor() const { return m_Anchor; }
    void SetAnchor(short anchor) { m_Anchor = anchor; }
    short GetAlignment() const { return m_Alignment; }
    void SetAlignment(short alignment) { m_Alignment = alignment; }
    Vector2f GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool correct) { m_PixelCorrect = correct; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }

private:
    TextMeshGenerator* GetMeshGenerator(Font& font) const;

    std::string m_Text;
    short m_Anchor = 0;
    short m_Alignment = 0;
    Vector2f m_PixelOffset = Vector2f(0, 0);
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    PPtr<Font> m_Font;
    PPtr<Vezod::Material> m_Material;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};
}  // namespace TextRenderingPrivate

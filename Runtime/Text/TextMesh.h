// Text in the 3-D world (class 102): a private mesh filled from the cached text
// mesh of its settings, scaled into world units, and drawn by the MeshRenderer
// of the same game object (with the font's material when it has none).
#pragma once

#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

namespace TextRenderingPrivate
{
class Font;

class TextMesh : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(TextMesh, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TextMesh(MemLabelId label, ObjectCreationMode mode);
    ~TextMesh() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    Mesh* GetMesh();
    Font* GetFont() const;
    void ApplyToMesh();
    void SetupMeshRenderer();
    void DidAddComponent() { SetupMeshRenderer(); }

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font);
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size);
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style);
    short GetAlignment() const { return m_Alignment; }
    void SetAlignment(short alignment);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset);
    short GetAnchor() const { return m_Anchor; }
    void SetAnchor(short anchor);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText);
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color);

    // How many times the mesh was rebuilt (tests watch setters that change nothing).
    int GetRebuildCount() const { return m_RebuildCount; }

protected:
    void ThreadedCleanup() {}

private:
    std::string m_Text;
    float m_OffsetZ = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    short m_Anchor = 0;
    short m_Alignment = 0;
    float m_TabSize = 4;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<Font> m_Font;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    Mesh* m_Mesh = nullptr;
    int m_RebuildCount = 0;
};
}  // namespace TextRenderingPrivate

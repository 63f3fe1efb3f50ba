// The stored forms of text and UI: fonts, text meshes, GUI texts and
// textures, GUI layers, canvases, canvas groups and canvas renderers, each transcribed from its class's field list.
#include <gtest/gtest.h>

#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// A glyph record (version 2): 44 bytes with the padding after "flipped".
Field Glyph(uint32_t index, float u, float width, bool flipped)
{
    return Struct("data", "CharacterInfo",
                  {Leaf("index", "unsigned int", index), Rect("uv", u, 0, 0.125f, 0.25f), Rect("vert", 0, -1, 8, -12), Leaf("width", "float", width),
                   Leaf("flipped", "bool", flipped).Aligned()});
}

Field Kerning(uint16_t first, uint16_t second, float value)
{
    return Struct("data", "pair",
                  {Struct("first", "pair", {Leaf("first", "UInt16", first), Leaf("second", "UInt16", second)}), Leaf("second", "float", value)});
}

// Version 4, a texture font: its glyph records are stored.
std::vector<Field> FontFields(Context& context)
{
    Field fontData = Array("m_FontData", "vector", Leaf("data", "char", 0), {Leaf("", "char", 'O'), Leaf("", "char", 'T'), Leaf("", "char", 'F')});
    fontData.Aligned();
    Field fallbacks = References("m_FallbackFonts", "Font", {context.MakeID(kFontClassID)});
    fallbacks.Aligned();
    return NamedObjectFields("Pixel") + std::vector<Field>{
                                            Leaf("m_AsciiStartOffset", "int", 32),
                                            Leaf("m_Kerning", "float", 1.25f),
                                            Leaf("m_LineSpacing", "float", 14),
                                            Leaf("m_CharacterSpacing", "int", 2),
                                            Leaf("m_CharacterPadding", "int", 1),
                                            Leaf("m_ConvertCase", "int", 1),
                                            Ref("m_DefaultMaterial", "Material", context.MakeID(kMaterialClassID)),
                                            Array("m_CharacterRects", "vector", Glyph(0, 0, 0, false), {Glyph(33, 0, 7, false), Glyph(34, 0.125f, 9, true)}),
                                            Ref("m_Texture", "Texture", context.MakeID(kTexture2DClassID)),
                                            Array("m_KerningValues", "map", Kerning(0, 0, 0), {Kerning(65, 86, -1.5f)}),
                                            Leaf("m_PixelScale", "float", 0.5f).Aligned(),
                                            fontData,
                                            Leaf("m_FontSize", "float", 16),
                                            Leaf("m_Ascent", "float", 12),
                                            Leaf("m_DefaultStyle", "unsigned int", 1),
                                            Strings("m_FontNames", {"Pixel Sans", "Mono"}),
                                            fallbacks,
                                            Leaf("m_FontRenderingMode", "int", 2),
                                        };
}

// Version 3, after the component's fields. The colour is the common 32-bit
// colour, its bytes r, g, b, a in either byte order, as every other stored
// 32-bit colour.
std::vector<Field> TextMeshFields(Context& context)
{
    return ComponentFields(0) + std::vector<Field>{
                                    String("m_Text", "Score: 12"),
                                    Leaf("m_OffsetZ", "float", -0.5f),
                                    Leaf("m_CharacterSize", "float", 0.25f),
                                    Leaf("m_LineSpacing", "float", 1.5f),
                                    Leaf("m_Anchor", "SInt16", 4),
                                    Leaf("m_Alignment", "SInt16", 1),
                                    Leaf("m_TabSize", "float", 8),
                                    Leaf("m_FontSize", "int", 24),
                                    Leaf("m_FontStyle", "int", 2),
                                    Leaf("m_RichText", "bool", false).Aligned(),
                                    Ref("m_Font", "Font", context.MakeID(kFontClassID)),
                                    Color32("m_Color", 0x80FF4020u),
                                };
}

// Version 3, after the behaviour's fields; the last flag is followed by no
// padding.
std::vector<Field> GUITextFields(Context& context)
{
    return BehaviourFields(0, true) + std::vector<Field>{
                                          String("m_Text", "Paused"),
                                          Leaf("m_Anchor", "SInt16", 7),
                                          Leaf("m_Alignment", "SInt16", 2),
                                          Vector2("m_PixelOffset", 3, -4),
                                          Leaf("m_LineSpacing", "float", 1.25f),
                                          Leaf("m_TabSize", "float", 2),
                                          Ref("m_Font", "Font", context.MakeID(kFontClassID)),
                                          Ref("m_Material", "Material", context.MakeID(kMaterialClassID)),
                                          Leaf("m_FontSize", "int", 18),
                                          Leaf("m_FontStyle", "int", 1),
                                          Color32("m_Color", 0xFF00FF80u),
                                          Leaf("m_PixelCorrect", "bool", false),
                                          Leaf("m_RichText", "bool", true),
                                      };
}

std::vector<Field> GUITextureFields(Context& context)
{
    return BehaviourFields(0, true) + std::vector<Field>{Ref("m_Texture", "Texture", context.MakeID(kTexture2DClassID)), Color("m_Color", 0.5f, 0.5f, 0.5f, 1),
                                                         Rect("m_PixelInset", -8, -8, 16, 16),                            Leaf("m_LeftBorder", "int", 2),
                                                         Leaf("m_RightBorder", "int", 3),                                  Leaf("m_TopBorder", "int", 4),
                                                         Leaf("m_BottomBorder", "int", 5)};
}

// The GUI layer and the canvas renderer store nothing of their own.
std::vector<Field> GUILayerFields(Context&)
{
    return BehaviourFields(0, false);
}

std::vector<Field> CanvasRendererFields(Context&)
{
    return ComponentFields(0);
}

// Version 2: the mode, the camera, the plane distance, four flags and
// alignment, the sorting; no padding after the sorting order.
std::vector<Field> CanvasFields(Context& context)
{
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Leaf("m_RenderMode", "int", 1),
                                          Ref("m_Camera", "Camera", context.MakeID(kCameraClassID)),
                                          Leaf("m_PlaneDistance", "float", 50),
                                          Leaf("m_PixelPerfect", "bool", true),
                                          Leaf("m_ReceivesEvents", "bool", false),
                                          Leaf("m_OverrideSorting", "bool", true),
                                          Leaf("m_OverridePixelPerfect", "bool", true).Aligned(),
                                          Leaf("m_SortingLayerID", "int", 0),
                                          Leaf("m_SortingOrder", "SInt16", 7),
                                      };
}

// Version 1: the alpha and three flags, then alignment.
std::vector<Field> CanvasGroupFields(Context&)
{
    return BehaviourFields(0, true) + std::vector<Field>{Leaf("m_Alpha", "float", 0.5f), Leaf("m_Interactable", "bool", false),
                                                         Leaf("m_BlocksRaycasts", "bool", true), Leaf("m_IgnoreParentGroups", "bool", true).Aligned()};
}

const StoredFormClass kTextUILayouts[] = {
    {"Font", kFontClassID, FontFields},
    {"TextMesh", kTextMeshClassID, TextMeshFields},
    {"GUIText", kGUITextClassID, GUITextFields},
    {"GUITexture", kGUITextureClassID, GUITextureFields},
    {"GUILayer", kGUILayerClassID, GUILayerFields},
    {"CanvasRenderer", kCanvasRendererClassID, CanvasRendererFields},
    {"Canvas", kCanvasClassID, CanvasFields},
    {"CanvasGroup", kCanvasGroupClassID, CanvasGroupFields},
};
VEZOD_STORED_FORM_CLASSES(kTextUILayouts);
}  // namespace

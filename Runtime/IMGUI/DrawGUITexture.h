// Draws a texture into a GUI pixel rectangle (y grows downwards) as one quad
// or as a nine-slice grid, tinted, straight into the device's per-frame
// dynamic geometry buffer. The GUI styles, the software cursor and the script
// function that draws a texture on screen go through it. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

class Texture;
namespace Vezod
{
class Material;
}
namespace Rizuzev
{
class PropertySheet;
}

// The 24-byte vertex the GUI shaders read: position, colour, one texture coordinate.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "the 2D GUI vertex is 24 bytes");

// The hide flags of the GUI's own materials and textures.
constexpr int kGUIHideFlags = 61;

// Vertex channels position, colour and first texture coordinate.
constexpr uint32_t kGUI2DVertexFormat = 13;

// The nine-slice table: 54 indices over a 4 x 4 grid numbered row by row; the
// single quad: 0, 2, 1, 1, 2, 3.
extern const uint16_t kGUINineSliceIndices[54];
extern const uint16_t kGUIQuadIndices[6];

// The vertices of a draw, without the device: 4 without borders, else 16 in
// rows from the bottom edge upwards. Answers the vertex count.
int BuildGUITextureVertices(const Rectf& screenRect, int textureWidth, int textureHeight, const Rectf& sourceRect, int leftBorder,
                            int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, GUIVertex* out);

// A null material means the GUI material ("Internal-GUITexture.shader").
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Vezod::Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
                    ColorRGBA32 color, Vezod::Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Vezod::Material* material = nullptr);

// "_MainTex" and its scale: non-power-of-two data stored in a larger device
// texture is scaled to the part that holds the data.
void HandleGUITextureProps(Rizuzev::PropertySheet& sheet, Texture* texture);

Vezod::Material* GetGUI2DMaterial();
// Forgets the GUI material and shader without destroying them.
void ForgetGUI2DMaterial();
// Uses the material (of a shader built from source) where no resource file
// holds the built-in GUI shader, as tools and tests without one do.
void UseGUI2DMaterial(Vezod::Material& material);

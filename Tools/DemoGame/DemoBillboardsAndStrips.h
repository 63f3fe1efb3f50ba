// The demo's billboards, lines and trails as the demo builder writes them:
// the statements that describe billboard assets, billboard renderers, line
// renderers and trail renderers, the generated picture the billboards' images
// come from, and the objects made from them (stored through their own
// Transfer, as the player reads them).
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class Object;
struct TextureSpec;
namespace Vezod
{
class GameObject;
}

// "billboard <path> <material path> <width> <height> <bottom> images <n>
// (<x> <y> <w> <h> <rotated 0|1>)... cut <n> (<x> <y>)... triangles <n> <i>..."
struct DemoBillboardAsset
{
    std::string path;
    std::string material;
    float width = 1.0f;
    float height = 1.0f;
    float bottom = 0.0f;
    std::vector<Vector4f> images;
    std::vector<uint8_t> rotated;
    std::vector<Vector2f> cutout;
    std::vector<uint16_t> indices;
};

// "line-renderer <object> <material path> [local] [widths <start> <end>]":
// the line keeps the two positions and the white of a new component until a
// script gives it others.
struct DemoLine
{
    std::string material;
    bool worldSpace = true;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
};

// "trail-renderer <object> <material path> [time <s>] [widths <start> <end>]
// [min-distance <d>] [colors <r,g,b,a> x 5]" (colour bytes 0 to 255).
struct DemoTrail
{
    std::string material;
    float time = 5.0f;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    float minVertexDistance = 0.1f;
    bool hasColors = false;
    ColorRGBA32 colors[5];
};

// The renderers of this kind on one described object.
struct DemoStripRenderers
{
    // The described billboard asset a billboard renderer draws; empty for none.
    std::string billboard;
    bool hasLine = false;
    DemoLine line;
    bool hasTrail = false;
    DemoTrail trail;
};

// The rest of a statement after its path (billboard) or object (the
// renderers); false with a reason.
bool ParseDemoBillboardAsset(std::istringstream& words, DemoBillboardAsset& asset, std::string& error);
bool ParseDemoLine(std::istringstream& words, DemoLine& line, std::string& error);
bool ParseDemoTrail(std::istringstream& words, DemoTrail& trail, std::string& error);

// The generated picture "billboard-images" of a texture statement: eight
// images of 8 x 8 texels side by side (64 x 8), each a top half of one colour
// and a bottom half whose left quarter has another and whose right quarter is
// clear; images 4 to 7 are stored turned a quarter (the image's up along the
// texture's +u). Read with point filtering, clamped.
bool IsDemoPictureSource(const std::string& source);
// What a texture statement naming the picture asks for; it takes no size or
// options (options holds the rest of the statement). False with a reason.
bool ParseDemoPictureSpec(const std::string& className, const std::string& path, const std::string& options, TextureSpec& spec,
                          std::string& error);
bool IsDemoPicture(const TextureSpec& spec);
// Null with a reason when the texture cannot be made.
Object* MakeDemoPicture(const TextureSpec& spec, int instanceID, std::string& error);

Object* MakeDemoBillboardAsset(const DemoBillboardAsset& spec, int instanceID, int materialInstanceID);
// The asset, and the renderers (added to their game object and then set
// up), made reset; null when the class is not registered.
Object* AddDemoBillboardRenderer(Vezod::GameObject& gameObject, int instanceID, int assetInstanceID);
Object* AddDemoLineRenderer(Vezod::GameObject& gameObject, const DemoLine& spec, int instanceID, int materialInstanceID);
Object* AddDemoTrailRenderer(Vezod::GameObject& gameObject, const DemoTrail& spec, int instanceID, int materialInstanceID);

// The surface inputs of the realtime-GI systems: each system's albedo and
// emission images (8-bit RGBA at its albedo size, in its dynamic-lightmap UV
// space), drawn on the main thread through each material's meta pass into an
// off-screen target at twice the size, read back, dilated inside their
// charts and halved; and the quick emission change of one renderer that
// rewrites its texels without drawing.
#pragma once

#include <cstdint>

#include "External/Enlighten/Geo.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"

class EnlightenRuntimeManager;
class Image;
class ImageReference;
class Renderer;
class Terrain;
struct ChartMask;
struct SystemCoreData;
namespace Vezod
{
class Material;
}

// One renderer (or terrain chunk) of a system, for one update.
struct AlbedoRendererObject
{
    int32_t instanceID = 0;
    Vector4f lightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector2f textureScale = Vector2f(1.0f, 1.0f);
    Vector2f textureOffset = Vector2f(0.0f, 0.0f);
};

// What a draw produces (bits).
enum GIRenderType
{
    kGIRenderAlbedo = 1,
    kGIRenderRealtimeEmissive = 2,
    kGIRenderBakedEmissive = 4,
    kGIRenderStaticLightmapLayout = 8,
};

enum eRenderTextureType
{
    kRenderTextureAlbedo = 0,
    kRenderTextureEmission = 1,
};

namespace gi
{
bool HasRealtimeEmissive(const Vezod::Material* material);
bool HasBakedEmissive(const Vezod::Material* material);
bool HasBakedEmissive(const Vezod::Material* material, bool includeRealtime);
// What an object draws into GI with, appended to out: a renderer's materials
// that are set and loaded, in slot order, or a terrain's splat base material
// (through the terrain module; none without one). The count added.
int GetMaterials(Renderer* renderer, dynamic_array<Vezod::Material*>& out);
int GetMaterials(Terrain* terrain, dynamic_array<Vezod::Material*>& out);
}  // namespace gi

// The meta shader values, the message and the limits the draws use.
extern const char* const kNoMetaPassMessage;
extern const char* const kNoGraphicsDeviceForAlbedoMessage;
constexpr float kMetaMaxOutputValue = 0.97f;
constexpr float kEmissiveTextureRange = 97.0f;

// Each 4-byte pixel (b0, b1, b2, b3) becomes (b1, b2, b3, b0): ARGB bytes
// become R, G, B, A. The draws below need none: they read RGBA bytes, or
// BGRA bytes where the device holds its targets so, reordered on the way.
void Swizzle(uint8_t* pixels, int width, int height);
// One dilation pass: empty pixels (alpha 0) with non-empty neighbours (of
// the same chart, with a mask) take their alpha-weighted mean; the others
// are copied. stride is in pixels; the mask holds one chart value per pixel.
void Dilate(const uint8_t* source, uint8_t* destination, int width, int height, int stride, const int32_t* mask);
// The 2 x 2 box reduction in place; width and height must be even. stride in pixels.
void Downsample(uint8_t* pixels, int width, int height, int stride);
// R, G and B of every non-empty pixel raised to 1 / boost.
void BoostAlbedo(uint8_t* pixels, int width, int height, int stride, float boost);
// Dilates the image the given number of times (inside the mask's charts when
// there is one of the image's size), halves it downsamples times and copies
// the result (of the halved size) to output. False without pixels.
bool DilateAndDownsample(const Image& image, int downsamples, int dilations, uint8_t* output, const int32_t* mask);

// The post-processing of pixels already read back (4 bytes a pixel, rows
// rowBytes apart): dilated and halved into output as after a draw, or with
// post-processing off copied into output packed. Views of another pixel size
// leave output alone.
void PostprocessAlbedo(const ImageReference& image, uint8_t* output, int downsamples, int dilations, bool postProcess, const int32_t* mask);
void PostprocessEmissive(const ImageReference& image, uint8_t* output, int downsamples, int dilations, bool postProcess, const int32_t* mask);
// Frees the buffers the draws and their post-processing keep between updates.
void ReleaseAlbedoScratch();

// Draws the objects through their meta passes into a width x height target
// and reads it back into image (RGBA bytes, rows bottom first).
bool RenderObjects(eRenderTextureType type, int width, int height, const dynamic_array<AlbedoRendererObject>& objects, int renderType,
                   Image& image);
// The draw, optionally post-processed (dilated and halved) into output.
bool RenderAlbedo(int width, int height, const dynamic_array<AlbedoRendererObject>& objects, uint8_t* output, int downsamples, int dilations,
                  int renderType, bool postProcess, const int32_t* mask);
bool RenderEmissive(int width, int height, const dynamic_array<AlbedoRendererObject>& objects, uint8_t* output, int downsamples,
                    int dilations, int renderType, bool postProcess, const int32_t* mask);

// Redraws one system's albedo and (when asked) emission images. False when
// the manager, the system's data or its images are missing, or a draw fails
// (a failed emission draw leaves the new albedo and the old emission).
bool UpdateAlbedo(EnlightenRuntimeManager* manager, const Geo::GeoGuid& system, bool includeEmission, bool includeBakedEmission);

// Rewrites the instance's emission texels with the colour (linearised); false
// when the data, its images or its albedo workspace are missing or the
// instance covers no texel.
bool FastUpdateEmissive(const Geo::GeoGuid& instance, SystemCoreData* data, const ColorRGBAf& color);

// What the lightmap code needs of renderers and textures. Renderers: their
// packed lightmap indices and, for a static batch, the batch index and the baked
// lightmap scale/offset that the combined mesh carries. Textures: the device ID,
// usage mode and colour space, and the reference count. The lighting code
// installs its implementation over the renderer and texture classes at start-up
// (LightmapObjectServices.cpp); while none is installed, scene loads and unloads
// touch no renderer index and every lightmap binds the built-in black texture.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Textures/Image/ColorEncodings.h"

class Object;

// The renderer's lightmap index word: the static index in the low 16 bits, the
// realtime-GI atlas index in the high 16 bits. 0xFFFF is none and 0xFFFE a second
// reserved marker; neither is ever shifted.
struct LightmapIndices
{
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr uint16_t kReserved = 0xFFFE;
    // The largest index that scene loads and unloads shift.
    static constexpr uint16_t kLargestShifted = 0xFFFD;

    uint16_t staticIndex = kNone;
    uint16_t dynamicIndex = kNone;
};

class ILightmapRenderers
{
public:
    virtual ~ILightmapRenderers() {}
    // For an object of class Renderer (25) or derived, in memory.
    virtual LightmapIndices GetLightmapIndices(const Object& renderer) = 0;
    virtual void SetLightmapIndices(Object& renderer, const LightmapIndices& indices) = 0;
    virtual LightmapBatchInfo GetBatchInfo(const Object& renderer) = 0;
    // The light-probe cell where the renderer's last interpolation ended, the
    // start of its next one. Renderers that keep none start every walk at the
    // first cell.
    virtual int GetLightProbeCellIndex(const Object&) { return -1; }
    // Every renderer registered with the renderer scene.
    virtual void CollectSceneRenderers(dynamic_array<Object*>& renderers) = 0;
};

// Null until the runtime installs the services (or a test its stand-in).
ILightmapRenderers* GetLightmapRenderers();
void SetLightmapRenderers(ILightmapRenderers* renderers);

class ILightmapTextures
{
public:
    virtual ~ILightmapTextures() {}
    // False when the object is not a texture; the outputs are then untouched.
    virtual bool GetTextureInfo(const Object& texture, TextureID& id, TextureUsageMode& usageMode, TextureColorSpace& colorSpace) = 0;
    virtual void Retain(Object& texture) = 0;
    virtual void Release(Object& texture) = 0;
};

// Null until the runtime installs the services (or a test its stand-in).
ILightmapTextures* GetLightmapTextures();
void SetLightmapTextures(ILightmapTextures* textures);

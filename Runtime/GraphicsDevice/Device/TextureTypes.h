// Texture enumerations the device interface passes through.
//
// The format enumerations (TextureFormat with its 61 values, RenderTextureFormat,
// TextureColorSpace, TextureUsageMode) belong to the texture code, which defines
// their values and tables; they are declared here with their fixed 32-bit
// underlying type so that the device interface can name them and store them
// without knowing their values. Their full definitions must keep these types.
#pragma once

#include <cstdint>

enum TextureFormat : int32_t;
enum RenderTextureFormat : int32_t;
enum TextureColorSpace : int32_t;
enum TextureUsageMode : int32_t;

enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDim1D = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDimAny = 5
};

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1
};

enum DepthBufferFormat : int32_t
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2   // with stencil
};

// The render-texture formats that hold depth (1 depth, 3 shadow map).
inline bool IsDepthRTFormat(RenderTextureFormat format)
{
    return static_cast<int32_t>(format) == 1 || static_cast<int32_t>(format) == 3;
}

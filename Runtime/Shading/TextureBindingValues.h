// The vectors a shader gets beside a bound texture: its texel size and how to
// decode its data.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/Image/ColorEncodings.h"

namespace Rizuzev
{
    // (texel width, texel height, device width, device height).
    inline Vector4f GetTextureTexelSizeValues(const Texture& texture)
    {
        return Vector4f(texture.GetTexelSizeX(), texture.GetTexelSizeY(), static_cast<float>(texture.GetGLWidth()),
                        static_cast<float>(texture.GetGLHeight()));
    }

    // The decode values of the texture's usage; its stored colour space counts only
    // when the project renders in linear space.
    inline Vector4f GetTextureBindingDecodeValues(const Texture& texture)
    {
        const TextureColorSpace space = GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : kTexColorSpaceLinear;
        return GetTextureDecodeValues(texture.GetUsageMode(), space);
    }
}

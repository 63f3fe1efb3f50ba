// The parts of texture environments and property sheets that read texture
// objects: binding a texture with its texel size and decode values. They live
// with the texture classes, whose objects they read; the shader code itself only
// handles device texture IDs.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/TextureDimensionNames.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/Image/ColorEncodings.h"

namespace Rizuzev
{
    namespace
    {
        // (texel width, texel height, device width, device height).
        Vector4f GetTextureTexelSizeValues(const Texture& texture)
        {
            return Vector4f(texture.GetTexelSizeX(), texture.GetTexelSizeY(), static_cast<float>(texture.GetGLWidth()),
                            static_cast<float>(texture.GetGLHeight()));
        }

        // The decode values of the texture's usage; its stored colour space counts only
        // when the project renders in linear space.
        Vector4f GetTextureBindingDecodeValues(const Texture& texture)
        {
            // Outside linear rendering the stored space is ignored, so an sRGB texture gets the
            // same decode values as a linear one.
            const TextureColorSpace space = GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : kTexColorSpaceLinear;
            return GetTextureDecodeValues(texture.GetUsageMode(), space);
        }
    }

    // Binds the texture and optionally publishes its texel size and decode values, each to a
    // caller's vector, to a built-in shader vector, or to both. A null pointer or a negative index
    // switches off that output.
    void TexEnv::InitFromTexture(const Texture* texture, Vector4f* texelSizeOut, int texelSizeBuiltin, Vector4f* decodeOut, int decodeBuiltin)
    {
        // A null texture clears the binding and returns early. The output vectors and the built-in
        // parameters are left as they were, so a caller that needs defaults must set them itself.
        if (!texture)
        {
            SetTextureInfo(TextureID(), kTexDimNone, nullptr, -1);
            return;
        }
        SetTextureInfo(texture->GetTextureID(), texture->GetDimension(), texture, -1);
        // May be null. Only the writes to built-in parameters need the device; the caller's
        // vectors are filled without it.
        GfxDevice* device = GetUncheckedGfxDevice();
        const Vector4f texelSize = GetTextureTexelSizeValues(*texture);
        if (texelSizeOut)
            *texelSizeOut = texelSize;
        // The upper bound matters as much as the sign, since the number is cast to a built-in
        // parameter index.
        if (texelSizeBuiltin >= 0 && texelSizeBuiltin < kShaderVecCount && device)
            device->GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(texelSizeBuiltin), texelSize);
        const Vector4f decode = GetTextureBindingDecodeValues(*texture);
        if (decodeOut)
            *decodeOut = decode;
        if (decodeBuiltin >= 0 && decodeBuiltin < kShaderVecCount && device)
            device->GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(decodeBuiltin), decode);
    }

    // Updates the texture environment first, then the sheet's stored values that depend on it. A
    // null scale or offset means that part of the placement is kept.
    void PropertySheet::BindTexture(FastPropertyName name, const Texture* texture, const Vector2f* scale, const Vector2f* offset)
    {
        // Nothing below adds a property: the offsets copied here stay valid.
        const TextureProperty property = *GetOrCreateTextureProperty(name);
        TexEnv& env = *property.texEnv;
        // These defaults are what a null texture leaves in the sheet. Unlike InitFromTexture, this
        // path overwrites the values, so nothing from the previously bound texture remains.
        Vector4f texelSize = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
        Vector4f decode = GetTextureDecodeValues(kTexUsageDefault, kTexColorSpaceLinear);
        if (texture)
        {
            env.SetTextureInfo(texture->GetTextureID(), texture->GetDimension(), texture, property.scaleOffsetValue);
            texelSize = GetTextureTexelSizeValues(*texture);
            decode = GetTextureBindingDecodeValues(*texture);
        }
        else
            env.SetTextureInfo(TextureID(), kTexDimNone, nullptr, property.scaleOffsetValue);
        if (offset)
            env.SetTextureOffset(offset->x, offset->y);
        if (scale)
            env.SetTextureScale(scale->x, scale->y);
        // A negative index marks a property that has no slot for this value, so the write is
        // skipped. The same holds for the decode values below.
        if (property.texelSizeValue >= 0)
            *GetValueAt<Vector4f>(property.texelSizeValue) = texelSize;
        if (property.hdrValue >= 0)
            *GetValueAt<Vector4f>(property.hdrValue) = decode;
        // The check reports a mismatch but does not undo it: the texture is already bound at this
        // point. A null texture, or a property that accepts any dimension, passes without a
        // message.
        if (texture && env.m_RequiredDimension != kTexDimAny && texture->GetDimension() != env.m_RequiredDimension)
        {
            const char* text = name.GetName();
            ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                               GetTextureDimensionName(texture->GetDimension()), GetTextureDimensionName(env.m_RequiredDimension), text ? text : "")
                            .c_str());
        }
        // Stays after the offset and scale setters, so that it works from the new placement.
        WriteScaleOffset(property);
    }

    // Changes the texture alone; the scale and offset set earlier for this property stay in force.
    void PropertySheet::SetTexture(FastPropertyName name, const Texture* texture)
    {
        BindTexture(name, texture, nullptr, nullptr);
    }

    void PropertySheet::SetTextureWithPlacement(FastPropertyName name, const Texture* texture, const Vector2f& scale, const Vector2f& offset)
    {
        BindTexture(name, texture, &scale, &offset);
    }
}

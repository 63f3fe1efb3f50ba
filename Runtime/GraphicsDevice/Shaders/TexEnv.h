// The texture environment: which device texture a texture property binds, of
// which dimension, with which scale and offset, and the operations that assign
// and resolve it. The device keeps one per built-in texture among its built-in
// values; property sheets keep one per texture property.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"

class Texture;
struct GfxTextureParam;

// The decode vector (multiplier, exponent, offset, 0) of a texture read as plain
// colour: what a texture property's "_HDR" vector holds until a texture sets its own.
inline Vector4f GetPlainTextureDecodeValues()
{
    return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
}
namespace Vezod
{
class Material;
}

namespace Rizuzev
{
    class PropertySheet;

    // The material classes' side of the texture environments: a material whose
    // sheet's texture values changed rebuilds its recorded passes. The material
    // classes set the host at their class initialisation and clear it at
    // cleanup; null while they are absent.
    class ITexEnvMaterialHost
    {
    public:
        virtual ~ITexEnvMaterialHost() = default;
        virtual void MarkPassesDirty(Vezod::Material& material) = 0;
    };
    ITexEnvMaterialHost* GetTexEnvMaterialHost();
    void SetTexEnvMaterialHost(ITexEnvMaterialHost* host);

    class TexEnv
    {
    public:
        // No texture, unowned, unlinked, unnamed, unit scales and zero offset.
        TexEnv()
            : m_Dimension(kTexDimNone), m_RequiredDimension(kTexDimNone), m_Owner(nullptr), m_ScaleOffsetLink(-1),
              m_UVScaleX(1.0f), m_UVScaleY(1.0f), m_ScaleOffset(1.0f, 1.0f, 0.0f, 0.0f), m_Name(-1)
        {
        }
        // A copy has no owner and no link: the sheet that takes it sets the owner,
        // the next SetTextureInfo the link.
        TexEnv(const TexEnv& other)
            : m_Dimension(other.m_Dimension), m_RequiredDimension(other.m_RequiredDimension), m_TextureID(other.m_TextureID),
              m_BoundTextureID(other.m_BoundTextureID), m_Owner(nullptr), m_ScaleOffsetLink(-1), m_UVScaleX(other.m_UVScaleX),
              m_UVScaleY(other.m_UVScaleY), m_ScaleOffset(other.m_ScaleOffset), m_Name(other.m_Name)
        {
        }
        TexEnv& operator=(const TexEnv& other) = default;

        // Scales within 1e-6 of 1 (both) snap to exactly 1; offsets within 1e-6 of
        // 0 (both) snap to exactly 0.
        void SetTextureScale(float x, float y);
        void SetTextureOffset(float x, float y);
        // Component 0 scale x, 1 scale y, 2 offset x, 3 offset y; no snapping.
        void SetTextureScaleAndOffsetIndexed(int component, float value);
        // Assigns a texture. Without an ID the bound texture falls back to the global
        // texture of the same name (plain names) or the device's built-in texture
        // (tagged names), as they are at this moment. The dimension is the
        // texture's; a texture whose dimension the property does not accept is
        // reported and bound anyway.
        void SetTextureInfo(TextureID texture, TextureDimension dimension, const Texture* textureObject, int32_t scaleOffsetLink);
        // Binds an ID directly with a UV scale, without a sheet.
        void OverrideTextureInfo(TextureID texture, float uvScaleX, float uvScaleY);
        // Sets the UV scale, rewrites the owner sheet's "_ST" vector when linked to
        // it and marks the sheet's material for new passes.
        void TextureUVScaleChanged(float uvScaleX, float uvScaleY);
        // When the owner sheet belongs to a material, its recorded passes are
        // rebuilt (through the material host; nothing without one).
        void SetOwnerPropertiesDirty();
        // The texture to bind (the default texture of the required dimension when
        // none is bound, kept for later binds) into a device texture entry.
        void PrepareData(int textureIndex, int samplerIndex, GfxTextureParam* out);
        // (scale x times UV scale x, scale y times UV scale y, offset x, offset y).
        Vector4f GetShaderScaleOffset() const;
        // Binds the texture (none: no texture at all) and hands out its texel size
        // (1/width, 1/height, device width, device height) and its decode values to
        // the outputs given and/or to the device's built-in vectors at the indices
        // that are not -1. Defined with the texture classes.
        void InitFromTexture(const Texture* texture, Vector4f* texelSizeOut, int texelSizeBuiltin, Vector4f* decodeOut, int decodeBuiltin);

        TextureDimension m_Dimension;           // of what is bound now
        TextureDimension m_RequiredDimension;   // the property's; kTexDimAny accepts every texture
        TextureID m_TextureID;                  // last assigned, 0 for none
        TextureID m_BoundTextureID;             // actually bound (assigned or fallback)
        PropertySheet* m_Owner;
        int32_t m_ScaleOffsetLink;              // value offset of the owner's "_ST" vector, or -1
        float m_UVScaleX;
        float m_UVScaleY;
        Vector4f m_ScaleOffset;                 // scale x, scale y, offset x, offset y
        int32_t m_Name;                         // the property's interned name, -1 when unnamed
    };
}

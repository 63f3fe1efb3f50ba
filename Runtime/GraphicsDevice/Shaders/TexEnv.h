// The texture environment record: which device texture a texture property binds,
// of which dimension, with which scale and offset. The device keeps one per
// built-in texture among its built-in values; the shader code adds the operations
// that assign and resolve textures.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"

namespace Rizuzev
{
    class PropertySheet;

    class TexEnv
    {
    public:
        // No texture, unowned, unlinked, unnamed, unit scales and zero offset.
        TexEnv()
            : m_Dimension(kTexDimNone), m_RequiredDimension(kTexDimNone), m_Owner(nullptr), m_ScaleOffsetLink(-1),
              m_UVScaleX(1.0f), m_UVScaleY(1.0f), m_ScaleOffset(1.0f, 1.0f, 0.0f, 0.0f), m_Name(-1)
        {
        }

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

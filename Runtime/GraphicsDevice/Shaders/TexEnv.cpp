/*
 * Keeps the texture state of one property and resolves which texture it really binds.
 * SetTextureInfo stores the assigned ID and picks a fallback by name, and PrepareData fills in a
 * default texture if there is still none. Scale and offset are kept apart from the texture's UV
 * scale and combined only in GetShaderScaleOffset; TextureUVScaleChanged writes that result into
 * the linked vector of the owner sheet.
 */
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Properties/TextureDimensionNames.h"
#include "Runtime/GraphicsDevice/Shaders/DefaultTextures.h"

namespace Rizuzev
{
    namespace
    {
        // Returns the bound ID of the matching built-in or global entry, so a fallback that entry
        // already resolved is passed on. An invalid name, a missing device or context, or an
        // unknown property gives an empty ID.
        TextureID FallbackTexture(int32_t name)
        {
            const FastPropertyName property(name);
            if (!property.IsValid())
                return TextureID();
            if (property.IsBuiltin())
            {
                GfxDevice* device = GetUncheckedGfxDevice();
                const int index = property.BuiltinIndex();
                if (!device || index >= kShaderTexEnvCount)
                    return TextureID();
                return device->GetBuiltinParamValues().GetTexEnvParam(index).m_BoundTextureID;
            }
            if (!g_SharedPassContext)
                return TextureID();
            const PropertySheet& global = g_SharedPassContext->GetProperties();
            const int offset = global.FindValueOffset(PropertySheet::kTexture, property);
            if (offset < 0)
                return TextureID();
            const TexEnv* environment = global.GetValueAt<PropertySheet::TextureProperty>(offset)->texEnv;
            return environment ? environment->m_BoundTextureID : TextureID();
        }
    }

    void TexEnv::SetTextureScale(float x, float y)
    {
        // Both must be close to 1: (1.0000005, 1) becomes (1, 1), but (1.0000005, 2) is stored as
        // given.
        if (fabsf(x - 1.0f) <= 1e-6f && fabsf(y - 1.0f) <= 1e-6f)
            x = y = 1.0f;
        m_ScaleOffset.x = x;
        m_ScaleOffset.y = y;
    }

    void TexEnv::SetTextureOffset(float x, float y)
    {
        if (fabsf(x) <= 1e-6f && fabsf(y) <= 1e-6f)
            x = y = 0.0f;
        m_ScaleOffset.z = x;
        m_ScaleOffset.w = y;
    }

    // A component outside 0-3 is ignored.
    void TexEnv::SetTextureScaleAndOffsetIndexed(int component, float value)
    {
        if (component >= 0 && component < 4)
            m_ScaleOffset[component] = value;
    }

    // The UV scale returns to 1, so a texture with another scale needs TextureUVScaleChanged
    // afterwards. The sheet's vector is not rewritten here and no passes are marked.
    void TexEnv::SetTextureInfo(TextureID texture, TextureDimension dimension, const Texture* textureObject, int32_t scaleOffsetLink)
    {
        m_ScaleOffsetLink = scaleOffsetLink;
        m_TextureID = texture;
        // The fallback is copied once; a later change of the global or built-in texture is not
        // seen until the next assignment.
        m_BoundTextureID = texture.IsValid() ? texture : FallbackTexture(m_Name);
        m_Dimension = dimension;
        m_UVScaleX = m_UVScaleY = 1.0f;
        // The check needs the texture object, so a bare ID or an empty assignment reports nothing.
        // It runs after the fields are set, which is why a 3D texture on a 2D property is logged
        // yet stays bound.
        if (textureObject && m_RequiredDimension != kTexDimAny && dimension != m_RequiredDimension)
        {
            ErrorString(Format("Error assigning %s texture to %s texture property: Dimensions must match", GetTextureDimensionName(dimension),
                               GetTextureDimensionName(m_RequiredDimension))
                            .c_str());
        }
    }

    // m_TextureID and m_Dimension keep their earlier values. Dropping the link stops a later
    // TextureUVScaleChanged from writing into the sheet.
    void TexEnv::OverrideTextureInfo(TextureID texture, float uvScaleX, float uvScaleY)
    {
        m_BoundTextureID = texture;
        m_UVScaleX = uvScaleX;
        m_UVScaleY = uvScaleY;
        m_ScaleOffsetLink = -1;
    }

    // The UV scale does not touch the offset: scale (2, 2), UV scale (0.5, 0.5) and offset (0.25,
    // 0) give (1, 1, 0.25, 0).
    Vector4f TexEnv::GetShaderScaleOffset() const
    {
        return Vector4f(m_ScaleOffset.x * m_UVScaleX, m_ScaleOffset.y * m_UVScaleY, m_ScaleOffset.z, m_ScaleOffset.w);
    }

    void TexEnv::TextureUVScaleChanged(float uvScaleX, float uvScaleY)
    {
        m_UVScaleX = uvScaleX;
        m_UVScaleY = uvScaleY;
        // The link is an offset into the owner's values, so it means something only together with
        // an owner.
        if (m_Owner && m_ScaleOffsetLink >= 0)
            *m_Owner->GetValueAt<Vector4f>(m_ScaleOffsetLink) = GetShaderScaleOffset();
        // Passes are marked even without a link, after the vector holds its new value.
        if (m_Owner)
            SetOwnerPropertiesDirty();
    }

    VEZOD_INTERFACE_SLOT(ITexEnvMaterialHost, s_MaterialHost, GetTexEnvMaterialHost, SetTexEnvMaterialHost);

    // Requires a non-null m_Owner; TextureUVScaleChanged tests for it before calling.
    void TexEnv::SetOwnerPropertiesDirty()
    {
        // The material's recorded passes hold the old values: they are rebuilt.
        Vezod::Material* material = m_Owner->GetOwner();
        ITexEnvMaterialHost* host = GetTexEnvMaterialHost();
        if (material != nullptr && host != nullptr)
            host->MarkPassesDirty(*material);
    }

    void TexEnv::PrepareData(int textureIndex, int samplerIndex, GfxTextureParam* out)
    {
        if (!m_BoundTextureID.IsValid())
        {
            // The default is stored in the object, so later calls skip this branch. While the
            // default table still holds 0, the ID stays invalid and the next call tries again.
            m_BoundTextureID = builtintex::GetDefaultTexture(m_RequiredDimension);
            if (m_Dimension == kTexDimNone || m_Dimension == kTexDimAny)
                m_Dimension = kTexDim2D;
        }
        out->textureIndex = textureIndex;
        out->samplerIndex = samplerIndex;
        out->textureID = m_BoundTextureID;
    }
}

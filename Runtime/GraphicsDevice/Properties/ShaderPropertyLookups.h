// How the device finds the value of a shader parameter: built-in names among the
// device's built-in values, every other name in the material's sheet, then in the
// pass context's global sheet, else a default. Each lookup reports where it found
// the value, for callers that record places to patch later (display lists).
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Programs/GfxPatchInfo.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"

namespace Rizuzev
{
    class ShaderPassContext;

    namespace shaderprops
    {
        enum PropertyLocationKind : int32_t
        {
            kLocationMaterial = 0,   // index: value offset in the material's sheet
            kLocationGlobal = 1,     // index: value offset in the global sheet
            kLocationBuiltin = 2,    // index: the device's built-in table index
            kLocationInvalid = 3,    // the name is -1
            kLocationNotFound = 4    // a default was returned
        };

        struct PropertyLocation
        {
            int32_t index = -1;
            PropertyLocationKind kind = kLocationNotFound;
        };

        // The material sheet is never null.
        inline float GetFloat(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location);
        const Vector4f& GetVector(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location);
        const Matrix4x4f& GetMatrix(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location);
        ComputeBufferID GetComputeBuffer(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                                         PropertyLocation& location);
        // The environment to bind: one holding a texture of the wanted dimension
        // (any, for dimension 5), else the default environment of the dimension.
        inline TexEnv* GetTexEnv(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, TextureDimension dimension,
                                 PropertyLocation& location);

        // The current value of a display-list patch record that is not built in,
        // from the pass context's global sheet: at the record's value offset when
        // it has one, else (values only, not textures) by name. False when the
        // sheet has no such value; the caller then stores the kind's default.
        bool ReadGlobalPatchValue(const ShaderPassContext& context, GfxPatchKind kind, const GfxPatch& patch, void* value);
        // Makes replays of display lists read global values through the above.
        void InstallDisplayListPatchLookup();

        // GetFloat and GetTexEnv are called for every parameter of every pass:
        // a value in the material's sheet is found inline, the rest out of line
        // without searching that sheet again.
        namespace detail
        {
            float GetFloatOfSpecialName(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location);
            float GetGlobalFloat(const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location);
            TexEnv* GetTexEnvOfBuiltinOrInvalidName(FastPropertyName name, TextureDimension dimension, PropertyLocation& location);
            // materialOffset: the name's texture in the material sheet, or -1.
            TexEnv* GetTexEnvBeyondMaterial(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                                            TextureDimension dimension, int materialOffset, PropertyLocation& location);
        }

        inline float GetFloat(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, PropertyLocation& location)
        {
            if (!name.IsValid() || name.IsBuiltin())
                return detail::GetFloatOfSpecialName(sheet, context, name, location);
            if (sheet)
            {
                const int offset = sheet->FindValueOffset(PropertySheet::kFloat, name);
                if (offset >= 0)
                {
                    location.index = offset;
                    location.kind = kLocationMaterial;
                    return *sheet->GetValueAt<float>(offset);
                }
            }
            return detail::GetGlobalFloat(context, name, location);
        }

        inline TexEnv* GetTexEnv(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name, TextureDimension dimension,
                                 PropertyLocation& location)
        {
            if (!name.IsValid() || name.IsBuiltin())
                return detail::GetTexEnvOfBuiltinOrInvalidName(name, dimension, location);
            const int offset = sheet ? sheet->FindValueOffset(PropertySheet::kTexture, name) : -1;
            if (offset >= 0)
            {
                TexEnv* environment = sheet->GetValueAt<PropertySheet::TextureProperty>(offset)->texEnv;
                if (environment && environment->m_TextureID.IsValid() && (environment->m_Dimension == dimension || dimension == kTexDimAny))
                {
                    location.index = offset;
                    location.kind = kLocationMaterial;
                    return environment;
                }
            }
            return detail::GetTexEnvBeyondMaterial(sheet, context, name, dimension, offset, location);
        }
    }
}

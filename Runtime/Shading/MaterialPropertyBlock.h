// A compact list of property values that override a material's for one draw:
// names, shapes and raw floats, applied by the device after the pass.
//
// The block knows nothing of the shader. Lookups take the first entry that
// matches, so of two entries of the same name and shape the later one is never
// found.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/Shading/FastPropertyName.h"

class MaterialPropertyBlock
{
public:
    struct Property
    {
        int32_t m_NameID;
        uint8_t m_Rows;         // 1 for floats, vectors and textures; 4 for matrices
        uint8_t m_Cols;         // 1 for floats and textures; 4 for vectors and matrices
        uint8_t m_TexDim;       // the TextureDimension of a texture property, else 0
        uint8_t m_Padding;
        uint32_t m_ArraySize;
        uint32_t m_ValueOffset; // index of the first float in the value buffer
    };

    MaterialPropertyBlock() = default;
    // A view over caller storage: the block holds exactly those entries and
    // values without owning them; growing either array copies it first.
    MaterialPropertyBlock(Property* properties, size_t propertyCount, float* values, size_t valueCount);

    void AddProperty(Rizuzev::FastPropertyName name, const float* values, uint8_t rows, uint8_t columns, uint32_t arraySize);
    void AddPropertyFloat(Rizuzev::FastPropertyName name, float value);
    void AddPropertyVector(Rizuzev::FastPropertyName name, const Vector4f& value);
    void AddPropertyMatrix(Rizuzev::FastPropertyName name, const Matrix4x4f& value);
    // A 1 x 1 entry holding the texture ID bit for bit.
    void AddPropertyTexture(Rizuzev::FastPropertyName name, TextureDimension dimension, TextureID texture);

    int GetPropertyIndex(Rizuzev::FastPropertyName name) const;
    // The first float of the first entry with that name, rows and columns, or null.
    const float* Find(Rizuzev::FastPropertyName name, int rows, int columns) const;
    // The ID of the first texture entry of that name; 0 when none.
    TextureID FindTexture(Rizuzev::FastPropertyName name) const;
    // The texture ID held by a texture entry.
    TextureID GetTextureID(const Property& property) const;

    const Property* GetPropertiesBegin() const { return m_Properties.begin(); }
    const Property* GetPropertiesEnd() const { return m_Properties.end(); }
    size_t GetPropertyCount() const { return m_Properties.size(); }
    const float* GetBufferBegin() const { return m_Buffer.begin(); }
    size_t GetBufferSize() const { return m_Buffer.size(); }

private:
    dynamic_array<Property> m_Properties{kMemDynamicArray};
    dynamic_array<float> m_Buffer{kMemDynamicArray};
};
static_assert(sizeof(MaterialPropertyBlock::Property) == 16, "property block entries are copied into command streams");

// Per-draw property overrides handed to a device's SetMaterialProperties: an
// array of property records and the float values they point into.
//
// This layer carries only what the device interface passes around: the records
// and values, and a block made as a view over storage someone else owns (the
// render thread rebuilds a block that way over copies of what the recording
// client wrote into its command stream). Adding and looking up properties by
// name belongs to the material code; its block keeps these names and layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class MaterialPropertyBlock
{
public:
    // 16 plain bytes, copied as they are into command streams.
    struct Property
    {
        int32_t m_NameID;
        uint8_t m_Rows;         // 1 for floats, vectors and textures; 4 for matrices
        uint8_t m_Cols;         // 1 for floats and textures; 4 for vectors and matrices
        uint8_t m_TexDim;       // the texture dimension of a texture property, else 0
        uint8_t m_Padding;
        uint32_t m_ArraySize;
        uint32_t m_ValueOffset; // index of the first float in the value buffer
    };

    MaterialPropertyBlock() = default;
    // A view over caller storage: the block holds exactly those entries and
    // values without owning them.
    MaterialPropertyBlock(Property* properties, size_t propertyCount, float* values, size_t valueCount)
    {
        m_Properties.assign_external(properties, properties + propertyCount);
        m_Buffer.assign_external(values, values + valueCount);
    }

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

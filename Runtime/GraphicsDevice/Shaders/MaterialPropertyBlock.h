// Per-draw property overrides handed to a device's SetMaterialProperties: an
// array of property records and the 32-bit value words they point into.
//
// This layer carries only the storage the device interface passes around (the
// recording client copies both arrays into its command stream and the render
// thread rebuilds a block over copies of them); adding and looking up
// properties by name belongs to the material code built on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class MaterialPropertyBlock
{
public:
    // 16 plain bytes, copied as they are.
    struct Property
    {
        int32_t nameIndex;       // the interned property name
        uint8_t rows;            // 1 vector, 4 matrix
        uint8_t textureDimension;// non-zero for a texture property
        uint8_t reserved0;
        uint8_t reserved1;
        int32_t offset;          // first value word of the property
        int32_t reserved2;
    };
    static_assert(sizeof(Property) == 16, "property records are 16 bytes in the command stream");

    MaterialPropertyBlock() : m_Properties(kMemShader), m_Values(kMemShader) {}
    // A block over copies of the given arrays.
    MaterialPropertyBlock(const Property* properties, size_t propertyCount, const float* values, size_t valueCount)
        : MaterialPropertyBlock()
    {
        m_Properties.assign(properties, properties + propertyCount);
        m_Values.assign(values, values + valueCount);
    }

    void AddProperty(const Property& property) { m_Properties.push_back(property); }
    void AddValue(float value) { m_Values.push_back(value); }
    void Clear()
    {
        m_Properties.clear_dealloc();
        m_Values.clear_dealloc();
    }

    const Property* GetProperties() const { return m_Properties.data(); }
    size_t GetPropertyCount() const { return m_Properties.size(); }
    const float* GetValues() const { return m_Values.data(); }
    size_t GetValueCount() const { return m_Values.size(); }

private:
    dynamic_array<Property> m_Properties;
    dynamic_array<float> m_Values;
};

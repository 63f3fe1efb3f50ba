/*
 * Builds and searches a list of property entries whose values lie end to end in one float buffer.
 * The typed adders all go through AddProperty, which appends an entry and its floats; look-ups
 * scan the entries in order and use the stored offset to reach the values.
 */
#include "Runtime/Shading/MaterialPropertyBlock.h"

#include <cstring>

MaterialPropertyBlock::MaterialPropertyBlock(Property* properties, size_t propertyCount, float* values, size_t valueCount)
{
    m_Properties.assign_external(properties, properties + propertyCount);
    m_Buffer.assign_external(values, values + valueCount);
}

void MaterialPropertyBlock::AddProperty(Rizuzev::FastPropertyName name, const float* values, uint8_t rows, uint8_t columns, uint32_t arraySize)
{
    Property property;
    property.m_NameID = name.index;
    property.m_Rows = rows;
    property.m_Cols = columns;
    property.m_TexDim = 0;
    property.m_Padding = 0;
    property.m_ArraySize = arraySize;
    // Taken before the values are appended, so it is the index of the first one. In an empty block
    // a float gets offset 0, a matrix after it offset 1, and the next property offset 17.
    property.m_ValueOffset = static_cast<uint32_t>(m_Buffer.size());
    m_Properties.push_back(property);
    const size_t count = static_cast<size_t>(rows) * columns * arraySize;
    for (size_t i = 0; i < count; ++i)
        m_Buffer.push_back(values[i]);
}

void MaterialPropertyBlock::AddPropertyFloat(Rizuzev::FastPropertyName name, float value)
{
    AddProperty(name, &value, 1, 1, 1);
}

void MaterialPropertyBlock::AddPropertyVector(Rizuzev::FastPropertyName name, const Vector4f& value)
{
    AddProperty(name, value.GetPtr(), 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyMatrix(Rizuzev::FastPropertyName name, const Matrix4x4f& value)
{
    AddProperty(name, value.GetPtr(), 4, 4, 1);
}

void MaterialPropertyBlock::AddPropertyTexture(Rizuzev::FastPropertyName name, TextureDimension dimension, TextureID texture)
{
    float slot;
    // The ID's bits are copied, not converted: a float cannot represent every large integer
    // exactly.
    memcpy(&slot, &texture.m_ID, sizeof(slot));
    AddProperty(name, &slot, 1, 1, 1);
    // AddProperty leaves m_TexDim at 0, and FindTexture skips entries with 0, so the dimension has
    // to be set on the entry just added.
    m_Properties.back().m_TexDim = static_cast<uint8_t>(dimension);
}

int MaterialPropertyBlock::GetPropertyIndex(Rizuzev::FastPropertyName name) const
{
    for (size_t i = 0; i < m_Properties.size(); ++i)
    {
        // Only the name counts here, whatever the entry's shape.
        if (m_Properties[i].m_NameID == name.index)
            return static_cast<int>(i);
    }
    return -1;
}

const float* MaterialPropertyBlock::Find(Rizuzev::FastPropertyName name, int rows, int columns) const
{
    for (const Property& property : m_Properties)
    {
        // The pointer returned leads into m_Buffer, so use it before adding properties, which may
        // move the buffer.
        if (property.m_NameID == name.index && property.m_Rows == rows && property.m_Cols == columns)
            return m_Buffer.begin() + property.m_ValueOffset;
    }
    return nullptr;
}

TextureID MaterialPropertyBlock::GetTextureID(const Property& property) const
{
    TextureID texture;
    memcpy(&texture.m_ID, m_Buffer.begin() + property.m_ValueOffset, sizeof(texture.m_ID));
    return texture;
}

TextureID MaterialPropertyBlock::FindTexture(Rizuzev::FastPropertyName name) const
{
    for (const Property& property : m_Properties)
    {
        if (property.m_NameID == name.index && property.m_TexDim != 0)
            return GetTextureID(property);
    }
    return TextureID();
}

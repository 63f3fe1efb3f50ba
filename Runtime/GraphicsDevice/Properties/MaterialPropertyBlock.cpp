/*
 * Keeps property overrides in two arrays: entries with name, shape and offset, and one flat run of
 * floats that the offsets index. The Add functions append to both without looking for an earlier
 * entry of the name; the Replace functions go through FindForReplace, which hands back an entry to
 * overwrite or adds one itself. Lookups scan from the front. The stored hash does not follow
 * changes: after an add, replace or append, GetHash is stale until ComputeHash runs. Only the
 * reference count of the shared block is atomic; the contents have no lock.
 */
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/MurmurHash.h"

namespace
{
    const uint32_t kBlockHashSeed = 0x9747b28c;

    bool ProjectIsLinear()
    {
        return GetActiveColorSpace() == kLinearColorSpace;
    }

    // GetColor applies the inverse, so the two must change together; otherwise a colour would not
    // read back as it was set.
    ColorRGBAf ColorToStore(const ColorRGBAf& c)
    {
        if (!ProjectIsLinear())
            return c;
        return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
    }
}

// Uses the same function and seed as ComputeHash, over zero bytes, so it stands for a block
// without values.
const uint32_t MaterialPropertyBlock::s_ZeroHash = MurmurHash2A(nullptr, 0, kBlockHashSeed);

// The caller's arrays must outlive the view, and while neither has grown, the Replace functions
// write straight into them.
MaterialPropertyBlock::MaterialPropertyBlock(Property* properties, size_t propertyCount, float* values, size_t valueCount)
{
    m_Properties.assign_external(properties, properties + propertyCount);
    m_Buffer.assign_external(values, values + valueCount);
}

// The values must not point into this block's own buffer, since appending may move it while they
// are being read.
void MaterialPropertyBlock::AddProperty(Rizuzev::FastPropertyName name, const float* values, uint8_t rows, uint8_t columns, uint32_t arraySize)
{
    Property property;
    property.m_NameID = name.index;
    property.m_Rows = rows;
    property.m_Cols = columns;
    property.m_TexDim = 0;
    property.m_Padding = 0;
    property.m_ArraySize = arraySize;
    // Counted in floats and taken before the values go in: after a float and a vector the buffer
    // holds 5, so a matrix gets offset 5 and leaves the size at 21.
    property.m_ValueOffset = static_cast<uint32_t>(m_Buffer.size());
    m_Properties.push_back(property);
    const size_t count = static_cast<size_t>(rows) * columns * arraySize;
    for (size_t i = 0; i < count; ++i)
    {
        // Copied as bits: a texture slot may hold a NaN pattern.
        float value;
        memcpy(&value, values + i, sizeof(value));
        m_Buffer.push_back(value);
    }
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

void MaterialPropertyBlock::AddPropertyColor(Rizuzev::FastPropertyName name, const ColorRGBAf& value)
{
    const ColorRGBAf stored = ColorToStore(value);
    AddProperty(name, stored.GetPtr(), 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyTexture(Rizuzev::FastPropertyName name, TextureDimension dimension, TextureID texture)
{
    float slot;
    memcpy(&slot, &texture.m_ID, sizeof(slot));
    AddProperty(name, &slot, 1, 1, 1);
    // AddProperty writes 0 here, so the dimension is set afterwards on the entry just appended.
    // FindTexture knows a texture by this field being nonzero.
    m_Properties.back().m_TexDim = static_cast<uint8_t>(dimension);
}

// Matches the name alone, whereas Find also matches the shape. If a name has a vector entry
// followed by a float entry, this gives the vector's position while FindFloat goes on to the
// float.
int MaterialPropertyBlock::GetPropertyIndex(Rizuzev::FastPropertyName name) const
{
    for (size_t i = 0; i < m_Properties.size(); ++i)
    {
        if (m_Properties[i].m_NameID == name.index)
            return static_cast<int>(i);
    }
    return -1;
}

// The pointer leads into the value buffer, so it holds only until the buffer grows or is cleared.
// A texture entry is 1 x 1 too, so FindFloat on its name gives the bits of the ID.
const float* MaterialPropertyBlock::Find(Rizuzev::FastPropertyName name, int rows, int columns) const
{
    for (const Property& property : m_Properties)
    {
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

bool MaterialPropertyBlock::GetColor(Rizuzev::FastPropertyName name, ColorRGBAf& out) const
{
    const float* values = FindVector(name);
    // The output is left untouched when there is no such entry.
    if (values == nullptr)
        return false;
    out = ColorRGBAf(values);
    if (ProjectIsLinear())
    {
        out.r = LinearToGammaSpace(out.r);
        out.g = LinearToGammaSpace(out.g);
        out.b = LinearToGammaSpace(out.b);
    }
    return true;
}

float* MaterialPropertyBlock::MutableValues(const Property& property)
{
    return m_Buffer.begin() + property.m_ValueOffset;
}

// Only the first entry of the name is considered: if its shape differs, the call is refused even
// when a later entry would fit. On null the caller has nothing left to write, except that a new
// texture entry still needs its dimension.
MaterialPropertyBlock::Property* MaterialPropertyBlock::FindForReplace(Rizuzev::FastPropertyName name, uint8_t rows, uint8_t columns, const float* values)
{
    const int index = GetPropertyIndex(name);
    if (index < 0)
    {
        AddProperty(name, values, rows, columns, 1);
        return nullptr;
    }
    Property& property = m_Properties[index];
    // Arrays are refused as well, because callers overwrite exactly one element of rows x columns
    // floats.
    if (property.m_Rows != rows || property.m_Cols != columns || property.m_ArraySize != 1)
    {
        ErrorString("The material property is different from already stored property.");
        return nullptr;
    }
    return &property;
}

void MaterialPropertyBlock::ReplacePropertyFloat(Rizuzev::FastPropertyName name, float value)
{
    // A float is the one-column case, with component 0 as the whole value.
    ReplacePartialFloatProperty(name, value, 1, 0);
}

void MaterialPropertyBlock::ReplacePropertyVector(Rizuzev::FastPropertyName name, const Vector4f& value)
{
    if (Property* property = FindForReplace(name, 1, 4, value.GetPtr()))
        memcpy(MutableValues(*property), value.GetPtr(), 4 * sizeof(float));
}

void MaterialPropertyBlock::ReplacePropertyColor(Rizuzev::FastPropertyName name, const ColorRGBAf& value)
{
    const ColorRGBAf stored = ColorToStore(value);
    if (Property* property = FindForReplace(name, 1, 4, stored.GetPtr()))
        memcpy(MutableValues(*property), stored.GetPtr(), 4 * sizeof(float));
}

void MaterialPropertyBlock::ReplacePropertyMatrix(Rizuzev::FastPropertyName name, const Matrix4x4f& value)
{
    if (Property* property = FindForReplace(name, 4, 4, value.GetPtr()))
        memcpy(MutableValues(*property), value.GetPtr(), 16 * sizeof(float));
}

void MaterialPropertyBlock::ReplacePropertyTexture(Rizuzev::FastPropertyName name, TextureDimension dimension, TextureID texture)
{
    float slot;
    memcpy(&slot, &texture.m_ID, sizeof(slot));
    // A null from FindForReplace means either added or refused, and only the growing count tells
    // them apart. Without this test a refused call would stamp the dimension on the last entry,
    // which may belong to another name.
    const int before = static_cast<int>(m_Properties.size());
    Property* property = FindForReplace(name, 1, 1, &slot);
    if (property != nullptr)
    {
        memcpy(MutableValues(*property), &slot, sizeof(slot));
        property->m_TexDim = static_cast<uint8_t>(dimension);
    }
    else if (static_cast<int>(m_Properties.size()) > before)
        m_Properties.back().m_TexDim = static_cast<uint8_t>(dimension);
}

void MaterialPropertyBlock::ReplacePartialFloatProperty(Rizuzev::FastPropertyName name, float value, uint8_t columns, int component)
{
    // Must come before the write to the four-float array below, which relies on the component
    // being from 0 to 3.
    if (columns == 0 || columns > 4 || component < 0 || component >= columns)
    {
        ErrorString("The material property component is outside the property.");
        return;
    }
    // Used only when the entry is new: columns 4, component 2 and value 5 add 0, 0, 5, 0. An
    // existing entry keeps its other components.
    float fresh[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    fresh[component] = value;
    if (Property* property = FindForReplace(name, 1, columns, fresh))
        MutableValues(*property)[component] = value;
}

void MaterialPropertyBlock::ReplacePartialFloatColorProperty(Rizuzev::FastPropertyName name, float value, uint8_t columns, int component)
{
    if (component != 3 && ProjectIsLinear())
        value = GammaToLinearSpace(value);
    ReplacePartialFloatProperty(name, value, columns, component);
}

uint32_t MaterialPropertyBlock::ComputeHash()
{
    m_Hash = MurmurHash2A(m_Buffer.begin(), static_cast<int>(m_Buffer.size() * sizeof(float)), kBlockHashSeed);
    return m_Hash;
}

// Compares position by position, so the same properties added in another order count as different.
// The padding byte is skipped, since entries viewed in caller storage may hold anything there.
bool MaterialPropertyBlock::SameEntries(const MaterialPropertyBlock& other) const
{
    if (m_Properties.size() != other.m_Properties.size() || m_Buffer.size() != other.m_Buffer.size())
        return false;
    for (size_t i = 0; i < m_Properties.size(); ++i)
    {
        const Property& a = m_Properties[i];
        const Property& b = other.m_Properties[i];
        if (a.m_NameID != b.m_NameID || a.m_Rows != b.m_Rows || a.m_Cols != b.m_Cols || a.m_TexDim != b.m_TexDim
            || a.m_ArraySize != b.m_ArraySize || a.m_ValueOffset != b.m_ValueOffset)
            return false;
    }
    // Comparing bytes makes 0.0 and -0.0 differ and identical NaN patterns equal, as texture IDs
    // stored in floats need. The empty test keeps possibly null pointers away from memcmp.
    return m_Buffer.empty() || memcmp(m_Buffer.begin(), other.m_Buffer.begin(), m_Buffer.size() * sizeof(float)) == 0;
}

void MaterialPropertyBlock::Append(const MaterialPropertyBlock& other)
{
    // Appending a block to itself would grow the arrays being iterated, so it works from a copy.
    if (&other == this)
    {
        const MaterialPropertyBlock copy(*this);
        Append(copy);
        return;
    }
    // Offsets move past the values already here: with 5 floats stored, an incoming entry at offset
    // 4 ends up at 9. Names present in both blocks are not merged, so for equal shapes the earlier
    // entry is the one found.
    const uint32_t offset = static_cast<uint32_t>(m_Buffer.size());
    m_Properties.reserve(m_Properties.size() + other.m_Properties.size());
    for (const Property& property : other.m_Properties)
    {
        Property moved = property;
        moved.m_ValueOffset += offset;
        m_Properties.push_back(moved);
    }
    m_Buffer.reserve(m_Buffer.size() + other.m_Buffer.size());
    for (float value : other.m_Buffer)
        m_Buffer.push_back(value);
}

void MaterialPropertyBlock::Clear()
{
    m_Properties.clear();
    m_Buffer.clear();
    m_Hash = s_ZeroHash;
}

SharedMaterialPropertyBlock::SharedMaterialPropertyBlock()
{
    // The base starts its hash at 0; this gives a new shared block the hash of an empty one, as
    // Clear does.
    ComputeZeroHash();
}

SharedMaterialPropertyBlock* SharedMaterialPropertyBlock::Create()
{
    return VEZOD_NEW(SharedMaterialPropertyBlock, kMemRenderer)();
}

bool SharedMaterialPropertyBlock::Release()
{
    // fetch_sub returns the count before the subtraction: from 2, the first release sees 2 and
    // returns false, the second sees 1 and frees. A holder must not use the block after its own
    // release, whatever the result.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return false;
    SharedMaterialPropertyBlock* self = this;
    // The memory label matches the one in Create, and no member may be touched after this.
    VEZOD_DELETE(self, kMemRenderer);
    return true;
}

// A compact list of property values that override a material's for one draw:
// names, shapes and raw floats, applied by the device after the pass.
//
// The block knows nothing of the shader. Lookups take the first entry that
// matches, so of two entries of the same name and shape the later one is never
// found.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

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
    // Added as a vector; r, g and b go to linear space first when the project
    // renders in linear colour space. Alpha is stored as given.
    void AddPropertyColor(Rizuzev::FastPropertyName name, const ColorRGBAf& value);
    // A 1 x 1 entry holding the texture ID bit for bit.
    void AddPropertyTexture(Rizuzev::FastPropertyName name, TextureDimension dimension, TextureID texture);

    // Overwrite the first entry of that name in place, or add one when there is
    // none. An entry of another shape logs an error and is left as it is.
    void ReplacePropertyFloat(Rizuzev::FastPropertyName name, float value);
    void ReplacePropertyVector(Rizuzev::FastPropertyName name, const Vector4f& value);
    void ReplacePropertyColor(Rizuzev::FastPropertyName name, const ColorRGBAf& value);
    void ReplacePropertyMatrix(Rizuzev::FastPropertyName name, const Matrix4x4f& value);
    // The dimension of an existing 1 x 1 entry is not compared; it takes the new one.
    void ReplacePropertyTexture(Rizuzev::FastPropertyName name, TextureDimension dimension, TextureID texture);
    // One component of a 1 x columns entry; a new entry has zeros elsewhere.
    void ReplacePartialFloatProperty(Rizuzev::FastPropertyName name, float value, uint8_t columns, int component);
    // As above, the value going to linear space first in a linear project,
    // except for the alpha component (3), which is stored as given.
    void ReplacePartialFloatColorProperty(Rizuzev::FastPropertyName name, float value, uint8_t columns, int component);

    int GetPropertyIndex(Rizuzev::FastPropertyName name) const;
    // The first float of the first entry with that name, rows and columns, or null.
    const float* Find(Rizuzev::FastPropertyName name, int rows, int columns) const;
    const float* FindFloat(Rizuzev::FastPropertyName name) const { return Find(name, 1, 1); }
    const float* FindVector(Rizuzev::FastPropertyName name) const { return Find(name, 1, 4); }
    const float* FindMatrix(Rizuzev::FastPropertyName name) const { return Find(name, 4, 4); }
    // False when there is no 1 x 4 entry of that name; r, g and b come back to
    // gamma space in a linear project, alpha as stored.
    bool GetColor(Rizuzev::FastPropertyName name, ColorRGBAf& out) const;
    // The ID of the first texture entry of that name; 0 when none.
    TextureID FindTexture(Rizuzev::FastPropertyName name) const;
    // The texture ID held by a texture entry.
    TextureID GetTextureID(const Property& property) const;

    const Property* GetPropertiesBegin() const { return m_Properties.begin(); }
    const Property* GetPropertiesEnd() const { return m_Properties.end(); }
    size_t GetPropertyCount() const { return m_Properties.size(); }
    const float* GetBufferBegin() const { return m_Buffer.begin(); }
    size_t GetBufferSize() const { return m_Buffer.size(); }
    // The values for writing in place, by position (callers that lay the block
    // out themselves); the hash is not updated.
    float* GetWritableBuffer() { return m_Buffer.begin(); }

    // The hash covers the values only, not names, shapes or texture
    // dimensions: two blocks with equal hashes are the same block only when
    // SameEntries also holds.
    uint32_t ComputeHash();
    void ComputeZeroHash() { m_Hash = s_ZeroHash; }
    uint32_t GetHash() const { return m_Hash; }
    // Entries and values equal, bit for bit.
    bool SameEntries(const MaterialPropertyBlock& other) const;
    static uint32_t GetZeroHash() { return s_ZeroHash; }

    // Appends the other block's entries and values; the hash is not updated.
    void Append(const MaterialPropertyBlock& other);
    // Both counts to zero and the hash to that of an empty block.
    void Clear();

private:
    // The entry of that name, or null after adding one (with its values) when
    // there was none, or null after logging when its shape differs.
    Property* FindForReplace(Rizuzev::FastPropertyName name, uint8_t rows, uint8_t columns, const float* values);
    float* MutableValues(const Property& property);

    dynamic_array<Property> m_Properties{kMemDynamicArray};
    dynamic_array<float> m_Buffer{kMemDynamicArray};
    uint32_t m_Hash = 0;

    static const uint32_t s_ZeroHash;
};
static_assert(sizeof(MaterialPropertyBlock::Property) == 16, "property block entries are copied into command streams");

// A block shared by reference count: the one a script's MaterialPropertyBlock
// owns, which renderers may hold too. Made with a count of 1; the release that
// brings the count to 0 frees it, whichever holder makes it.
class SharedMaterialPropertyBlock : public MaterialPropertyBlock
{
public:
    static SharedMaterialPropertyBlock* Create();
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // True when this release freed the block.
    bool Release();
    int GetRefCount() const { return m_RefCount.load(); }

private:
    SharedMaterialPropertyBlock();
    std::atomic<int> m_RefCount{1};
};

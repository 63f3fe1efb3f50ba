// The runtime store of shader property values: floats, vectors, matrices,
// textures (with their texture environments) and compute buffers, each under an
// interned name.
//
// All values live in one byte buffer addressed by byte offsets, and the names are
// grouped by type in contiguous ranges, so a lookup scans a short run of 32-bit
// names, and a value once added keeps its offset for the sheet's lifetime: the
// device, display lists and patch records remember offsets, not addresses
// (addresses into the buffer last only until the next property is added).
//
// Sheets are filled on the main thread; the reference count is atomic because the
// render thread may still hold a sheet.
#pragma once

#include <cstdint>
#include <emmintrin.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/ThreadSharedObject.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"

class Texture;

namespace Vezod
{
    class Material;
}

namespace Rizuzev
{
    class PropertySheet : public ThreadSharedObject
    {
    public:
        enum PropertyType : int32_t
        {
            kFloat = 0,
            kVector = 1,
            kMatrix = 2,
            kTexture = 3,
            kComputeBuffer = 4,
            kTypeCount = 5
        };

        // Flag bits per property.
        enum PropertyFlags : uint8_t
        {
            kGammaSpace = 1,    // converted between gamma and linear by the material code
            kTextureAux = 2     // "_ST", "_TexelSize" or "_HDR" vector of a texture
        };

        // A texture property's value: its environment (owned by the sheet) and the
        // value offsets of its three auxiliary vectors (-1 when absent). Stored in
        // the value buffer at pointer alignment.
        struct TextureProperty
        {
            TexEnv* texEnv;
            int32_t scaleOffsetValue;
            int32_t texelSizeValue;
            int32_t hdrValue;
        };

        explicit PropertySheet(MemLabelId label);
        // A copy whose texture properties hold new environments owned by it.
        PropertySheet(MemLabelId label, const PropertySheet& source);
        ~PropertySheet() override;

        // Makes this sheet an exact copy of the source (owner included), keeping its
        // own memory label; the environments it held are deleted first and every
        // texture property gets a new environment copied from the source's.
        void CopyFrom(const PropertySheet& source);

        // Adds a property at the end of its type's range and returns its
        // uninitialised value storage. It does not look for an existing property.
        void* AddNewProperty(FastPropertyName name, PropertyType type, int size, int alignment);

        // Overwrite the first property of that name and type, or add it.
        float* SetFloat(FastPropertyName name, float value);
        Vector4f* SetVector(FastPropertyName name, const Vector4f& value);
        Matrix4x4f* SetMatrix(FastPropertyName name, const Matrix4x4f& value);
        ComputeBufferID* SetComputeBuffer(FastPropertyName name, ComputeBufferID value);

        // The name's texture property, made with a default environment (no texture,
        // dimension 0, required dimension "any") and its three auxiliary vectors
        // when the sheet has none.
        TextureProperty* GetOrCreateTextureProperty(FastPropertyName name);
        // Adds a texture property whose environment the sheet takes over.
        TextureProperty* AddTextureFromInfo(FastPropertyName name, const TextureProperty& info);
        // Sets (or adds) a flagged auxiliary vector; answers its value offset.
        int CreateTextureAuxProperty(const char* name, const Vector4f& value);
        // Binds a render target by device texture ID (2D), or unbinds with ID 0.
        void SetRectTextureID(FastPropertyName name, TextureID texture, int width, int height, float texelWidth, float texelHeight, float uvScaleX,
                              float uvScaleY);
        // Binds a texture (or none) with its texel size and decode values; a
        // texture whose dimension the property does not accept is reported and
        // bound anyway. Defined with the texture classes, whose objects they read.
        void SetTexture(FastPropertyName name, const Texture* texture);
        // SetTexture with the scale and offset of the placement.
        void SetTextureWithPlacement(FastPropertyName name, const Texture* texture, const Vector2f& scale, const Vector2f& offset);
        void SetTextureOffset(FastPropertyName name, float x, float y);
        void SetTextureScale(FastPropertyName name, float x, float y);
        // Component 0 scale x, 1 scale y, 2 offset x, 3 offset y; others are ignored.
        void SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value);

        // For each float, then each vector of `from`: to x t + from x (1 - t) into
        // this sheet, a value `to` lacks counting as zero. Matrices, textures and
        // buffers are left alone.
        void LerpProperties(const PropertySheet& from, const PropertySheet& to, float t);

        // The first property of that name across all types, or -1.
        int FindPropertyIndex(FastPropertyName name) const;
        // Value offset of the first property of that name and type whose offset is
        // not negative, or -1. Inline, and four names to a compare: the device's
        // parameter lookups run it for every parameter of every pass.
        int FindValueOffset(PropertyType type, FastPropertyName name) const
        {
            const FastPropertyName* names = m_Names.data();
            const int32_t* offsets = m_Offsets.data();
            int i = m_TypeRanges[type];
            const int end = m_TypeRanges[type + 1];
            const __m128i wanted = _mm_set1_epi32(name.index);
            for (; i + 4 <= end; i += 4)
            {
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(names + i));
                // The equal names of the four straight from the compare's
                // bits, first to last, instead of comparing them again one by
                // one: small sheets are found in their first group or two, and
                // the second compare loop was most of their cost.
                for (int equal = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted))); equal != 0; equal &= equal - 1)
                {
                    const int k = i + __builtin_ctz(static_cast<unsigned>(equal));
                    if (offsets[k] >= 0)
                        return offsets[k];
                }
            }
            for (; i < end; ++i)
                if (names[i] == name && offsets[i] >= 0)
                    return offsets[i];
            return -1;
        }
        // An index outside the sheet does nothing.
        void MarkPropertyGammaSpace(int propertyIndex)
        {
            if (propertyIndex >= 0 && propertyIndex < GetPropertyCount())
                m_Flags[propertyIndex] |= kGammaSpace;
        }

        int GetTypeBegin(PropertyType type) const { return m_TypeRanges[type]; }
        int GetTypeEnd(PropertyType type) const { return m_TypeRanges[type + 1]; }
        int GetPropertyCount() const { return m_TypeRanges[kTypeCount]; }
        FastPropertyName GetPropertyName(int index) const { return m_Names[index]; }
        int GetValueOffset(int index) const { return m_Offsets[index]; }
        uint8_t GetPropertyFlags(int index) const { return m_Flags[index]; }
        const uint8_t* GetValueData() const { return m_Values.data(); }
        uint8_t* GetValueData() { return m_Values.data(); }
        size_t GetValueSize() const { return m_Values.size(); }
        template<class T>
        T* GetValueAt(int offset) { return reinterpret_cast<T*>(m_Values.data() + offset); }
        template<class T>
        const T* GetValueAt(int offset) const { return reinterpret_cast<const T*>(m_Values.data() + offset); }

        Vezod::Material* GetOwner() const { return m_Owner; }
        void SetOwner(Vezod::Material* owner) { m_Owner = owner; }
        // Bytes held: the sheet itself plus its four arrays.
        size_t GetMemoryUsage() const;

    private:
        void* SetValue(PropertyType type, FastPropertyName name, const void* value, int size, int alignment);
        void WriteScaleOffset(const TextureProperty& property);
        void BindTexture(FastPropertyName name, const Texture* texture, const Vector2f* scale, const Vector2f* offset);
        void CopyEnvironmentsFromSource();
        void DeleteEnvironments();

        int32_t m_TypeRanges[kTypeCount + 1];
        dynamic_array<FastPropertyName> m_Names;
        dynamic_array<int32_t> m_Offsets;
        dynamic_array<uint8_t> m_Values;
        dynamic_array<uint8_t> m_Flags;
        Vezod::Material* m_Owner;
    };
}

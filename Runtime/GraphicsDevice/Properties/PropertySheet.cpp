/*
 * Keeps a sheet's parallel arrays of names, offsets and flags in step with the byte buffer that
 * holds the values. The typed setters go through SetValue, which overwrites a value in place or
 * has AddNewProperty append one. A texture property ties an environment to auxiliary vectors in
 * the same buffer, so the texture setters update the environment first and the vectors after it.
 * An add may move the buffer, so offsets or local copies, not addresses, are carried across adds.
 */
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Memory/MemoryMacros.h"

namespace Rizuzev
{
    namespace
    {
        // Appends, then rotates the last element down to the index: x put at 1 in a, b, c goes
        // from a, b, c, x to a, x, b, c. An index equal to the old size leaves it at the end.
        template<class T>
        void InsertAt(dynamic_array<T>& array, size_t index, const T& value)
        {
            array.push_back(value);
            std::rotate(array.begin() + index, array.end() - 1, array.end());
        }

        const Vector4f kInitialScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
        const Vector4f kInitialTexelSize(1.0f, 1.0f, 1.0f, 1.0f);
    }

    PropertySheet::PropertySheet(MemLabelId label)
        : ThreadSharedObject(label), m_Names(label), m_Offsets(label), m_Values(label), m_Flags(label), m_Owner(nullptr)
    {
        // Type t owns the indices from entry t up to, but not including, entry t + 1; the extra
        // last entry is the property count.
        std::fill(m_TypeRanges, m_TypeRanges + kTypeCount + 1, 0);
    }

    // The copy starts without an owner, whereas CopyFrom takes over the source's.
    PropertySheet::PropertySheet(MemLabelId label, const PropertySheet& source)
        : ThreadSharedObject(label), m_Names(label), m_Offsets(label), m_Values(label), m_Flags(label), m_Owner(nullptr)
    {
        std::copy(source.m_TypeRanges, source.m_TypeRanges + kTypeCount + 1, m_TypeRanges);
        m_Names.assign(source.m_Names.begin(), source.m_Names.end());
        m_Offsets.assign(source.m_Offsets.begin(), source.m_Offsets.end());
        m_Values.assign(source.m_Values.begin(), source.m_Values.end());
        m_Flags.assign(source.m_Flags.begin(), source.m_Flags.end());
        CopyEnvironmentsFromSource();
    }

    PropertySheet::~PropertySheet()
    {
        DeleteEnvironments();
    }

    void PropertySheet::CopyFrom(const PropertySheet& source)
    {
        // Copying onto itself would delete the environments and then find only null pointers to
        // copy.
        if (&source == this)
            return;
        // Must come first: finding the old environments needs the ranges, offsets and pointers
        // that the copies below overwrite.
        DeleteEnvironments();
        std::copy(source.m_TypeRanges, source.m_TypeRanges + kTypeCount + 1, m_TypeRanges);
        m_Names.assign(source.m_Names.begin(), source.m_Names.end());
        m_Offsets.assign(source.m_Offsets.begin(), source.m_Offsets.end());
        m_Values.assign(source.m_Values.begin(), source.m_Values.end());
        m_Flags.assign(source.m_Flags.begin(), source.m_Flags.end());
        m_Owner = source.m_Owner;
        CopyEnvironmentsFromSource();
    }

    // The texture properties' environments, just copied as bytes, still point to
    // the source's: each gets its own copy, owned by this sheet.
    void PropertySheet::CopyEnvironmentsFromSource()
    {
        for (int i = GetTypeBegin(kTexture); i < GetTypeEnd(kTexture); ++i)
        {
            if (m_Offsets[i] < 0)
                continue;
            TextureProperty* property = GetValueAt<TextureProperty>(m_Offsets[i]);
            if (!property->texEnv)
                continue;
            // The right-hand side still reads the source's environment through the copied pointer;
            // replacing that pointer keeps two sheets from deleting the same object.
            property->texEnv = VEZOD_NEW(TexEnv, GetMemoryLabel())(*property->texEnv);
            property->texEnv->m_Owner = this;
        }
    }

    void PropertySheet::DeleteEnvironments()
    {
        for (int i = GetTypeBegin(kTexture); i < GetTypeEnd(kTexture); ++i)
        {
            if (m_Offsets[i] < 0)
                continue;
            TextureProperty* property = GetValueAt<TextureProperty>(m_Offsets[i]);
            VezodDelete(property->texEnv, GetMemoryLabel());
            property->texEnv = nullptr;
        }
    }

    void* PropertySheet::AddNewProperty(FastPropertyName name, PropertyType type, int size, int alignment)
    {
        // The entry goes at the end of its type's range and every later bound moves up. With two
        // floats and one vector the bounds are 0, 2, 3, 3, 3, 3; adding a float uses index 2 and
        // gives 0, 3, 4, 4, 4, 4. The vector's index is now 3, so indices, unlike offsets, do not
        // survive an add.
        const int index = m_TypeRanges[type + 1];
        for (int t = type + 1; t <= kTypeCount; ++t)
            ++m_TypeRanges[t];
        // Rounds the buffer's end up to the alignment, which must be a power of two: with 20 bytes
        // used and alignment 8, (20 + 7) & ~7 is 24, and bytes 20 to 23 stay as padding.
        const int offset = static_cast<int>((m_Values.size() + alignment - 1) & ~static_cast<size_t>(alignment - 1));
        InsertAt(m_Names, index, name);
        InsertAt(m_Offsets, index, static_cast<int32_t>(offset));
        InsertAt(m_Flags, index, static_cast<uint8_t>(0));
        m_Values.resize_uninitialized(offset + size);
        return m_Values.data() + offset;
    }

    // Walks the ranges in type order, so a name held as both float and texture gives the float's
    // index. Unlike FindValueOffset, it does not skip negative offsets.
    int PropertySheet::FindPropertyIndex(FastPropertyName name) const
    {
        for (int i = 0; i < GetPropertyCount(); ++i)
        {
            if (m_Names[i] == name)
                return i;
        }
        return -1;
    }

    // The lookup covers one type, so a name may exist as a float and a vector side by side. For a
    // new name the value must not point into this sheet's own buffer, which the add may move
    // before the copy reads it.
    void* PropertySheet::SetValue(PropertyType type, FastPropertyName name, const void* value, int size, int alignment)
    {
        const int offset = FindValueOffset(type, name);
        void* storage = offset >= 0 ? m_Values.data() + offset : AddNewProperty(name, type, size, alignment);
        memcpy(storage, value, size);
        return storage;
    }

    float* PropertySheet::SetFloat(FastPropertyName name, float value)
    {
        return static_cast<float*>(SetValue(kFloat, name, &value, sizeof(value), 4));
    }

    Vector4f* PropertySheet::SetVector(FastPropertyName name, const Vector4f& value)
    {
        return static_cast<Vector4f*>(SetValue(kVector, name, &value, sizeof(value), 4));
    }

    Matrix4x4f* PropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
    {
        return static_cast<Matrix4x4f*>(SetValue(kMatrix, name, &value, sizeof(value), 4));
    }

    ComputeBufferID* PropertySheet::SetComputeBuffer(FastPropertyName name, ComputeBufferID value)
    {
        return static_cast<ComputeBufferID*>(SetValue(kComputeBuffer, name, &value, sizeof(value), 4));
    }

    // An existing vector of that name is overwritten, so a "_ST" vector set before its texture
    // property exists is reset when the property is added.
    int PropertySheet::CreateTextureAuxProperty(const char* name, const Vector4f& value)
    {
        FastPropertyName auxName;
        auxName.Init(name);
        SetVector(auxName, value);
        // The flag needs an index, which SetVector does not give; this test matches
        // FindValueOffset's, so it picks the same entry.
        for (int i = GetTypeBegin(kVector); i < GetTypeEnd(kVector); ++i)
        {
            if (m_Names[i] == auxName && m_Offsets[i] >= 0)
            {
                m_Flags[i] |= kTextureAux;
                return m_Offsets[i];
            }
        }
        return -1;
    }

    PropertySheet::TextureProperty* PropertySheet::AddTextureFromInfo(FastPropertyName name, const TextureProperty& info)
    {
        // Completed in a local copy and stored last, because each auxiliary vector may be a new
        // property and move the buffer. Only the environment is kept from the info; its three
        // offsets are replaced.
        TextureProperty property = info;
        if (property.texEnv)
            property.texEnv->m_Owner = this;
        const std::string base = name.GetName();
        property.scaleOffsetValue = CreateTextureAuxProperty((base + "_ST").c_str(), kInitialScaleOffset);
        property.texelSizeValue = CreateTextureAuxProperty((base + "_TexelSize").c_str(), kInitialTexelSize);
        property.hdrValue = CreateTextureAuxProperty((base + "_HDR").c_str(), GetPlainTextureDecodeValues());
        void* storage = AddNewProperty(name, kTexture, sizeof(TextureProperty), alignof(TextureProperty));
        memcpy(storage, &property, sizeof(property));
        return static_cast<TextureProperty*>(storage);
    }

    PropertySheet::TextureProperty* PropertySheet::GetOrCreateTextureProperty(FastPropertyName name)
    {
        const int offset = FindValueOffset(kTexture, name);
        if (offset >= 0)
            return GetValueAt<TextureProperty>(offset);
        TextureProperty property;
        property.texEnv = VEZOD_NEW(TexEnv, GetMemoryLabel())();
        property.texEnv->m_Dimension = kTexDimNone;
        property.texEnv->m_RequiredDimension = kTexDimAny;
        property.scaleOffsetValue = property.texelSizeValue = property.hdrValue = -1;
        return AddTextureFromInfo(name, property);
    }

    void PropertySheet::WriteScaleOffset(const TextureProperty& property)
    {
        if (property.scaleOffsetValue >= 0 && property.texEnv)
            *GetValueAt<Vector4f>(property.scaleOffsetValue) = property.texEnv->GetShaderScaleOffset();
    }

    void PropertySheet::SetRectTextureID(FastPropertyName name, TextureID texture, int width, int height, float texelWidth, float texelHeight,
                                         float uvScaleX, float uvScaleY)
    {
        TextureProperty* property = GetOrCreateTextureProperty(name);
        // Reading the offsets before any write: nothing below adds a property, but
        // the texture property's own address must not be held across an add.
        const TextureProperty copy = *property;
        // Stays at 1, 1, 1, 1 when unbinding, where the size and UV scale arguments go unused. A
        // 200 x 100 target with texel sizes 0.005 and 0.01 gives 0.005, 0.01, 200, 100.
        Vector4f texelSize = kInitialTexelSize;
        if (texture.IsValid())
        {
            copy.texEnv->SetTextureInfo(texture, kTexDim2D, nullptr, copy.scaleOffsetValue);
            copy.texEnv->TextureUVScaleChanged(uvScaleX, uvScaleY);
            texelSize = Vector4f(texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height));
        }
        else
            copy.texEnv->SetTextureInfo(TextureID(), kTexDimNone, nullptr, copy.scaleOffsetValue);
        if (copy.texelSizeValue >= 0)
            *GetValueAt<Vector4f>(copy.texelSizeValue) = texelSize;
        // Has to follow the environment calls above, since it reads the scale and offset back from
        // the environment.
        WriteScaleOffset(copy);
        if (copy.hdrValue >= 0)
            *GetValueAt<Vector4f>(copy.hdrValue) = GetPlainTextureDecodeValues();
    }

    void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
    {
        const TextureProperty property = *GetOrCreateTextureProperty(name);
        property.texEnv->SetTextureOffset(x, y);
        if (property.scaleOffsetValue >= 0)
        {
            Vector4f& value = *GetValueAt<Vector4f>(property.scaleOffsetValue);
            value.z = x;
            value.w = y;
        }
    }

    void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
    {
        const TextureProperty property = *GetOrCreateTextureProperty(name);
        property.texEnv->SetTextureScale(x, y);
        if (property.scaleOffsetValue >= 0)
        {
            Vector4f& value = *GetValueAt<Vector4f>(property.scaleOffsetValue);
            // The environment gets the plain scale, the shader's vector the scale times the UV
            // scale: 2 with m_UVScaleX at 0.5 is written as 1.
            value.x = x * property.texEnv->m_UVScaleX;
            value.y = y * property.texEnv->m_UVScaleY;
        }
    }

    void PropertySheet::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value)
    {
        // Checked before the lookup, so a component out of range does not create a texture
        // property.
        if (component < 0 || component > 3)
            return;
        const TextureProperty property = *GetOrCreateTextureProperty(name);
        property.texEnv->SetTextureScaleAndOffsetIndexed(component, value);
        if (property.scaleOffsetValue >= 0)
        {
            // Offsets take no UV scale: value 3 with m_UVScaleY at 0.5 writes 1.5 for component 1,
            // but 3 for component 3.
            const float uvScale = component == 0 ? property.texEnv->m_UVScaleX : (component == 1 ? property.texEnv->m_UVScaleY : 1.0f);
            (*GetValueAt<Vector4f>(property.scaleOffsetValue))[component] = value * uvScale;
        }
    }

    void PropertySheet::LerpProperties(const PropertySheet& from, const PropertySheet& to, float t)
    {
        // Writing into `from` itself finds every name in place and adds nothing,
        // so the indices into `from` stay valid.
        const struct
        {
            PropertyType type;
            int components;
        } kBlended[] = {{kFloat, 1}, {kVector, 4}};
        for (const auto& blended : kBlended)
        {
            const int bytes = blended.components * static_cast<int>(sizeof(float));
            // Names found only in `to` are not visited. The vector range includes the textures'
            // auxiliary vectors, so they are blended too.
            for (int i = from.GetTypeBegin(blended.type); i < from.GetTypeEnd(blended.type); ++i)
            {
                if (from.m_Offsets[i] < 0)
                    continue;
                const FastPropertyName name = from.m_Names[i];
                float a[4], b[4] = {0, 0, 0, 0}, value[4];
                memcpy(a, from.GetValueAt<float>(from.m_Offsets[i]), bytes);
                const int other = to.FindValueOffset(blended.type, name);
                if (other >= 0)
                    memcpy(b, to.GetValueAt<float>(other), bytes);
                // t is not clamped. With t = 0.25, 2 in `from` and 6 in `to` give 1.5 + 1.5 = 3;
                // if `to` lacks the name the result is 1.5.
                for (int c = 0; c < blended.components; ++c)
                    value[c] = b[c] * t + a[c] * (1.0f - t);
                SetValue(blended.type, name, value, bytes, 4);
            }
        }
    }

    size_t PropertySheet::GetMemoryUsage() const
    {
        // Counts array sizes, not reserved capacity, and leaves out the texture environments: a
        // sheet with one float gives 100 + 4 + 4 + 4 + 1 = 113.
        return 100 + m_Names.size() * 4 + m_Offsets.size() * 4 + m_Values.size() + m_Flags.size();
    }
}

/*
 * Moves property values between a material's saved maps and a runtime property sheet. Filling from
 * defaults or from another saved sheet adds missing names and leaves present ones alone, while
 * assigning goes the other way and overwrites the values the runtime sheet declares. Runtime
 * values are reached through offsets, where a negative offset means that the property has no
 * storage.
 */
#include "Runtime/Shading/VezodPropertySheet.h"

#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"

namespace
{
    using Rizuzev::PropertySheet;

}

bool IsLinearisedProperty(const Rizuzev::PropertySheet& sheet, int index)
{
    return (sheet.GetPropertyFlags(index) & Rizuzev::PropertySheet::kGammaSpace) != 0 && GetActiveColorSpace() == kLinearColorSpace;
}

int FindPropertyWithValue(const Rizuzev::PropertySheet& sheet, Rizuzev::PropertySheet::PropertyType type, Rizuzev::FastPropertyName name)
{
    // The properties of one type fill a half-open index range, so a type without properties falls
    // straight through to -1. A name match without a value slot does not end the search.
    for (int i = sheet.GetTypeBegin(type); i < sheet.GetTypeEnd(type); ++i)
    {
        if (sheet.GetPropertyName(i) == name && sheet.GetValueOffset(i) >= 0)
            return i;
    }
    return -1;
}

bool VezodPropertySheet::AddNewRizuzevProps(const Rizuzev::PropertySheet& defaults)
{
    bool added = false;
    for (int i = defaults.GetTypeBegin(PropertySheet::kFloat); i < defaults.GetTypeEnd(PropertySheet::kFloat); ++i)
    {
        const int offset = defaults.GetValueOffset(i);
        // insert leaves an existing key alone and reports that in second: a saved 0.5 survives a
        // default of 1 and does not count as added.
        if (offset >= 0)
            added |= m_Floats.insert(std::make_pair(defaults.GetPropertyName(i), *defaults.GetValueAt<float>(offset))).second;
    }
    for (int i = defaults.GetTypeBegin(PropertySheet::kVector); i < defaults.GetTypeEnd(PropertySheet::kVector); ++i)
    {
        const int offset = defaults.GetValueOffset(i);
        if (offset < 0 || (defaults.GetPropertyFlags(i) & PropertySheet::kTextureAux) != 0)
            continue;
        const Vector4f& v = *defaults.GetValueAt<Vector4f>(offset);
        added |= m_Colors.insert(std::make_pair(defaults.GetPropertyName(i), ColorRGBAf(v.x, v.y, v.z, v.w))).second;
    }
    for (int i = defaults.GetTypeBegin(PropertySheet::kTexture); i < defaults.GetTypeEnd(PropertySheet::kTexture); ++i)
    {
        const Rizuzev::FastPropertyName name = defaults.GetPropertyName(i);
        if (m_TexEnvs.count(name) != 0)
            continue;
        // Starts with scale 1, offset 0 and no texture, and is stored like that when the default
        // has no value slot or no environment. The default's texture itself is not copied, just
        // its placement.
        VezodTexEnv texEnv;
        const int offset = defaults.GetValueOffset(i);
        if (offset >= 0)
        {
            const PropertySheet::TextureProperty& texture = *defaults.GetValueAt<PropertySheet::TextureProperty>(offset);
            if (texture.texEnv != nullptr)
            {
                const Vector4f& so = texture.texEnv->m_ScaleOffset;
                texEnv.m_Scale = Vector2f(so.x, so.y);
                texEnv.m_Offset = Vector2f(so.z, so.w);
            }
        }
        m_TexEnvs.insert(std::make_pair(name, texEnv));
        added = true;
    }
    return added;
}

void VezodPropertySheet::AssignDefinedPropertiesTo(Rizuzev::PropertySheet& sheet) const
{
    for (const auto& entry : m_Floats)
    {
        // A saved value the sheet does not declare is skipped, not dropped: it stays in this map
        // for a later sheet that has it.
        const int index = FindPropertyWithValue(sheet, PropertySheet::kFloat, entry.first);
        if (index < 0)
            continue;
        *sheet.GetValueAt<float>(sheet.GetValueOffset(index)) = IsLinearisedProperty(sheet, index) ? GammaToLinearSpace(entry.second) : entry.second;
    }
    for (const auto& entry : m_Colors)
    {
        const int index = FindPropertyWithValue(sheet, PropertySheet::kVector, entry.first);
        if (index < 0)
            continue;
        ColorRGBAf c = entry.second;
        // Alpha is not a colour intensity, so it goes over unconverted.
        if (IsLinearisedProperty(sheet, index))
            c = ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
        *sheet.GetValueAt<Vector4f>(sheet.GetValueOffset(index)) = Vector4f(c.r, c.g, c.b, c.a);
    }
    for (const auto& entry : m_TexEnvs)
    {
        const int index = FindPropertyWithValue(sheet, PropertySheet::kTexture, entry.first);
        if (index < 0)
            continue;
        // A reference that resolves to nothing is still passed on as null, together with its scale
        // and offset.
        const Texture* texture = entry.second.m_Texture;
        sheet.SetTextureWithPlacement(entry.first, texture, entry.second.m_Scale, entry.second.m_Offset);
    }
}

bool VezodPropertySheet::AddNewSerializedProps(const VezodPropertySheet& other)
{
    bool added = false;
    // Into an empty sheet this makes a full copy, which is how the billboard batch materials take
    // over their source's values.
    for (const auto& entry : other.m_Floats)
        added |= m_Floats.insert(entry).second;
    for (const auto& entry : other.m_Colors)
        added |= m_Colors.insert(entry).second;
    for (const auto& entry : other.m_TexEnvs)
        added |= m_TexEnvs.insert(entry).second;
    return added;
}

/*
 * Keeps a shader's variants in one sorted array, with operator< as the order that insertion,
 * removal and look-up share. Code that fills the array directly has to call Normalize before using
 * the other methods, because their binary searches rely on sorted, unique entries. A separate
 * helper turns keyword names into a keyword set.
 */
#include "Runtime/Shading/ShaderVariantSet.h"

#include <algorithm>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"

bool ShaderVariantInfo::operator<(const ShaderVariantInfo& other) const
{
    if (passType != other.passType)
        return passType < other.passType;
    // The highest differing word decides: 1 in word 3 with zeros below sorts after 0 in word 3
    // with 9 in word 0.
    for (int word = ShaderKeywordSet::kWordCount - 1; word >= 0; --word)
    {
        const uint32_t a = keywords.GetWord(word), b = other.keywords.GetWord(word);
        if (a != b)
            return a < b;
    }
    return false;
}

bool ShaderVariantSet::Insert(const ShaderVariantInfo& variant)
{
    auto at = std::lower_bound(m_Variants.begin(), m_Variants.end(), variant);
    if (at != m_Variants.end() && *at == variant)
        return false;
    m_Variants.insert(at, variant);
    return true;
}

bool ShaderVariantSet::Remove(const ShaderVariantInfo& variant)
{
    auto at = std::lower_bound(m_Variants.begin(), m_Variants.end(), variant);
    // For an absent variant the search lands on the next larger one, which must not be erased.
    if (at == m_Variants.end() || *at != variant)
        return false;
    m_Variants.erase(at);
    return true;
}

bool ShaderVariantSet::Contains(const ShaderVariantInfo& variant) const
{
    return std::binary_search(m_Variants.begin(), m_Variants.end(), variant);
}

void ShaderVariantSet::Normalize()
{
    std::sort(m_Variants.begin(), m_Variants.end());
    // std::unique drops neighbouring duplicates only, so the sort has to come first.
    m_Variants.erase(std::unique(m_Variants.begin(), m_Variants.end()), m_Variants.end());
}

ShaderKeywordSet KeywordNamesToSet(const std::vector<std::string>& names)
{
    ShaderKeywordSet set;
    for (const std::string& name : names)
    {
        const size_t first = name.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        const size_t last = name.find_last_not_of(" \t");
        set.Enable(keywords::Create(name.substr(first, last - first + 1).c_str()));
    }
    return set;
}

// The variants a shader variant collection lists for one shader: each a pass
// type and a keyword set, kept as a sorted array without duplicates so that
// look-ups are binary searches.
//
// Order: by pass type (signed), then by the keyword set read as a 128-bit
// unsigned number whose fourth word is the most significant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"

struct ShaderVariantInfo
{
    ShaderKeywordSet keywords;
    int32_t passType = 0;

    bool operator==(const ShaderVariantInfo& other) const { return passType == other.passType && keywords == other.keywords; }
    bool operator!=(const ShaderVariantInfo& other) const { return !(*this == other); }
    bool operator<(const ShaderVariantInfo& other) const;
};
static_assert(sizeof(ShaderVariantInfo) == 20, "a variant is a keyword set and a pass type");

// Pass types 0 to 11 (the pass light modes); anything else names no pass.
constexpr int kShaderVariantPassTypeCount = 12;
inline bool IsValidVariantPassType(int passType)
{
    return passType >= 0 && passType < kShaderVariantPassTypeCount;
}

class ShaderVariantSet
{
public:
    // True when the variant was not there before.
    bool Insert(const ShaderVariantInfo& variant);
    // True when the variant was there.
    bool Remove(const ShaderVariantInfo& variant);
    bool Contains(const ShaderVariantInfo& variant) const;

    size_t size() const { return m_Variants.size(); }
    bool empty() const { return m_Variants.empty(); }
    const std::vector<ShaderVariantInfo>& Variants() const { return m_Variants; }
    void clear() { m_Variants.clear(); }

    // What a reader fills in stored order; Normalize then sorts and drops
    // duplicates, since a file may hold them in any order.
    std::vector<ShaderVariantInfo>& StoredVariants() { return m_Variants; }
    void Normalize();

private:
    std::vector<ShaderVariantInfo> m_Variants;
};

// The keyword set of a list of names: each trimmed of spaces and tabs at both
// ends, blank ones skipped, unknown ones registered.
ShaderKeywordSet KeywordNamesToSet(const std::vector<std::string>& names);

// Sets of shader keywords: which keyword-selected variants of a shader's
// programs are wanted. A set is 128 bits, keyword index i being bit (i mod 32)
// of word (i div 32), and is copied by value everywhere (pass contexts, cache
// keys, per-draw state), so it holds no pointer and allocates nothing.
//
// The keywords below are registered first, in this order, so their indices are
// fixed and code that sets them (light types, fog, shadows, LOD fade) can use
// the index directly. The registry that names the others, and the conversions
// and matching of sets, are in ShaderKeywords.h.
#pragma once

#include <cstdint>
#include <cstring>

namespace keywords
{
    enum BuiltinKeyword : int
    {
        kSpot = 0,
        kDirectional = 1,
        kDirectionalCookie = 2,
        kPoint = 3,
        kPointCookie = 4,
        kShadowsOff = 5,
        kShadowsDepth = 6,
        kShadowsScreen = 7,
        kShadowsCube = 8,
        kShadowsSoft = 9,
        kShadowsSplitSpheres = 10,
        kShadowsNative = 11,
        kShadowsSingleCascade = 12,
        kLightmapOff = 13,
        kLightmapOn = 14,
        kDirLightmapOff = 15,
        kDirLightmapCombined = 16,
        kDirLightmapSeparate = 17,
        kDynamicLightmapOff = 18,
        kDynamicLightmapOn = 19,
        kFogLinear = 20,
        kFogExp = 21,
        kFogExp2 = 22,
        kEmission = 23,
        kVertexLightOn = 24,
        kSoftParticlesOn = 25,
        kHDRLightPrepassOn = 26,
        kEnableLODFade = 27,
        kHDROn = 28,
        kLODFadePercentage = 29,
        kLODFadeCrossfade = 30,
        kBuiltinKeywordCount = 31
    };

    constexpr int kMaxShaderKeywords = 128;
}

class ShaderKeywordSet
{
public:
    static constexpr int kWordCount = keywords::kMaxShaderKeywords / 32;

    ShaderKeywordSet() : m_Words() {}

    // Indices outside 0-127 are ignored (a test answers false).
    void Enable(int index)
    {
        if (IsValidIndex(index))
            m_Words[index >> 5] |= 1u << (index & 31);
    }
    void Disable(int index)
    {
        if (IsValidIndex(index))
            m_Words[index >> 5] &= ~(1u << (index & 31));
    }
    bool IsEnabled(int index) const { return IsValidIndex(index) && (m_Words[index >> 5] & (1u << (index & 31))) != 0; }
    void Reset()
    {
        for (uint32_t& word : m_Words)
            word = 0;
    }
    int Count() const
    {
        int count = 0;
        for (uint32_t word : m_Words)
            count += __builtin_popcount(word);
        return count;
    }
    uint32_t GetWord(int word) const { return m_Words[word]; }
    // Every keyword of either set.
    ShaderKeywordSet& operator|=(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < kWordCount; ++i)
            m_Words[i] |= other.m_Words[i];
        return *this;
    }

    // Two 64-bit halves and no early exit: every pass application compares
    // sets, and a word-by-word loop with a branch per word costs more.
    bool operator==(const ShaderKeywordSet& other) const
    {
        uint64_t a[2], b[2];
        std::memcpy(a, m_Words, sizeof(a));
        std::memcpy(b, other.m_Words, sizeof(b));
        return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }

private:
    static bool IsValidIndex(int index) { return index >= 0 && index < keywords::kMaxShaderKeywords; }

    uint32_t m_Words[kWordCount];
};
static_assert(sizeof(ShaderKeywordSet) == 16, "a keyword set is four 32-bit words");

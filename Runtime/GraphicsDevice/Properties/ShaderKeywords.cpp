/*
 * Maps keyword names to the bit indices used in ShaderKeywordSet, and converts, joins and scores
 * such sets. The registry is built on first use, built-in names first, and a new name takes the
 * next free index until all 128 are used. Functions ending in Locked expect the caller to hold
 * KeywordsLock; the public ones take it themselves. Scoring and joining work on their arguments
 * alone and need no lock.
 */
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace keywords
{
    namespace
    {
        // Compares the characters, not the addresses, so a caller's temporary string finds the
        // registry's copy.
        struct smaller_cstring
        {
            bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
        };
        // Keys are the registry's own copies (kMemShader).
        typedef std::map<const char*, int, smaller_cstring> KeywordMap;

        // A name's position becomes its index, so the order must match BuiltinKeyword: "FOG_EXP"
        // stands at 21, the value of kFogExp. A missing name would leave a null pointer at the
        // end, which strcmp cannot take.
        const char* const kBuiltinNames[kBuiltinKeywordCount] = {
            "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH", "SHADOWS_SCREEN",
            "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_OFF", "LIGHTMAP_ON",
            "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED", "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON", "FOG_LINEAR", "FOG_EXP",
            "FOG_EXP2", "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON", "ENABLE_LOD_FADE", "VEZOD_HDR_ON",
            "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE"};

        // The main thread and the loading thread (variant collections read
        // asynchronously) both register: one lock guards the map. It outlives
        // static destruction.
        struct KeywordsLockTag;
        Mutex& KeywordsLock() { return ImmortalMutex<KeywordsLockTag>(); }
        KeywordMap* s_Keywords = nullptr;   // guarded by KeywordsLock

        // The index of the name, registering it when there is room; when there is
        // none, kInvalidKeyword and the message to log (built here, logged by the
        // caller once the lock is released).
        int RegisterLocked(KeywordMap& registry, const char* name, std::string* overflow)
        {
            // Looked up before the room check, so known names still resolve when the registry is
            // full.
            auto found = registry.find(name);
            if (found != registry.end())
                return found->second;
            if (static_cast<int>(registry.size()) >= kMaxShaderKeywords)
            {
                if (overflow)
                {
                    *overflow = Format(
                        "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to delete some shaders or make "
                        "them use less keywords.\nKeywords used in project now:",
                        kMaxShaderKeywords, name);
                    // Walks the map, so the message has to be built while the lock is held.
                    for (const auto& entry : registry)
                    {
                        *overflow += ' ';
                        *overflow += entry.first;
                    }
                }
                return kInvalidKeyword;
            }
            const size_t length = strlen(name) + 1;
            // The map stores only the pointer, and callers such as StringToKeywordSet pass a
            // temporary string, so the key needs its own copy, terminator included.
            char* copy = static_cast<char*>(VEZOD_MALLOC(kMemShader, length));
            memcpy(copy, name, length);
            // The size serves as the next free index because entries are not removed one by one.
            // After the 31 built-ins the first new keyword gets 31 and the last possible one 127.
            const int index = static_cast<int>(registry.size());
            registry.emplace(copy, index);
            return index;
        }

        KeywordMap& KeywordsLocked()
        {
            if (!s_Keywords)
            {
                s_Keywords = VEZOD_NEW(KeywordMap, kMemShader)();
                // Runs before any other name can be registered, which fixes the built-in indices.
                // No message is needed, as 31 names fit in 128 places.
                for (const char* name : kBuiltinNames)
                    RegisterLocked(*s_Keywords, name, nullptr);
            }
            return *s_Keywords;
        }

        // The builds target x86 without the population-count instruction, where
        // __builtin_popcount is a library call; variant selection scores every
        // candidate with several counts, so they are done in registers, two
        // words at a time.
        inline int CountBits(uint64_t x)
        {
            // Sums bits in pairs, then in groups of four, then in bytes; the multiplication adds
            // the eight byte counts into the top byte, where the largest total, 64, fits. For
            // binary 1011 the steps give 0110 (1 and 2), then 3.
            x = x - ((x >> 1) & 0x5555555555555555ull);
            x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
            x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
            return static_cast<int>((x * 0x0101010101010101ull) >> 56);
        }

        inline uint64_t WordPair(const ShaderKeywordSet& set, int first)
        {
            // The first word fills the low half, so keyword 40, bit 8 of word 1, becomes bit 40 of
            // the pair starting at word 0.
            return static_cast<uint64_t>(set.GetWord(first)) | static_cast<uint64_t>(set.GetWord(first + 1)) << 32;
        }
    }

    void Initialize()
    {
        AutoLock lock(KeywordsLock());
        KeywordsLocked();
    }

    void Cleanup()
    {
        AutoLock lock(KeywordsLock());
        if (!s_Keywords)
            return;
        // The map does not own its keys' memory, so the strings are freed separately. Names handed
        // out by GetKeywordName are invalid from here on.
        for (const auto& entry : *s_Keywords)
            VEZOD_FREE(kMemShader, const_cast<char*>(entry.first));
        VEZOD_DELETE(s_Keywords, kMemShader);
    }

    int Create(const char* name)
    {
        if (!name)
            return kInvalidKeyword;
        std::string overflow;
        int index;
        {
            AutoLock lock(KeywordsLock());
            index = RegisterLocked(KeywordsLocked(), name, &overflow);
        }
        // Logged outside the lock: a log callback may well ask for keywords.
        if (!overflow.empty())
            LogRepeatingStringWithFlags(overflow.c_str(), kError, 0);
        return index;
    }

    // The map is ordered by name, so an index takes a full scan. The result points to the
    // registry's own string; an unregistered index gives an empty one.
    const char* GetKeywordName(int index)
    {
        AutoLock lock(KeywordsLock());
        for (const auto& entry : KeywordsLocked())
            if (entry.second == index)
                return entry.first;
        return "";
    }

    // Names not yet known are registered on the way. "SPOT  FOG_EXP" with two spaces enables 0,
    // skips the empty piece between the spaces, then enables 21.
    void StringToKeywordSet(const std::string& text, ShaderKeywordSet& set)
    {
        set.Reset();
        size_t start = 0;
        while (start < text.size())
        {
            size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                set.Enable(Create(text.substr(start, end - start).c_str()));
            start = end + 1;
        }
    }

    void KeywordSetToKeywordNames(const ShaderKeywordSet& set, std::vector<std::string>& names)
    {
        names.clear();
        names.reserve(static_cast<size_t>(set.Count()));
        {
            // One walk of the registry names every index.
            const char* byIndex[kMaxShaderKeywords] = {};
            AutoLock lock(KeywordsLock());
            for (const auto& entry : KeywordsLocked())
                byIndex[entry.second] = entry.first;
            // The names are copied while the lock is held, so the result does not depend on the
            // registry's memory. An index without a name still adds an empty string.
            for (int i = 0; i < kMaxShaderKeywords; ++i)
                if (set.IsEnabled(i))
                    names.push_back(byIndex[i] ? byIndex[i] : "");
        }
        // Index order depends on which keyword was registered first; sorting by name makes the
        // text independent of that.
        std::sort(names.begin(), names.end());
    }

    void KeywordSetToString(const ShaderKeywordSet& set, std::string& text)
    {
        std::vector<std::string> names;
        KeywordSetToKeywordNames(set, names);
        KeywordSetToStringDontSort(names, text);
    }

    void KeywordNamesToString(const std::vector<std::string>& names, std::string& text)
    {
        std::vector<std::string> sorted(names);
        std::sort(sorted.begin(), sorted.end());
        KeywordSetToStringDontSort(sorted, text);
    }

    // Each shared keyword adds 1 and each one the candidate has beyond the wanted set costs 16; a
    // wanted keyword it lacks costs nothing. For SPOT, FOG_EXP and SHADOWS_SOFT, a candidate with
    // the first two scores 2, while one with all three plus LIGHTMAP_ON scores 3 - 16 = -13.
    int ComputeKeywordMatch(const ShaderKeywordSet& wanted, const ShaderKeywordSet& candidate)
    {
        int score = 0;
        for (int i = 0; i < ShaderKeywordSet::kWordCount; i += 2)
        {
            const uint64_t want = WordPair(wanted, i);
            const uint64_t have = WordPair(candidate, i);
            score += CountBits(want & have) - 16 * CountBits(have & ~want);
        }
        return score;
    }
}

void KeywordSetToStringDontSort(const std::vector<std::string>& names, std::string& text)
{
    text.clear();
    size_t length = 0;
    for (const std::string& name : names)
        length += name.size() + 1;
    text.reserve(length);
    for (const std::string& name : names)
    {
        // Empty names add no separator: "", "A", "B" gives "A B".
        if (!text.empty() && !name.empty())
            text += ' ';
        text += name;
    }
}

namespace Rizuzev
{
    int FindBestMatchingShaderKeywordSet(const ShaderKeywordSet& wanted, const dynamic_array<ShaderKeywordSet>& candidates,
                                         const dynamic_array<ShaderKeywordSet>* excluded)
    {
        // Below any real score, the lowest being -16 * 128 = -2048, so a candidate with a negative
        // score can still be chosen. The result is -1 only when there are no candidates or all are
        // excluded.
        int bestScore = INT_MIN;
        int best = -1;
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            const int score = keywords::ComputeKeywordMatch(wanted, candidates[i]);
            // On a tie the earlier candidate stays. Testing this first also spares the linear
            // search of the excluded list for candidates that cannot win.
            if (score <= bestScore)
                continue;
            if (excluded && std::find(excluded->begin(), excluded->end(), candidates[i]) != excluded->end())
                continue;
            bestScore = score;
            best = static_cast<int>(i);
        }
        return best;
    }
}

// The shader keyword registry and the conversions and matching of keyword sets.
//
// Every keyword name gets a small index, at most 128 of them: the built-in ones
// first (ShaderKeywordSet.h), then others in the order they are first seen
// (shader variants parsed, material keyword strings read or changed, variant
// collections read, scripts). Names are case-sensitive. Indices stay valid for
// the whole run; files keep keywords as space-separated strings.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywordSet.h"

namespace keywords
{
    // What Create answers for a name that has no index (the registry was full).
    constexpr int kInvalidKeyword = -1;

    // Makes the registry with the built-in keywords; nothing when it exists. The
    // shader runtime's initialiser calls it; first use does too.
    void Initialize();
    // Frees every stored name; a later use starts a fresh registry.
    void Cleanup();

    // The index of a name, registering it when new. With 128 keywords registered a
    // new name gets kInvalidKeyword, and the overflow is logged once per distinct
    // message. Safe on any thread: the loading thread registers the keywords of the
    // variant collections it reads.
    int Create(const char* name);
    // The name of an index; "" when no keyword has it. The text lives as long as
    // the registry. Walks the registry: for display and serialization only.
    const char* GetKeywordName(int index);

    // Clears the set, then enables every keyword of the text, which is split at
    // single spaces (byte 0x20 only); empty pieces are skipped.
    void StringToKeywordSet(const std::string& text, ShaderKeywordSet& set);
    // The names of the set's indices (0 to 127 in order, "" for an index no
    // keyword has), sorted by byte order.
    void KeywordSetToKeywordNames(const ShaderKeywordSet& set, std::vector<std::string>& names);
    // The sorted names joined by single spaces.
    void KeywordSetToString(const ShaderKeywordSet& set, std::string& text);
    // A sorted copy of the names joined by single spaces.
    void KeywordNamesToString(const std::vector<std::string>& names, std::string& text);

    // popcount(wanted & candidate) - 16 * popcount(candidate & ~wanted): every
    // wanted keyword the candidate has adds 1, every unwanted one it has costs 16.
    int ComputeKeywordMatch(const ShaderKeywordSet& wanted, const ShaderKeywordSet& candidate);
}

// The names joined in the given order, one space between non-empty pieces.
void KeywordSetToStringDontSort(const std::vector<std::string>& names, std::string& text);

namespace Rizuzev
{
    // The position of the best-scoring candidate (the earliest on ties) that is
    // not in the excluded list (which may be null); -1 when the list is empty or
    // every candidate is excluded.
    int FindBestMatchingShaderKeywordSet(const ShaderKeywordSet& wanted, const dynamic_array<ShaderKeywordSet>& candidates,
                                         const dynamic_array<ShaderKeywordSet>* excluded);
}

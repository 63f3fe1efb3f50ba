// Walks the key stream of a StreamedClip group by group (see Clip.h), without
// trusting it: a group whose keys would run past the words ends the walk as
// damaged.
#pragma once

#include <cstdint>
#include <cstring>

namespace kinetra
{
namespace animation
{
// Words per group header and per key.
constexpr uint32_t kKeyStreamGroupHeaderWords = 2;
constexpr uint32_t kKeyStreamKeyWords = 5;

struct KeyStreamKey
{
    uint32_t curve;
    float coefficients[4];
};

struct KeyStreamGroup
{
    float time;
    uint32_t keyCount;
    // keyCount keys of kKeyStreamKeyWords words each.
    const uint32_t* keys;

    KeyStreamKey GetKey(uint32_t index) const
    {
        KeyStreamKey key;
        const uint32_t* words = keys + index * kKeyStreamKeyWords;
        key.curve = words[0];
        std::memcpy(key.coefficients, words + 1, sizeof(key.coefficients));
        return key;
    }
};

class KeyStreamReader
{
public:
    KeyStreamReader(const uint32_t* words, uint32_t wordCount) : m_Words(words), m_Count(wordCount), m_Position(0), m_Damaged(false) {}

    // The next group; false at the end of the words or at a group that does not
    // fit them (then IsDamaged).
    bool Next(KeyStreamGroup& group)
    {
        if (m_Damaged || m_Position == m_Count)
            return false;
        const uint64_t left = uint64_t(m_Count) - m_Position;
        if (left < kKeyStreamGroupHeaderWords)
            return Damage();
        std::memcpy(&group.time, m_Words + m_Position, sizeof(float));
        group.keyCount = m_Words[m_Position + 1];
        if (uint64_t(group.keyCount) * kKeyStreamKeyWords > left - kKeyStreamGroupHeaderWords)
            return Damage();
        group.keys = m_Words + m_Position + kKeyStreamGroupHeaderWords;
        m_Position += kKeyStreamGroupHeaderWords + group.keyCount * kKeyStreamKeyWords;
        return true;
    }
    bool IsDamaged() const { return m_Damaged; }
    // Word offset of the next group.
    uint32_t GetPosition() const { return m_Position; }

private:
    bool Damage()
    {
        m_Damaged = true;
        return false;
    }

    const uint32_t* m_Words;
    uint32_t m_Count;
    uint32_t m_Position;
    bool m_Damaged;
};
}  // namespace animation
}  // namespace kinetra

// The 16-byte {pointer, tag} word of the lock-free containers.
//
// A node pointer and a 32-bit change counter (the tag) are replaced together by
// one compare-and-swap, and every successful replacement increments the tag, so a
// thread that read the word before another thread popped and re-pushed the same
// node fails its swap (the ABA hazard). A 64-bit pointer and its tag no longer fit
// in 8 bytes, so the word is 16 bytes, 16-byte aligned, swapped with cmpxchg16b:
// low 8 bytes the pointer, then the 32-bit tag, then 4 bytes of padding that are
// always zero (the swap compares all 16 bytes).
//
// The __sync builtins are used on purpose: with -mcx16 g++ inlines them as
// lock cmpxchg16b, whereas the __atomic family and std::atomic of 16 bytes call
// into libatomic, which may take a lock.
#pragma once

#include <cstdint>

#if !defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
#error "The lock-free containers need a 16-byte compare-and-swap: build with -mcx16."
#endif

typedef unsigned __int128 atomic_word2;

static_assert(sizeof(atomic_word2) == 16, "the {pointer, tag} word is 16 bytes");
static_assert(sizeof(void*) == 8, "the {pointer, tag} layout assumes 64-bit pointers");

inline atomic_word2 MakeTaggedWord(const void* ptr, uint32_t tag)
{
    return atomic_word2(reinterpret_cast<uintptr_t>(ptr)) | (atomic_word2(tag) << 64);
}

inline void* TaggedWordPointer(atomic_word2 word)
{
    return reinterpret_cast<void*>(uintptr_t(uint64_t(word)));
}

inline uint32_t TaggedWordTag(atomic_word2 word)
{
    return uint32_t(word >> 64);
}

// Reads the two halves with two 8-byte loads. The result may be torn (halves of two
// different values); callers only use it as the expected value of a swap, which then
// fails and hands back the real value.
inline atomic_word2 AtomicLoadTaggedWordTorn(const atomic_word2* word)
{
    const uint64_t* halves = reinterpret_cast<const uint64_t*>(word);
    uint64_t low = __atomic_load_n(&halves[0], __ATOMIC_ACQUIRE);
    uint64_t high = __atomic_load_n(&halves[1], __ATOMIC_ACQUIRE);
    return atomic_word2(low) | (atomic_word2(high) << 64);
}

inline void* AtomicLoadTaggedPointer(const atomic_word2* word)
{
    const uint64_t* halves = reinterpret_cast<const uint64_t*>(word);
    return reinterpret_cast<void*>(uintptr_t(__atomic_load_n(&halves[0], __ATOMIC_ACQUIRE)));
}

inline uint32_t AtomicLoadTaggedTag(const atomic_word2* word)
{
    const uint64_t* halves = reinterpret_cast<const uint64_t*>(word);
    return uint32_t(__atomic_load_n(&halves[1], __ATOMIC_ACQUIRE));
}

// An untorn snapshot without a write: the tag, the pointer, then the tag again,
// until both reads of the tag agree. Every change of a {pointer, tag} word that
// other threads may read either moves the tag on or changes the pointer alone
// while the tag stays (a record made anew by its owner), so a pointer read
// between two equal tags belongs with that tag. Unlike the swap below, it
// leaves the cache line shared with the threads that write it.
inline atomic_word2 AtomicLoadTaggedWordConsistent(const atomic_word2* word)
{
    const uint64_t* halves = reinterpret_cast<const uint64_t*>(word);
    uint64_t high = __atomic_load_n(&halves[1], __ATOMIC_ACQUIRE);
    for (;;)
    {
        uint64_t low = __atomic_load_n(&halves[0], __ATOMIC_ACQUIRE);
        uint64_t again = __atomic_load_n(&halves[1], __ATOMIC_ACQUIRE);
        if (again == high)
            return atomic_word2(low) | (atomic_word2(high) << 64);
        high = again;
    }
}

// Stores of one half, for words whose other half the caller knows does not
// change meanwhile: no locked instruction, and a concurrent snapshot sees the
// word before or after, never a mix.
inline void AtomicStoreTaggedPointer(atomic_word2* word, const void* ptr)
{
    uint64_t* halves = reinterpret_cast<uint64_t*>(word);
    __atomic_store_n(&halves[0], uint64_t(reinterpret_cast<uintptr_t>(ptr)), __ATOMIC_RELEASE);
}

inline void AtomicStoreTaggedTag(atomic_word2* word, uint32_t tag)
{
    uint64_t* halves = reinterpret_cast<uint64_t*>(word);
    // The padding above the tag stays zero.
    __atomic_store_n(&halves[1], uint64_t(tag), __ATOMIC_RELEASE);
}

// Full-barrier 16-byte compare-and-swap. On failure `expected` receives the value found.
inline bool AtomicCompareExchangeTaggedWord(atomic_word2* word, atomic_word2& expected, atomic_word2 desired)
{
    atomic_word2 found = __sync_val_compare_and_swap(word, expected, desired);
    if (found == expected)
        return true;
    expected = found;
    return false;
}

// The wait of a thread that lost a swap to another thread. Trying again at
// once would pull the word's cache line away from the winner, which is about
// to swap it again; with several threads each swap then costs as many
// transfers of the line as there are threads. Waiting (longer after each
// further loss) lets one thread run on with the line while the others wait.
class LostRaceBackoff
{
public:
    void Wait()
    {
        for (int i = 0; i < m_Pauses; ++i)
            __builtin_ia32_pause();
        if (m_Pauses < kMaxPauses)
            m_Pauses *= 2;
    }

private:
    static constexpr int kMaxPauses = 128;
    int m_Pauses = 4;
};

// An untorn snapshot: a swap of the value with itself (the memory must be writable).
inline atomic_word2 AtomicLoadTaggedWord(atomic_word2* word)
{
    return __sync_val_compare_and_swap(word, atomic_word2(0), atomic_word2(0));
}

// An untorn store, so that a concurrent snapshot never sees half of it.
inline void AtomicStoreTaggedWord(atomic_word2* word, atomic_word2 value)
{
    atomic_word2 expected = AtomicLoadTaggedWordTorn(word);
    while (!AtomicCompareExchangeTaggedWord(word, expected, value))
    {
    }
}

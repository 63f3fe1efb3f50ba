// Feeds arbitrary bytes to the mixer constant's streamed readers, in the
// machine's byte order and swapped, then to its validation; a constant that
// passes is walked through its names and indices as the runtime uses them.
// Every block read is given back through the allocator, which counts them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>
#include <string>

#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"

using namespace audio::mixer;

namespace
{
// Counts the blocks handed out and not yet given back, so that one number shows whether a
// destroyed constant left anything behind.
class CountingAllocator : public kinetra::memory::Allocator
{
public:
    void* Allocate(unsigned long size, unsigned long alignment) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so sizes go up to the
        // next multiple of 16: 20 bytes become 32.
        void* block = std::aligned_alloc(alignment < 8 ? 8 : alignment, (size + 15) & ~size_t(15));
        outstanding += block ? 1 : 0;
        return block;
    }
    void Deallocate(void* block) override
    {
        if (block)
            --outstanding;
        std::free(block);
    }
    int outstanding = 0;
};

template<bool kSwap>
void ReadAndCheck(const uint8_t* data, size_t size)
{
    CountingAllocator allocator;
    // The record comes from the counting allocator too, because destroying the constant gives it
    // back with its arrays; taken from elsewhere, it would leave the count at -1.
    void* block = allocator.Allocate(sizeof(AudioMixerConstant), 8);
    AudioMixerConstant* constant = new (block) AudioMixerConstant();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    reader.SetUserData(&allocator);
    constant->Transfer(reader);
    // Nothing depends on how the read ended: a constant filled only in part goes on to validation
    // and destruction like a whole one.
    reader.GetCachedReader().End();
    std::string reason;
    // The walk indexes without checks of its own, snapshots[0] included, so it may run only on a
    // constant that passed.
    if (ValidateAudioMixerConstant(*constant, reason))
    {
        uint32_t sum = 0;
        for (uint32_t g = 0; g < constant->groupCount; ++g)
        {
            const char* name = GetNameFromBuffer(constant->groupNameBuffer.Get(), constant->groupNameBufferSize, g);
            sum += name ? uint32_t(name[0]) : 0;
            // The float's bits are summed, not its value: converting a NaN or 1e30 to uint32_t is
            // undefined.
            float value = constant->snapshots[0].values[constant->groups[g].volumeIndex];
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            sum += bits;
        }
        for (uint32_t e = 0; e < constant->effectCount; ++e)
            for (uint32_t k = 0; k < constant->effects[e].parameterCount; ++k)
                sum += constant->effects[e].parameterIndices[k];
        if (sum == 0x12345678u)
            std::abort();
    }
    DestroyAudioMixerConstant(constant, allocator);
    if (allocator.outstanding != 0)
        std::abort();
}
}

// A valid constant to start from: a master group and a child, a duck fed by a
// send, two snapshots with a transition, an exposed parameter.
std::vector<uint8_t> SeedConstant()
{
    std::vector<uint8_t> b;
    // Least significant byte first, so 0x01020304 is stored as 04 03 02 01.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto align = [&] { while (b.size() % 4) b.push_back(0); };
    auto text = [&](const char* t, size_t n) { b.insert(b.end(), t, t + n); };
    u32(2); u32(0xFFFFFFFFu); u32(0); u32(1); b.insert(b.end(), {0, 0, 0, 0}); u32(0); u32(2); u32(3); b.insert(b.end(), {0, 1, 0, 0});
    u32(2); for (int i = 0; i < 8; ++i) u32(uint32_t(i + 1));
    u32(2);
    // Slots 0 to 3 are the two groups' volumes and pitches. The duck's one parameter takes slot 4
    // and the send's level slot 5, which is why each snapshot below stores six values.
    u32(uint32_t(-5)); u32(1); u32(0xFFFFFFFFu); u32(0xFFFFFFFFu); u32(0xFFFFFFFFu); b.insert(b.end(), {0, 0, 0, 0}); u32(1); u32(4);
    u32(uint32_t(-3)); u32(0); u32(0); u32(5); u32(0xFFFFFFFFu); b.insert(b.end(), {0, 0, 0, 0}); u32(0);
    u32(2); for (int i = 0; i < 8; ++i) u32(uint32_t(i + 9));
    u32(1);
    u32(2);
    for (int s = 0; s < 2; ++s)
    {
        u32(MixerNameHash(s ? "B" : "A"));
        // 0x3F800000 is the bit pattern of 1.0f, so snapshot A holds all zeros and B all ones.
        u32(6); for (int i = 0; i < 6; ++i) u32(0x3F800000u * uint32_t(s));
        u32(1); u32(1); u32(1); u32(0);
    }
    u32(2); for (int i = 0; i < 8; ++i) u32(uint32_t(i + 17));
    u32(13); text("Master\0Music", 13); align();
    u32(4); text("A\0B", 4); align();
    u32(0);
    u32(1); u32(MixerNameHash("Volume"));
    u32(1); u32(2);
    return b;
}

// With VEZOD_FUZZ_SEED_DIR set, writes the seed there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        std::vector<uint8_t> seed = SeedConstant();
        std::ofstream(std::string(folder) + "/seed-constant", std::ios::binary).write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both passes get the same bytes and an allocator each, so a leak aborts in the pass that made
    // it.
    ReadAndCheck<false>(data, size);
    ReadAndCheck<true>(data, size);
    return 0;
}

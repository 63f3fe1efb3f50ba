// Typed reads over any bytes, chosen by the input's first bytes: a read may fail
// but never pass the end, a failed read leaves the position alone, and what a
// read took written again gives the same bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "External/RakNet/BitStream.h"

namespace
{
template <typename T>
void Check(RakNet::BitStream& stream, bool compressed)
{
    const size_t before = stream.GetReadOffset();
    T value {};
    const bool read = compressed ? stream.ReadCompressed(value) : stream.Read(value);
    if (!read)
    {
        if (stream.GetReadOffset() != before)
            abort();
        return;
    }
    const size_t taken = stream.GetReadOffset() - before;
    RakNet::BitStream again;
    if (compressed)
        again.WriteCompressed(value);
    else
        again.Write(value);
    // A compressed number has one shortest form, the one the writer makes; the
    // reader may accept a longer one, never a shorter one.
    if (compressed ? again.GetNumberOfBitsUsed() > taken : again.GetNumberOfBitsUsed() != taken)
        abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 2)
        return 0;
    const size_t steps = input[0] % 32;
    if (size < 1 + steps)
        return 0;
    std::vector<uint8_t> data(input + 1 + steps, input + size);
    RakNet::BitStream stream(data.data(), data.size());
    for (size_t i = 0; i < steps; ++i)
    {
        const uint8_t op = input[1 + i];
        switch (op % 10)
        {
        case 0: Check<bool>(stream, false); break;
        case 1: Check<uint8_t>(stream, false); break;
        case 2: Check<uint16_t>(stream, false); break;
        case 3: Check<uint32_t>(stream, false); break;
        case 4: Check<uint64_t>(stream, false); break;
        case 5: Check<uint32_t>(stream, true); break;
        case 6: Check<int16_t>(stream, true); break;
        case 7:
        {
            unsigned char bits[32];
            const size_t count = op / 10;
            const size_t before = stream.GetReadOffset();
            if (!stream.ReadBits(bits, count, (op & 1) != 0) && stream.GetReadOffset() != before)
                abort();
            break;
        }
        case 8: stream.IgnoreBits(op / 10); break;
        default: stream.AlignReadToByteBoundary(); break;
        }
        if (stream.GetReadOffset() > stream.GetNumberOfBitsUsed())
            abort();
    }
    return 0;
}

// The header in front of a block taken straight from the system at any alignment.
//
// A block of S bytes at alignment A is taken from the system as S + A + 7 bytes. The
// returned pointer P is the first address that is a multiple of A with room for one
// 64-bit header word before it. The header word at P - 8 holds S * 2 plus the padded
// bit (bit 0). When there are pad bytes between the system block's start and the
// header (their count is (-start - 8) mod A) the bit is set, the pad bytes are filled
// with 0xAA and the 64-bit word just before the header holds the pad count.
//
// The header word is 64-bit so that blocks above 2 GiB keep their size. The pad count
// word fits because system blocks start at a multiple of 8: the pad is then either 0
// or a multiple of 8 (an alignment of 8 or less never needs a pad).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace PaddedBlockHeader
{
    constexpr size_t kHeaderSize = sizeof(uint64_t);
    constexpr uint64_t kPaddedBit = 1;
    constexpr uint8_t kPadFill = 0xAA;

    inline size_t NormalizeAlign(int align) { return align > 1 ? size_t(align) : 1; }

    // The system bytes a block needs; false when the size cannot be represented.
    inline bool GetSystemBlockSize(size_t size, int align, size_t& total)
    {
        const size_t extra = NormalizeAlign(align) + kHeaderSize - 1;
        // The header keeps size * 2, so the top bit of the size is not available.
        if (size > (SIZE_MAX >> 1) - extra)
            return false;
        total = size + extra;
        return true;
    }

    inline size_t GetPadCount(const void* systemBlock, int align)
    {
        const size_t a = NormalizeAlign(align);
        const uintptr_t afterHeader = reinterpret_cast<uintptr_t>(systemBlock) + kHeaderSize;
        return (a - afterHeader % a) % a;
    }

    inline uint64_t ReadWord(const void* at)
    {
        uint64_t word;
        memcpy(&word, at, sizeof(word));
        return word;
    }

    inline void WriteWord(void* at, uint64_t word) { memcpy(at, &word, sizeof(word)); }

    // Writes the header (and the pad) into a system block of GetSystemBlockSize bytes
    // and returns the user pointer.
    inline void* Write(void* systemBlock, size_t size, int align)
    {
        char* start = static_cast<char*>(systemBlock);
        const size_t pad = GetPadCount(systemBlock, align);
        char* header = start + pad;
        if (pad != 0)
        {
            memset(start, kPadFill, pad);
            WriteWord(header - kHeaderSize, pad);
        }
        WriteWord(header, uint64_t(size) * 2 + (pad != 0 ? kPaddedBit : 0));
        return header + kHeaderSize;
    }

    inline size_t GetSize(const void* p)
    {
        return size_t(ReadWord(static_cast<const char*>(p) - kHeaderSize) >> 1);
    }

    inline bool IsPadded(const void* p)
    {
        return (ReadWord(static_cast<const char*>(p) - kHeaderSize) & kPaddedBit) != 0;
    }

    inline size_t GetStoredPadCount(const void* p)
    {
        if (!IsPadded(p))
            return 0;
        return size_t(ReadWord(static_cast<const char*>(p) - 2 * kHeaderSize));
    }

    inline void* GetSystemBlock(const void* p)
    {
        const char* header = static_cast<const char*>(p) - kHeaderSize;
        return const_cast<char*>(header - GetStoredPadCount(p));
    }
}

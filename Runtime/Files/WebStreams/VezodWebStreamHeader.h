// The header of a legacy web stream, as it arrives at the start of a download: a
// signature ("VezodWeb": the data section is LZMA-compressed, "VezodRaw": stored raw),
// the stream version, two version texts, a reserved value, the header's size, how many
// levels must have arrived before the content is usable, the level table (cumulative
// download end and data end per level) and, from version 2 on, the complete file size.
// Integers are u32 big-endian; texts end with a zero byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

struct VezodWebStreamHeader
{
    uint32_t streamVersion = 0;
    std::string engineVersion;
    std::string engineRevision;
    uint32_t reserved = 0;
    uint32_t headerSize = 0;
    uint32_t completeFileSize = 0;
    uint32_t levelsNeeded = 0;
    // (download end, data end) per level, in stored order.
    std::vector<std::pair<uint32_t, uint32_t> > levels;
    bool valid = false;
    bool compressed = false;
};

enum ParseStreamHeaderResult
{
    kStreamHeaderParsed = 0,
    kStreamHeaderNeedsMoreBytes = 1,
    kStreamHeaderInvalid = 2,
};

// Whether the bytes begin with a complete stream header, parsed into header. Needs-more
// may turn into parsed once more bytes are there; invalid is final. Stream versions 4
// and above lay their header out differently from what this streaming path reads: they
// are refused (invalid) with a logged error.
int ParseStreamHeader(VezodWebStreamHeader& header, const uint8_t* begin, const uint8_t* end);

namespace VezodWebStream_Static
{
// Each advances the cursor past what it read; false (cursor unchanged) when the bytes
// before end do not hold the value.
bool ReadString(const uint8_t*& cursor, const uint8_t* end, std::string& text);
bool ReadBigEndian(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);
void WriteBigEndian(dynamic_array<uint8_t>& bytes, uint32_t value);
void WriteString(dynamic_array<uint8_t>& bytes, const std::string& text);
}

// Writing legacy web streams ("VezodWeb": the data section LZMA-compressed, "VezodRaw":
// stored raw): the stream header with its level table, then the data section, a
// directory of the files followed by their bytes.
//
// Levels: every file names the level it belongs to; a level's data ends where the last
// file of it or an earlier level ends, so files are given in level order. Its download
// end is the compressed position of that point (exact for raw streams; for compressed
// ones the compressed size scaled by the level's share of the data, which is all the
// progress display needs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WebStreamFile
{
    std::string name;
    std::vector<uint8_t> bytes;
    uint32_t level = 0;
};

struct WebStreamWriterOptions
{
    bool compressed = true;
    // 1 to 3: version 2 adds the complete file size, version 3 a trailing value.
    uint32_t version = 3;
    // Levels that must have arrived before the content counts as usable; -1 for all.
    int levelsNeeded = -1;
    // The liblzma preset of the compressed form (the dictionary of 6 is 8 MiB).
    uint32_t lzmaPreset = 6;
    std::string engineVersion = "5.x.x";
    std::string engineRevision = "5.2.0v3";
};

// The directory (count; per file the name, its offset and size) and the files' bytes.
std::vector<uint8_t> BuildWebStreamDataSection(const std::vector<WebStreamFile>& files);
// The 13-byte .lzma form (5 property bytes and the true uncompressed size) of the data.
bool CompressLzmaAlone(const std::vector<uint8_t>& data, uint32_t preset, std::vector<uint8_t>& compressed);
// The whole stream; false when the files do not fit the format or compression fails.
bool BuildWebStream(const std::vector<WebStreamFile>& files, const WebStreamWriterOptions& options, std::vector<uint8_t>& stream);

/*
 * Builds a legacy web stream in memory from a list of files. BuildWebStream first joins the
 * directory and the file bytes into one data section, then compresses it or takes it as it is, and
 * finally writes the header in front of it. Header fields whose values depend on later sizes are
 * written as zero and patched once those sizes are known. Numbers go out big endian through the
 * same static helpers that belong to the stream header class.
 */
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

#include <lzma.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/WebStreams/VezodWebStreamHeader.h"

namespace
{
void Append(std::vector<uint8_t>& out, const dynamic_array<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    VezodWebStream_Static::WriteBigEndian(bytes, value);
    Append(out, bytes);
}

void AppendString(std::vector<uint8_t>& out, const std::string& text)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    VezodWebStream_Static::WriteString(bytes, text);
    Append(out, bytes);
}

void PatchU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    // Highest byte first, like WriteBigEndian: 0x01020304 becomes 01 02 03 04. The four bytes must
    // already exist in the buffer.
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (24 - 8 * i));
}
}  // namespace

std::vector<uint8_t> BuildWebStreamDataSection(const std::vector<WebStreamFile>& files)
{
    // File offsets count from the start of the section, so the directory size is needed first: 4
    // bytes for the count, then per file the name, its closing zero and two 4-byte numbers. One
    // file "a" gives 4 + 1 + 1 + 8 = 14, the offset of its data.
    uint64_t directorySize = 4;
    for (const WebStreamFile& file : files)
        directorySize += file.name.size() + 1 + 8;
    std::vector<uint8_t> out;
    AppendU32(out, uint32_t(files.size()));
    uint64_t offset = directorySize;
    for (const WebStreamFile& file : files)
    {
        AppendString(out, file.name);
        AppendU32(out, uint32_t(offset));
        AppendU32(out, uint32_t(file.bytes.size()));
        offset += file.bytes.size();
    }
    for (const WebStreamFile& file : files)
        out.insert(out.end(), file.bytes.begin(), file.bytes.end());
    return out;
}

bool CompressLzmaAlone(const std::vector<uint8_t>& data, uint32_t preset, std::vector<uint8_t>& compressed)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, preset))
        return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return false;
    // The whole input is coded in a single call, so the output buffer must hold the worst case.
    // Running out of room leaves a result other than LZMA_STREAM_END, which is reported as failure
    // below.
    compressed.resize(data.size() + data.size() / 2 + 4096);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = compressed.data();
    stream.avail_out = compressed.size();
    lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    compressed.resize(compressed.size() - stream.avail_out);
    lzma_end(&stream);
    // An .lzma header is 13 bytes long; the size patch below writes bytes 5 to 12 and needs them
    // to be there.
    if (result != LZMA_STREAM_END || compressed.size() < 13)
        return false;
    // The encoder records "size unknown"; the stream header's readers use the true size.
    uint64_t size = data.size();
    for (int i = 0; i < 8; ++i)
        compressed[5 + i] = uint8_t(size >> (8 * i));
    return true;
}

bool BuildWebStream(const std::vector<WebStreamFile>& files, const WebStreamWriterOptions& options, std::vector<uint8_t>& stream)
{
    std::vector<uint8_t> data = BuildWebStreamDataSection(files);
    if (data.size() > UINT32_MAX || options.version < 1 || options.version > 3)
        return false;
    std::vector<uint8_t> section;
    if (options.compressed)
    {
        if (!CompressLzmaAlone(data, options.lzmaPreset, section))
            return false;
    }
    else
        section = data;

    // The data end of every level: where its last file ends.
    uint32_t levelCount = 0;
    for (const WebStreamFile& file : files)
        levelCount = std::max(levelCount, file.level + 1);
    std::vector<uint32_t> dataEnds(levelCount, 0);
    // Starts at the size of the directory, which is the section without the file bytes, and then
    // moves past one file after another.
    uint64_t end = data.size() - [&] {
        uint64_t bytes = 0;
        for (const WebStreamFile& file : files)
            bytes += file.bytes.size();
        return bytes;
    }();
    for (const WebStreamFile& file : files)
    {
        end += file.bytes.size();
        // A file also counts for the later levels, so a level without files of its own ends where
        // the level before it ends.
        for (uint32_t level = file.level; level < levelCount; ++level)
            dataEnds[level] = uint32_t(end);
    }
    if (levelCount > 0)
        dataEnds.back() = uint32_t(data.size());

    stream.clear();
    AppendString(stream, options.compressed ? "VezodWeb" : "VezodRaw");
    AppendU32(stream, options.version);
    AppendString(stream, options.engineVersion);
    AppendString(stream, options.engineRevision);
    AppendU32(stream, 0);
    const size_t headerSizeAt = stream.size();
    AppendU32(stream, 0);
    AppendU32(stream, options.levelsNeeded < 0 ? levelCount : uint32_t(options.levelsNeeded));
    AppendU32(stream, levelCount);
    for (uint32_t level = 0; level < levelCount; ++level)
    {
        // Multiplied in 64 bits before the division: a section of 400 bytes for 1000 bytes of data
        // puts a level ending at 500 at 200. The maximum with 1 keeps the divisor from being zero.
        uint64_t downloadEnd = options.compressed ? uint64_t(section.size()) * dataEnds[level] / std::max<uint64_t>(data.size(), 1)
                                                  : dataEnds[level];
        if (level + 1 == levelCount)
            downloadEnd = section.size();
        AppendU32(stream, uint32_t(downloadEnd));
        AppendU32(stream, dataEnds[level]);
    }
    const size_t completeSizeAt = stream.size();
    if (options.version >= 2)
        AppendU32(stream, 0);
    if (options.version >= 3)
        AppendU32(stream, 0);
    const size_t headerSize = stream.size();
    // The header size is known only after the level table and the version's extra fields are in
    // place.
    PatchU32(stream, headerSizeAt, uint32_t(headerSize));
    stream.insert(stream.end(), section.begin(), section.end());
    if (options.version >= 2)
        PatchU32(stream, completeSizeAt, uint32_t(stream.size()));
    return true;
}

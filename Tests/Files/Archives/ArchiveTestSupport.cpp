/*
 * Builds the byte-level inputs of the archive tests and reads results back. ByteWriter appends
 * big-endian fields, and the container builders chain it: where a size or position is not known
 * yet they write zero, remember the place and patch it once the bytes that decide it are written.
 * Blocks arrive already encoded, so a builder copies them and derives its tables from their sizes.
 * The LZMA helpers pass through a temporary file and the xz command, and their result is empty
 * when that command prints nothing.
 */
#include "Tests/Files/Archives/ArchiveTestSupport.h"

#include <lz4.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/MemoryFile.h"

ByteWriter& ByteWriter::U8(uint8_t v)
{
    bytes.push_back(v);
    return *this;
}

// High byte first, so 0x1234 becomes 12 34; the wider writers split their value in halves and end
// up here.
ByteWriter& ByteWriter::U16(uint16_t v)
{
    return U8(uint8_t(v >> 8)).U8(uint8_t(v));
}

ByteWriter& ByteWriter::U32(uint32_t v)
{
    return U16(uint16_t(v >> 16)).U16(uint16_t(v));
}

ByteWriter& ByteWriter::U64(uint64_t v)
{
    return U32(uint32_t(v >> 32)).U32(uint32_t(v));
}

ByteWriter& ByteWriter::Str(const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    return U8(0);
}

ByteWriter& ByteWriter::Raw(const Bytes& data)
{
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
}

ByteWriter& ByteWriter::Raw(const void* data, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
    return *this;
}

// Overwrites four bytes that were written earlier, high byte first, and leaves the size alone. The
// range from at to at + 3 must already exist.
void ByteWriter::PatchU32(size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(v >> (24 - 8 * i));
}

void ByteWriter::PatchU64(size_t at, uint64_t v)
{
    PatchU32(at, uint32_t(v >> 32));
    PatchU32(at + 4, uint32_t(v));
}

namespace
{
// The metadata of a VezodFS container: 16 fixed bytes, A0 to AF, then the block table and the node
// table, each behind its count. A block takes 10 bytes; a node takes 20 plus its path and NUL.
// Stored sizes come from the block bytes themselves, so the table cannot disagree with the data.
Bytes Metadata(const std::vector<TestBlock>& blocks, const std::vector<TestNode>& nodes)
{
    ByteWriter m;
    for (int i = 0; i < 16; ++i)
        m.U8(uint8_t(0xA0 + i));
    m.U32(uint32_t(blocks.size()));
    for (const TestBlock& b : blocks)
        m.U32(b.uncompressedSize).U32(uint32_t(b.stored.size())).U16(b.flags);
    m.U32(uint32_t(nodes.size()));
    for (const TestNode& n : nodes)
        m.U64(n.offset).U64(n.size).U32(n.flags).Str(n.path);
    return m.bytes;
}
}

Bytes BuildFsContainer(const std::vector<TestBlock>& blocks, const std::vector<TestNode>& nodes, bool metadataAtEnd,
                       bool lz4Metadata, uint32_t version)
{
    Bytes metadata = Metadata(blocks, nodes);
    Bytes stored = lz4Metadata ? Lz4Compress(metadata) : metadata;
    Bytes data;
    for (const TestBlock& b : blocks)
        data.insert(data.end(), b.stored.begin(), b.stored.end());

    ByteWriter w;
    w.Str("VezodFS").U32(version).Str("5.x.x").Str("5.2.0v3");
    size_t sizeAt = w.Size();
    // The stored and the uncompressed metadata size are equal unless the metadata is
    // LZ4-compressed.
    w.U64(0).U32(uint32_t(stored.size())).U32(uint32_t(metadata.size()));
    // 0x40 is set in either layout. Plain metadata in front gives 0x40, compressed metadata at the
    // end gives 0xC2.
    w.U32((lz4Metadata ? 2u : 0u) | 0x40u | (metadataAtEnd ? 0x80u : 0u));
    if (metadataAtEnd)
        w.Raw(data).Raw(stored);
    else
        w.Raw(stored).Raw(data);
    // The total size covers header, metadata and data, so it can only be filled in now.
    w.PatchU64(sizeAt, w.Size());
    return w.bytes;
}

Bytes BuildArchiveV5(const std::vector<TestBlock>& blocks, const std::vector<TestNode>& nodes, uint32_t version)
{
    ByteWriter w;
    w.Str("VezodArchive");
    size_t positionAt = w.Size();
    w.U64(0);
    // The data starts right behind the signature and the position field: 13 + 8 = 21.
    uint32_t dataOffset = uint32_t(w.Size());
    for (const TestBlock& b : blocks)
        w.Raw(b.stored);
    uint64_t metadataPosition = w.Size();
    w.PatchU64(positionAt, metadataPosition);
    w.U32(version).Str("5.x.x").Str("5.2.0v3");
    for (int i = 0; i < 16; ++i)
        w.U8(0x11);
    w.U32(0).U32(0);
    size_t distanceAt = w.Size();
    w.U32(0);
    // Counts from the start of the metadata to just behind this field: 4 + 6 + 8 + 16 + 8 + 4 = 46
    // bytes.
    w.PatchU32(distanceAt, uint32_t(w.Size() - metadataPosition));
    w.U32(dataOffset).U32(uint32_t(nodes.size()));
    for (const TestNode& n : nodes)
        w.U64(n.offset).U64(n.size).U32(n.flags).Str(n.path);
    w.U32(uint32_t(blocks.size()));
    // Without blocks the file ends at the zero count; no position tables follow.
    if (blocks.empty())
        return w.bytes;
    uint64_t position = 0;
    // One more position than there are blocks, so each size is a difference: blocks of 1000, 2000
    // and 79 bytes give 0, 1000, 3000, 3079.
    w.U64(position);
    for (const TestBlock& b : blocks)
        w.U64(position += b.uncompressedSize);
    // Stored positions are relative to nothing in particular: only differences count.
    uint64_t stored = 1000;
    for (const TestBlock& b : blocks)
    {
        // The 16-bit flags are split into two fields: 0x41 is written as 1 and 1, plain 2 as 2 and
        // 0.
        w.U64(stored).U32(b.flags & 0x3F).U32((b.flags & 0x40) ? 1 : 0);
        stored += b.stored.size();
    }
    // A closing entry, whose position marks the end of the last block's stored bytes.
    w.U64(stored).U32(7).U32(7);
    return w.bytes;
}

Bytes BuildLegacy(const std::string& signature, uint32_t version, const Bytes& payload, uint32_t uncompressedSize)
{
    ByteWriter w;
    w.Str(signature).U32(version).Str("fusion-2.x").Str("5.2.0v3");
    // The header grows with the version: these 20 bytes from 4 on, and behind the level table one
    // more field from 2 and another from 3.
    if (version >= 4)
    {
        for (int i = 0; i < 16; ++i)
            w.U8(0);
        w.U32(0);
    }
    w.U32(0);
    size_t headerSizeAt = w.Size();
    w.U32(0);
    // Two levels: cumulative (stored end, uncompressed end); only the last counts.
    w.U32(1).U32(2);
    w.U32(uint32_t(payload.size() / 2)).U32(uncompressedSize / 2);
    w.U32(uint32_t(payload.size())).U32(uncompressedSize);
    size_t completeAt = w.Size();
    if (version >= 2)
        w.U32(0);
    if (version >= 3)
        w.U32(0);
    // Taken after the optional fields, because the header size is also the offset of the payload.
    uint32_t headerSize = uint32_t(w.Size());
    w.PatchU32(headerSizeAt, headerSize);
    w.Raw(payload);
    // Version 1 has no such field: completeAt would then point at the payload, and patching would
    // overwrite its first bytes.
    if (version >= 2)
        w.PatchU32(completeAt, uint32_t(w.Size()));
    return w.bytes;
}

Bytes BuildLegacyPayload(const std::vector<std::pair<std::string, Bytes>>& files)
{
    // File offsets count from the start of the payload, so the directory is measured first. For
    // "a" (23 bytes) and "b/c" (30 bytes) it takes 4 + 10 + 12 = 26 bytes; the files start at 26
    // and 49, and the whole is 79 bytes.
    size_t directorySize = 4;
    for (const auto& f : files)
        directorySize += f.first.size() + 1 + 8;
    ByteWriter w;
    w.U32(uint32_t(files.size()));
    uint32_t offset = uint32_t(directorySize);
    for (const auto& f : files)
    {
        w.Str(f.first).U32(offset).U32(uint32_t(f.second.size()));
        offset += uint32_t(f.second.size());
    }
    for (const auto& f : files)
        w.Raw(f.second);
    return w.bytes;
}

Bytes Lz4Compress(const Bytes& data)
{
    Bytes out(LZ4_compressBound(int(data.size())));
    int n = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(out.data()), int(data.size()),
                                 int(out.size()));
    // Cuts the worst-case buffer down to what was written; a failed compression leaves it empty.
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    // Appends by count, not as a C string, since the output of xz contains NUL bytes. The exit
    // status is not passed on.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes XzLzmaAlone(const Bytes& data, const std::string& options)
{
    const char* tmp = getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/vezod-xz-XXXXXX";
    std::vector<char> name(base.begin(), base.end());
    // mkstemp replaces the X characters in place, so it needs a writable, NUL-terminated copy of
    // the template.
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0)
        return Bytes();
    close(fd);
    std::string path = name.data();
    WriteBytes(path, data);
    std::string out = RunCommand("xz --format=lzma " + options + " -c < '" + path + "'");
    remove(path.c_str());
    return Bytes(out.begin(), out.end());
}

Bytes LzmaChunk(const Bytes& data)
{
    Bytes alone = XzLzmaAlone(data);
    if (alone.size() < 13)
        return Bytes();
    Bytes chunk(alone.begin(), alone.begin() + 5);
    chunk.insert(chunk.end(), alone.begin() + 13, alone.end());
    return chunk;
}

// Strings together words picked by a linear congruential generator, with a digit after roughly one
// word in five. The last word is cut where count is reached, so the size is exact, and the same
// seed gives the same bytes.
Bytes PatternBytes(size_t count, uint32_t seed)
{
    static const char* words[] = {"archive ", "block ", "node ", "stream ", "chunk ", "window ", "cache ", "reader "};
    Bytes out;
    out.reserve(count);
    uint32_t state = seed * 2654435761u + 1;
    while (out.size() < count)
    {
        state = state * 1103515245u + 12345u;
        const char* word = words[(state >> 16) & 7];
        for (const char* c = word; *c && out.size() < count; ++c)
            out.push_back(uint8_t(*c));
        if ((state >> 8) % 5 == 0 && out.size() < count)
            out.push_back(uint8_t('0' + (state >> 20) % 10));
    }
    return out;
}

Bytes NoiseBytes(size_t count, uint32_t seed)
{
    Bytes out(count);
    // The added 1 makes seed 0 start from state 1; from state 0 the shifts and XORs below would
    // yield nothing but zeros.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < count; ++i)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        out[i] = uint8_t(state);
    }
    return out;
}

bool OpenAccessorOverBytes(FileAccessor& accessor, Bytes& bytes)
{
    FileSystemEntry entry = MemoryFile::CreateFileSystemEntry(kMemTempAlloc, kFilePermissionRead, bytes.data(), bytes.size(), false);
    return accessor.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone);
}

Bytes ReadWholeNode(ArchiveStorageReader& reader, const char* path)
{
    const ArchiveStorageHeader::Node* node = reader.FindNode(path);
    if (!node)
        return Bytes{'?'};
    Bytes out(size_t(node->size));
    uint64_t got = 0;
    // Node offsets count within the uncompressed data space, so they go to Read unchanged.
    if (!reader.Read(node->offset, node->size, out.data(), &got) || got != node->size)
        return Bytes{'!'};
    return out;
}

// Fixtures of the archive tests: containers written byte by byte from the format's
// tables (independent of the engine's writer), payloads made by other tools (liblz4,
// the xz command), and small helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// Big-endian byte builder.
class ByteWriter
{
public:
    ByteWriter& U8(uint8_t v);
    ByteWriter& U16(uint16_t v);
    ByteWriter& U32(uint32_t v);
    ByteWriter& U64(uint64_t v);
    ByteWriter& Str(const std::string& text);  // with its NUL
    ByteWriter& Raw(const Bytes& bytes);
    ByteWriter& Raw(const void* bytes, size_t count);
    size_t Size() const { return bytes.size(); }
    void PatchU64(size_t at, uint64_t v);
    void PatchU32(size_t at, uint32_t v);
    Bytes bytes;
};

struct TestNode
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};

struct TestBlock
{
    uint32_t uncompressedSize;
    Bytes stored;
    uint16_t flags;
};

// A "VezodFS" container from its parts: header, uncompressed metadata (first or at
// the end, optionally LZ4-compressed), data.
Bytes BuildFsContainer(const std::vector<TestBlock>& blocks, const std::vector<TestNode>& nodes, bool metadataAtEnd,
                       bool lz4Metadata = false, uint32_t version = 6);
// A "VezodArchive" version-5 container (metadata behind the data).
Bytes BuildArchiveV5(const std::vector<TestBlock>& blocks, const std::vector<TestNode>& nodes, uint32_t version = 5);
// A legacy "VezodRaw" (payload stored raw) or "VezodWeb" (payload: an LZMA stream with
// its 8 length bytes) file of the stream version given.
Bytes BuildLegacy(const std::string& signature, uint32_t version, const Bytes& payload, uint32_t uncompressedSize);
// The legacy directory (count; path, offset, size) followed by the files' bytes.
Bytes BuildLegacyPayload(const std::vector<std::pair<std::string, Bytes>>& files);

Bytes Lz4Compress(const Bytes& data);
// `xz --format=lzma`: 5 property bytes, 8 length bytes, the coded data.
Bytes XzLzmaAlone(const Bytes& data, const std::string& options = "-6");
// The same without the 8 length bytes (the form of an LZMA chunk).
Bytes LzmaChunk(const Bytes& data);

// Deterministic data: compressible text-like bytes, or noise.
Bytes PatternBytes(size_t count, uint32_t seed);
Bytes NoiseBytes(size_t count, uint32_t seed);

bool WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);
// Runs a shell command; its standard output.
std::string RunCommand(const std::string& command);

class FileAccessor;
// Opens the accessor over the bytes (borrowed: they must outlive it).
bool OpenAccessorOverBytes(FileAccessor& accessor, Bytes& bytes);

class ArchiveStorageReader;
// A node's bytes through the reader: "?" when there is no such node, "!" when the read
// fails or comes back short.
Bytes ReadWholeNode(ArchiveStorageReader& reader, const char* path);

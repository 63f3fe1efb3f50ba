// Opens fuzzer bytes as an archive container of any form and reads every node (and,
// for forms whose directory lies in the data, the data's start first).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/MemoryFile.h"
#include "Tests/Files/Archives/ArchiveTestSupport.h"

namespace
{
// `xz --format=lzma` of a legacy payload: directory "a" (23 bytes), "b/c" (30 bytes).
const uint8_t kLzmaPayload[] = {
    0x5d, 0x00, 0x00, 0x80, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x67, 0xfe, 0xec, 0x9e,
    0xcf, 0x5f, 0x53, 0xf3, 0xa3, 0xee, 0xf3, 0xeb, 0xc2, 0xc3, 0xee, 0xfe, 0xd2, 0xac, 0x21, 0xef, 0x82, 0x8a, 0x90,
    0x1e, 0x9b, 0x39, 0x9f, 0x15, 0x02, 0x04, 0xa3, 0xdb, 0xff, 0x53, 0xff, 0xff, 0xf2, 0x23, 0x80, 0x00};
const uint32_t kLzmaPayloadSize = 79;

void WriteSeed(const std::string& folder, const char* name, const Bytes& bytes)
{
    WriteBytes(folder + "/" + name, bytes);
}

// One seed per form and block kind.
void WriteSeeds(const std::string& folder)
{
    Bytes text = PatternBytes(3000, 1);
    Bytes head(text.begin(), text.begin() + 1000);
    Bytes tail(text.begin() + 1000, text.end());
    Bytes lzma(kLzmaPayload, kLzmaPayload + sizeof(kLzmaPayload));
    Bytes lzmaStream(lzma);
    lzmaStream.erase(lzmaStream.begin() + 5, lzmaStream.begin() + 13);
    std::vector<TestBlock> blocks = {{1000, Lz4Compress(head), 2}, {2000, tail, 0}, {kLzmaPayloadSize, lzmaStream, 0x41}};
    std::vector<TestNode> nodes = {{0, 3000, 0, "text"}, {2990, 89, 0, "dir/across"}, {3079, 0, 1, "dir"}};
    WriteSeed(folder, "seed-fs", BuildFsContainer(blocks, nodes, false));
    WriteSeed(folder, "seed-fs-end-lz4", BuildFsContainer(blocks, nodes, true, true));
    WriteSeed(folder, "seed-v5", BuildArchiveV5(blocks, nodes));
    WriteSeed(folder, "seed-web", BuildLegacy("VezodWeb", 2, lzma, kLzmaPayloadSize));
    Bytes payload = BuildLegacyPayload({{"a", Bytes(23, 'a')}, {"b/c", Bytes(30, 'c')}});
    WriteSeed(folder, "seed-raw", BuildLegacy("VezodRaw", 4, payload, uint32_t(payload.size())));
}
}

// With VEZOD_FUZZ_SEED_DIR set, writes the seeds there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    FileSystemEntry entry = MemoryFile::CreateFileSystemEntry(kMemFile, kFilePermissionRead, bytes.data(), bytes.size(), false);
    ArchiveStorageReader reader;
    if (reader.Initialize(entry) != 0)
        return 0;
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t got = 0;
    if (!reader.IsDirectoryComplete())
        reader.Read(0, buffer.size(), buffer.data(), &got);
    if (!reader.IsDirectoryComplete())
        return 0;
    for (const ArchiveStorageHeader::Node& node : reader.GetDirectoryInfo().nodes)
    {
        // Every node lies inside the data space; reading a bounded piece of each
        // front and back exercises every block kind without unbounded work.
        uint64_t piece = node.size < buffer.size() ? node.size : buffer.size();
        reader.Read(node.offset, piece, buffer.data(), &got);
        if (node.size > piece)
            reader.Read(node.offset + node.size - piece, piece, buffer.data(), &got);
    }
    FileEntryList list;
    reader.Enumerate("", &list, kFileEnumerateAll);
    return 0;
}

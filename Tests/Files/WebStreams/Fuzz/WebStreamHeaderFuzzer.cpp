// Parses fuzzer bytes as the start of a legacy web stream, whole and cut short, and
// checks what a parsed header promises: it fits the bytes, its levels are all there,
// and no version the streaming path refuses gets through.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Files/WebStreams/VezodWebStreamHeader.h"

namespace
{
void WriteSeed(const char* folder, const char* name, const dynamic_array<uint8_t>& bytes)
{
    std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

dynamic_array<uint8_t> SeedHeader(const char* signature, uint32_t version, uint32_t levels)
{
    using namespace VezodWebStream_Static;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteString(bytes, signature);
    WriteBigEndian(bytes, version);
    WriteString(bytes, "5.x.x");
    WriteString(bytes, "5.2.0v3");
    WriteBigEndian(bytes, 0);
    size_t headerSizeAt = bytes.size();
    WriteBigEndian(bytes, 0);
    WriteBigEndian(bytes, levels);
    WriteBigEndian(bytes, levels);
    for (uint32_t i = 0; i < levels; ++i)
    {
        WriteBigEndian(bytes, 1000 * (i + 1));
        WriteBigEndian(bytes, 2000 * (i + 1));
    }
    if (version >= 2)
        WriteBigEndian(bytes, 5000);
    if (version >= 3)
        WriteBigEndian(bytes, 0);
    uint32_t size = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[headerSizeAt + i] = uint8_t(size >> (24 - 8 * i));
    return bytes;
}

void Check(const uint8_t* data, size_t size)
{
    VezodWebStreamHeader header;
    if (ParseStreamHeader(header, data, data + size) != kStreamHeaderParsed)
        return;
    if (!header.valid || header.headerSize > size || header.levelsNeeded > header.levels.size() || header.streamVersion >= 4)
        abort();
}
}  // namespace

// With VEZOD_FUZZ_SEED_DIR set, writes the seeds there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        WriteSeed(folder, "seed-raw-1", SeedHeader("VezodRaw", 1, 1));
        WriteSeed(folder, "seed-raw-2", SeedHeader("VezodRaw", 2, 3));
        WriteSeed(folder, "seed-web-3", SeedHeader("VezodWeb", 3, 2));
        WriteSeed(folder, "seed-web-4", SeedHeader("VezodWeb", 4, 1));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(data, size);
    // A header arrives in pieces: every answer for a prefix must hold as well.
    Check(data, size / 2);
    Check(data, size > 13 ? size - 13 : 0);
    return 0;
}

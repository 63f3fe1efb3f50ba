// Opens arbitrary bytes as a serialized file from memory, then asks the opened
// file every lookup the persistent manager asks. Whatever the bytes, the open
// answers 0, 1 or -1 and nothing reads outside the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

namespace
{
// A version 15 file and a version 8 big-endian file, written from the format's
// tables: one type, two objects, one script type, one external.
const uint8_t kSeedVersion15[] = {
    0, 0, 0, 156, 0, 0, 0, 188, 0, 0, 0, 15, 0, 0, 0, 176, 0, 0, 0, 0,
    53, 46, 50, 46, 48, 118, 51, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 42, 0, 0,
    0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0,
    0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0,
    42, 0, 0, 0, 42, 0, 255, 255, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0,
    8, 0, 0, 0, 4, 0, 0, 0, 42, 0, 0, 0, 42, 0, 255, 255, 1, 1, 0, 0,
    0, 1, 0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
    0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 3, 0, 0,
    0, 115, 104, 97, 114, 101, 100, 46, 97, 115, 115, 101, 116, 115, 0, 0, 68, 51, 34, 17,
    0, 0, 0, 0, 170, 187, 204, 221,
};
const uint8_t kSeedVersion8[] = {
    0, 0, 0, 82, 0, 0, 0, 110, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 2, 3, 4, 1, 53, 46, 50, 46, 48, 118, 51, 0, 0, 0, 0,
    2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0,
    24, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0, 108, 105,
    98, 46, 97, 115, 115, 101, 116, 115, 0, 0,
};
static_assert(sizeof(kSeedVersion15) == 188, "seed size");
static_assert(sizeof(kSeedVersion8) == 110, "seed size");

void WriteSeed(const char* folder, const char* name, const uint8_t* bytes, size_t size)
{
    std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes, 1, size, file);
        fclose(file);
    }
}

void AskEverything(SerializedFile& file)
{
    for (const std::pair<int64_t, SerializedFile::ObjectInfo>& entry : file.GetObjects())
    {
        // A table stored out of order is not refused; lookups in it may miss.
        (void)file.IsAvailable(entry.first);
        int classID = 0;
        LocalSerializedObjectIdentifier script;
        MemLabelId label;
        file.GetProduceData(entry.first, classID, script, label);
        if (const TypeTree* tree = file.GetTypeTree(entry.first))
            (void)tree->GetNodes().size();
        if (static_cast<uint64_t>(entry.second.byteStart) + entry.second.byteSize > file.GetReadEnd() - file.GetReadOffset())
            abort();
    }
    for (size_t i = 0; i < file.GetExternalRefs().size(); ++i)
        (void)file.GetExternalRefs()[i].pathName.size();
    dynamic_array<int64_t> ids(kMemTempAlloc);
    file.GetAllFileIDsUnchecked(ids);
    (void)file.GetHighestID();
}
}

// With VEZOD_FUZZ_SEED_DIR set, writes the two seeds there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        WriteSeed(folder, "seed-v15", kSeedVersion15, sizeof(kSeedVersion15));
        WriteSeed(folder, "seed-v8", kSeedVersion8, sizeof(kSeedVersion8));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    // The built-in flag turns the engine-version check off, so both paths run.
    for (TransferInstructionFlags flags : {kNoTransferInstructionFlags, kTransferBuiltinFile})
    {
        SerializedFile* file = new (kMemSerialization, true, 16, __FILE__, __LINE__) SerializedFile();
        ResourceImageGroup noImages;
        CacheReaderBase* reader = new (kMemFile, true, 16, __FILE__, __LINE__) MemoryCacheReader(bytes);
        int result = file->InitializeRead(reader, noImages, flags);
        if (result != SerializedFile::kOpened && result != SerializedFile::kFormatVersionTooNew && result != SerializedFile::kOpenFailed)
            abort();
        if (result == SerializedFile::kOpened)
            AskEverything(*file);
        file->Release();
    }
    return 0;
}

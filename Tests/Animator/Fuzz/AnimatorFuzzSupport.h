// What the animator's fuzzers share: the failure report, a stored object
// reference, and a record's streamed write and reads. These builds have no object model, so a reference is its two
// stored numbers, with the type name its field's tree carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

namespace animatorfuzz
{
// Prints the fuzzer's name, what failed and why, then aborts (the fuzzer
// keeps the input).
[[noreturn]] void Fail(const char* what, const std::string& problem);

template<const char* const* kTypeName>
struct StoredReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return *kTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
    bool operator==(const StoredReference& other) const { return fileID == other.fileID && pathID == other.pathID; }
};

// A record's bytes as the streamed writer writes them, in native order.
template<class Record>
std::vector<uint8_t> WriteRecord(Record& record)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    record.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Into one record: the bytes read by the streamed reader in either byte order.
template<bool kSwap, class Record>
void ReadRecordInto(const uint8_t* data, size_t size, Record& record)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + size);
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    record.Transfer(reader);
    reader.GetCachedReader().End();
}

const size_t kMostRecords = 16;

// Records back to back until the bytes run out (at most kMostRecords).
template<class Record, bool kSwap>
std::vector<Record> ReadRecordRun(const uint8_t* data, size_t size)
{
    std::vector<Record> records;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + size);
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    while (records.size() < kMostRecords && reader.GetCachedReader().GetPosition() < size && !reader.GetCachedReader().IsOutOfBounds())
    {
        Record record;
        record.Transfer(reader);
        records.push_back(record);
    }
    reader.GetCachedReader().End();
    return records;
}
}  // namespace animatorfuzz

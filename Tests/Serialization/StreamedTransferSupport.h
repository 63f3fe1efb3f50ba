// A small test class with every kind of field, and helpers that write a value
// to bytes and read it back through the streamed kinds over memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

struct TestInner
{
    float weight = 0;
    uint8_t flags = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight, "weight");
        transfer.Transfer(flags, "flags");
        transfer.Align();
    }
    bool operator==(const TestInner& other) const { return weight == other.weight && flags == other.flags; }
};

// Stored exactly as in memory: arrays of it move in one copy.
struct TestPoint
{
    float x = 0;
    float y = 0;

    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
    bool operator==(const TestPoint& other) const { return x == other.x && y == other.y; }
};

struct TestSample
{
    bool enabled = false;
    int32_t count = 0;
    std::string name;
    dynamic_array<int16_t> deltas{kMemTempAlloc};
    std::vector<TestInner> inners;
    int64_t id = 0;
    double scale = 0;
    std::map<int32_t, std::string> table;
    std::vector<uint8_t> blob;
    std::vector<TestPoint> points;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(deltas, "m_Deltas");
        transfer.Align();
        transfer.Transfer(inners, "m_Inners");
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(scale, "m_Scale");
        transfer.Transfer(table, "m_Table");
        uint32_t size = static_cast<uint32_t>(blob.size());
        transfer.TransferTypeless(size, "m_Blob");
        if (transfer.IsReading())
            blob.resize(size);
        transfer.TransferTypelessData(size, blob.data());
        transfer.Transfer(points, "m_Points");
    }

    bool operator==(const TestSample& other) const
    {
        return enabled == other.enabled && count == other.count && name == other.name &&
               std::vector<int16_t>(deltas.begin(), deltas.end()) ==
                   std::vector<int16_t>(other.deltas.begin(), other.deltas.end()) &&
               inners == other.inners && id == other.id && scale == other.scale && table == other.table &&
               blob == other.blob && points == other.points;
    }
};

inline TestSample MakeTestSample()
{
    TestSample sample;
    sample.enabled = true;
    sample.count = 0x01020304;
    sample.name = "Floor";
    sample.deltas.push_back(-2);
    sample.deltas.push_back(0x0102);
    sample.deltas.push_back(7);
    sample.inners = {{1.0f, 0x80}, {-2.5f, 0x01}};
    sample.id = 0x1122334455667788ll;
    sample.scale = 0.5;
    sample.table = {{2, "ab"}, {1, ""}};
    sample.blob = {9, 8, 7};
    sample.points = {{1.0f, 2.0f}};
    return sample;
}

template<bool kSwap, class T>
std::vector<uint8_t> WriteToBytes(T& value, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(flags, BuildTargetSelection()).InitWrite(cacher);
    transfer.Transfer(value, "Base");
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

struct ReadResult
{
    bool outOfBounds;
    size_t endPosition;
};

// Runs body(transfer) with a streamed reader over an allocation of exactly the
// given bytes, so that any read past them is an overflow the address sanitizer
// reports.
template<bool kSwap, class Body>
ReadResult ReadExactBytes(const std::vector<uint8_t>& bytes, TransferInstructionFlags flags, MemLabelId label, Body body)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty())
        memcpy(exact.get(), bytes.data(), bytes.size());
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign_external(exact.get(), exact.get() + bytes.size());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(flags, label).InitRead(cacher, 0, bytes.size());
    body(transfer);
    // End checks the final position too (padding cut off at the end of the data).
    ReadResult result;
    result.endPosition = transfer.GetCachedReader().End();
    result.outOfBounds = transfer.GetCachedReader().IsOutOfBounds();
    return result;
}

template<bool kSwap, class T>
ReadResult ReadFromBytes(const std::vector<uint8_t>& bytes, T& value, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    return ReadExactBytes<kSwap>(bytes, flags, kMemTempAlloc, [&](StreamedBinaryRead<kSwap>& transfer) { transfer.Transfer(value, "Base"); });
}

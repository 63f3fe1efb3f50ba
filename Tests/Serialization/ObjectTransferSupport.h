// An object's stored form over memory, through the object's own transfer
// redirects: its bytes (streamed writer), the tree of its layout (type-tree
// generation), and reads back through the streamed or the tolerant reader.
// References are stored as raw instance IDs (no file translation).
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

struct StoredObject
{
    std::vector<uint8_t> bytes;
    TypeTree tree{kMemTempAlloc};
};

inline StoredObject StoreObject(Object& object)
{
    StoredObject stored;
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    object.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    stored.bytes.assign(array.begin(), array.end());
    ProxyTransfer proxy(stored.tree, kNoTransferInstructionFlags, nullptr, 0);
    object.VirtualRedirectTransfer(proxy);
    return stored;
}

// The bytes and tree of a plain structure that stands for an older layout of a
// class: its Transfer declares the old fields under the root "Base".
template<class T>
StoredObject StoreLayout(T& layout, const char* className)
{
    StoredObject stored;
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    layout.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    stored.bytes.assign(array.begin(), array.end());
    ProxyTransfer proxy(stored.tree, kNoTransferInstructionFlags, &layout, sizeof(T));
    proxy.BeginTransfer("Base", className, nullptr, kNoTransferFlags);
    layout.Transfer(proxy);
    proxy.EndTransfer();
    return stored;
}

// False when the reader ran out of bounds.
inline bool ReadStreamed(Object& object, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds();
}

inline bool ReadTolerantly(Object& object, const StoredObject& stored)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign(stored.bytes.begin(), stored.bytes.end());
    MemoryCacheReader cacher(array);
    SafeBinaryRead reader;
    reader.Init(stored.tree.Root(), 0, array.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    object.VirtualRedirectTransfer(reader);
    reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds();
}

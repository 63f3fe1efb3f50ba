#include "Runtime/Objects/Transfer/TransferUtility.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transfer/TypeTreeUtility.h"

void WriteObjectToVector(Object& object, dynamic_array<uint8_t>& data, TransferInstructionFlags flags)
{
    data.clear_dealloc();
    MemoryCacheWriter cacher(data);
    StreamedBinaryWrite<false> transfer;
    BuildTargetSelection noTarget;
    noTarget.platform = -2;
    noTarget.subTarget = 0;
    transfer.Init(flags, noTarget).InitWrite(cacher);
    object.VirtualRedirectTransfer(transfer);
    size_t written = transfer.GetCachedWriter().GetPosition();
    if (!transfer.GetCachedWriter().CompleteWriting() || written != data.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& data, TransferInstructionFlags flags)
{
    MemoryCacheReader cacher(data);
    StreamedBinaryRead<false> transfer;
    transfer.Init(flags, object.GetMemoryLabel()).InitRead(cacher, 0, data.size());
    object.VirtualRedirectTransfer(transfer);
    // Out of bounds means the read wanted bytes the vector does not hold.
    size_t end = transfer.GetCachedReader().End();
    if (end > data.size() || transfer.GetCachedReader().IsOutOfBounds())
        ErrorString("Error while reading serialized data.");
}

void CompletedReadObjectFromVector(Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

namespace
{
const char* const kTypesDoNotMatch = "Source and Destination Types do not match";

// Objects of one class may differ in layout (script components): their trees
// must agree before one's bytes are read into the other.
bool HaveSameLayout(Object& source, Object& destination)
{
    TypeTree sourceTree(kMemTempAlloc);
    TypeTree destinationTree(kMemTempAlloc);
    GenerateTypeTree(source, sourceTree, kTransferInMemoryCopy);
    GenerateTypeTree(destination, destinationTree, kTransferInMemoryCopy);
    return IsStreamedBinaryCompatible(sourceTree.Root(), destinationTree.Root());
}
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorString(kTypesDoNotMatch);
        return;
    }
    if (source.GetNeedsPerObjectTypeTree() && !HaveSameLayout(source, destination))
    {
        ErrorString(kTypesDoNotMatch);
        return;
    }
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToVector(source, data, kTransferInMemoryCopy);
    ReadObjectFromVector(destination, data, kTransferInMemoryCopy);
    destination.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void CollectPPtrs(Object& object, std::set<int>& instanceIDs)
{
    IDCollectorFunctor collector(instanceIDs);
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaFollowReference);
    collector.Drain();
}

void CollectPPtrs(Object& object, std::vector<Object*>& objects)
{
    std::set<int> instanceIDs;
    CollectPPtrs(object, instanceIDs);
    for (int instanceID : instanceIDs)
    {
        if (instanceID == 0)
            continue;
        if (Object* found = FindOrLoadObject(instanceID))
            objects.push_back(found);
    }
}

TypeTreeIterator FindAttributeInTypeTreeNoArrays(const TypeTreeIterator& node, const char* path)
{
    TypeTreeIterator current = node;
    while (!current.IsNull())
    {
        size_t length = FindTypeTreeSeperator(path);
        TypeTreeIterator child = current.Children();
        for (; !child.IsNull(); child = child.Next())
        {
            const char* name = child.Name();
            if (name != nullptr && strncmp(name, path, length) == 0 && name[length] == 0)
                break;
        }
        if (child.IsNull() || path[length] == 0)
            return child;
        current = child;
        path += length + 1;
    }
    return TypeTreeIterator();
}

void WriteString(const std::string& text, dynamic_array<uint8_t>& data)
{
    size_t start = data.size();
    if (!data.resize_uninitialized(start + text.size() + 1))
        return;
    if (!text.empty())
        memcpy(data.data() + start, text.data(), text.size());
    data[start + text.size()] = 0;
}

bool ReadString(std::string& text, const uint8_t*& cursor, const uint8_t* end)
{
    // A cursor already past the end reads nothing and stays past it.
    if (cursor >= end)
    {
        text.clear();
        cursor = end + 1;
        return true;
    }
    const uint8_t* scan = cursor;
    while (scan < end && *scan != 0)
        ++scan;
    text.assign(reinterpret_cast<const char*>(cursor), static_cast<size_t>(scan - cursor));
    cursor = scan + 1;
    return true;
}

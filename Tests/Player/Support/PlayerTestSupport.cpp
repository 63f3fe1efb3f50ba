/*
 * Registers the engine's classes once and moves objects to and from stored bytes for the player
 * tests. Writing and strict reading pick a template by byte order, while the tolerant reader takes
 * the order as a run-time flag and follows a stored type tree. In all of them the object's own
 * VirtualRedirectTransfer visits the fields.
 */
#include "Tests/Player/Support/PlayerTestSupport.h"

#include <memory>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TransferUtility.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

void EnsurePlayerClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    // Set before the work starts, so a nested call returns at once; later calls do nothing.
    s_Done = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    ManagerContextInitializeClasses();
}

namespace
{
template<bool kSwap>
std::vector<uint8_t> Write(Object& object)
{
    return WriteStoredWith<kSwap>([&](StreamedBinaryWrite<kSwap>& transfer) { object.VirtualRedirectTransfer(transfer); });
}

template<bool kSwap>
StreamedReadOutcome Read(Object& object, const std::vector<uint8_t>& bytes)
{
    const ReadResult result = ReadExactBytes<kSwap>(bytes, kNoTransferInstructionFlags, kMemBaseObject,
                                                    [&](StreamedBinaryRead<kSwap>& transfer) { object.VirtualRedirectTransfer(transfer); });
    StreamedReadOutcome outcome;
    outcome.consumed = result.endPosition;
    outcome.outOfBounds = result.outOfBounds;
    return outcome;
}
}  // namespace

std::vector<uint8_t> WriteStored(Object& object, bool bigEndian)
{
    // Big-endian maps to swapping, which assumes that the tests run on a little-endian machine.
    return bigEndian ? Write<true>(object) : Write<false>(object);
}

StreamedReadOutcome ReadStored(Object& object, const std::vector<uint8_t>& bytes, bool bigEndian)
{
    return bigEndian ? Read<true>(object, bytes) : Read<false>(object, bytes);
}

void ReadStoredTolerantly(Object& object, const std::vector<uint8_t>& bytes, const TypeTree& storedTree, bool bigEndian)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cacher(data);
    SafeBinaryRead reader;
    TransferInstructionFlags flags = bigEndian ? kTransferSwapBytes : kNoTransferInstructionFlags;
    reader.Init(storedTree.Root(), 0, data.size(), flags, kMemBaseObject).InitRead(cacher, 0, data.size());
    object.VirtualRedirectTransfer(reader);
    // The reading is finished on the cached reader while data and cacher, which it reads through,
    // are still alive.
    reader.GetCachedReader().End();
}

const TypeTreeNode* FindTypeTreeNode(Object& object, const char* path, TypeTree& tree)
{
    // The tree is filled for the caller, who must keep it for as long as the returned node is
    // used. A path that matches nothing gives null.
    GenerateTypeTree(object, tree);
    TypeTreeIterator node = FindAttributeInTypeTreeNoArrays(tree.Root(), path);
    return node.IsNull() ? nullptr : node.GetNode();
}

std::string ByteOrderName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "BigEndian" : "LittleEndian";
}

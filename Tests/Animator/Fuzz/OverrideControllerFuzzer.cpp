// Reads arbitrary bytes as a run of override controllers' stored forms (each
// its name, its base reference and its pairs of clip references, back to
// back, as a file's objects would be) with the asset's own field list,
// through both streamed readers and through the tolerant reader over the
// asset's stored tree, with and without the pairs. The records are stand-ins:
// this build has no object model, so a base reference names another record
// of the run by its file identifier (1 the first, negative a plain
// controller, 0 none).
//
// Whatever the bytes, the reads must stay inside them, hold no more pairs
// than the bytes left after their count, write back to what they read, and the walk along
// bases from every record must end where a plain walk of at most as many
// steps as there are records says: at a plain controller, at a missing base,
// or in a loop.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animator/Assets/OverrideControllerStoredForm.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Animator/Fuzz/AnimatorFuzzSupport.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

namespace
{
using animatorfuzz::Fail;

template<const char* const* kTypeName>
using Reference = animatorfuzz::StoredReference<kTypeName>;
const char* const kControllerReference = "PPtr<RuntimeAnimatorController>";
const char* const kClipReference = "PPtr<AnimationClip>";

struct ClipPair
{
    Reference<&kClipReference> m_OriginalClip;
    Reference<&kClipReference> m_OverrideClip;
    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
    bool operator==(const ClipPair& other) const { return m_OriginalClip == other.m_OriginalClip && m_OverrideClip == other.m_OverrideClip; }
};

struct OverrideRecord
{
    std::string m_Name;
    Reference<&kControllerReference> m_Controller;
    std::vector<ClipPair> m_Clips;

    static const char* GetTypeString() { return "AnimatorOverrideController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        OverrideControllerStoredForm::TransferOverrideFields(transfer, *this);
    }
    bool operator==(const OverrideRecord& other) const
    {
        return m_Name == other.m_Name && m_Controller == other.m_Controller && m_Clips == other.m_Clips;
    }
};

// The world the records make: a record's base is the record its file
// identifier names, a plain controller, or none.
struct Node
{
    const OverrideRecord* record;  // null for the plain controller
};

void CheckWalks(const std::vector<OverrideRecord>& records, const char* what)
{
    std::vector<Node> nodes(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        nodes[i].record = &records[i];
    Node plain{nullptr};
    auto baseOf = [&](const Node* node, bool& isOverride) -> const Node* {
        isOverride = node->record != nullptr;
        if (!isOverride)
            return nullptr;
        const int32_t file = node->record->m_Controller.fileID;
        if (file < 0)
            return &plain;
        if (file == 0 || size_t(file) > nodes.size())
            return nullptr;
        return &nodes[size_t(file) - 1];
    };
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        bool looped = false;
        const Node* end = OverrideControllerStoredForm::FollowBases<const Node>(&nodes[i], baseOf, looped);
        // The plain walk: records.size() steps reach the end of any chain
        // that has one.
        const Node* at = &nodes[i];
        for (size_t step = 0; step <= nodes.size() && at != nullptr && at->record != nullptr; ++step)
        {
            bool isOverride = false;
            at = baseOf(at, isOverride);
        }
        const bool expectLoop = at != nullptr && at->record != nullptr;
        if (looped != expectLoop)
            Fail(what, "the walk from record " + std::to_string(i) + (looped ? " saw a loop where there is none" : " missed a loop"));
        if (!expectLoop && end != at)
            Fail(what, "the walk from record " + std::to_string(i) + " ended elsewhere");
        if (looped && end != nullptr)
            Fail(what, "a looping walk answered a controller");
    }
}

void CheckRun(std::vector<OverrideRecord>& records, size_t size, const char* what)
{
    size_t pairs = 0;
    for (OverrideRecord& record : records)
    {
        pairs += record.m_Clips.size();
        const std::vector<uint8_t> bytes = animatorfuzz::WriteRecord(record);
        std::vector<OverrideRecord> again = animatorfuzz::ReadRecordRun<OverrideRecord, false>(bytes.data(), bytes.size());
        if (again.empty() || !(again[0] == record))
            Fail(what, "a record does not read back as written");
    }
    // A count is bounded by the bytes left after it (an element of no
    // declared size counts as one byte).
    if (pairs > size)
        Fail(what, std::to_string(pairs) + " pairs from " + std::to_string(size) + " bytes");
    CheckWalks(records, what);
}

TypeTree& StoredTree(bool withPairs)
{
    static TypeTree* s_Trees[2] = {nullptr, nullptr};
    TypeTree*& tree = s_Trees[withPairs ? 1 : 0];
    if (tree == nullptr)
    {
        tree = new TypeTree(kMemTempAlloc);
        OverrideRecord shape;
        ProxyTransfer proxy(*tree, kNoTransferInstructionFlags, &shape, sizeof(shape));
        proxy.BeginTransfer("Base", "AnimatorOverrideController", nullptr, kNoTransferFlags);
        shape.Transfer(proxy);
        proxy.EndTransfer();
        if (!withPairs)
            for (TypeTreeIterator child = tree->Root().Children(); !child.IsNull(); child = child.Next())
                if (std::strcmp(child.Name(), "m_Clips") == 0)
                    tree->AssignNameString(child, "gone_m_Clips");
    }
    return *tree;
}

void ReadTolerantly(const uint8_t* data, size_t size, bool withPairs)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + size);
    MemoryCacheReader cacher(bytes);
    OverrideRecord record;
    SafeBinaryRead reader;
    reader.Init(StoredTree(withPairs).Root(), 0, size, kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    reader.BeginTransfer("Base", "AnimatorOverrideController", nullptr, false);
    record.Transfer(reader);
    reader.EndTransfer();
    if (!withPairs && !record.m_Clips.empty())
        Fail("tolerant", "pairs read from a tree without them");
    std::vector<OverrideRecord> records(1, record);
    CheckRun(records, size, withPairs ? "tolerant" : "tolerant, no pairs");
}

// Three records: A on B, B on a plain controller with two pairs, C on A.
void WriteSeed(const char* folder)
{
    OverrideRecord records[3];
    records[0].m_Name = "A";
    records[0].m_Controller.fileID = 2;
    records[1].m_Name = "B";
    records[1].m_Controller.fileID = -1;
    records[1].m_Clips.resize(2);
    records[1].m_Clips[0].m_OriginalClip.fileID = 7;
    records[1].m_Clips[0].m_OverrideClip.fileID = 8;
    records[1].m_Clips[1].m_OriginalClip.fileID = 9;
    records[2].m_Name = "C";
    records[2].m_Controller.fileID = 1;
    std::vector<uint8_t> bytes;
    for (OverrideRecord& record : records)
    {
        const std::vector<uint8_t> one = animatorfuzz::WriteRecord(record);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    const std::string path = std::string(folder) + "/seed-override-chain";
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeStdConverters();
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
        WriteSeed(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        memcpy(exact.get(), data, size);
    std::vector<OverrideRecord> native = animatorfuzz::ReadRecordRun<OverrideRecord, false>(exact.get(), size);
    CheckRun(native, size, "streamed");
    std::vector<OverrideRecord> swapped = animatorfuzz::ReadRecordRun<OverrideRecord, true>(exact.get(), size);
    CheckRun(swapped, size, "streamed, swapped");
    ReadTolerantly(exact.get(), size, true);
    ReadTolerantly(exact.get(), size, false);
    FuzzResetLoggedErrors();
    return 0;
}

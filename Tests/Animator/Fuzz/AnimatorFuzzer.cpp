// Reads arbitrary bytes as a run of Animators' stored forms (the component's
// game object, the behaviour's enabled flag, then the Animator's own field
// list) through both streamed readers, and as one Animator through the
// tolerant reader over three stored trees: the current one, one of version 2
// (which kept "m_AnimatePhysics" where the update mode is now) and one that
// lacks the hierarchy flag. The records are stand-ins: this build has no
// object model, so references are plain identifiers.
//
// Whatever the bytes, the reads must stay inside them, write back to what
// they read, take version 2's update mode from its animate-physics flag as
// that tree's own layout reads it, and leave a field the tree lacks at its
// default.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animator/Animator/AnimatorStoredForm.h"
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
const char* const kGameObjectReference = "PPtr<GameObject>";
const char* const kAvatarReference = "PPtr<Avatar>";
const char* const kControllerReference = "PPtr<RuntimeAnimatorController>";

// The component's defaults, as Reset leaves them.
struct AnimatorRecord
{
    Reference<&kGameObjectReference> m_GameObject;
    bool m_Enabled = true;
    Reference<&kAvatarReference> m_Avatar;
    Reference<&kControllerReference> m_Controller;
    int m_CullingMode = 0;
    int m_UpdateMode = 0;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    static const char* GetTypeString() { return "Animator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        TransferAnimatorFields(transfer, m_Avatar, m_Controller, m_CullingMode, m_UpdateMode, m_ApplyRootMotion, m_LinearVelocityBlending,
                               m_HasTransformHierarchy, m_AllowConstantClipSamplingOptimization);
    }
    bool operator==(const AnimatorRecord& o) const
    {
        return m_GameObject == o.m_GameObject && m_Enabled == o.m_Enabled && m_Avatar == o.m_Avatar && m_Controller == o.m_Controller &&
               m_CullingMode == o.m_CullingMode && m_UpdateMode == o.m_UpdateMode && m_ApplyRootMotion == o.m_ApplyRootMotion &&
               m_LinearVelocityBlending == o.m_LinearVelocityBlending && m_HasTransformHierarchy == o.m_HasTransformHierarchy &&
               m_AllowConstantClipSamplingOptimization == o.m_AllowConstantClipSamplingOptimization;
    }
};

// Version 2's layout, written out by hand: the animate-physics flag where
// the update mode is now.
struct Version2Record
{
    Reference<&kGameObjectReference> m_GameObject;
    bool m_Enabled = true;
    Reference<&kAvatarReference> m_Avatar;
    Reference<&kControllerReference> m_Controller;
    int m_CullingMode = 0;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_AnimatePhysics = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    static const char* GetTypeString() { return "Animator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Avatar, "m_Avatar");
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion");
        transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending");
        transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Align();
        transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy");
        transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
        transfer.Align();
    }
};

void CheckRoundTrip(std::vector<AnimatorRecord>& records, const char* what)
{
    for (AnimatorRecord& record : records)
    {
        const std::vector<uint8_t> bytes = animatorfuzz::WriteRecord(record);
        std::vector<AnimatorRecord> again = animatorfuzz::ReadRecordRun<AnimatorRecord, false>(bytes.data(), bytes.size());
        if (again.size() != 1 || !(again[0] == record))
            Fail(what, "a record does not read back as written");
    }
}

enum Tree
{
    kCurrent,
    kVersion2,
    kNoHierarchyFlag
};

TypeTree& StoredTree(Tree which)
{
    static TypeTree* s_Trees[3] = {nullptr, nullptr, nullptr};
    TypeTree*& tree = s_Trees[which];
    if (tree == nullptr)
    {
        tree = new TypeTree(kMemTempAlloc);
        AnimatorRecord current;
        Version2Record old;
        ProxyTransfer proxy(*tree, kNoTransferInstructionFlags, which == kVersion2 ? static_cast<void*>(&old) : &current,
                            which == kVersion2 ? sizeof(old) : sizeof(current));
        proxy.BeginTransfer("Base", "Animator", nullptr, kNoTransferFlags);
        if (which == kVersion2)
            old.Transfer(proxy);
        else
            current.Transfer(proxy);
        proxy.EndTransfer();
        if (which == kNoHierarchyFlag)
            for (TypeTreeIterator child = tree->Root().Children(); !child.IsNull(); child = child.Next())
                if (std::strcmp(child.Name(), "m_HasTransformHierarchy") == 0)
                    tree->AssignNameString(child, "gone_m_HasTransformHierarchy");
    }
    return *tree;
}

// inBounds, when given, tells whether every read stayed inside the bytes. A
// read that left them must have said so: the bytes are corrupt, and the
// fields after it keep what they held.
template<class Record>
Record ReadTolerantly(const uint8_t* data, size_t size, Tree which, bool* inBounds = nullptr)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + size);
    MemoryCacheReader cacher(bytes);
    Record record;
    SafeBinaryRead reader;
    reader.Init(StoredTree(which).Root(), 0, size, kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, size);
    reader.BeginTransfer("Base", "Animator", nullptr, false);
    const int errorsBefore = FuzzLoggedErrorCount();
    record.Transfer(reader);
    reader.EndTransfer();
    const bool stayed = !reader.GetCachedReader().IsOutOfBounds();
    if (!stayed && FuzzLoggedErrorCount() == errorsBefore)
        Fail("tolerant", "a read left the bytes without an error");
    if (inBounds != nullptr)
        *inBounds = stayed;
    return record;
}

void CheckTolerant(const uint8_t* data, size_t size)
{
    AnimatorRecord current = ReadTolerantly<AnimatorRecord>(data, size, kCurrent);
    std::vector<AnimatorRecord> one(1, current);
    CheckRoundTrip(one, "tolerant");

    // Version 2: the update mode is the animate-physics flag as version 2's
    // own layout reads it, every other field the same. Only when both reads
    // stay inside the bytes: the tolerant reader stops at the first field
    // past the end, and looking up the absent update mode walks over every
    // field after it, up to the last one's padding, which bytes cut short
    // lack though version 2's own order never reads there.
    bool searched = false;
    AnimatorRecord upgraded = ReadTolerantly<AnimatorRecord>(data, size, kVersion2, &searched);
    bool complete = false;
    Version2Record old = ReadTolerantly<Version2Record>(data, size, kVersion2, &complete);
    if (searched && complete)
    {
        if (upgraded.m_UpdateMode != (old.m_AnimatePhysics ? 1 : 0))
            Fail("tolerant, version 2", "update mode " + std::to_string(upgraded.m_UpdateMode) + " from animate physics " +
                                            std::to_string(int(old.m_AnimatePhysics)));
        if (!(upgraded.m_Avatar == old.m_Avatar) || !(upgraded.m_Controller == old.m_Controller) ||
            upgraded.m_CullingMode != old.m_CullingMode || upgraded.m_ApplyRootMotion != old.m_ApplyRootMotion ||
            upgraded.m_LinearVelocityBlending != old.m_LinearVelocityBlending ||
            upgraded.m_HasTransformHierarchy != old.m_HasTransformHierarchy ||
            upgraded.m_AllowConstantClipSamplingOptimization != old.m_AllowConstantClipSamplingOptimization)
            Fail("tolerant, version 2", "a field other than the update mode reads otherwise than version 2's layout");
    }
    // Whatever the bytes, version 2 gives one of the two modes it had.
    if (upgraded.m_UpdateMode != 0 && upgraded.m_UpdateMode != 1)
        Fail("tolerant, version 2", "update mode " + std::to_string(upgraded.m_UpdateMode));

    const AnimatorRecord lacking = ReadTolerantly<AnimatorRecord>(data, size, kNoHierarchyFlag);
    if (!lacking.m_HasTransformHierarchy)
        Fail("tolerant, no hierarchy flag", "a field the tree lacks lost its default");
}

// Two Animators: one optimised, in animate physics, culling its pose; one
// plain.
void WriteSeed(const char* folder)
{
    AnimatorRecord records[2];
    records[0].m_GameObject.fileID = 3;
    records[0].m_Avatar.fileID = 5;
    records[0].m_Controller.fileID = 6;
    records[0].m_CullingMode = 1;
    records[0].m_UpdateMode = 1;
    records[0].m_ApplyRootMotion = true;
    records[0].m_HasTransformHierarchy = false;
    records[1].m_GameObject.fileID = 4;
    std::vector<uint8_t> bytes;
    for (AnimatorRecord& record : records)
    {
        const std::vector<uint8_t> one = animatorfuzz::WriteRecord(record);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // The same bytes, and them cut two bytes short: a search for a field that
    // another order reads later walks into the missing bytes.
    const std::string path = std::string(folder) + "/seed-animators";
    for (size_t cut : {size_t(0), size_t(2)})
        if (FILE* file = fopen((cut == 0 ? path : path + "-cut").c_str(), "wb"))
        {
            fwrite(bytes.data(), 1, bytes.size() - cut, file);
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
    std::vector<AnimatorRecord> native = animatorfuzz::ReadRecordRun<AnimatorRecord, false>(exact.get(), size);
    CheckRoundTrip(native, "streamed");
    std::vector<AnimatorRecord> swapped = animatorfuzz::ReadRecordRun<AnimatorRecord, true>(exact.get(), size);
    CheckRoundTrip(swapped, "streamed, swapped");
    CheckTolerant(exact.get(), size);
    FuzzResetLoggedErrors();
    return 0;
}

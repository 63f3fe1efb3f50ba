// Reads arbitrary bytes as a run of controller parameters' stored forms
// (name, type, the three defaults, the controller reference) through both
// streamed readers, and as one parameter through the tolerant reader over
// the stored tree and over one whose float default is stored as a double (an
// older writer's), one that lacks the controller and one whose fields come in
// another order. The records are stand-ins: this build has no object model,
// so the controller reference is a plain identifier.
//
// Whatever the bytes, the reads must stay inside them, hold no longer a name
// than the bytes left, write back to what they read, convert the double to
// the float a cast gives, and leave the fields a tree lacks at their
// defaults.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Animator/Animator/AnimatorControllerParameterStoredForm.h"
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

const char* const kControllerAssetReference = "PPtr<AnimatorController>";
using Reference = animatorfuzz::StoredReference<&kControllerAssetReference>;

// The record's defaults, as a new parameter has them.
struct ParameterRecord
{
    std::string m_Name;
    int32_t m_Type = 1;
    float m_DefaultFloat = 0.0f;
    int32_t m_DefaultInt = 0;
    bool m_DefaultBool = false;
    Reference m_Controller;

    static const char* GetTypeString() { return "AnimatorControllerParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAnimatorControllerParameterFields(transfer, m_Name, m_Type, m_DefaultFloat, m_DefaultInt, m_DefaultBool, m_Controller);
    }
    bool operator==(const ParameterRecord& o) const
    {
        // Bit equality: a NaN default must come back as the same NaN.
        return m_Name == o.m_Name && m_Type == o.m_Type && std::memcmp(&m_DefaultFloat, &o.m_DefaultFloat, sizeof(float)) == 0 &&
               m_DefaultInt == o.m_DefaultInt && m_DefaultBool == o.m_DefaultBool && m_Controller == o.m_Controller;
    }
};

// Older layouts written out by hand.
struct DoubleDefaultRecord
{
    std::string m_Name;
    int32_t m_Type = 1;
    double m_DefaultFloat = 0.0;
    int32_t m_DefaultInt = 0;
    bool m_DefaultBool = false;
    Reference m_Controller;

    static const char* GetTypeString() { return "AnimatorControllerParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_DefaultFloat, "m_DefaultFloat");
        transfer.Transfer(m_DefaultInt, "m_DefaultInt");
        transfer.Transfer(m_DefaultBool, "m_DefaultBool");
        transfer.Align();
        transfer.Transfer(m_Controller, "m_Controller");
    }
};

struct ReorderedRecord
{
    std::string m_Name;
    int32_t m_Type = 1;
    float m_DefaultFloat = 0.0f;
    int32_t m_DefaultInt = 0;
    bool m_DefaultBool = false;
    Reference m_Controller;

    static const char* GetTypeString() { return "AnimatorControllerParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_DefaultInt, "m_DefaultInt");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_DefaultFloat, "m_DefaultFloat");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_DefaultBool, "m_DefaultBool");
        transfer.Align();
    }
};

void CheckRun(std::vector<ParameterRecord>& records, size_t size, const char* what)
{
    size_t names = 0;
    for (ParameterRecord& record : records)
    {
        names += record.m_Name.size();
        const std::vector<uint8_t> bytes = animatorfuzz::WriteRecord(record);
        std::vector<ParameterRecord> again = animatorfuzz::ReadRecordRun<ParameterRecord, false>(bytes.data(), bytes.size());
        if (again.size() != 1 || !(again[0] == record))
            Fail(what, "a record does not read back as written");
    }
    if (names > size)
        Fail(what, std::to_string(names) + " name bytes from " + std::to_string(size) + " bytes");
}

enum Tree
{
    kCurrent,
    kDoubleDefault,
    kNoController,
    kReordered
};

template<class Shape>
void Describe(TypeTree& tree)
{
    Shape shape;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &shape, sizeof(shape));
    proxy.BeginTransfer("Base", "AnimatorControllerParameter", nullptr, kNoTransferFlags);
    shape.Transfer(proxy);
    proxy.EndTransfer();
}

TypeTree& StoredTree(Tree which)
{
    static TypeTree* s_Trees[4] = {nullptr, nullptr, nullptr, nullptr};
    TypeTree*& tree = s_Trees[which];
    if (tree == nullptr)
    {
        tree = new TypeTree(kMemTempAlloc);
        if (which == kDoubleDefault)
            Describe<DoubleDefaultRecord>(*tree);
        else if (which == kReordered)
            Describe<ReorderedRecord>(*tree);
        else
            Describe<ParameterRecord>(*tree);
        if (which == kNoController)
            for (TypeTreeIterator child = tree->Root().Children(); !child.IsNull(); child = child.Next())
                if (std::strcmp(child.Name(), "m_Controller") == 0)
                    tree->AssignNameString(child, "gone_m_Controller");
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
    reader.BeginTransfer("Base", "AnimatorControllerParameter", nullptr, false);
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
    std::vector<ParameterRecord> one(1, ReadTolerantly<ParameterRecord>(data, size, kCurrent));
    CheckRun(one, size, "tolerant");

    // A double default becomes the float a cast gives; the rest reads as
    // the older layout reads it.
    const ParameterRecord converted = ReadTolerantly<ParameterRecord>(data, size, kDoubleDefault);
    const DoubleDefaultRecord old = ReadTolerantly<DoubleDefaultRecord>(data, size, kDoubleDefault);
    const float cast = static_cast<float>(old.m_DefaultFloat);
    if (std::memcmp(&cast, &converted.m_DefaultFloat, sizeof(float)) != 0 && !(cast != cast && converted.m_DefaultFloat != converted.m_DefaultFloat))
        Fail("tolerant, double default", "the double " + std::to_string(old.m_DefaultFloat) + " became " + std::to_string(converted.m_DefaultFloat));
    if (converted.m_Name != old.m_Name || converted.m_Type != old.m_Type || converted.m_DefaultInt != old.m_DefaultInt ||
        converted.m_DefaultBool != old.m_DefaultBool || !(converted.m_Controller == old.m_Controller))
        Fail("tolerant, double default", "a field other than the float default reads otherwise");

    const ParameterRecord lacking = ReadTolerantly<ParameterRecord>(data, size, kNoController);
    if (!(lacking.m_Controller == Reference()))
        Fail("tolerant, no controller", "a field the tree lacks lost its default");

    // Fields found by name, whatever their order; only when both reads stay
    // inside the bytes. A search for a field behind the last one read walks
    // over the fields after it, up to the last one's padding, which bytes cut
    // short lack though the stored order never reads there.
    bool searched = false;
    const ParameterRecord moved = ReadTolerantly<ParameterRecord>(data, size, kReordered, &searched);
    bool complete = false;
    const ReorderedRecord stored = ReadTolerantly<ReorderedRecord>(data, size, kReordered, &complete);
    if (!searched || !complete)
        return;
    ParameterRecord expected;
    expected.m_Name = stored.m_Name;
    expected.m_Type = stored.m_Type;
    expected.m_DefaultFloat = stored.m_DefaultFloat;
    expected.m_DefaultInt = stored.m_DefaultInt;
    expected.m_DefaultBool = stored.m_DefaultBool;
    expected.m_Controller = stored.m_Controller;
    if (!(moved == expected))
        Fail("tolerant, reordered", "the fields read otherwise than their stored order gives");
}

// A float, an int, a bool and a trigger parameter of one controller.
void WriteSeed(const char* folder)
{
    ParameterRecord records[4];
    const char* names[4] = {"Speed", "Gear", "Grounded", "Jump"};
    const int32_t types[4] = {1, 3, 4, 9};
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
    {
        records[i].m_Name = names[i];
        records[i].m_Type = types[i];
        records[i].m_DefaultFloat = i == 0 ? 0.5f : 0.0f;
        records[i].m_DefaultInt = i == 1 ? 3 : 0;
        records[i].m_DefaultBool = i == 2;
        records[i].m_Controller.fileID = 7;
        const std::vector<uint8_t> one = animatorfuzz::WriteRecord(records[i]);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // The same bytes, and them cut two bytes short: a search for a field that
    // another order reads later walks into the missing bytes.
    const std::string path = std::string(folder) + "/seed-parameters";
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
    std::vector<ParameterRecord> native = animatorfuzz::ReadRecordRun<ParameterRecord, false>(exact.get(), size);
    CheckRun(native, size, "streamed");
    std::vector<ParameterRecord> swapped = animatorfuzz::ReadRecordRun<ParameterRecord, true>(exact.get(), size);
    CheckRun(swapped, size, "streamed, swapped");
    CheckTolerant(exact.get(), size);
    FuzzResetLoggedErrors();
    return 0;
}

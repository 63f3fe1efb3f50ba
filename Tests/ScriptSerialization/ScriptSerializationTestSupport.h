// The managed runtime for the script-serialization tests, started once per
// process with the engine assembly and the mcs-compiled test scripts; blobs
// from an encoder of the tests' own (not the engine's writer), and the reads
// and writes of script instances through the engine's transfers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/ScriptSerialization/SerializationCommandQueueBuilder.h"
#include "Runtime/ScriptSerialization/TransferScriptingObject.h"

namespace ScriptSerializationTest
{
// Starts the runtime and loads the scripts; once per process.
void StartRuntime();
// A class of the test scripts (namespace "Game").
MonoClass* ScriptClass(const char* name);
// A class of the test scripts in another namespace ("GameOld" holds the first
// version of classes whose current version is in "Game").
MonoClass* ScriptClassIn(const char* nameSpace, const char* name);
MonoClass* EngineClass(const char* name);

// A managed object kept alive (and in place) by a pinned handle.
class Held
{
public:
    Held() = default;
    explicit Held(MonoObject* object);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held(Held&& other) noexcept;
    Held& operator=(Held&& other) noexcept;
    MonoObject* Get() const;
    MonoClass* Class() const;

private:
    uint32_t m_Handle = 0;
};

// A new instance of a test script class, its constructor run.
Held NewScript(const char* className);
Held NewScriptIn(const char* nameSpace, const char* className);

// The managed Probe.Dump of the object.
std::string Dump(MonoObject* object);
// Calls an instance method without arguments: "<exception>" when it throws.
bool CallBool(MonoObject* object, const char* method);
void CallVoid(MonoObject* object, const char* method);
int CallInt(MonoObject* object, const char* method);
std::string CallString(MonoObject* object, const char* method);
// Calls a method taking two ints.
void CallVoid(MonoObject* object, const char* method, int first, int second);
// Calls an instance method taking object arguments.
void CallVoidWithObjects(MonoObject* object, const char* method, const std::vector<MonoObject*>& arguments);
// Game.CallbackLog.Take().
std::string TakeCallbackLog();

// Writes numbers in one byte order: little-endian (native) or big-endian (the
// byte-swapped twin of the same data).
class Blob
{
public:
    explicit Blob(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    Blob& U8(uint8_t value);
    Blob& U16(uint16_t value);
    Blob& I32(int32_t value);
    Blob& U32(uint32_t value);
    Blob& I64(int64_t value);
    Blob& U64(uint64_t value);
    Blob& F32(float value);
    Blob& F64(double value);
    Blob& Raw(const std::vector<uint8_t>& bytes);
    // To the next multiple of four, with zero bytes.
    Blob& Align();
    // A 32-bit byte count, the bytes and the padding.
    Blob& Str(const std::string& text);
    // A reference without file references: the instance ID and a zero path ID.
    Blob& Ref(int32_t instanceID);
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }

private:
    Blob& Number(const void* value, size_t size);
    bool m_BigEndian;
    std::vector<uint8_t> m_Bytes;
};

struct ReadOutcome
{
    size_t position = 0;
    bool outOfBounds = false;
};

// Reads the script fields of the instance from exactly these bytes (an
// allocation of their size, so any read beyond them is an overflow the address
// sanitizer reports). bigEndian selects the byte-swapping reader.
ReadOutcome ReadFields(MonoObject* instance, const std::vector<uint8_t>& bytes, bool bigEndian = false,
                       SerializationCacheSlot* cache = nullptr,
                       TransferInstructionFlags flags = kNoTransferInstructionFlags);
// Writes the script fields of the instance in native order.
std::vector<uint8_t> WriteFields(MonoObject* instance, SerializationCacheSlot* cache = nullptr);

std::string Hex(const std::vector<uint8_t>& bytes);

// The type tree of the instance's script fields as a script component's tree
// holds them: children of a root "Base" of type "MonoBehaviour", with byte
// offsets inside the instance.
void BuildScriptTree(MonoObject* instance, TypeTree& tree);
// The tree as text, one node a line: name, type, byte size, meta flags (hex),
// version when not 1, "offset" when the node has one, indented by depth.
std::string TreeText(const TypeTree& tree);
// The first node of that name in the tree (null iterator when none).
TypeTreeIterator FindNode(const TypeTree& tree, const char* name);
// Reads the instance's script fields tolerantly from bytes stored with the
// tree (an allocation of exactly their size, as ReadFields). position is where
// the reader stopped.
ReadOutcome ReadTolerantly(MonoObject* instance, const TypeTree& tree, const std::vector<uint8_t>& bytes,
                           TransferInstructionFlags flags = kNoTransferInstructionFlags);
// The number of bytes the tree says the data holds, walked over the data.
size_t TreeLayoutSize(const TypeTree& tree, const std::vector<uint8_t>& bytes);

// A remap functor answering from a table (an ID not in it maps to itself) and
// recording what it was asked.
struct TableRemap : InstanceIDRemapFunctor
{
    std::vector<std::pair<int, int>> table;
    std::vector<std::pair<int, uint32_t>> asked;
    int GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags) override;
};
// Runs the reference remapper over the instance's script fields.
void RemapFields(MonoObject* instance, InstanceIDRemapFunctor& functor, bool writeBack);

// A queue as text: field names in order, "name{...}" for a nested object and
// its commands, "name[]" for a collection, "name[{...}]" for one of nested
// objects, "before" and "after" for the callbacks.
std::string DescribeQueue(const SerializationCommandList& commands, const SerializationCommandTable& table);
// The queue of a kind built for the class without a cache.
template<class TransferFunction>
std::string DescribeBuiltQueue(MonoClass* klass);
// The cached queue of a kind from the slot (built on first use).
template<class TransferFunction>
std::string DescribeCachedQueue(SerializationCacheSlot& slot);

// Each test suite that needs the runtime derives from this.
class ScriptFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartRuntime(); }
};
}  // namespace ScriptSerializationTest

// The command model of script serialization.
//
// The fields of a managed script class are not walked by reflection at every
// transfer. Once per class and transfer kind a flat queue of commands is built:
// one command per serialized field (its offset, type and the function that moves
// it) plus the commands that call the class's serialization callbacks. Running
// the queue over an instance transfers all of its fields. A nested serializable
// class is inlined: its command is followed by the nested class's own queue,
// which the command runs over the nested object.
//
// Commands are plain records; running one is an indirect call. Nothing here
// holds a managed object beyond one run: every managed pointer lives on the
// native stack of the running transfer, where the collector finds (and pins) it.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"

struct SerializationCommandArguments;
struct RuntimeSerializationCommandInfo;

typedef void SerializationCommandFunction(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info);

// The key of a queue; compared byte by byte.
struct TransferRequestSignature
{
    uint8_t transferKind;
    // Set only for the reference remapper: its queues keep only the fields that
    // can hold engine object references.
    uint8_t onlyObjectReferences;

    bool operator==(const TransferRequestSignature& other) const
    {
        return transferKind == other.transferKind && onlyObjectReferences == other.onlyObjectReferences;
    }
    bool operator!=(const TransferRequestSignature& other) const { return !(*this == other); }
};

// The transfer-kind codes (no kind uses 4).
enum ScriptTransferKind : uint8_t
{
    kScriptTransferStreamedRead = 1,
    kScriptTransferStreamedReadSwapped = 2,
    kScriptTransferStreamedWrite = 3,
    kScriptTransferSafeRead = 5,
    kScriptTransferProxy = 6,
    kScriptTransferRemapPPtr = 7
};

// The static description of the field a command moves.
struct StaticTransferFieldInfo
{
    MonoClassField* field;
    // The node name in type trees and the name the tolerant reader looks for.
    const char* name;
    // The managed class name of the field's type (the array or list class's for a collection).
    const char* typeName;
    MonoClass* fieldClass;
    // The runtime's element-type code of the field's type (2 Boolean ... 14 String,
    // 17 value type, 18 class, 21 generic instance, 29 one-dimensional array).
    int typeCode;
    // As the runtime reports it: counted from the start of the object header.
    int offset;
    TransferMetaFlags metaFlags;
    // For an array or list the element class and its type code; else the field's own.
    MonoClass* elementClass;
    int elementTypeCode;
    // For a collection of nested objects, the element class's name.
    const char* elementTypeName;
    // For a collection, the command function that moves the elements.
    SerializationCommandFunction* elementFunction;
};

struct SerializationCommandArguments
{
    StaticTransferFieldInfo fieldInfo;
    // For a nested object, and for a collection of nested objects: the number of
    // commands right behind this one that form the nested class's queue.
    int nestedCommandCount;
    // The callback of an InvokeMethod command.
    ScriptingMethodMono method;
    bool isBeforeSerialize;
    bool isAfterDeserialize;
};

struct SerializationCommand
{
    SerializationCommandFunction* function;
    SerializationCommandArguments arguments;
};

typedef dynamic_array<SerializationCommand> SerializationCommandList;

// Managed field storage: an object (with its header) or raw struct data inside
// another object or array. Null data means there is no instance (only the type
// description of nested objects runs so).
struct GeneralMonoObject
{
    bool hasObjectHeader;
    void* data;
    MonoClass* klass;
};

// Bytes in front of the first field of an object (measured when the runtime starts).
int ScriptingObjectHeaderSize();

// The address of a field with the runtime's offset inside that storage. Offsets
// count the object header, which raw struct data does not have in front of it.
// Inline: every command of every run computes one.
inline char* ScriptingFieldAddress(const GeneralMonoObject& storage, int offset)
{
    char* address = static_cast<char*>(storage.data) + offset;
    return storage.hasObjectHeader ? address : address - ScriptingObjectHeaderSize();
}

// The cursor of one running list. Before a command runs, next is the command
// after it; a command that owns nested commands takes them from next and moves
// next past them, so the runner continues behind them.
struct SerializationCommandCursor
{
    const SerializationCommand* begin;
    const SerializationCommand* next;
    const SerializationCommand* end;
    int remaining;
    int total;
};

// An array or list as an element function sees it: the managed array and its
// element count (a list's count, which may be below the array's length); count
// -1 when there is no array.
struct ArrayInfo
{
    MonoArray* array;
    int32_t count;
};

// The state of one run, handed to every command. The cursor is shared by the
// copies an array command makes for its element function, so an element
// function that consumes nested commands moves the outer runner too.
struct RuntimeSerializationCommandInfo
{
    GeneralMonoObject instance;
    SerializationCommandCursor* commands;
    // The transfer object of the run's kind.
    void* transfer;
    // Set only while an array or list command runs its element function.
    ArrayInfo* arrayInfo;
};

// Runs every command from the cursor's next to its end over info.instance.
void RunSerializationCommands(RuntimeSerializationCommandInfo& info);
// Takes the nested commands of the command that runs now (count of them at the
// cursor) and moves the cursor past them; the result covers exactly them.
SerializationCommandCursor TakeNestedCommands(RuntimeSerializationCommandInfo& info, int count);

// Collects the commands of one build.
struct SerializationCommandQueueBuilder
{
    SerializationCommandList commands{kMemDynamicArray};
    // The depth-limit error was logged for this build.
    bool depthLimitReported = false;

    void Add(const SerializationCommand& command) { commands.push_back(command); }
    void Add(const SerializationCommandList& list)
    {
        commands.reserve(commands.size() + list.size());
        for (const SerializationCommand& command : list)
            commands.push_back(command);
    }
};

struct AllowNameConversions;

// The queues of one script class, built once and never changed afterwards.
struct CachedSerializationData
{
    struct Entry
    {
        TransferRequestSignature signature;
        SerializationCommandList commands{kMemDynamicArray};
    };
    static constexpr int kEntrySlots = 7;

    // Handed to every queue build of the class; no build fills it, so it stays
    // null and is never freed here.
    AllowNameConversions* allowNameConversions = nullptr;
    int entryCount = 0;
    Entry entries[kEntrySlots];
};

/*
 * Moves a script instance's fields by running a flat list of commands, each a function with its
 * arguments, against a transfer object. TransferScriptingObject gets the list from the class's
 * cache through FindCommandsInCache, or builds one for the call, then hands a cursor over it to
 * RunSerializationCommands. The first lookup on an empty cache pointer builds the lists for five
 * transfer kinds at once, and later lookups pick one by signature. The cache pointer is the state
 * shared between threads, so it is loaded, installed and cleared atomically.
 */
#include "Runtime/ScriptSerialization/TransferScriptingObject.h"

#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/ScriptSerialization/SerializationCommandQueueBuilder.h"

// Runs commands until the cursor reaches its end. A command may consume followers through
// TakeNestedCommands, so the loop rereads the cursor on each pass. With five commands, the first
// runs with next at index 1 and remaining 4; if it takes three nested ones, next becomes 4 and the
// loop resumes at the fifth.
void RunSerializationCommands(RuntimeSerializationCommandInfo& info)
{
    SerializationCommandCursor& cursor = *info.commands;
    while (cursor.next != cursor.end)
    {
        const SerializationCommand& command = *cursor.next;
        // Advance before the call: the command must find next at its first follower, or
        // TakeNestedCommands would hand it itself.
        ++cursor.next;
        cursor.remaining = static_cast<int>(cursor.end - cursor.next);
        command.function(command.arguments, info);
    }
}

SerializationCommandCursor TakeNestedCommands(RuntimeSerializationCommandInfo& info, int count)
{
    SerializationCommandCursor& outer = *info.commands;
    // The builder puts a nested class's queue right behind its command; a count
    // beyond the list would be a builder fault, so it is held to what is left.
    int available = static_cast<int>(outer.end - outer.next);
    if (count > available)
        count = available;
    // The nested cursor points into the outer list and copies nothing, so that list must outlive
    // it. With two commands left and a count of 5, it covers two and the outer cursor lands on its
    // end.
    SerializationCommandCursor nested = {outer.next, outer.next, outer.next + count, count, count};
    outer.next += count;
    outer.remaining = static_cast<int>(outer.end - outer.next);
    return nested;
}

SerializationCacheSlot::~SerializationCacheSlot()
{
    Reset();
}

// Never builds. The acquire load pairs with the installing compare-and-swap, so a non-null result
// is seen with its entries filled in.
CachedSerializationData* SerializationCacheSlot::Installed() const
{
    return static_cast<CachedSerializationData*>(__atomic_load_n(&serializationData, __ATOMIC_ACQUIRE));
}

// The exchange empties the slot before deleting, so of two concurrent calls just one receives the
// queues and the other deletes null. Lists handed out by FindCommandsInCache die here, so no
// transfer may still be using them; the next lookup builds afresh.
void SerializationCacheSlot::Reset()
{
    DeleteCachedSerializationData(static_cast<CachedSerializationData*>(__atomic_exchange_n(&serializationData, nullptr, __ATOMIC_ACQ_REL)));
}

namespace
{
template<class TransferFunction>
void BuildCacheEntry(CachedSerializationData& data, MonoClass* klass, bool& depthLimitReported)
{
    constexpr TransferRequestSignature signature = ScriptTransferKindOf<TransferFunction>::kSignature;
    SerializationCommandQueueBuilder builder;
    builder.depthLimitReported = depthLimitReported;
    BuildSerializationCommandQueueArgs args = {klass, klass, &GetScriptingManager().GetCommonClasses(), 0, signature};
    BuildSerializationCommandQueueFor<TransferFunction>(args, builder, data.allowNameConversions, false);
    // Each call claims the next entry, so the entries array needs room for every kind that
    // BuildSerializationCacheFor adds.
    CachedSerializationData::Entry& entry = data.entries[data.entryCount++];
    entry.signature = signature;
    // The commands are copied out because the builder ends with this function.
    entry.commands.assign(builder.commands.begin(), builder.commands.end());
    if (builder.depthLimitReported)
        depthLimitReported = true;
}
}  // namespace

CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthLimitReported)
{
    // Allocated even for a null class: the lookup loop needs a non-null pointer to install, or it
    // would not end.
    CachedSerializationData* data = VEZOD_NEW(CachedSerializationData, kMemMono)();
    if (klass == nullptr)
        return data;
    // The depth-limit flag passes from one build to the next, so the error is
    // logged once for the whole cache rather than once per kind.
    BuildCacheEntry<StreamedBinaryRead<false>>(*data, klass, depthLimitReported);
    BuildCacheEntry<StreamedBinaryWrite<false>>(*data, klass, depthLimitReported);
    BuildCacheEntry<ProxyTransfer>(*data, klass, depthLimitReported);
    BuildCacheEntry<RemapPPtrTransfer>(*data, klass, depthLimitReported);
    BuildCacheEntry<SafeBinaryRead>(*data, klass, depthLimitReported);
    return data;
}

void DeleteCachedSerializationData(CachedSerializationData* data)
{
    if (data != nullptr)
        VezodDelete(data, kMemMono);
}

// The returned list lies inside the cache and is not the caller's to free. A signature that is not
// cached still triggers the build on an empty pointer, then yields null.
const SerializationCommandList* FindCommandsInCache(MonoClass* klass, void** serializationData, TransferRequestSignature signature,
                                                    bool& depthLimitReported)
{
    if (serializationData == nullptr)
        return nullptr;
    // The script cache keeps a plain pointer; every access to it is atomic.
    void* data = __atomic_load_n(serializationData, __ATOMIC_ACQUIRE);
    while (data == nullptr)
    {
        CachedSerializationData* built = BuildSerializationCacheFor(klass, depthLimitReported);
        void* expected = nullptr;
        // This is the strong form, so it fails only if the pointer is no longer null, and expected
        // then holds the other thread's cache. Either branch leaves data set, ending the loop.
        if (__atomic_compare_exchange_n(serializationData, &expected, static_cast<void*>(built), false, __ATOMIC_SEQ_CST,
                                        __ATOMIC_SEQ_CST))
            data = built;
        else
        {
            // Another thread installed its cache first: ours goes, theirs is used.
            DeleteCachedSerializationData(built);
            data = expected;
        }
    }
    CachedSerializationData* cached = static_cast<CachedSerializationData*>(data);
    for (int i = 0; i < cached->entryCount; ++i)
    {
        if (cached->entries[i].signature == signature)
            return &cached->entries[i].commands;
    }
    return nullptr;
}

const SerializationCommandList* FindCommandsInCache(SerializationCacheSlot* cache, TransferRequestSignature signature,
                                                    bool& depthLimitReported)
{
    return cache != nullptr ? FindCommandsInCache(cache->klass, &cache->serializationData, signature, depthLimitReported) : nullptr;
}

template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass, void** serializationData)
{
    // A missing instance or class is skipped silently, with the transfer object untouched.
    if (instance == nullptr || klass == nullptr)
        return;
    // Writing runs the scripts' OnBeforeSerialize, which may touch any engine
    // state: only the main thread writes script fields.
    if (std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value && !CurrentThread::IsMainThread())
    {
        ErrorString("Script fields can only be written on the main thread; nothing was written.");
        return;
    }
    constexpr TransferRequestSignature signature = ScriptTransferKindOf<TransferFunction>::kSignature;
    bool depthLimitReported = false;
    const SerializationCommandList* commands = FindCommandsInCache(klass, serializationData, signature, depthLimitReported);
    // The byte-swapping reader and a call without a script cache build a queue
    // for this call only.
    SerializationCommandQueueBuilder temporary;
    if (commands == nullptr)
    {
        AllowNameConversions* allowNameConversions = nullptr;
        BuildSerializationCommandQueueArgs args = {klass, klass, &GetScriptingManager().GetCommonClasses(), 0, signature};
        BuildSerializationCommandQueueFor<TransferFunction>(args, temporary, allowNameConversions, false);
        // The builder is declared outside this block because its list must last until the commands
        // have run.
        commands = &temporary.commands;
    }
    int count = static_cast<int>(commands->size());
    // The cursor starts on the first command; an empty list has begin equal to end, so nothing
    // runs.
    SerializationCommandCursor cursor = {commands->begin(), commands->begin(), commands->end(), count, count};
    RuntimeSerializationCommandInfo info = {{true, instance, klass}, &cursor, &transfer, nullptr};
    RunSerializationCommands(info);
}

// The template's body is visible only in this file, so each kind needs an instantiation here,
// matching the header's extern declarations. A new kind also needs a ScriptTransferKindOf
// specialization, and a BuildCacheEntry call if its queue is to be cached.
template void TransferScriptingObject(StreamedBinaryRead<false>&, MonoObject*, MonoClass*, void**);
template void TransferScriptingObject(StreamedBinaryRead<true>&, MonoObject*, MonoClass*, void**);
template void TransferScriptingObject(StreamedBinaryWrite<false>&, MonoObject*, MonoClass*, void**);
template void TransferScriptingObject(SafeBinaryRead&, MonoObject*, MonoClass*, void**);
template void TransferScriptingObject(ProxyTransfer&, MonoObject*, MonoClass*, void**);
template void TransferScriptingObject(RemapPPtrTransfer&, MonoObject*, MonoClass*, void**);

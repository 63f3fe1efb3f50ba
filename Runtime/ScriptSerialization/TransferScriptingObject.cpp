#include "Runtime/ScriptSerialization/TransferScriptingObject.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/ScriptSerialization/SerializationCommandQueueBuilder.h"

void RunSerializationCommands(RuntimeSerializationCommandInfo& info)
{
    SerializationCommandCursor& cursor = *info.commands;
    while (cursor.next != cursor.end)
    {
        const SerializationCommand& command = *cursor.next;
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
    SerializationCommandCursor nested = {outer.next, outer.next, outer.next + count, count, count};
    outer.next += count;
    outer.remaining = static_cast<int>(outer.end - outer.next);
    return nested;
}

SerializationCacheSlot::~SerializationCacheSlot()
{
    Reset();
}

void SerializationCacheSlot::Reset()
{
    DeleteCachedSerializationData(serializationData.exchange(nullptr));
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
    CachedSerializationData::Entry& entry = data.entries[data.entryCount++];
    entry.signature = signature;
    entry.commands.assign(builder.commands.begin(), builder.commands.end());
    if (builder.depthLimitReported)
        depthLimitReported = true;
}
}  // namespace

CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthLimitReported)
{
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

const SerializationCommandList* FindCommandsInCache(SerializationCacheSlot* cache, TransferRequestSignature signature,
                                                    bool& depthLimitReported)
{
    if (cache == nullptr)
        return nullptr;
    CachedSerializationData* data = cache->serializationData.load(std::memory_order_acquire);
    while (data == nullptr)
    {
        CachedSerializationData* built = BuildSerializationCacheFor(cache->klass, depthLimitReported);
        CachedSerializationData* expected = nullptr;
        if (cache->serializationData.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            data = built;
        else
        {
            // Another thread installed its cache first: ours goes, theirs is used.
            DeleteCachedSerializationData(built);
            data = expected;
        }
    }
    for (int i = 0; i < data->entryCount; ++i)
    {
        if (data->entries[i].signature == signature)
            return &data->entries[i].commands;
    }
    return nullptr;
}

template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass, SerializationCacheSlot* cache)
{
    if (instance == nullptr || klass == nullptr)
        return;
    constexpr TransferRequestSignature signature = ScriptTransferKindOf<TransferFunction>::kSignature;
    bool depthLimitReported = false;
    const SerializationCommandList* commands = FindCommandsInCache(cache, signature, depthLimitReported);
    // The byte-swapping reader and a call without a script cache build a queue
    // for this call only.
    SerializationCommandQueueBuilder temporary;
    if (commands == nullptr)
    {
        AllowNameConversions* allowNameConversions = nullptr;
        BuildSerializationCommandQueueArgs args = {klass, klass, &GetScriptingManager().GetCommonClasses(), 0, signature};
        BuildSerializationCommandQueueFor<TransferFunction>(args, temporary, allowNameConversions, false);
        commands = &temporary.commands;
    }
    int count = static_cast<int>(commands->size());
    SerializationCommandCursor cursor = {commands->begin(), commands->begin(), commands->end(), count, count};
    RuntimeSerializationCommandInfo info = {{true, instance, klass}, &cursor, &transfer, nullptr};
    RunSerializationCommands(info);
}

template void TransferScriptingObject(StreamedBinaryRead<false>&, MonoObject*, MonoClass*, SerializationCacheSlot*);
template void TransferScriptingObject(StreamedBinaryRead<true>&, MonoObject*, MonoClass*, SerializationCacheSlot*);
template void TransferScriptingObject(StreamedBinaryWrite<false>&, MonoObject*, MonoClass*, SerializationCacheSlot*);
template void TransferScriptingObject(SafeBinaryRead&, MonoObject*, MonoClass*, SerializationCacheSlot*);
template void TransferScriptingObject(ProxyTransfer&, MonoObject*, MonoClass*, SerializationCacheSlot*);
template void TransferScriptingObject(RemapPPtrTransfer&, MonoObject*, MonoClass*, SerializationCacheSlot*);

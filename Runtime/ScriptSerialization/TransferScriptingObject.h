// The entry of script serialization: transfers the serialized fields of a
// managed script instance with one of the six transfer kinds, through the
// class's cached command queues.
//
// The queues of a class live behind its script cache's serialization pointer:
// built on the first transfer that needs them, installed with one
// compare-and-swap (two threads may build at once; the loser discards its
// own), read only afterwards and freed with the cache. The byte-swapping
// reader and a transfer without a cache build a queue for the call and free it
// after.
#pragma once

#include "Runtime/ScriptSerialization/SerializationCommand.h"

template<bool kSwap> class StreamedBinaryRead;
template<bool kSwap> class StreamedBinaryWrite;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;

// What a class's script cache holds for script serialization: the class and
// the pointer to its queues, null until first needed. The pointer is a plain
// one, as the script cache keeps it, and is only ever accessed atomically:
// written once by a compare-and-swap, read only afterwards. The slot owns the
// queues.
struct SerializationCacheSlot
{
    explicit SerializationCacheSlot(MonoClass* scriptClass = nullptr) : klass(scriptClass) {}
    ~SerializationCacheSlot();
    SerializationCacheSlot(const SerializationCacheSlot&) = delete;
    SerializationCacheSlot& operator=(const SerializationCacheSlot&) = delete;

    // The installed queues, or null.
    CachedSerializationData* Installed() const;
    // Frees the queues (the class's scripts changed, or the cache is released).
    void Reset();

    MonoClass* klass;
    void* serializationData = nullptr;
};

// The transfer-kind code and flags of each kind.
template<class TransferFunction>
struct ScriptTransferKindOf;
template<>
struct ScriptTransferKindOf<StreamedBinaryRead<false>>
{
    static constexpr TransferRequestSignature kSignature = {kScriptTransferStreamedRead, 0};
};
template<>
struct ScriptTransferKindOf<StreamedBinaryRead<true>>
{
    static constexpr TransferRequestSignature kSignature = {kScriptTransferStreamedReadSwapped, 0};
};
template<>
struct ScriptTransferKindOf<StreamedBinaryWrite<false>>
{
    static constexpr TransferRequestSignature kSignature = {kScriptTransferStreamedWrite, 0};
};
template<>
struct ScriptTransferKindOf<SafeBinaryRead>
{
    static constexpr TransferRequestSignature kSignature = {kScriptTransferSafeRead, 0};
};
template<>
struct ScriptTransferKindOf<ProxyTransfer>
{
    static constexpr TransferRequestSignature kSignature = {kScriptTransferProxy, 0};
};
template<>
struct ScriptTransferKindOf<RemapPPtrTransfer>
{
    static constexpr TransferRequestSignature kSignature = {kScriptTransferRemapPPtr, 1};
};

// Transfers the script fields of instance (of class klass) with the transfer
// object of kind K. serializationData is the class's script-cache pointer to
// its queues (see SerializationCacheSlot); null means the call has no cache.
// Must run on a thread attached to the managed runtime; the writer runs on the
// main thread only (elsewhere it logs an error and writes nothing).
template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass, void** serializationData);

extern template void TransferScriptingObject(StreamedBinaryRead<false>&, MonoObject*, MonoClass*, void**);
extern template void TransferScriptingObject(StreamedBinaryRead<true>&, MonoObject*, MonoClass*, void**);
extern template void TransferScriptingObject(StreamedBinaryWrite<false>&, MonoObject*, MonoClass*, void**);
extern template void TransferScriptingObject(SafeBinaryRead&, MonoObject*, MonoClass*, void**);
extern template void TransferScriptingObject(ProxyTransfer&, MonoObject*, MonoClass*, void**);
extern template void TransferScriptingObject(RemapPPtrTransfer&, MonoObject*, MonoClass*, void**);

// The same through a slot, which may be null.
template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass, SerializationCacheSlot* cache)
{
    TransferScriptingObject(transfer, instance, klass, cache != nullptr ? &cache->serializationData : nullptr);
}

// The cached list of the signature, or null when there is no cache pointer or
// the cache has no such entry; builds the class's cache and installs it into
// the pointer first when it holds none. depthLimitReported carries the
// depth-limit report between builds.
const SerializationCommandList* FindCommandsInCache(MonoClass* klass, void** serializationData, TransferRequestSignature signature,
                                                    bool& depthLimitReported);
// The same through a slot (its class), which may be null.
const SerializationCommandList* FindCommandsInCache(SerializationCacheSlot* cache, TransferRequestSignature signature,
                                                    bool& depthLimitReported);
// A new cache of the class's five cached queues, in the order 1, 3, 6, 7, 5.
CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthLimitReported);
// Null is accepted.
void DeleteCachedSerializationData(CachedSerializationData* data);

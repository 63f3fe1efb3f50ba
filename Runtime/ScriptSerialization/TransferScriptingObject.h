// The entry of script serialization: transfers the serialized fields of a
// managed script instance with one of the six transfer kinds, through the
// class's cached command queues.
//
// The queues of a class live in its script cache's serialization slot: built on
// the first transfer that needs them, installed with one compare-and-swap (two
// threads may build at once; the loser discards its own), read only afterwards
// and freed with the slot. The byte-swapping reader and a transfer without a
// slot build a queue for the call and free it after.
#pragma once

#include <atomic>

#include "Runtime/ScriptSerialization/SerializationCommand.h"

template<bool kSwap> class StreamedBinaryRead;
template<bool kSwap> class StreamedBinaryWrite;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;

// What a class's script cache holds for script serialization: the class and
// the pointer to its queues, null until first needed. The slot owns the queues.
struct SerializationCacheSlot
{
    explicit SerializationCacheSlot(MonoClass* scriptClass = nullptr) : klass(scriptClass) {}
    ~SerializationCacheSlot();
    SerializationCacheSlot(const SerializationCacheSlot&) = delete;
    SerializationCacheSlot& operator=(const SerializationCacheSlot&) = delete;

    // Frees the queues (the class's scripts changed, or the cache is released).
    void Reset();

    MonoClass* klass;
    std::atomic<CachedSerializationData*> serializationData{nullptr};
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
// object of kind K. The slot may be null. Must run on a thread attached to the
// managed runtime.
template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass, SerializationCacheSlot* cache);

extern template void TransferScriptingObject(StreamedBinaryRead<false>&, MonoObject*, MonoClass*, SerializationCacheSlot*);
extern template void TransferScriptingObject(StreamedBinaryRead<true>&, MonoObject*, MonoClass*, SerializationCacheSlot*);
extern template void TransferScriptingObject(StreamedBinaryWrite<false>&, MonoObject*, MonoClass*, SerializationCacheSlot*);
extern template void TransferScriptingObject(SafeBinaryRead&, MonoObject*, MonoClass*, SerializationCacheSlot*);
extern template void TransferScriptingObject(ProxyTransfer&, MonoObject*, MonoClass*, SerializationCacheSlot*);
extern template void TransferScriptingObject(RemapPPtrTransfer&, MonoObject*, MonoClass*, SerializationCacheSlot*);

// The cached list of the signature, or null when there is no slot or the cache
// has no such entry; builds and installs the class's cache first when the slot
// holds none. depthLimitReported carries the depth-limit report between builds.
const SerializationCommandList* FindCommandsInCache(SerializationCacheSlot* cache, TransferRequestSignature signature,
                                                    bool& depthLimitReported);
// A new cache of the class's five cached queues, in the order 1, 3, 6, 7, 5.
CachedSerializationData* BuildSerializationCacheFor(MonoClass* klass, bool& depthLimitReported);
// Null is accepted.
void DeleteCachedSerializationData(CachedSerializationData* data);

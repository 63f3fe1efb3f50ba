// The seam through which script serialization transfers the serialized fields
// of a managed script instance (a script behaviour's or a scriptable object's).
//
// The scripting host calls TransferScriptingObject at the place of the managed
// fields in a script behaviour's stored form; script serialization installs an
// IScriptFieldTransfer that does the work, building its per-class data on first
// use and keeping it in the class's cache (MonoScriptCache::serializationData),
// which hands it back to DeleteSerializationData when the cache goes. Until one
// is installed a behaviour's stored form ends after its engine part: no managed
// field is read, written, remapped or described.
#pragma once

#include <cstddef>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

template<bool kSwap> class StreamedBinaryRead;
template<bool kSwap> class StreamedBinaryWrite;
class RemapPPtrTransfer;
class ProxyTransfer;
class SafeBinaryRead;
class MonoScriptCache;

class IScriptFieldTransfer
{
public:
    virtual ~IScriptFieldTransfer() {}

    virtual void Transfer(StreamedBinaryRead<false>& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) = 0;
    virtual void Transfer(StreamedBinaryRead<true>& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) = 0;
    virtual void Transfer(StreamedBinaryWrite<false>& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) = 0;
    virtual void Transfer(StreamedBinaryWrite<true>& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) = 0;
    virtual void Transfer(SafeBinaryRead& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) = 0;
    virtual void Transfer(RemapPPtrTransfer& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) = 0;
    virtual void Transfer(ProxyTransfer& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) = 0;
    // Frees what the transfer stored in a cache's serializationData.
    virtual void DeleteSerializationData(void* data) = 0;
};

// Null uninstalls; nothing is transferred then.
void SetScriptFieldTransfer(IScriptFieldTransfer* transfer);
IScriptFieldTransfer* GetScriptFieldTransfer();

// Transfers the instance's serialized fields for every transfer kind; nothing
// without an installed transfer or without an instance.
template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache)
{
    IScriptFieldTransfer* fields = GetScriptFieldTransfer();
    if (fields != nullptr && instance != nullptr)
        fields->Transfer(transfer, instance, klass, cache);
}

// Frees a cache's serialization data through the installed transfer; data
// without one cannot have been made.
void DeleteCachedSerializationData(void* data);

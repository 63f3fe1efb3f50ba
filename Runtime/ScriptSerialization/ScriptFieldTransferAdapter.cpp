// The scripting host's script-field seam, filled by script serialization: a
// behaviour's (or scriptable object's) managed fields go through the class's
// cached command queues, kept behind its script cache's serialization pointer
// and freed with the cache.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Scripts/ScriptFieldTransfer.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/ScriptSerialization/TransferScriptingObject.h"

namespace
{
class ScriptSerializationFieldTransfer : public IScriptFieldTransfer
{
public:
    void Transfer(StreamedBinaryRead<false>& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) override
    {
        ::TransferScriptingObject(transfer, instance, klass, &cache.serializationData);
    }
    void Transfer(StreamedBinaryRead<true>& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) override
    {
        ::TransferScriptingObject(transfer, instance, klass, &cache.serializationData);
    }
    void Transfer(StreamedBinaryWrite<false>& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) override
    {
        ::TransferScriptingObject(transfer, instance, klass, &cache.serializationData);
    }
    // Script fields are written in the machine's own order only: a byte-swapped
    // writer has no command queue. The fields are left out (the engine part is
    // written), which the error says, rather than written in the wrong order.
    void Transfer(StreamedBinaryWrite<true>&, MonoObject*, MonoClass*, MonoScriptCache&) override
    {
        ErrorString("Script fields cannot be written byte-swapped; the script's fields were not written.");
    }
    void Transfer(SafeBinaryRead& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) override
    {
        ::TransferScriptingObject(transfer, instance, klass, &cache.serializationData);
    }
    void Transfer(RemapPPtrTransfer& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) override
    {
        ::TransferScriptingObject(transfer, instance, klass, &cache.serializationData);
    }
    void Transfer(ProxyTransfer& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache& cache) override
    {
        ::TransferScriptingObject(transfer, instance, klass, &cache.serializationData);
    }
    void DeleteSerializationData(void* data) override { ::DeleteCachedSerializationData(static_cast<CachedSerializationData*>(data)); }
};

// Never destroyed: script caches may outlive the engine's cleanup (the managed
// runtime releases them at its own shutdown) and still free their queues
// through it.
ScriptSerializationFieldTransfer* s_ScriptFieldTransfer = nullptr;

void InstallScriptFieldTransfer(void*)
{
    if (s_ScriptFieldTransfer == nullptr)
        s_ScriptFieldTransfer = new ScriptSerializationFieldTransfer();
    SetScriptFieldTransfer(s_ScriptFieldTransfer);
}

RegisterRuntimeInitializeAndCleanup s_ScriptFieldTransferRegistration(InstallScriptFieldTransfer, nullptr);
}  // namespace

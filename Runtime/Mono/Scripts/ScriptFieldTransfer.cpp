#include "Runtime/Mono/Scripts/ScriptFieldTransfer.h"

#include <atomic>

namespace
{
// Read on the loading thread too (behaviours are read there).
std::atomic<IScriptFieldTransfer*> s_Transfer(nullptr);
}

void SetScriptFieldTransfer(IScriptFieldTransfer* transfer)
{
    s_Transfer.store(transfer);
}

IScriptFieldTransfer* GetScriptFieldTransfer()
{
    return s_Transfer.load();
}

void DeleteCachedSerializationData(void* data)
{
    if (IScriptFieldTransfer* transfer = s_Transfer.load())
        transfer->DeleteSerializationData(data);
}

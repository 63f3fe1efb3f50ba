#include "Runtime/Mono/Scripts/ScriptFieldTransfer.h"

#include <atomic>

#include "Runtime/Core/Utilities/InterfaceSlot.h"

// Read on the loading thread too (behaviours are read there).
VEZOD_ATOMIC_INTERFACE_SLOT(IScriptFieldTransfer, s_Transfer, GetScriptFieldTransfer, SetScriptFieldTransfer);

void DeleteCachedSerializationData(void* data)
{
    if (IScriptFieldTransfer* transfer = s_Transfer.load())
        transfer->DeleteSerializationData(data);
}

// The commands of the tolerant reader, the type-tree builder and the reference
// remapper (see SerializationCommandsImpl.h).
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/ScriptSerialization/SerializationCommandsImpl.h"

VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(SafeBinaryRead)
VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(ProxyTransfer)
VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(RemapPPtrTransfer)

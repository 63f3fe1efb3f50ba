// The commands of the tolerant reader, the type-tree builder and the reference
// remapper (see SerializationCommandsImpl.h).
#include "Runtime/ScriptSerialization/SerializationCommandsImpl.h"
#include "Runtime/Serialization/ProxyTransfer.h"
#include "Runtime/Serialization/RemapPPtrTransfer.h"
#include "Runtime/Serialization/SafeBinaryRead.h"

VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(SafeBinaryRead)
VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(ProxyTransfer)
VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(RemapPPtrTransfer)

// The commands of the streamed writer (native byte order).
#include "Runtime/ScriptSerialization/SerializationCommandsImpl.h"

VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(StreamedBinaryWrite<false>)

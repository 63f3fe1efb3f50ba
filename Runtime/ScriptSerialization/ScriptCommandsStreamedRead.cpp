// The commands of the two streamed readers: native byte order (the fast path of
// script loading: arrays of plain elements in one block read) and byte-swapped.
#include "Runtime/ScriptSerialization/SerializationCommandsImpl.h"

VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(StreamedBinaryRead<false>)
VEZOD_DEFINE_SCRIPT_COMMAND_TABLE(StreamedBinaryRead<true>)

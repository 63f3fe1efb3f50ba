#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"

#include <cinttypes>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

namespace GfxStream
{
    const void* ZeroedStorage(size_t size)
    {
        // Larger than every item structure; arrays are read with ReadArray, which
        // answers null instead.
        alignas(64) static const unsigned char kZero[4096] = {};
        return size <= sizeof(kZero) ? kZero : nullptr;
    }

    bool CheckArrayFits(const ThreadedStreamBuffer& stream, uint64_t bytes, const char* operation)
    {
        // A recording grows; only the ring has a limit. Arrays above half of it
        // could leave writer and reader waiting for each other's room for good.
        if (stream.GetMode() == ThreadedStreamBuffer::kModeGrowable || bytes <= stream.GetMaxNonStreamSize())
            return true;
        ErrorString(Format("%s: %" PRIu64 " bytes of arguments do not fit the graphics command stream (at most %u); the call is skipped", operation,
                           bytes, stream.GetMaxNonStreamSize())
                        .c_str());
        return false;
    }
}

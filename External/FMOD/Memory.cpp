// The layer's process-wide state: memory callbacks, debug level, default output
// and the result texts.
#include "External/FMOD/Internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Keeps the layer's global settings and does its memory allocation. LayerAlloc goes through
// LayerRealloc, which hands out the address just past a header, and LayerFree steps back to that
// header to learn the size and where the block came from. Both report size changes to Count, whose
// totals FMOD_Memory_GetStats reads. The callbacks set by FMOD_Memory_Initialize decide where new
// blocks come from, while an existing block stays with the allocator that made it.
FMOD_MEMORY_ALLOCCALLBACK s_Alloc = nullptr;
FMOD_MEMORY_REALLOCCALLBACK s_Realloc = nullptr;
FMOD_MEMORY_FREECALLBACK s_Free = nullptr;
FMOD_DEBUGLEVEL s_DebugLevel = 0;
FMOD_OUTPUTTYPE s_DefaultOutput = FMOD_OUTPUTTYPE_AUTODETECT;
std::atomic<long long> s_Current{0}, s_Max{0};

// Each block carries its size in front so that the statistics know what a free gives back.
const size_t kHeader = 16;

// Adds a signed change to the running total and raises the peak if the new total passes it.
// fetch_add returns the value from before the addition, so delta is added again to get this
// thread's own total. With 100 in use, a peak of 120 and a delta of 50, now is 150 and becomes the
// peak.
void Count(long long delta)
{
    long long now = s_Current.fetch_add(delta) + delta;
    long long max = s_Max.load();
    // A failed exchange reloads max with the current peak, so the loop ends either by storing now
    // or on finding that another thread has already stored a peak at least as high.
    while (now > max && !s_Max.compare_exchange_weak(max, now)) {}
}

// Indexed directly by the numeric result code, so the order of the texts must follow the values of
// FMOD_RESULT. Inserting or dropping a line shifts every text after it.
const char* const kResultTexts[FMOD_RESULT_TEXT_COUNT] = {
    "No errors.",
    "A command was issued that the object does not accept now.",
    "No channel is free and none could be taken from a less important sound.",
    "The channel was taken by another sound.",
    "An error inside the output code.",
    "The unit's operation is not available.",
    "The units cannot be connected that way.",
    "The unit got data in a format it cannot process.",
    "No unit of that kind or name was found.",
    "The unit cannot be changed while it runs.",
    "The unit graph has too many units.",
    "The file's data could not be decoded.",
    "The file's data uses a codec we do not have.",
    "The output buffer is too small.",
    "A network operation failed.",
    "The host name could not be resolved.",
    "The connection was refused.",
    "The network timed out.",
    "A download was stopped.",
    "The file is damaged or could not be read.",
    "The file does not allow seeking there.",
    "The medium holding the file went away.",
    "The end of the file was reached before the data asked for.",
    "The file was not found.",
    "The file could not be opened.",
    "The data is in a format this layer does not read.",
    "The HTTP request failed.",
    "Access to the address was refused.",
    "The address needs credentials.",
    "The server reported an error.",
    "The request timed out.",
    "The system is not set up for this operation.",
    "The system is already set up.",
    "An internal error of the sound layer.",
    "A value is not valid.",
    "The object is not in the right state.",
    "The handle refers to no live object.",
    "A parameter is out of range or missing.",
    "The position is outside the sound.",
    "The speaker is not part of the speaker mode.",
    "The sync point does not belong to the sound.",
    "The vector is not of unit length.",
    "The maximum number of audible voices was reached.",
    "Not enough memory.",
    "The memory could not be reached.",
    "The operation needs a 3D sound.",
    "The data is not ready yet.",
    "An extension of the output is missing.",
    "The output device is busy.",
    "The output device could not be opened.",
    "The output device was lost.",
    "The output format is not supported.",
    "The output driver has no such device.",
    "The output could not start.",
    "The output could not stop.",
    "The output could not be set up.",
    "The output buffer could not be made.",
    "An output driver call failed.",
    "The output does not accept the sample format.",
    "The output could not be initialised.",
    "The output cannot do that without a software mixer.",
    "The output stopped responding.",
    "Recording is not available.",
    "The reverb instance is invalid.",
    "The reverb object is not in use.",
    "The reverb properties are out of range.",
    "The sound has sub-sounds still in use.",
    "The sound is a sub-sound and cannot be freed alone.",
    "The sound has sub-sounds: take one of them.",
    "The tag was not found.",
    "Too many channels were asked for.",
    "The sample could not be truncated.",
    "The sample needs more channels than the output has.",
    "The sound layer is not initialised.",
    "The feature is not implemented.",
    "The operation cannot run off the main thread.",
    "The sound is still loading.",
    "The codec version is not supported.",
    "An event failed.",
    "The sound layer is not initialised.",
    "The operation is not supported.",
    "The object was released.",
    "The parameter is read only.",
    "The version of the data is not supported.",
    "The event was not found.",
    "The event reached its instance limit.",
    "The music object was not found.",
    "The music channel was not found.",
    "The music data failed.",
    "The music's timeline is not valid.",
    "The music's scheduling failed.",
    "The event's category is not valid.",
    "The event's wave bank is missing.",
    "The event project is not valid.",
    "The event's guid conflicts with another.",
    "The event was already loaded.",
};
}

const char* FMOD_ErrorString(FMOD_RESULT result)
{
    if (result < 0 || result >= FMOD_RESULT_TEXT_COUNT)
        return "Unknown error.";
    return kResultTexts[result];
}

FMOD_RESULT FMOD_Memory_Initialize(void*, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE)
{
    // Allocation and free callbacks come as a pair or not at all, and a realloc callback needs
    // that pair. Three nulls are accepted and send new blocks back to malloc. A fixed pool is
    // refused through poollen. A refused call leaves the earlier callbacks in place.
    if (poollen != 0 || !useralloc != !userfree || (userrealloc && !useralloc))
        return FMOD_ERR_INVALID_PARAM;
    s_Alloc = useralloc;
    s_Realloc = userrealloc;
    s_Free = userfree;
    return FMOD_OK;
}

// Reports the bytes callers asked for, without headers. Either pointer may be null. The counters
// are 64-bit, so they are capped to fit an int: 3,000,000,000 bytes in use reads as 2,147,483,647.
FMOD_RESULT FMOD_Memory_GetStats(int* currentalloced, int* maxalloced, bool)
{
    if (currentalloced)
        *currentalloced = int(std::min<long long>(s_Current.load(), 0x7FFFFFFF));
    if (maxalloced)
        *maxalloced = int(std::min<long long>(s_Max.load(), 0x7FFFFFFF));
    return FMOD_OK;
}

FMOD_RESULT FMOD_Debug_SetLevel(FMOD_DEBUGLEVEL level)
{
    s_DebugLevel = level;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Debug_GetLevel(FMOD_DEBUGLEVEL* level)
{
    if (!level)
        return FMOD_ERR_INVALID_PARAM;
    *level = s_DebugLevel;
    return FMOD_OK;
}

void FMOD_SetDefaultOutput(FMOD_OUTPUTTYPE output)
{
    s_DefaultOutput = output;
}

namespace FMOD
{
FMOD_OUTPUTTYPE DefaultOutput() { return s_DefaultOutput; }

void* LayerAlloc(size_t bytes, FMOD_MEMORY_TYPE type)
{
    return LayerRealloc(nullptr, bytes, type);
}

// Each block remembers its size and whether the callbacks made it: callbacks
// installed later never see a block that malloc made.
struct BlockHeader
{
    // The caller's byte count, without the header. On a 64-bit build the two fields fill the 16
    // bytes of kHeader exactly, so another field needs a larger kHeader or it would overlap the
    // caller's data.
    size_t size;
    size_t fromCallbacks;
};

// Allocates when block is null, otherwise resizes. Zero bytes still gives a valid block holding
// just a header, and does not free the old one. On a null return the header and the statistics
// have not been updated.
void* LayerRealloc(void* block, size_t bytes, FMOD_MEMORY_TYPE type)
{
    // The callbacks take 32-bit sizes.
    if (bytes > 0xFFFFFFFFu - kHeader)
        return nullptr;
    unsigned char* base = block ? static_cast<unsigned char*>(block) - kHeader : nullptr;
    // Copied out now because base may no longer be valid after the reallocation. A new block
    // counts as having had size 0.
    BlockHeader old = base ? *reinterpret_cast<BlockHeader*>(base) : BlockHeader{0, s_Alloc != nullptr};
    bool useCallbacks = base ? old.fromCallbacks != 0 : s_Alloc != nullptr;
    unsigned char* grown;
    if (useCallbacks && base && s_Realloc)
        grown = static_cast<unsigned char*>(s_Realloc(base, unsigned(bytes + kHeader), type, __FILE__));
    else if (useCallbacks)
    {
        // Reached for a new block, or to resize one when no realloc callback is set. The old block
        // is freed only after the new one exists and holds the data, so a failed allocation leaves
        // it intact.
        grown = static_cast<unsigned char*>(s_Alloc(unsigned(bytes + kHeader), type, __FILE__));
        if (grown && base)
        {
            // The smaller size bounds the copy: shrinking from 100 to 40 bytes copies 40, growing
            // from 40 to 100 also copies 40.
            std::memcpy(grown + kHeader, base + kHeader, std::min(old.size, bytes));
            s_Free(base, type, __FILE__);
        }
    }
    else
        grown = static_cast<unsigned char*>(std::realloc(base, bytes + kHeader));
    if (!grown)
        return nullptr;
    *reinterpret_cast<BlockHeader*>(grown) = BlockHeader{bytes, useCallbacks ? 1u : 0u};
    // Only the difference is counted: resizing from 100 to 40 bytes adds -60.
    Count((long long)bytes - (long long)old.size);
    return grown + kHeader;
}

void LayerFree(void* block, FMOD_MEMORY_TYPE type)
{
    if (!block)
        return;
    unsigned char* base = static_cast<unsigned char*>(block) - kHeader;
    BlockHeader header = *reinterpret_cast<BlockHeader*>(base);
    Count(-(long long)header.size);
    // The header decides, not whether callbacks are set now. The free callback called is the one
    // currently installed, so it must be able to release blocks made under earlier callbacks.
    if (header.fromCallbacks)
        s_Free(base, type, __FILE__);
    else
        std::free(base);
}
}

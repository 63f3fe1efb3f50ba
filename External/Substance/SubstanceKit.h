// The procedural-material engine calls the player makes, over our graph
// format (SubstanceGraph.h): a context with its callbacks, and handles opened
// on linked data (a package holding the one graph to generate) that take input
// values and output lists, compute on Start and hand out the results.
//
// Every call returns 0 on success and one of the error codes below otherwise.
// A handle is used by one thread at a time (the substance thread).
#pragma once

#include <cstddef>
#include <cstdint>

struct SubstanceContext;
struct SubstanceHandle;

// One generated texture or image-input record: the pixels (all levels), the
// level-0 size, the pixel format (0 RGBA 8 bits, 1 DXT1, 2 DXT5 for outputs;
// the image-input codes of the requests for inputs), channel order and levels.
struct SubstanceTexture_
{
    void* buffer;
    uint16_t level0Width;
    uint16_t level0Height;
    uint8_t pixelFormat;
    uint8_t channelsOrder;
    uint8_t mipmapCount;
};

// An image input as pushed to or requested by the engine: the texture part,
// then the level-0 size and the format again at fixed places.
struct SubstanceTextureInput_
{
    SubstanceTexture_ mTexture;
    uint32_t level0Width;
    uint32_t level0Height;
    uint8_t pixelFormat;
    uint8_t mipmapCount;
};

struct SubstanceOutputDesc
{
    uint32_t outputId;
    uint32_t level0Width;
    uint32_t level0Height;
    uint8_t mipmapCount;
    uint8_t pixelFormat;
};

enum SubstanceKitError : int
{
    kSubstanceOK = 0,
    kSubstanceInvalidArgument = 1,
    kSubstanceInvalidData = 2,
    kSubstanceOutOfRange = 3,
    kSubstanceOutOfMemory = 4,
    kSubstanceNotReady = 5
};

// Callback types the context knows; 2 is called after each computed output
// with (handle, output index, job user data).
enum SubstanceCallbackType : unsigned
{
    kSubstanceCallbackOutputCompleted = 2,
    kSubstanceCallbackOutOfMemory = 3,
    kSubstanceCallbackMalloc = 5,
    kSubstanceCallbackFree = 6,
    kSubstanceCallbackInputImageLock = 9,
    kSubstanceCallbackInputImageUnlock = 10
};
typedef void (*SubstanceOutputCompletedFn)(SubstanceHandle* handle, unsigned outputIndex, size_t jobUserData);
typedef void* (*SubstanceMallocFn)(size_t bytes, size_t alignment);
typedef void (*SubstanceFreeFn)(void* pointer);

// Push flags: 0x800 marks an input or output list as a hint (stored, not
// applied); output lists select by UID.
constexpr unsigned kSubstanceHintFlag = 0x800;

int substanceContextInitImpl(SubstanceContext** context, void* device, unsigned apiVersion, unsigned flags);
int substanceContextSetCallback(SubstanceContext* context, unsigned type, void* function);
int substanceContextRelease(SubstanceContext* context);
// Frees a texture buffer handed out by substanceHandleGetOutputs.
void substanceContextMemoryFree(SubstanceContext* context, void* buffer);

// Opens a handle on linked data; the bytes are read at once and not kept.
int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const unsigned char* data, size_t size, void* renderOptions);
int substanceHandleRelease(SubstanceHandle* handle);
// Sets input `index` (internal type `type`) from 4 floats (types 0-3) or 4
// int32 (4, 8-10) or a SubstanceTextureInput_ (5); with the hint flag only
// notes the input as changing.
int substanceHandlePushSetInput(SubstanceHandle* handle, unsigned flags, unsigned index, unsigned type, const void* value, size_t jobUserData);
// Queues outputs to compute (flags & 2: the list holds UIDs); with the hint flag does nothing.
int substanceHandlePushOutputs(SubstanceHandle* handle, unsigned flags, const uint32_t* list, unsigned count, size_t jobUserData);
int substanceHandleStart(SubstanceHandle* handle, unsigned flags);
// Drops every pushed value and output list that Start has not consumed.
int substanceHandleFlush(SubstanceHandle* handle);
// Takes the computed texture of one output (flags 2: by UID) out of the
// handle; the caller frees it with substanceContextMemoryFree.
int substanceHandleGetOutputs(SubstanceHandle* handle, unsigned flags, uint32_t uidOrIndex, unsigned count, SubstanceTexture_* textures);
int substanceHandleGetOutputDesc(SubstanceHandle* handle, unsigned outputIndex, SubstanceOutputDesc* desc);
// The number of inputs and outputs of the handle's graph.
int substanceHandleGetCounts(SubstanceHandle* handle, unsigned* inputs, unsigned* outputs);

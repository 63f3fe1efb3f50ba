// The procedural-material engine calls the player makes, over our graph
// format (SubstanceGraph.h): a context with its callbacks; handles opened on
// linked data (a package of one or more graphs) that take input values and
// output lists, compute on Start and hand out the results; and the linker,
// which merges the graphs of pushed packages into linked data, renaming
// colliding UIDs, turning chosen inputs into constants, adding outputs that
// shuffle the channels of graph outputs and keeping only the selected ones.
//
// A handle numbers the inputs of all its graphs in order (constants left
// out) and their outputs in order; outputs are also found by UID.
//
// Every call returns 0 on success and one of the error codes below otherwise.
// A handle or a linker handle is used by one thread at a time (the substance
// thread).
#pragma once

#include <cstddef>
#include <cstdint>

struct SubstanceContext;
struct SubstanceHandle;
struct SubstanceLinkerContext;
struct SubstanceLinkerHandle;

// One generated texture or image-input record: the pixels (all levels), the
// level-0 size, the pixel format (0 RGBA 8 bits, 1 DXT1, 2 DXT5 for outputs;
// for image inputs the layout codes of substance::ImageLayout), channel order
// and levels.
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

struct SubstanceInputDesc
{
    uint32_t inputId;
    uint32_t inputType;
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

// The number of bytes of the hard-resource record substanceHandleSwitchHard
// reads: per-core settings from byte 4 (32 bytes), the memory budget in bytes
// (uint32, 0 for no limit) at byte 68.
constexpr size_t kSubstanceHardResourcesSize = 88;
constexpr size_t kSubstanceHardResourcesCores = 4;
constexpr size_t kSubstanceHardResourcesBudget = 68;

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
// Called when an output would need more memory than the budget allows; the
// callee may raise the budget (substanceHandleSwitchHard) before returning.
typedef void (*SubstanceOutOfMemoryFn)(SubstanceHandle* handle, int kind);
// Called on Start for each pushed image input of a graph being computed, with
// the layout and size the engine asks for (`requested`); the callee fills the
// record it pushed, which the engine then reads. The out argument is the
// engine's and may be left alone.
typedef void (*SubstanceInputImageLockFn)(SubstanceHandle* handle, size_t jobUserData, unsigned inputIndex, SubstanceTextureInput_** out,
                                          const SubstanceTextureInput_* requested);
typedef void (*SubstanceInputImageUnlockFn)(SubstanceHandle* handle, size_t jobUserData, unsigned inputIndex);

// Push flags: 0x800 marks an input or output list as a hint (stored, not
// applied); output lists select by UID.
constexpr unsigned kSubstanceHintFlag = 0x800;

int substanceContextInitImpl(SubstanceContext** context, void* device, unsigned apiVersion, unsigned flags);
int substanceContextSetCallback(SubstanceContext* context, unsigned type, void* function);
int substanceContextRelease(SubstanceContext* context);
// Frees a texture buffer handed out by substanceHandleGetOutputs.
void substanceContextMemoryFree(SubstanceContext* context, void* buffer);

// Opens a handle on linked data (or a package); the bytes are read at once and not kept.
int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const unsigned char* data, size_t size, void* renderOptions);
int substanceHandleRelease(SubstanceHandle* handle);
// Sets input `index` (internal type `type`) from 4 floats (types 0-3) or 4
// int32 (4, 8-10) or a SubstanceTextureInput_ (5: the record is kept by
// address and read at Start, after the lock callback); with the hint flag
// only notes the input as changing.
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
// The number of inputs and outputs of the handle's graphs.
int substanceHandleGetCounts(SubstanceHandle* handle, unsigned* inputs, unsigned* outputs);
// Out of range past the last input.
int substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned inputIndex, SubstanceInputDesc* desc);
// Takes the hard-resource record (kSubstanceHardResourcesSize bytes): the
// budget applies to the next computations.
int substanceHandleSwitchHard(SubstanceHandle* handle, unsigned flags, const void* resources, void* unused, unsigned unusedCount);
// The record last given to substanceHandleSwitchHard (zeros before).
int substanceHandleGetHardResources(SubstanceHandle* handle, void* resources);

// ---- Linker ----

// Callback type 4: called during pushes for each UID of the pushed package
// that is already in the link, with the kind (0 output, 1 input), the UID in
// the package and the new UID it gets.
constexpr unsigned kSubstanceLinkerCallbackUIDCollision = 4;
enum SubstanceLinkerUIDCollisionType : unsigned
{
    Substance_Linker_UIDCollision_Output = 0,
    Substance_Linker_UIDCollision_Input = 1
};
typedef void (*SubstanceLinkerUIDCollisionFn)(SubstanceLinkerHandle* handle, SubstanceLinkerUIDCollisionType type, unsigned previousUID, unsigned newUID);

enum SubstanceLinkerSelect : unsigned
{
    // Keep the given graph output.
    Substance_Linker_Select_Select = 1,
    // Keep no graph output but those selected afterwards (created outputs are
    // always kept; a link that was never unselected keeps every output).
    Substance_Linker_Select_UnselectAll = 2
};

// A created output: four destination channels, each a channel of a graph
// output of the link (all of one graph) remapped to [low, high] when the
// levels are on.
struct SubstanceLinkerShuffle
{
    struct Channel
    {
        uint32_t outputUID;
        uint32_t channel;
        float low;
        float high;
    } channels[4];
    uint32_t useLevels;
};

// Format codes of created outputs: 0 RGBA 8 bits, 1 DXT1, 17 DXT5.
constexpr unsigned kSubstanceLinkerFormatRGBA8 = 0;
constexpr unsigned kSubstanceLinkerFormatDXT1 = 1;
constexpr unsigned kSubstanceLinkerFormatDXT5 = 17;

int substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned apiVersion, unsigned platform);
int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned type, void* function);
int substanceLinkerContextRelease(SubstanceLinkerContext* context);
int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context);
int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle);
// All graphs of the package join the link (a package that does not parse
// adds nothing).
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const char* data, size_t size);
int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle* handle, unsigned* newUID, unsigned format, unsigned mipmaps, unsigned flags,
                                      const SubstanceLinkerShuffle* shuffle);
int substanceLinkerConstifyInput(SubstanceLinkerHandle* handle, unsigned inputUID, const int32_t values[4]);
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned mode, unsigned uid);
// The linked data (our package, version 2, with its own length), valid until
// the handle is released. Graphs left without outputs are left out.
int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const unsigned char** data, size_t* size);

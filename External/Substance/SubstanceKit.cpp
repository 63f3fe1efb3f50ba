/*
 * Runs procedural graphs for a host and, on a separate linker side, merges packages into one that
 * the engine side can load. An engine handle parses a package, flattens the inputs and outputs of
 * its graphs into engine indices, takes pushed values and output requests, and renders on Start;
 * finished textures wait in the handle until collected. The linker side gathers graphs, renumbers
 * clashing UIDs, adds shuffled outputs, turns inputs into constants and writes the outputs kept as
 * version 2 data. Handles keep a plain pointer to their context, so a context must outlive them.
 * Calls report failure through status codes, and nothing here takes a lock, so use of one handle
 * from several threads needs outside ordering.
 */
#include "External/Substance/SubstanceKit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "External/Substance/SubstanceGraph.h"

// The host's callbacks, shared by the handles made from this context. A null callback means the
// built-in behaviour or no call. The malloc and free callbacks belong together: changing one while
// buffers are outstanding would give memory from one allocator to the other's release.
struct SubstanceContext
{
    void* device = nullptr;
    SubstanceOutputCompletedFn outputCompleted = nullptr;
    SubstanceMallocFn allocate = nullptr;
    SubstanceFreeFn release = nullptr;
    SubstanceOutOfMemoryFn outOfMemory = nullptr;
    SubstanceInputImageLockFn imageLock = nullptr;
    SubstanceInputImageUnlockFn imageUnlock = nullptr;

    void* Allocate(size_t bytes)
    {
        return allocate != nullptr ? allocate(bytes, 16) : std::malloc(bytes);
    }
    // Also reached by the host through substanceContextMemoryFree, so buffers it collected go back
    // the way Allocate obtained them.
    void Free(void* pointer)
    {
        if (pointer == nullptr)
            return;
        if (release != nullptr)
            release(pointer);
        else
            std::free(pointer);
    }
};

namespace
{
// One graph with the values it will next be evaluated with. Pushed values persist between Starts,
// so an input needs pushing again only when it changes.
struct GraphState
{
    substance::Graph graph;
    substance::InputValues values;
    // The pushed image-input records by image number (the records stay the
    // caller's; they are read at Start).
    std::map<size_t, const SubstanceTextureInput_*> images;
};

// Maps an engine index to a graph and a position inside that graph's own list. The positions stay
// right because a handle's graph, input and output lists are not resized after
// substanceHandleInit.
struct Place
{
    uint32_t graph;
    uint32_t index;
};
}  // namespace

struct SubstanceHandle
{
    SubstanceContext* context = nullptr;
    std::vector<GraphState> graphs;
    // Engine input index -> graph and input (constants have none); engine
    // output index -> graph and output.
    std::vector<Place> inputs;
    std::vector<Place> outputs;
    // Engine output indices asked for since the last Start or Flush. They are range-checked when
    // pushed, so Start indexes with them directly.
    std::vector<uint32_t> pendingOutputs;
    size_t jobUserData = 0;
    // Finished textures by output UID. The handle owns their buffers until
    // substanceHandleGetOutputs hands them over.
    std::map<uint32_t, SubstanceTexture_> results;
    uint8_t hardResources[kSubstanceHardResourcesSize] = {};
    // Memory limit in bytes for rendering one output, copied out of hardResources; 0 means no
    // limit.
    uint32_t budget = 0;
};

struct SubstanceLinkerContext
{
    SubstanceLinkerUIDCollisionFn collision = nullptr;
};

// Graphs gathered for a link. The two UID sets cover every gathered graph and are kept apart, so
// an input and an output may share a number.
struct SubstanceLinkerHandle
{
    SubstanceLinkerContext* context = nullptr;
    std::vector<substance::Graph> graphs;
    std::set<uint32_t> inputUIDs;
    std::set<uint32_t> outputUIDs;
    // A fresh link keeps every graph output, until the selection is emptied.
    bool keepAll = true;
    // Counts only once keepAll is off. UIDs in `created` are kept by a link whatever the selection
    // says.
    std::set<uint32_t> selected;
    std::set<uint32_t> created;
    std::vector<uint8_t> linked;
};

namespace
{
// Releases textures that were rendered but not collected. It needs the context alive, since the
// buffers go back through its free callback.
void FreeResults(SubstanceHandle* handle)
{
    for (auto& entry : handle->results)
        handle->context->Free(entry.second.buffer);
    handle->results.clear();
}

// The image number of an input: the image inputs before it in its graph.
size_t ImageNumber(const substance::Graph& graph, uint32_t input)
{
    size_t number = 0;
    for (uint32_t i = 0; i < input; ++i)
        number += graph.inputs[i].internalType == 5 ? 1 : 0;
    return number;
}

// The pixels a pushed image record points at, when its layout is one the
// image node reads.
substance::ImageInputPixels PixelsOf(const SubstanceTextureInput_* record)
{
    substance::ImageInputPixels image;
    if (record == nullptr)
        return image;
    const SubstanceTexture_& texture = record->mTexture;
    if (texture.buffer == nullptr || texture.level0Width == 0 || texture.level0Height == 0 || !substance::IsImageLayout(texture.pixelFormat))
        return image;
    image.width = texture.level0Width;
    image.height = texture.level0Height;
    image.layout = texture.pixelFormat;
    image.pixels = texture.buffer;
    return image;
}

// The smallest UID above every used one; the first gap when the top is taken.
uint32_t NextFreeUID(const std::set<uint32_t>& used)
{
    if (used.empty())
        return 1;
    if (*used.rbegin() != UINT32_MAX)
        return *used.rbegin() + 1;
    uint32_t candidate = 1;
    // The set iterates in ascending order, so the first UID above the candidate proves a gap. A
    // used UID of 0 is passed over, as the candidate starts at 1.
    for (uint32_t uid : used)
    {
        if (uid > candidate)
            break;
        if (uid == candidate)
            ++candidate;
    }
    return candidate;
}

// Leaves graphIndex and outputIndex untouched when no output has the UID.
bool FindOutput(const std::vector<substance::Graph>& graphs, uint32_t uid, size_t& graphIndex, size_t& outputIndex)
{
    for (size_t g = 0; g < graphs.size(); ++g)
        for (size_t o = 0; o < graphs[g].outputs.size(); ++o)
            if (graphs[g].outputs[o].uid == uid)
            {
                graphIndex = g;
                outputIndex = o;
                return true;
            }
    return false;
}
}  // namespace

// ---- Context ----

int substanceContextInitImpl(SubstanceContext** context, void* device, unsigned, unsigned)
{
    if (context == nullptr)
        return kSubstanceInvalidArgument;
    *context = new (std::nothrow) SubstanceContext();
    if (*context == nullptr)
        return kSubstanceOutOfMemory;
    (*context)->device = device;
    return kSubstanceOK;
}

// Passing a null function clears a callback; for malloc and free that brings back the standard
// library pair.
int substanceContextSetCallback(SubstanceContext* context, unsigned type, void* function)
{
    if (context == nullptr)
        return kSubstanceInvalidArgument;
    switch (type)
    {
        case kSubstanceCallbackOutputCompleted:
            context->outputCompleted = reinterpret_cast<SubstanceOutputCompletedFn>(function);
            return kSubstanceOK;
        case kSubstanceCallbackMalloc:
            context->allocate = reinterpret_cast<SubstanceMallocFn>(function);
            return kSubstanceOK;
        case kSubstanceCallbackFree:
            context->release = reinterpret_cast<SubstanceFreeFn>(function);
            return kSubstanceOK;
        case kSubstanceCallbackOutOfMemory:
            context->outOfMemory = reinterpret_cast<SubstanceOutOfMemoryFn>(function);
            return kSubstanceOK;
        case kSubstanceCallbackInputImageLock:
            context->imageLock = reinterpret_cast<SubstanceInputImageLockFn>(function);
            return kSubstanceOK;
        case kSubstanceCallbackInputImageUnlock:
            context->imageUnlock = reinterpret_cast<SubstanceInputImageUnlockFn>(function);
            return kSubstanceOK;
        default:
            return kSubstanceInvalidArgument;
    }
}

// Call it after the context's handles are released, because releasing a handle still frees buffers
// through the context. A null context is accepted.
int substanceContextRelease(SubstanceContext* context)
{
    delete context;
    return kSubstanceOK;
}

void substanceContextMemoryFree(SubstanceContext* context, void* buffer)
{
    if (context != nullptr)
        context->Free(buffer);
}

// ---- Handles ----

int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const unsigned char* data, size_t size, void*)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceInvalidArgument;
    *handle = nullptr;
    substance::Package package;
    std::string error;
    if (!substance::ParsePackage(data, size, package, error) || package.graphs.empty())
        return kSubstanceInvalidData;
    SubstanceHandle* made = new (std::nothrow) SubstanceHandle();
    if (made == nullptr)
        return kSubstanceOutOfMemory;
    made->context = context;
    made->graphs.resize(package.graphs.size());
    for (size_t g = 0; g < package.graphs.size(); ++g)
    {
        GraphState& state = made->graphs[g];
        state.graph = std::move(package.graphs[g]);
        state.values = substance::InputValues::Defaults(state.graph);
        // Constants get no engine index, which shifts those after them: for inputs A, constant, B
        // the engine indices are 0 for A and 1 for B, the latter mapping to position 2.
        for (size_t i = 0; i < state.graph.inputs.size(); ++i)
            if (!state.graph.inputs[i].IsConstant())
                made->inputs.push_back({static_cast<uint32_t>(g), static_cast<uint32_t>(i)});
        // Outputs are numbered straight through the graphs. With two outputs in graph 0 and three
        // in graph 1, engine index 3 is output 1 of graph 1.
        for (size_t o = 0; o < state.graph.outputs.size(); ++o)
            made->outputs.push_back({static_cast<uint32_t>(g), static_cast<uint32_t>(o)});
    }
    *handle = made;
    return kSubstanceOK;
}

int substanceHandleRelease(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    FreeResults(handle);
    delete handle;
    return kSubstanceOK;
}

// The type has to match the input's internal type exactly. Scalars are copied at once, while an
// image is kept as a pointer to the caller's record, which must live until it is replaced, cleared
// or no longer used by a Start.
int substanceHandlePushSetInput(SubstanceHandle* handle, unsigned flags, unsigned index, unsigned type, const void* value, size_t)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (index >= handle->inputs.size())
        return kSubstanceOutOfRange;
    const Place place = handle->inputs[index];
    GraphState& state = handle->graphs[place.graph];
    if (state.graph.inputs[place.index].internalType != type)
        return kSubstanceOutOfRange;
    // A hint goes through the same index and type checks but changes no value.
    if ((flags & kSubstanceHintFlag) != 0)
        return kSubstanceOK;
    if (type == 5)
    {
        const size_t image = ImageNumber(state.graph, place.index);
        // For an image a null value is a valid request that unsets the input; for scalars below it
        // is an error.
        if (value == nullptr)
            state.images.erase(image);
        else
            state.images[image] = static_cast<const SubstanceTextureInput_*>(value);
        return kSubstanceOK;
    }
    if (value == nullptr)
        return kSubstanceInvalidArgument;
    // Scalars are stored four per input by position in the graph, not by engine index: position 3
    // owns elements 12 to 15. Four components are read whatever the type, so a one-component value
    // still needs 16 readable bytes.
    float* target = &state.values.scalars[place.index * 4];
    if (type <= 3)
        std::memcpy(target, value, sizeof(float) * 4);
    else if (type == 4 || (type >= 8 && type <= 10))
    {
        // Integers share the float storage, so magnitudes above 2^24 may be rounded.
        int32_t integers[4];
        std::memcpy(integers, value, sizeof(integers));
        for (int c = 0; c < 4; ++c)
            target[c] = static_cast<float>(integers[c]);
    }
    else
        return kSubstanceOutOfRange;
    return kSubstanceOK;
}

int substanceHandlePushOutputs(SubstanceHandle* handle, unsigned flags, const uint32_t* list, unsigned count, size_t jobUserData)
{
    if (handle == nullptr || (list == nullptr && count != 0))
        return kSubstanceInvalidArgument;
    if ((flags & kSubstanceHintFlag) != 0)
        return kSubstanceOK;
    // Entries are gathered aside first, so one bad entry refuses the whole list and leaves the
    // pending outputs as they were.
    std::vector<uint32_t> chosen;
    for (unsigned i = 0; i < count; ++i)
    {
        uint32_t outputIndex = list[i];
        // With this flag the list holds UIDs, which are turned into engine indices here. An
        // unknown UID leaves UINT32_MAX, which the range check below rejects.
        if ((flags & 2) != 0)
        {
            outputIndex = UINT32_MAX;
            for (size_t o = 0; o < handle->outputs.size(); ++o)
            {
                const Place place = handle->outputs[o];
                if (handle->graphs[place.graph].graph.outputs[place.index].uid == list[i])
                    outputIndex = static_cast<uint32_t>(o);
            }
        }
        if (outputIndex >= handle->outputs.size())
            return kSubstanceOutOfRange;
        chosen.push_back(outputIndex);
    }
    handle->pendingOutputs.insert(handle->pendingOutputs.end(), chosen.begin(), chosen.end());
    // One value serves the whole pending job, so the last push before Start decides what the
    // callbacks receive for outputs pushed earlier too.
    handle->jobUserData = jobUserData;
    return kSubstanceOK;
}

// Renders the pending outputs before returning. A failing output is skipped and the others still
// run; the status returned is that of the last failure, and failed outputs must be pushed again to
// be retried.
int substanceHandleStart(SubstanceHandle* handle, unsigned)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    // The list is copied and cleared before any callback runs, so outputs pushed from inside a
    // callback wait for the next Start and do not disturb the loops here.
    const std::vector<uint32_t> outputs = handle->pendingOutputs;
    handle->pendingOutputs.clear();
    SubstanceContext& context = *handle->context;
    int result = kSubstanceOK;
    // Graph by graph, in the order of their first pending output.
    std::vector<uint32_t> order;
    // Grouping lets the image inputs of a graph be locked once for all its outputs. If pending
    // outputs belong to graphs 1, 0, 1, the order is 1, 0, and both outputs of graph 1 render in
    // the first pass.
    for (uint32_t outputIndex : outputs)
        if (std::find(order.begin(), order.end(), handle->outputs[outputIndex].graph) == order.end())
            order.push_back(handle->outputs[outputIndex].graph);
    for (uint32_t graphIndex : order)
    {
        GraphState& state = handle->graphs[graphIndex];
        // Images are added to this copy, so those of one Start do not pile up in the stored state.
        substance::InputValues values = state.values;
        int width = 0, height = 0;
        substance::OutputSize(state.graph, values, width, height);
        // Image inputs in input order, as the image node numbers them: each
        // pushed record is handed to the lock callback with the layout and
        // size asked, then read.
        std::vector<unsigned> locked;
        size_t image = 0;
        for (size_t i = 0; i < state.graph.inputs.size(); ++i)
        {
            if (state.graph.inputs[i].internalType != 5)
                continue;
            auto pushed = state.images.find(image);
            const SubstanceTextureInput_* record = pushed != state.images.end() ? pushed->second : nullptr;
            unsigned engineIndex = UINT32_MAX;
            // The callbacks know inputs by engine index, so the position is mapped back. A
            // constant has no such index and is not locked.
            for (size_t e = 0; e < handle->inputs.size(); ++e)
                if (handle->inputs[e].graph == graphIndex && handle->inputs[e].index == i)
                    engineIndex = static_cast<unsigned>(e);
            if (record != nullptr && context.imageLock != nullptr && engineIndex != UINT32_MAX)
            {
                SubstanceTextureInput_ request{};
                request.level0Width = static_cast<uint32_t>(width);
                request.level0Height = static_cast<uint32_t>(height);
                request.pixelFormat = static_cast<uint8_t>(substance::RequestedImageLayout(state.graph, image));
                request.mipmapCount = 1;
                request.mTexture.level0Width = static_cast<uint16_t>(width);
                request.mTexture.level0Height = static_cast<uint16_t>(height);
                request.mTexture.pixelFormat = request.pixelFormat;
                request.mTexture.mipmapCount = 1;
                SubstanceTextureInput_* out = nullptr;
                context.imageLock(handle, handle->jobUserData, engineIndex, &out, &request);
                locked.push_back(engineIndex);
            }
            // The record is read after the lock callback, so pixels the host fills in during the
            // lock are the ones used. An entry is added even without a record: if image 0 was not
            // pushed and image 1 was, image 1 must still sit at index 1.
            values.images.push_back(PixelsOf(record));
            ++image;
        }
        for (uint32_t outputIndex : outputs)
        {
            const Place place = handle->outputs[outputIndex];
            if (place.graph != graphIndex)
                continue;
            const substance::Output& output = state.graph.outputs[place.index];
            // What the evaluation holds at once: one float image per node read,
            // and the output's levels.
            const uint64_t needed = static_cast<uint64_t>(output.LastNode() + 1) * width * height * 16 + substance::RenderedSize(output, width, height);
            // The callback can raise the budget by calling substanceHandleSwitchHard on this
            // handle. The loop ends when the output fits, the budget becomes 0, a call leaves it
            // unchanged, or eight attempts have passed.
            for (int attempt = 0; attempt < 8 && handle->budget != 0 && needed > handle->budget; ++attempt)
            {
                const uint32_t before = handle->budget;
                if (context.outOfMemory != nullptr)
                    context.outOfMemory(handle, 0);
                if (handle->budget == before)
                    break;
            }
            if (handle->budget != 0 && needed > handle->budget)
            {
                result = kSubstanceOutOfMemory;
                continue;
            }
            substance::RenderedTexture rendered;
            if (!substance::RenderOutput(state.graph, values, place.index, rendered))
            {
                result = kSubstanceInvalidData;
                continue;
            }
            // The rendered bytes live in a local vector, so they are copied into memory from the
            // host's allocator, which the host can later own and free.
            void* buffer = context.Allocate(rendered.bytes.size());
            if (buffer == nullptr)
            {
                result = kSubstanceOutOfMemory;
                continue;
            }
            std::memcpy(buffer, rendered.bytes.data(), rendered.bytes.size());
            // An output rendered again before it was collected, or pushed twice, replaces its
            // earlier texture; without this free the old buffer would be lost when the entry is
            // overwritten.
            auto previous = handle->results.find(output.uid);
            if (previous != handle->results.end())
                context.Free(previous->second.buffer);
            SubstanceTexture_ texture{buffer, static_cast<uint16_t>(rendered.width), static_cast<uint16_t>(rendered.height),
                                      static_cast<uint8_t>(rendered.format), 0, static_cast<uint8_t>(rendered.mipCount)};
            handle->results[output.uid] = texture;
            // Called after the result is stored, so the callback can collect the texture at once.
            // It receives the engine index, not the UID.
            if (context.outputCompleted != nullptr)
                context.outputCompleted(handle, outputIndex, handle->jobUserData);
        }
        // Unlocking waits until the graph's last output is done, because the evaluation reads
        // straight from the caller's pixels.
        if (context.imageUnlock != nullptr)
            for (unsigned engineIndex : locked)
                context.imageUnlock(handle, handle->jobUserData, engineIndex);
    }
    return result;
}

// Drops requests not yet started; pushed input values and finished textures stay.
int substanceHandleFlush(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    handle->pendingOutputs.clear();
    return kSubstanceOK;
}

// Hands over one finished texture, found by UID when flag 2 is set and by engine index otherwise.
// A second call for the same output reports not ready until it is rendered again.
int substanceHandleGetOutputs(SubstanceHandle* handle, unsigned flags, uint32_t uidOrIndex, unsigned count, SubstanceTexture_* textures)
{
    if (handle == nullptr || textures == nullptr || count != 1)
        return kSubstanceInvalidArgument;
    uint32_t uid = uidOrIndex;
    if ((flags & 2) == 0)
    {
        if (uidOrIndex >= handle->outputs.size())
            return kSubstanceOutOfRange;
        const Place place = handle->outputs[uidOrIndex];
        uid = handle->graphs[place.graph].graph.outputs[place.index].uid;
    }
    auto found = handle->results.find(uid);
    if (found == handle->results.end())
        return kSubstanceNotReady;
    *textures = found->second;
    // Erasing the entry without freeing passes the buffer to the caller, who returns it through
    // substanceContextMemoryFree.
    handle->results.erase(found);
    return kSubstanceOK;
}

int substanceHandleGetOutputDesc(SubstanceHandle* handle, unsigned outputIndex, SubstanceOutputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceInvalidArgument;
    if (outputIndex >= handle->outputs.size())
        return kSubstanceOutOfRange;
    const Place place = handle->outputs[outputIndex];
    const GraphState& state = handle->graphs[place.graph];
    const substance::Output& output = state.graph.outputs[place.index];
    int width = 0, height = 0;
    // The size follows the values pushed so far, so a description read before a change of
    // "$outputsize" no longer matches what Start renders.
    substance::OutputSize(state.graph, state.values, width, height);
    desc->outputId = output.uid;
    desc->level0Width = static_cast<uint32_t>(width);
    desc->level0Height = static_cast<uint32_t>(height);
    desc->pixelFormat = static_cast<uint8_t>(output.format);
    desc->mipmapCount = static_cast<uint8_t>(substance::OutputMipCount(output, width, height));
    return kSubstanceOK;
}

int substanceHandleGetCounts(SubstanceHandle* handle, unsigned* inputs, unsigned* outputs)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (inputs != nullptr)
        *inputs = static_cast<unsigned>(handle->inputs.size());
    if (outputs != nullptr)
        *outputs = static_cast<unsigned>(handle->outputs.size());
    return kSubstanceOK;
}

int substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned inputIndex, SubstanceInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceInvalidArgument;
    if (inputIndex >= handle->inputs.size())
        return kSubstanceOutOfRange;
    const Place place = handle->inputs[inputIndex];
    const substance::Input& input = handle->graphs[place.graph].graph.inputs[place.index];
    desc->inputId = input.uid;
    desc->inputType = input.internalType;
    return kSubstanceOK;
}

// Replaces the whole block, so the caller must supply kSubstanceHardResourcesSize bytes. It may be
// called from the out-of-memory callback, where Start reads the new budget on return.
int substanceHandleSwitchHard(SubstanceHandle* handle, unsigned, const void* resources, void*, unsigned)
{
    if (handle == nullptr || resources == nullptr)
        return kSubstanceInvalidArgument;
    std::memcpy(handle->hardResources, resources, kSubstanceHardResourcesSize);
    // Copied bytewise because a position inside a byte array need not be aligned for a 32-bit
    // read.
    std::memcpy(&handle->budget, handle->hardResources + kSubstanceHardResourcesBudget, sizeof(uint32_t));
    return kSubstanceOK;
}

// Gives back the block last switched in, or zeros if there was none.
int substanceHandleGetHardResources(SubstanceHandle* handle, void* resources)
{
    if (handle == nullptr || resources == nullptr)
        return kSubstanceInvalidArgument;
    std::memcpy(resources, handle->hardResources, kSubstanceHardResourcesSize);
    return kSubstanceOK;
}

// ---- Linker ----

int substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned, unsigned)
{
    if (context == nullptr)
        return kSubstanceInvalidArgument;
    *context = new (std::nothrow) SubstanceLinkerContext();
    return *context == nullptr ? kSubstanceOutOfMemory : kSubstanceOK;
}

int substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned type, void* function)
{
    if (context == nullptr || type != kSubstanceLinkerCallbackUIDCollision)
        return kSubstanceInvalidArgument;
    context->collision = reinterpret_cast<SubstanceLinkerUIDCollisionFn>(function);
    return kSubstanceOK;
}

int substanceLinkerContextRelease(SubstanceLinkerContext* context)
{
    if (context == nullptr)
        return kSubstanceInvalidArgument;
    delete context;
    return kSubstanceOK;
}

int substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceInvalidArgument;
    *handle = new (std::nothrow) SubstanceLinkerHandle();
    if (*handle == nullptr)
        return kSubstanceOutOfMemory;
    (*handle)->context = context;
    return kSubstanceOK;
}

int substanceLinkerHandleRelease(SubstanceLinkerHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    delete handle;
    return kSubstanceOK;
}

// Both refusals, for a bad package and for too many graphs, come before the handle changes, so a
// failed push leaves earlier graphs intact.
int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const char* data, size_t size)
{
    if (handle == nullptr || data == nullptr)
        return kSubstanceInvalidArgument;
    substance::Package package;
    std::string error;
    if (!substance::ParsePackage(reinterpret_cast<const uint8_t*>(data), size, package, error))
        return kSubstanceInvalidData;
    if (handle->graphs.size() + package.graphs.size() > substance::kMaxLinkedGraphs)
        return kSubstanceOutOfRange;
    SubstanceLinkerUIDCollisionFn collision = handle->context->collision;
    for (substance::Graph& graph : package.graphs)
    {
        for (substance::Input& input : graph.inputs)
        {
            // The graph gathered first keeps its UID and the newcomer is renumbered. With 5 in
            // use, a package with inputs 5 and 6 has 5 renewed to 6; its own 6 then clashes with
            // that and becomes 7. Inserting after each input is what makes the second clash
            // visible.
            if (handle->inputUIDs.count(input.uid) != 0)
            {
                const uint32_t renewed = NextFreeUID(handle->inputUIDs);
                // The callback gets the old and the new UID, which lets the host update what it
                // knows of the package; later linker calls must use the new one.
                if (collision != nullptr)
                    collision(handle, Substance_Linker_UIDCollision_Input, input.uid, renewed);
                input.uid = renewed;
            }
            handle->inputUIDs.insert(input.uid);
        }
        for (substance::Output& output : graph.outputs)
        {
            if (handle->outputUIDs.count(output.uid) != 0)
            {
                const uint32_t renewed = NextFreeUID(handle->outputUIDs);
                if (collision != nullptr)
                    collision(handle, Substance_Linker_UIDCollision_Output, output.uid, renewed);
                output.uid = renewed;
            }
            handle->outputUIDs.insert(output.uid);
        }
        handle->graphs.push_back(std::move(graph));
    }
    return kSubstanceOK;
}

// Adds an output that assembles its four channels from existing outputs of one graph. The handle
// is changed after the last check, so a refused request leaves no trace.
int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle* handle, unsigned* newUID, unsigned format, unsigned mipmaps, unsigned,
                                      const SubstanceLinkerShuffle* shuffle)
{
    if (handle == nullptr || newUID == nullptr || shuffle == nullptr)
        return kSubstanceInvalidArgument;
    substance::Output created;
    if (format == kSubstanceLinkerFormatRGBA8)
        created.format = substance::kOutputRGBA8;
    else if (format == kSubstanceLinkerFormatDXT1)
        created.format = substance::kOutputDXT1;
    else if (format == kSubstanceLinkerFormatDXT5)
        created.format = substance::kOutputDXT5;
    else
        return kSubstanceInvalidArgument;
    if (mipmaps > substance::kMaxMipmaps || shuffle->useLevels > 1)
        return kSubstanceInvalidArgument;
    size_t graphIndex = SIZE_MAX;
    for (int c = 0; c < 4; ++c)
    {
        const SubstanceLinkerShuffle::Channel& channel = shuffle->channels[c];
        size_t g = 0, o = 0;
        // A channel of a graph output of one graph; created outputs are not sources.
        if (!FindOutput(handle->graphs, channel.outputUID, g, o) || handle->created.count(channel.outputUID) != 0 || channel.channel > 3)
            return kSubstanceOutOfRange;
        // Sources are stored as node indices, which mean something only within one graph, so
        // channels from different graphs cannot be combined.
        if (graphIndex != SIZE_MAX && g != graphIndex)
            return kSubstanceInvalidArgument;
        graphIndex = g;
        // The node is recorded rather than the source output, so the shuffle still works when a
        // link leaves that output out.
        created.shuffle[c].node = handle->graphs[g].outputs[o].node;
        created.shuffle[c].channel = channel.channel;
        created.shuffle[c].low = channel.low;
        created.shuffle[c].high = channel.high;
    }
    substance::Graph& graph = handle->graphs[graphIndex];
    if (graph.outputs.size() >= substance::kMaxOutputs)
        return kSubstanceOutOfRange;
    created.kind = substance::kOutputShuffle;
    created.levels = shuffle->useLevels;
    created.mipmaps = mipmaps;
    created.node = created.shuffle[0].node;
    created.uid = NextFreeUID(handle->outputUIDs);
    // Entering the UID in both sets keeps it from being given out again and marks the output as
    // one that links keep and shuffles cannot read.
    handle->outputUIDs.insert(created.uid);
    handle->created.insert(created.uid);
    graph.outputs.push_back(created);
    *newUID = created.uid;
    return kSubstanceOK;
}

// The value becomes the input's default, which is what evaluation uses, since substanceHandleInit
// gives a constant no engine index to push to. The first match is enough because gathered input
// UIDs are unique.
int substanceLinkerConstifyInput(SubstanceLinkerHandle* handle, unsigned inputUID, const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kSubstanceInvalidArgument;
    for (substance::Graph& graph : handle->graphs)
        for (substance::Input& input : graph.inputs)
            if (input.uid == inputUID)
            {
                input.flags |= substance::kInputConstant;
                for (int c = 0; c < 4; ++c)
                    input.defaultValue[c] = static_cast<float>(values[c]);
                return kSubstanceOK;
            }
    return kSubstanceOutOfRange;
}

// Unselect all first, then select: a UID selected while everything is still kept has no effect on
// a link, and the later unselect clears it.
int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned mode, unsigned uid)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (mode == Substance_Linker_Select_UnselectAll)
    {
        handle->keepAll = false;
        handle->selected.clear();
        return kSubstanceOK;
    }
    if (mode != Substance_Linker_Select_Select)
        return kSubstanceInvalidArgument;
    if (handle->outputUIDs.count(uid) == 0)
        return kSubstanceOutOfRange;
    handle->selected.insert(uid);
    return kSubstanceOK;
}

// Works on copies of the graphs, so more can be pushed or selected and the link repeated. The
// returned data belongs to the handle and stays valid until the next successful link or the
// handle's release.
int substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const unsigned char** data, size_t* size)
{
    if (handle == nullptr || data == nullptr || size == nullptr)
        return kSubstanceInvalidArgument;
    substance::Package linked;
    // Constant flags and shuffled outputs exist only in the version 2 layout.
    linked.version = substance::kLinkedPackageVersion;
    for (const substance::Graph& graph : handle->graphs)
    {
        substance::Graph kept = graph;
        kept.outputs.clear();
        for (const substance::Output& output : graph.outputs)
            if (handle->keepAll || handle->created.count(output.uid) != 0 || handle->selected.count(output.uid) != 0)
                kept.outputs.push_back(output);
        // A graph left without outputs is dropped entirely; if that happens to all of them the
        // link fails and the caller's pointers are not written.
        if (!kept.outputs.empty())
            linked.graphs.push_back(std::move(kept));
    }
    if (linked.graphs.empty())
        return kSubstanceInvalidData;
    handle->linked = substance::WritePackage(linked);
    *data = handle->linked.data();
    *size = handle->linked.size();
    return kSubstanceOK;
}

#include "External/Substance/SubstanceKit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "External/Substance/SubstanceGraph.h"

struct SubstanceContext
{
    void* device = nullptr;
    SubstanceOutputCompletedFn outputCompleted = nullptr;
    SubstanceMallocFn allocate = nullptr;
    SubstanceFreeFn release = nullptr;

    void* Allocate(size_t bytes)
    {
        return allocate != nullptr ? allocate(bytes, 16) : std::malloc(bytes);
    }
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

struct SubstanceHandle
{
    SubstanceContext* context = nullptr;
    substance::Graph graph;
    substance::InputValues values;
    // Image input records per input index (8-bit RGBA pixels only).
    std::map<unsigned, std::vector<uint8_t>> imagePixels;
    std::map<unsigned, std::pair<int, int>> imageSizes;
    std::vector<uint32_t> pendingOutputs;
    size_t jobUserData = 0;
    std::map<uint32_t, SubstanceTexture_> results;
};

namespace
{
void FreeResults(SubstanceHandle* handle)
{
    for (auto& entry : handle->results)
        handle->context->Free(entry.second.buffer);
    handle->results.clear();
}
}  // namespace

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
        case kSubstanceCallbackInputImageLock:
        case kSubstanceCallbackInputImageUnlock:
            // Accepted; our renderer takes image inputs from pushed records and
            // never runs out of its budget.
            return kSubstanceOK;
        default:
            return kSubstanceInvalidArgument;
    }
}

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

int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const unsigned char* data, size_t size, void*)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceInvalidArgument;
    *handle = nullptr;
    substance::Package package;
    std::string error;
    if (!substance::ParsePackage(data, size, package, error) || package.graphs.size() != 1)
        return kSubstanceInvalidData;
    SubstanceHandle* made = new (std::nothrow) SubstanceHandle();
    if (made == nullptr)
        return kSubstanceOutOfMemory;
    made->context = context;
    made->graph = std::move(package.graphs[0]);
    made->values = substance::InputValues::Defaults(made->graph);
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

int substanceHandlePushSetInput(SubstanceHandle* handle, unsigned flags, unsigned index, unsigned type, const void* value, size_t)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (index >= handle->graph.inputs.size() || handle->graph.inputs[index].internalType != type)
        return kSubstanceOutOfRange;
    if ((flags & kSubstanceHintFlag) != 0)
        return kSubstanceOK;
    if (value == nullptr)
        return kSubstanceInvalidArgument;
    float* target = &handle->values.scalars[index * 4];
    if (type <= 3)
        std::memcpy(target, value, sizeof(float) * 4);
    else if (type == 4 || (type >= 8 && type <= 10))
    {
        int32_t integers[4];
        std::memcpy(integers, value, sizeof(integers));
        for (int c = 0; c < 4; ++c)
            target[c] = static_cast<float>(integers[c]);
    }
    else if (type == 5)
    {
        const SubstanceTextureInput_& input = *static_cast<const SubstanceTextureInput_*>(value);
        const SubstanceTexture_& texture = input.mTexture;
        // Only RGBA 8-bit pixels feed our image node; other layouts read as none.
        if (texture.buffer == nullptr || texture.pixelFormat != 0 || texture.level0Width == 0 || texture.level0Height == 0)
        {
            handle->imagePixels.erase(index);
            handle->imageSizes.erase(index);
            return kSubstanceOK;
        }
        const size_t bytes = static_cast<size_t>(texture.level0Width) * texture.level0Height * 4;
        const uint8_t* pixels = static_cast<const uint8_t*>(texture.buffer);
        handle->imagePixels[index].assign(pixels, pixels + bytes);
        handle->imageSizes[index] = {texture.level0Width, texture.level0Height};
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
    for (unsigned i = 0; i < count; ++i)
    {
        uint32_t outputIndex = list[i];
        if ((flags & 2) != 0)
        {
            outputIndex = UINT32_MAX;
            for (size_t o = 0; o < handle->graph.outputs.size(); ++o)
                if (handle->graph.outputs[o].uid == list[i])
                    outputIndex = static_cast<uint32_t>(o);
        }
        if (outputIndex >= handle->graph.outputs.size())
            return kSubstanceOutOfRange;
        handle->pendingOutputs.push_back(outputIndex);
    }
    handle->jobUserData = jobUserData;
    return kSubstanceOK;
}

int substanceHandleStart(SubstanceHandle* handle, unsigned)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    substance::InputValues values = handle->values;
    // Image inputs in input order, as the image node numbers them.
    for (size_t i = 0; i < handle->graph.inputs.size(); ++i)
    {
        if (handle->graph.inputs[i].internalType != 5)
            continue;
        substance::ImageInputPixels image;
        auto found = handle->imagePixels.find(static_cast<unsigned>(i));
        if (found != handle->imagePixels.end())
        {
            image.rgba = found->second.data();
            image.width = handle->imageSizes[static_cast<unsigned>(i)].first;
            image.height = handle->imageSizes[static_cast<unsigned>(i)].second;
        }
        values.images.push_back(image);
    }
    const std::vector<uint32_t> outputs = handle->pendingOutputs;
    handle->pendingOutputs.clear();
    int result = kSubstanceOK;
    for (uint32_t outputIndex : outputs)
    {
        substance::RenderedTexture rendered;
        if (!substance::RenderOutput(handle->graph, values, outputIndex, rendered))
        {
            result = kSubstanceInvalidData;
            continue;
        }
        void* buffer = handle->context->Allocate(rendered.bytes.size());
        if (buffer == nullptr)
        {
            result = kSubstanceOutOfMemory;
            continue;
        }
        std::memcpy(buffer, rendered.bytes.data(), rendered.bytes.size());
        const uint32_t uid = handle->graph.outputs[outputIndex].uid;
        auto previous = handle->results.find(uid);
        if (previous != handle->results.end())
            handle->context->Free(previous->second.buffer);
        SubstanceTexture_ texture{buffer, static_cast<uint16_t>(rendered.width), static_cast<uint16_t>(rendered.height),
                                  static_cast<uint8_t>(rendered.format), 0, static_cast<uint8_t>(rendered.mipCount)};
        handle->results[uid] = texture;
        if (handle->context->outputCompleted != nullptr)
            handle->context->outputCompleted(handle, outputIndex, handle->jobUserData);
    }
    return result;
}

int substanceHandleFlush(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    handle->pendingOutputs.clear();
    return kSubstanceOK;
}

int substanceHandleGetOutputs(SubstanceHandle* handle, unsigned flags, uint32_t uidOrIndex, unsigned count, SubstanceTexture_* textures)
{
    if (handle == nullptr || textures == nullptr || count != 1)
        return kSubstanceInvalidArgument;
    uint32_t uid = uidOrIndex;
    if ((flags & 2) == 0)
    {
        if (uidOrIndex >= handle->graph.outputs.size())
            return kSubstanceOutOfRange;
        uid = handle->graph.outputs[uidOrIndex].uid;
    }
    auto found = handle->results.find(uid);
    if (found == handle->results.end())
        return kSubstanceNotReady;
    *textures = found->second;
    handle->results.erase(found);
    return kSubstanceOK;
}

int substanceHandleGetOutputDesc(SubstanceHandle* handle, unsigned outputIndex, SubstanceOutputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceInvalidArgument;
    if (outputIndex >= handle->graph.outputs.size())
        return kSubstanceOutOfRange;
    const substance::Output& output = handle->graph.outputs[outputIndex];
    int width = 0, height = 0;
    substance::OutputSize(handle->graph, handle->values, width, height);
    desc->outputId = output.uid;
    desc->level0Width = static_cast<uint32_t>(width);
    desc->level0Height = static_cast<uint32_t>(height);
    desc->pixelFormat = static_cast<uint8_t>(output.format);
    int mips = 1;
    if (output.mipmaps == 0)
        for (int side = std::max(width, height); side > 1; side /= 2)
            ++mips;
    desc->mipmapCount = static_cast<uint8_t>(mips);
    return kSubstanceOK;
}

int substanceHandleGetCounts(SubstanceHandle* handle, unsigned* inputs, unsigned* outputs)
{
    if (handle == nullptr)
        return kSubstanceInvalidArgument;
    if (inputs != nullptr)
        *inputs = static_cast<unsigned>(handle->graph.inputs.size());
    if (outputs != nullptr)
        *outputs = static_cast<unsigned>(handle->graph.outputs.size());
    return kSubstanceOK;
}

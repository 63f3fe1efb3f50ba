// The records of a compute shader's kernels as the asset stores them and the
// graphics device sees them: its constant buffers with their members, its loose
// parameters, and the resources (constant buffers, textures, built-in samplers,
// input and output buffers) of each kernel with their bind points, and each
// kernel's compiled program. A device whose programs carry their own reflection
// refreshes or rebuilds the resource lists from the compiled program.
//
// The Transfer members are defined and instantiated with the asset
// (ComputeShader.cpp); field names and order are those of the stored data.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

struct ComputeShaderParam
{
    Rizuzev::FastPropertyName name;
    int32_t type = 0;        // ShaderParamType: 0 float, 1 integer, anything else unsigned
    int32_t offset = 0;      // byte offset in its constant buffer; the uniform location of a loose parameter
    int32_t arraySize = 1;
    int32_t rowCount = 1;
    int32_t colCount = 1;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderCB
{
    Rizuzev::FastPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderResource
{
    Rizuzev::FastPropertyName name;
    // The name the compiler gave the resource; invalid (-1) when the device made the record.
    Rizuzev::FastPropertyName generatedName;
    int32_t bindPoint = 0;
    int32_t secondaryBindPoint = -1;   // buffers: the counter binding

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0;   // the built-in sampler kind
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderKernel
{
    Rizuzev::FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;   // parallel to textures
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    // The compiled program, handed to the device unchanged (GLSL compute text
    // for the GL core device).
    dynamic_array<uint8_t> code;

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

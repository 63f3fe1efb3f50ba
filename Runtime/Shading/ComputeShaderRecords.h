// The engine's records of a compute shader's kernels as the graphics device
// sees them: its constant buffers with their members, its loose parameters,
// and the resources (constant buffers, textures, built-in samplers, input and
// output buffers) of each kernel with their bind points. A device whose
// programs carry their own reflection fills them from the compiled program;
// the shader asset stores them otherwise.
//
// Only the fields the devices fill and read are here; the asset's
// serialized form (kernel names and code included) belongs to the asset.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Shading/FastPropertyName.h"

struct ComputeShaderParam
{
    Rizuzev::FastPropertyName name;
    int32_t type = 0;        // ShaderParamType: 0 float, 1 integer, anything else unsigned
    int32_t offset = 0;      // byte offset in its constant buffer; the uniform location of a loose parameter
    int32_t arraySize = 1;
    int32_t rowCount = 1;
    int32_t colCount = 1;
};

struct ComputeShaderCB
{
    Rizuzev::FastPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
};

struct ComputeShaderResource
{
    Rizuzev::FastPropertyName name;
    // The name the compiler gave the resource; invalid (-1) when the device made the record.
    Rizuzev::FastPropertyName generatedName;
    int32_t bindPoint = 0;
    int32_t secondaryBindPoint = -1;   // buffers: the counter binding
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0;   // the built-in sampler kind
    int32_t bindPoint = 0;
};

struct ComputeShaderKernel
{
    Rizuzev::FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;   // parallel to textures
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
};

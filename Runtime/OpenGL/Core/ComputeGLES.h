// Compute on the GL core / ES device: compute buffers (storage buffers with
// an optional counter), compute constant buffers and loose uniforms, kernel
// resources reflected from the program, image bindings, the random-write
// targets of draws and the draws without vertex buffers; and the
// memory-barrier bookkeeping shader writes need. Render thread only.
// GL-internal header.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/OpenGL/Core/GLESTypes.h"

class DataBufferGLES;
struct ComputeShaderCB;
struct DeviceStateGLES;

struct ComputeBufferGLES
{
    DataBufferGLES* data = nullptr;
    DataBufferGLES* counter = nullptr;   // with the append or counter flag
    uint32_t count = 0;
    uint32_t stride = 0;
    uint32_t flags = 0;
    uint64_t lastWrite = 0;
};

namespace gles
{
    // The GL bit of a barrier type (gl::MemoryBarrierType 0-12).
    GLbitfield MemoryBarrierBit(int type);
    // Owed by a resource written at that time: the bit joins the pending ones.
    void MemoryBarrierBeforeDraw(DeviceStateGLES& state, uint64_t lastWrite, int type);
    // Owed: issued now.
    void MemoryBarrierImmediate(DeviceStateGLES& state, uint64_t lastWrite, int type);
    // Issues the pending bits the mask allows in one glMemoryBarrier; the mask goes back to the draw mask.
    void DoMemoryBarriers(DeviceStateGLES& state);
}

// The constant buffer of the record's name in the list, or a copy of the record appended to it.
ComputeShaderCB& FindOrAddByName(std::vector<ComputeShaderCB>& list, const ComputeShaderCB& record);

// The uniform buffers behind shader constant buffers. Each keeps a CPU copy
// of its contents: constant writes compare with the copy and mark the buffer
// dirty only when a byte changes, and UpdateBuffers uploads dirty buffers
// once before a draw and binds every buffer that has a binding point.
//
// A buffer is known by its name index and its size: the same name with two
// sizes is two buffers. Blocks may be as large as GL allows (65,536 bytes on
// many drivers), so the key keeps the size in bits of its own rather than
// packing it beside the name into 32 bits. Render thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/OpenGL/Core/GLESTypes.h"

class ConstantBuffersGLES
{
public:
    // The largest block and name index a buffer may have.
    static constexpr uint32_t kMaxBufferSize = 65536;
    static constexpr uint32_t kMaxNameIndex = 0xFFFF;

    struct ConstBuffer
    {
        uint8_t* data = nullptr;   // the CPU copy, size bytes
        GLuint buffer = 0;
        int16_t bindIndex = -1;    // -1: not bound
        bool dirty = true;
    };

    ConstantBuffersGLES() = default;
    ~ConstantBuffersGLES();
    ConstantBuffersGLES(const ConstantBuffersGLES&) = delete;
    ConstantBuffersGLES& operator=(const ConstantBuffersGLES&) = delete;

    // Registers a buffer (nothing when the pair is known); a size of 0 or
    // above kMaxBufferSize, or a name index above kMaxNameIndex, is refused
    // with an error.
    void SetCBInfo(int nameIndex, int size);
    // The buffer's position, or -1; bindIndex 0 or more becomes its binding.
    int FindAndBindCB(int nameIndex, int bindIndex, int size);
    // Writes size bytes at offset of the buffer's copy; the buffer becomes
    // dirty only when they differ. Writes outside the block (or to a position
    // that is no buffer) are refused with an error.
    void SetCBConstant(int position, int offset, const void* data, int size);
    void ResetBinds();
    // Uploads every dirty buffer and binds every bound one, in registration order.
    void UpdateBuffers();
    // Frees the copies and deletes the GL buffers.
    void Clear();

    size_t GetCount() const { return m_Buffers.size(); }
    const ConstBuffer& GetBuffer(int position) const { return m_Buffers[position]; }
    uint32_t GetSize(int position) const { return static_cast<uint32_t>(m_Keys[position] >> 16); }

private:
    static uint64_t MakeKey(int nameIndex, int size) { return static_cast<uint64_t>(static_cast<uint32_t>(nameIndex)) | (static_cast<uint64_t>(size) << 16); }

    // Name index in bits 0-15, size from bit 16 on.
    std::vector<uint64_t> m_Keys;
    std::vector<ConstBuffer> m_Buffers;
};

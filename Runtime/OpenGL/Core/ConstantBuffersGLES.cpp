#include "Runtime/OpenGL/Core/ConstantBuffersGLES.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"

ConstantBuffersGLES::~ConstantBuffersGLES()
{
    // Without a device the GL buffers went with their context; only the copies are ours.
    for (ConstBuffer& buffer : m_Buffers)
        delete[] buffer.data;
}

void ConstantBuffersGLES::SetCBInfo(int nameIndex, int size)
{
    if (nameIndex < 0 || static_cast<uint32_t>(nameIndex) > kMaxNameIndex || size <= 0 || static_cast<uint32_t>(size) > kMaxBufferSize)
    {
        ErrorString(Format("Constant buffer %d of %d bytes cannot be made (at most %u bytes)", nameIndex, size, kMaxBufferSize).c_str());
        return;
    }
    const uint64_t key = MakeKey(nameIndex, size);
    for (uint64_t known : m_Keys)
        if (known == key)
            return;
    ConstBuffer record;
    record.data = new uint8_t[size];
    memset(record.data, 0, size);
    record.buffer = gGL->CreateBuffer(gl::kUniformBuffer, size, nullptr, glconst::STREAM_DRAW);
    m_Keys.push_back(key);
    m_Buffers.push_back(record);
}

int ConstantBuffersGLES::FindAndBindCB(int nameIndex, int bindIndex, int size)
{
    if (nameIndex < 0 || size < 0)
        return -1;
    const uint64_t key = MakeKey(nameIndex, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        if (bindIndex >= 0)
            m_Buffers[i].bindIndex = static_cast<int16_t>(bindIndex);
        return static_cast<int>(i);
    }
    return -1;
}

void ConstantBuffersGLES::SetCBConstant(int position, int offset, const void* data, int size)
{
    if (position < 0 || static_cast<size_t>(position) >= m_Buffers.size() || offset < 0 || size < 0 ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(size) > GetSize(position))
    {
        ErrorString(Format("Constant buffer write of %d bytes at %d refused: outside the buffer", size, offset).c_str());
        return;
    }
    ConstBuffer& buffer = m_Buffers[position];
    uint8_t* destination = buffer.data + offset;
    if (size == 4)
    {
        uint32_t word;
        memcpy(&word, data, 4);
        uint32_t current;
        memcpy(&current, destination, 4);
        if (word != current)
        {
            memcpy(destination, &word, 4);
            buffer.dirty = true;
        }
    }
    else if (memcmp(destination, data, size) != 0)
    {
        memcpy(destination, data, size);
        buffer.dirty = true;
    }
}

void ConstantBuffersGLES::ResetBinds()
{
    for (ConstBuffer& buffer : m_Buffers)
        buffer.bindIndex = -1;
}

void ConstantBuffersGLES::UpdateBuffers()
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        ConstBuffer& buffer = m_Buffers[i];
        if (buffer.dirty)
            gGL->UploadBufferSubData(buffer.buffer, gl::kCopyWriteBuffer, 0, GetSize(static_cast<int>(i)), buffer.data);
        if (buffer.bindIndex >= 0)
            gGL->BindUniformBuffer(buffer.bindIndex, buffer.buffer);
        buffer.dirty = false;
    }
}

void ConstantBuffersGLES::Clear()
{
    for (ConstBuffer& buffer : m_Buffers)
    {
        delete[] buffer.data;
        buffer.data = nullptr;
        if (gGL)
            gGL->DeleteBuffer(buffer.buffer);
    }
    m_Buffers.clear();
    m_Keys.clear();
}

// How commands lie in the graphics command stream, shared by the recording
// client (the writer) and the device worker (the reader).
//
// A command is its identifier followed by value items. An item is a plain copy
// of a value or structure; its size is sizeof rounded up to 4 and it starts at
// max(4, alignof) bytes, so pointer-sized fields are aligned in the 64-bit
// layout and the reader can use every item in place. Writer and reader take the
// sizes from the same types below: an argument group that the table of commands
// makes one item is one structure here, and both sides read and write exactly
// these item boundaries, because the ring moves an item that would cross its end
// to the start and the two sides only stay in step when they agree item by item.
//
// Item structures are built with MakeItem, which zeroes every byte (padding
// included) before the fields are set: nothing uninitialised travels, and byte
// fixtures see fixed padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GraphicsDevice/Buffers/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

class GpuProgram;
class GpuProgramParameters;
struct CreateGpuProgramOutput;
class ImageReference;
struct ClientDeviceRenderSurface;
class ThreadedIndexBuffer;
class ThreadedVertexBuffer;
class ThreadedVertexDeclaration;
class ThreadedGPUSkinPoseBuffer;

namespace GfxStream
{
    // Pieces of streamed blocks.
    constexpr uint32_t kStreamChunkSize = 4096;
    // Bit 0 of the buffer-update and texture-upload flags: the caller keeps the
    // bytes alive until the command ran, so only their address travels.
    constexpr uint32_t kDataByPointer = 1;
    // Draws are published, and commands released, at once, but the look for a
    // sleeping other side (a full barrier) is made once per this many bytes,
    // some 40 plain draws; either side makes it before it waits.
    constexpr uint32_t kLazyWakeBytes = 8 * 1024;
    // How far ahead of its position the render thread asks for published commands.
    constexpr uint32_t kCommandPrefetchDistance = 1024;

    template<class T>
    constexpr uint32_t ItemAlignment()
    {
        return alignof(T) > 4 ? static_cast<uint32_t>(alignof(T)) : 4u;
    }

    template<class T>
    T MakeItem()
    {
        static_assert(std::is_trivially_copyable<T>::value, "stream items are plain copies");
        T item;
        memset(static_cast<void*>(&item), 0, sizeof(T));
        return item;
    }

    template<class T>
    inline void Write(ThreadedStreamBuffer& stream, const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "stream items are plain copies");
        void* destination = stream.GetWriteDataPointer(sizeof(T), ItemAlignment<T>());
        if (destination)
            memcpy(destination, &value, sizeof(T));
    }

    // count entries as one item; nothing at all for 0 entries.
    template<class T>
    inline void WriteArray(ThreadedStreamBuffer& stream, const T* values, size_t count)
    {
        static_assert(std::is_trivially_copyable<T>::value, "stream items are plain copies");
        if (count == 0)
            return;
        void* destination = stream.GetWriteDataPointer(static_cast<uint32_t>(sizeof(T) * count), ItemAlignment<T>());
        if (destination)
            memcpy(destination, values, sizeof(T) * count);
    }

    // The next item, in place. Past the end of a read-only or recorded stream the
    // stream logs the overrun and this answers zeroed storage, so a damaged
    // stream never makes the reader follow garbage.
    const void* ZeroedStorage(size_t size);

    template<class T>
    inline const T& Read(ThreadedStreamBuffer& stream)
    {
        const void* source = stream.GetReadDataPointer(sizeof(T), ItemAlignment<T>());
        return *static_cast<const T*>(source ? source : ZeroedStorage(sizeof(T)));
    }

    template<class T>
    inline T ReadValue(ThreadedStreamBuffer& stream)
    {
        T value;
        memcpy(static_cast<void*>(&value), &Read<T>(stream), sizeof(T));
        return value;
    }

    // count entries in place, or null (count set to 0) when the stream ended.
    template<class T>
    inline const T* ReadArray(ThreadedStreamBuffer& stream, uint32_t& count)
    {
        if (count == 0)
            return nullptr;
        const void* source = stream.GetReadDataPointer(static_cast<uint32_t>(sizeof(T) * count), ItemAlignment<T>());
        if (!source)
            count = 0;
        return static_cast<const T*>(source);
    }

    // Bytes of an array argument that the stream takes as one item; larger ones
    // are refused (logged) before anything of their command is written.
    bool CheckArrayFits(const ThreadedStreamBuffer& stream, uint64_t bytes, const char* operation);

    // Names: the length with the terminating zero, then the text with its zero.
    inline void WriteName(ThreadedStreamBuffer& stream, const char* name, uint32_t length)
    {
        void* destination = stream.GetWriteDataPointer(length, 4);
        if (destination)
        {
            memcpy(destination, name, length - 1);
            static_cast<char*>(destination)[length - 1] = 0;
        }
    }
}

// Argument groups that travel as one item, in the order of the fields.
namespace GfxCmd
{
    struct Clear
    {
        uint32_t flags;
        ColorRGBAf color;
        float depth;
        uint32_t stencil;
    };

    struct TexturesHeader
    {
        ShaderType shaderType;
        int32_t count;
    };

    struct TextureParams
    {
        TextureID texture;
        TextureDimension dimension;
        TextureFilterMode filter;
        TextureWrapMode wrap;
        int32_t anisoLevel;
        float mipBias;
        bool hasMipMaps;
        TextureColorSpace colorSpace;
    };

    struct MaterialPropertiesHeader
    {
        int32_t propertyCount;
        int32_t valueCount;
    };

    struct CreateGpuProgram
    {
        const char* source;
        CreateGpuProgramOutput* output;
        GpuProgram** result;
    };

    struct SetShaders
    {
        GpuProgram* programs[kShaderTypeCount];
        const GpuProgramParameters* params[kShaderTypeCount];
        int32_t valueSizes[kShaderTypeCount];
    };

    struct BeginDynamicBatching
    {
        ChannelAssigns channels;
        uint32_t channelMask;
        uint32_t stride;
        ThreadedVertexDeclaration* declaration;
        uint32_t vertexCount;
        uint32_t indexCount;
        GfxPrimitiveType topology;
    };

    struct BatchStats
    {
        int32_t primitives;
        int32_t vertices;
        int32_t count;
    };

    struct DynamicBatchMesh
    {
        Matrix4x4f matrix;
        VertexBufferData vertices;
        uint32_t firstVertex;
        uint32_t vertexCount;
        const uint16_t* indices;
        uint32_t indexCount;
        uint32_t transformFlags;
    };

    struct DynamicBatchSprite
    {
        Matrix4x4f matrix;
        const void* vertices;
        uint32_t vertexCount;
        const uint16_t* indices;
        uint32_t indexCount;
        ColorRGBA32 color;
    };

    struct SkinOnGPU
    {
        VertexStreamSource source;
        ThreadedVertexBuffer* skinData;
        ThreadedGPUSkinPoseBuffer* poseBuffer;
        ThreadedVertexBuffer* destination;
        int32_t vertexCount;
        int32_t bonesPerVertex;
        uint32_t channelMask;
        bool flush;
    };

    struct CreateColorSurface
    {
        TextureID texture;
        int32_t width;
        int32_t height;
        int32_t samples;
        int32_t depth;
        TextureDimension dimension;
        RenderTextureFormat format;
        uint32_t createFlags;
    };

    struct CreateDepthSurface
    {
        TextureID texture;
        int32_t width;
        int32_t height;
        int32_t samples;
        TextureDimension dimension;
        DepthBufferFormat format;
        uint32_t createFlags;
    };

    struct SurfacePair
    {
        ClientDeviceRenderSurface* color;
        ClientDeviceRenderSurface* depth;
    };

    struct SurfaceFlags
    {
        ClientDeviceRenderSurface* surface;
        uint32_t flags;
        uint32_t keepFlags;
    };

    struct RegisterNativeTexture
    {
        TextureID texture;
        intptr_t nativeTexture;
        bool reserved;
    };

    struct UploadTexture2D
    {
        TextureID texture;
        TextureDimension dimension;
        int32_t dataSize;
        int32_t width;
        int32_t height;
        TextureFormat format;
        int32_t mipCount;
        uint32_t uploadFlags;
        TextureUsageMode usageMode;
        TextureColorSpace colorSpace;
    };

    struct UploadTextureSubData2D
    {
        TextureID texture;
        int32_t dataSize;
        int32_t mipLevel;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
        TextureFormat format;
        TextureColorSpace colorSpace;
    };

    struct UploadTextureCube
    {
        TextureID texture;
        int32_t dataSize;
        int32_t faceDataSize;
        int32_t size;
        TextureFormat format;
        int32_t mipCount;
        uint32_t uploadFlags;
        TextureColorSpace colorSpace;
    };

    struct UploadTexture3D
    {
        TextureID texture;
        int32_t dataSize;
        int32_t width;
        int32_t height;
        int32_t depth;
        TextureFormat format;
        int32_t mipCount;
        uint32_t uploadFlags;
    };

    struct SparseTextureResult
    {
        int32_t tileWidth;
        int32_t tileHeight;
    };

    struct CreateSparseTexture
    {
        TextureID texture;
        int32_t width;
        int32_t height;
        TextureFormat format;
        int32_t mipCount;
        TextureColorSpace colorSpace;
        SparseTextureResult* result;
    };

    struct UploadSparseTextureTile
    {
        TextureID texture;
        int32_t tileX;
        int32_t tileY;
        int32_t mipLevel;
        uint32_t dataSize;
        int32_t rowPitch;
    };

    struct PresentFrame
    {
        uint8_t signalPresent;
        uint8_t hasChannels;
        uint8_t unused[2];
        uint32_t frame;
    };

    struct Vector3
    {
        float x, y, z;
    };

    struct TexCoord
    {
        int32_t unit;
        float x, y, z;
    };

    struct ImmediateBegin
    {
        GfxPrimitiveType topology;
        uint32_t hasChannels;
    };

    struct CaptureScreenshot
    {
        int32_t left;
        int32_t bottom;
        int32_t width;
        int32_t height;
        uint8_t* rgba32;
        bool* result;
    };

    struct ReadbackImage
    {
        ImageReference* image;
        int32_t left;
        int32_t bottom;
        int32_t width;
        int32_t height;
        int32_t destX;
        int32_t destY;
        bool* result;
    };

    struct GrabIntoRenderTexture
    {
        ClientDeviceRenderSurface* color;
        ClientDeviceRenderSurface* depth;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };

    template<class Buffer>
    struct UpdateBuffer
    {
        Buffer* buffer;
        GfxBufferMode mode;
        GfxBufferLabel label;
        uint32_t size;
        uint32_t flags;
        uint32_t hasData;
    };

    template<class Buffer>
    struct EndWriteBuffer
    {
        Buffer* buffer;
        uint32_t offset;
        uint32_t size;
    };

    struct DrawBuffers
    {
        ThreadedIndexBuffer* indexBuffer;
        int32_t streamCount;
        int32_t rangeCount;
        ThreadedVertexDeclaration* declaration;
        ChannelAssigns channels;
    };

    // The header of a dynamic-geometry chunk's data; the vertex bytes and, with
    // indices, the index bytes follow it streamed.
    struct DynamicChunkData
    {
        uint32_t stride;
        uint32_t vertexCount;
        uint32_t indexCount;
        GfxPrimitiveType topology;
        DynamicVBOChunk* chunk;   // reserved from the real buffer by the client
    };

    struct DynamicChunkDraw
    {
        ChannelAssigns channels;
        ThreadedVertexDeclaration* declaration;
        void* vertexData;
        uint16_t* indexData;
        DynamicVBOChunk* chunk;
        uint32_t stride;
        uint32_t firstVertex;
        uint32_t vertexCount;
        uint32_t firstIndexByte;
        uint32_t indexCount;
    };

    struct TextureName
    {
        TextureID texture;
        uint32_t length;
    };

    template<class Object>
    struct ObjectName
    {
        Object* object;
        uint32_t length;
    };
}

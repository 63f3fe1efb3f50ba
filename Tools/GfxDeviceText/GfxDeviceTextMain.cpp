// Prints the graphics device layer's tables and worked examples as text, for
// golden comparisons: the built-in shader parameter names with their indices, the
// renderer names, the immediate cube and sphere as drawn, and the placement of
// dynamic geometry chunks with the quad conversion.
//
//   vezod-gfx-text tables | shapes | chunks
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GraphicsDevice/Buffers/GenericDynamicVBO.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Immediate/DrawImmediate.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

namespace
{
    // Calls nameOf for each index from 0 to count - 1, so the enum's count and the table behind
    // the getter have to agree. The count is also in the heading, which makes an added entry show
    // up twice in a comparison.
    void PrintNameTable(const char* title, int count, const char* (*nameOf)(int))
    {
        printf("# %s (%d)\n", title, count);
        for (int i = 0; i < count; ++i)
            printf("%d %s\n", i, nameOf(i));
    }

    void PrintTables()
    {
        PrintNameTable("instance matrices", kShaderInstanceMatCount, GetShaderInstanceMatrixParamName);
        PrintNameTable("matrices", kShaderMatCount, GetBuiltinMatrixParamName);
        PrintNameTable("vectors", kShaderVecCount, GetBuiltinVectorParamName);
        PrintNameTable("textures", kShaderTexEnvCount, GetBuiltinTexEnvParamName);
        printf("# shader channels (%d)\n", static_cast<int>(kShaderChannelCount));
        for (int i = 0; i < kShaderChannelCount; ++i)
            printf("%d %s\n", i, kShaderChannelNames[i]);
        printf("# renderers (%d)\n", static_cast<int>(kGfxRendererCount));
        for (int i = 0; i < kGfxRendererCount; ++i)
        {
            // The renderer's number is its enum value, so inserting one in the middle of the enum
            // shifts the lines that follow.
            const GfxDeviceRenderer renderer = static_cast<GfxDeviceRenderer>(i);
            printf("%d \"%s\" %s\n", i, GetGfxDeviceTypeName(renderer), IsThreadableGfxDevice(renderer) ? "threadable" : "direct");
        }
        printf("# default vertex buffers\n");
        RecordingGfxDevice device;
        for (int type = 0; type < 2; ++type)
        {
            // One device answers all eight requests, two types with four vertex counts each. The
            // printed size is that of the buffer returned, which need not equal vertices times
            // stride.
            for (int vertices : {1, 90, 100, 129})
            {
                const VertexStreamSource stream = device.GetDefaultVertexBuffer(type, vertices);
                // The downcast holds because the stream comes from the recording device, whose
                // buffers keep their bytes readable in data.
                const RecordingVertexBuffer& buffer = *static_cast<const RecordingVertexBuffer*>(stream.buffer);
                printf("type %d, %d vertices: %zu bytes, stride %u, vertex", type, vertices, buffer.GetBufferSize(), stream.stride);
                // Reads eight bytes whatever the stride, so the buffer must hold at least that
                // many, even for a request of one vertex.
                for (int b = 0; b < 8; ++b)
                    printf(" %02X", buffer.data[b]);
                printf("\n");
            }
        }
    }

    // Draws the shape through the device's immediate path and prints what was recorded. If a shape
    // takes several draws, each gets its own heading.
    void PrintShape(RecordingGfxDevice& device, const char* title, GfxDevice::ImmediateShapeType shape)
    {
        // Recorded draws pile up on the device; without this the sphere would print the cube's
        // draws again.
        device.draws.clear();
        device.ImmediateShape(0.0f, 0.0f, 0.0f, 1.0f, shape);
        for (const RecordedDraw& draw : device.draws)
        {
            printf("# %s: %zu vertices, topology %d\n", title, draw.VertexCount(), static_cast<int>(draw.ranges[0].topology));
            for (size_t i = 0; i < draw.VertexCount(); ++i)
            {
                const Vector3f p = draw.VertexAttribute<Vector3f>(i, 0);
                printf("%.6f %.6f %.6f\n", p.x, p.y, p.z);
            }
        }
    }

    void PrintShapes()
    {
        // Native quads, so that the cube's 24 corners are printed in drawing order.
        gGraphicsCaps.hasNativeQuad = true;
        // The capabilities are global and are not put back afterwards. That has no effect on the
        // other modes, since main runs one mode per process.
        gGraphicsCaps.immediateUsesDynamicVBO = true;
        RecordingGfxDevice device;
        // The global device pointer refers to a local here, so it is reset to null before the
        // function returns.
        SetGfxDevice(&device);
        PrintShape(device, "cube, centre 0 0 0, size 1", GfxDevice::kShapeCube);
        PrintShape(device, "sphere, centre 0 0 0, size 1", GfxDevice::kShapeSphere);
        SetGfxDevice(nullptr);
    }

    void PrintChunk(const char* what, const GenericDynamicVBO& vbo, const DynamicVBOChunkHandle& handle)
    {
        // The buffer is printed as its index in the dynamic buffer's list, since a pointer would
        // differ from run to run. It stays -1 when the chunk's buffer is not in the list.
        int buffer = -1;
        for (int i = 0; i < vbo.GetVertexBufferCount(); ++i)
            if (vbo.GetVertexBuffer(i) == handle.chunk->vertexBuffer)
                buffer = i;
        printf("%s: vertex buffer %d (%zu bytes), offset %u\n", what, buffer, handle.chunk->vertexBuffer->GetBufferSize(), handle.chunk->vertexStart);
    }

    void PrintIndices(const char* what, const RecordedDraw& draw)
    {
        printf("%s: topology %d,", what, static_cast<int>(draw.ranges[0].topology));
        for (uint16_t index : draw.indices)
            printf(" %u", index);
        printf("\n");
    }

    // Placement depends on what was requested earlier and on the frame swaps between, so adding,
    // dropping or reordering a request can change the lines after it.
    void PrintChunks()
    {
        // With native quads off, quad chunks have to be turned into another topology, which the
        // second half prints.
        gGraphicsCaps.hasNativeQuad = false;
        RecordingGfxDevice::Options options;
        options.dynamicBufferMode = kGfxBufferModeStream;
        RecordingGfxDevice device(options);
        GenericDynamicVBO& vbo = static_cast<GenericDynamicVBO&>(device.GetDynamicVBO());
        ChannelAssigns channels;
        printf("# stream mode placement\n");
        DynamicVBOChunkHandle warm;
        vbo.GetChunk(16, 16, 0, kPrimitiveTriangles, &warm);
        vbo.ReleaseChunk(warm, 16, 0);
        PrintChunk("frame 0, 16 vertices of 16 bytes", vbo, warm);
        vbo.SwapBuffers();
        // The chunks are 100, 72, 200 and 56 bytes long, and their strides differ on purpose of
        // alignment: packed end to end, the second would start at byte 100, no multiple of 24, and
        // the third at 172, no multiple of 20.
        const struct
        {
            uint32_t stride, vertices;
        } chunks[] = {{20, 5}, {24, 3}, {20, 10}, {4, 14}};
        for (const auto& c : chunks)
        {
            DynamicVBOChunkHandle handle;
            vbo.GetChunk(c.stride, c.vertices, 0, kPrimitiveTriangles, &handle);
            vbo.ReleaseChunk(handle, c.vertices, 0);
            char what[64];
            snprintf(what, sizeof(what), "frame 1, %u vertices of %u bytes", c.vertices, c.stride);
            PrintChunk(what, vbo, handle);
        }
        // A new frame, then the first request of frame 1 again, so the two placements can be
        // compared directly.
        vbo.SwapBuffers();
        DynamicVBOChunkHandle again;
        vbo.GetChunk(20, 5, 0, kPrimitiveTriangles, &again);
        vbo.ReleaseChunk(again, 5, 0);
        PrintChunk("frame 2, 5 vertices of 20 bytes", vbo, again);

        printf("# quads on a device without native quads\n");
        DynamicVBOChunkHandle quads;
        // 24 corners make 6 quads, which is 36 indices at two triangles each. The vertex memory is
        // not filled, since only the indices are printed.
        vbo.GetChunk(4, 24, 0, kPrimitiveQuads, &quads);
        vbo.ReleaseChunk(quads, 24, 0);
        vbo.DrawChunk(quads, channels, nullptr);
        PrintIndices("6 quads, no indices", device.draws.back());
        DynamicVBOChunkHandle indexed;
        vbo.GetChunk(4, 8, 8, kPrimitiveQuads, &indexed);
        const uint16_t corners[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        // The indices are written between GetChunk and ReleaseChunk, the span in which the chunk's
        // pointers are handed out for filling.
        memcpy(indexed.ibPtr, corners, sizeof(corners));
        vbo.ReleaseChunk(indexed, 8, 8);
        vbo.DrawChunk(indexed, channels, nullptr);
        PrintIndices("8 quad indices a..h as 0..7", device.draws.back());
    }
}

int main(int argc, char** argv)
{
    CurrentThread::SetMainThread();
    // The memory manager is started before the registered initialisers and before any mode creates
    // a device or buffer.
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const char* mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "tables") == 0)
        PrintTables();
    else if (strcmp(mode, "shapes") == 0)
        PrintShapes();
    else if (strcmp(mode, "chunks") == 0)
        PrintChunks();
    else
    {
        // The usage goes to stderr with exit code 2, so a wrong mode adds nothing to the text on
        // stdout.
        fprintf(stderr, "usage: vezod-gfx-text tables | shapes | chunks\n");
        return 2;
    }
    return 0;
}

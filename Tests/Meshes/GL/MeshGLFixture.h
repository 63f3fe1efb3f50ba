// The GL fixture of the mesh tests, shared with the skinned renderers' GL
// tests in the same binary: the player's GL device of the parameter's renderer
// (legacy 0 or core 17) made off screen on Mesa in direct mode, meshes made
// and destroyed per test, and buffers read back through GL 4.5's named reads.
#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Legacy/GLBuffersGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Tests/Support/LogCapture.h"

// Creates a GL device for each test, lets the test upload meshes to it, and compares the buffers
// the driver holds with the meshes' own bytes. SetUp publishes the parameter's renderer through a
// global API list, forces direct threading, creates the device and only then looks up the
// read-back function. MakeMesh records what it creates so that TearDown can destroy it while the
// device still exists; the formats, the device and the global settings follow in that order. The
// checks on streams and indices both go through ReadBack, which relies on NameOf to turn an engine
// buffer into a GL name.
extern "C" void (*eglGetProcAddress(const char* name))();

namespace meshgl
{
    // GL 4.5's read-back without binding, so the devices' binding shadows stay right.
    typedef void (*GetNamedBufferSubDataFunc)(unsigned buffer, intptr_t offset, ptrdiff_t size, void* data);

    // Points at the running fixture's m_Renderer, so it is meaningful only between that test's
    // SetUp and TearDown.
    inline const int32_t* s_Renderers = nullptr;
    struct OneRendererList final : IGraphicsAPIList
    {
        // Offers exactly one renderer, the one the test is parameterised on.
        bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
        {
            *apis = s_Renderers;
            *count = 1;
            return true;
        }
    };
    // Its address is handed to SetGraphicsAPIList, so it has static lifetime; inline makes it one
    // object across all sources that include this header.
    inline OneRendererList s_OneRendererList;

    class MeshGLTest : public ::testing::TestWithParam<int32_t>
    {
    protected:
        static void SetUpTestSuite()
        {
            // GoogleTest calls this once for every suite built on the fixture, while the flag is
            // shared by them all, so the classes are registered once per process.
            static bool s_Registered = false;
            if (!s_Registered)
            {
                s_Registered = true;
                RegisterAllClasses();
                Object::InitializeAllClasses();
            }
        }

        void SetUp() override
        {
            m_Renderer = GetParam();
            s_Renderers = &m_Renderer;
            SetGraphicsBatchMode(true);
            InstallGLPlayerDevice();
            SetGraphicsAPIList(&s_OneRendererList);
            // Saved before the override below, so that TearDown can put back the mode that was in
            // force.
            m_SavedThreading = g_ForcedGfxThreadingMode;
            g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
            // The device's report goes to the log, not the test output.
            LogCapture quiet;
            // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
            ASSERT_TRUE(InitializeGfxDevice());
            // NameOf chooses its unchecked casts by m_Renderer, so a device of another renderer
            // has to stop the test here.
            ASSERT_EQ(m_Renderer, GetGfxDevice()->GetRenderer());
            m_Read = reinterpret_cast<GetNamedBufferSubDataFunc>(eglGetProcAddress("glGetNamedBufferSubData"));
            ASSERT_NE(nullptr, m_Read);
        }

        void TearDown() override
        {
            // Keeping instance IDs rather than pointers lets the lookup skip a mesh that the test
            // has already destroyed.
            for (int id : m_Made)
                if (Object* object = Object::IDToPointer(id))
                    DestroySingleObject(object);
            // The formats forget this device's declarations before it goes, so the
            // next test's device is never handed one of them.
            GetMeshVertexFormatManager().ReleaseAll();
            DestroyGfxDevice();
            SetGraphicsAPIList(nullptr);
            g_ForcedGfxThreadingMode = m_SavedThreading;
        }

        Mesh& MakeMesh(const char* name)
        {
            Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
            m_Made.push_back(mesh->GetInstanceID());
            mesh->SetName(name);
            return *mesh;
        }

        // The legacy buffer gives its GL name directly, while the core one goes through a data
        // buffer that may be null. That case returns 0, which ReadBack reports as a failure.
        unsigned NameOf(VertexBuffer* buffer) const
        {
            if (m_Renderer == kGfxRendererOpenGL)
                return static_cast<GLVertexBuffer*>(buffer)->GetGLBuffer();
            DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
            return data != nullptr ? data->GetBuffer() : 0;
        }

        unsigned NameOf(IndexBuffer* buffer) const
        {
            if (m_Renderer == kGfxRendererOpenGL)
                return static_cast<GLIndexBuffer*>(buffer)->GetGLBuffer();
            DataBufferGLES* data = static_cast<IndexBufferGLES*>(buffer)->GetDataBuffer();
            return data != nullptr ? data->GetBuffer() : 0;
        }

        template<class Buffer>
        std::vector<uint8_t> ReadBack(Buffer* buffer, size_t size) const
        {
            // The result has the requested size even when nothing can be read, so callers may
            // compare or copy it. The 0xCD filler keeps an unread buffer from passing for zeros.
            std::vector<uint8_t> bytes(size, 0xCD);
            const unsigned name = buffer != nullptr ? NameOf(buffer) : 0;
            // An ASSERT cannot be used in a function that returns a value, so the failure is
            // recorded and the read is guarded separately.
            EXPECT_NE(0u, name);
            if (name != 0)
                m_Read(name, 0, static_cast<ptrdiff_t>(size), bytes.data());
            return bytes;
        }

        // Every uploaded stream against the payload's bytes.
        void ExpectStreamsOnDevice(const Mesh& mesh) const
        {
            const VertexData& data = mesh.GetVertexData();
            ASSERT_TRUE(mesh.HasVertexData());
            for (int s = 0; s < kMaxVertexStreams; ++s)
            {
                const StreamInfo& stream = data.GetStream(s);
                const VertexStreamSource& source = mesh.GetUploadedData().vertexStreams[s];
                // A stream without channels must have no buffer on the device, so a leftover one
                // fails the check too.
                if (stream.channelMask == 0)
                {
                    EXPECT_EQ(nullptr, source.buffer) << "stream " << s;
                    continue;
                }
                ASSERT_NE(nullptr, source.buffer) << "stream " << s;
                EXPECT_EQ(stream.stride, source.stride);
                // Covers the whole interleaved stream, including any padding within the stride: 24
                // vertices of 32 bytes compare 768 bytes.
                const size_t size = size_t(stream.stride) * data.GetVertexCount();
                const uint8_t* cpu = data.GetStreamDataPtr(s);
                EXPECT_EQ(std::vector<uint8_t>(cpu, cpu + size), ReadBack(source.buffer, size)) << "stream " << s;
            }
        }

        std::vector<uint16_t> IndicesOnDevice(const Mesh& mesh, size_t count) const
        {
            // The count is in indices of two bytes each, read from the start of the buffer, so 36
            // indices read 72 bytes.
            const std::vector<uint8_t> bytes = ReadBack(mesh.GetUploadedData().indexBuffer, count * 2);
            std::vector<uint16_t> indices(count);
            memcpy(indices.data(), bytes.data(), count * 2);
            return indices;
        }

        int32_t m_Renderer = 0;
        int32_t m_SavedThreading = 0;
        GetNamedBufferSubDataFunc m_Read = nullptr;
        // Needs no clearing, as GoogleTest constructs a new fixture object for each test.
        std::vector<int> m_Made;
    };
}

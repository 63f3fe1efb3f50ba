// Helpers of the threaded-device tests: command bytes typed by hand, a worker
// replaying such bytes on a recording device, and a recording client without a
// worker whose command ring the tests read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"

namespace ThreadedTest
{
    // Stream bytes as the command table lays them out, for the 64-bit layout:
    // 4-byte slots, pointers (and structures holding them) at multiples of 8.
    // Bytes the writer skips or leaves unwritten are marked as not compared; in
    // replays they hold garbage (0xCD), which the reader must ignore.
    class FixtureBytes
    {
    public:
        FixtureBytes& U32(uint32_t value) { return Raw(&value, 4); }
        FixtureBytes& I32(int32_t value) { return Raw(&value, 4); }
        FixtureBytes& F32(float value) { return Raw(&value, 4); }
        // A bool byte: one byte, the rest of its 4-byte slot unwritten.
        FixtureBytes& Byte(uint8_t value)
        {
            Raw(&value, 1);
            return Skip(3);
        }
        FixtureBytes& Ptr(const void* value)
        {
            Align(8);
            return Raw(&value, sizeof(value));
        }
        FixtureBytes& Raw(const void* data, size_t size)
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
            m_Compared.insert(m_Compared.end(), size, true);
            return *this;
        }
        FixtureBytes& Zeros(size_t count)
        {
            m_Bytes.insert(m_Bytes.end(), count, 0);
            m_Compared.insert(m_Compared.end(), count, true);
            return *this;
        }
        FixtureBytes& Skip(size_t count)
        {
            m_Bytes.insert(m_Bytes.end(), count, 0xCD);
            m_Compared.insert(m_Compared.end(), count, false);
            return *this;
        }
        // Moves to a multiple of the alignment over unwritten bytes.
        FixtureBytes& Align(size_t alignment)
        {
            while (m_Bytes.size() % alignment != 0)
                Skip(1);
            return *this;
        }
        FixtureBytes& Text(const char* text)
        {
            const size_t length = strlen(text) + 1;
            Raw(text, length);
            return Skip((4 - length % 4) % 4);
        }

        const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
        size_t Size() const { return m_Bytes.size(); }
        // The byte offsets where written bytes differ from these (every offset
        // past the shorter of the two counts as different).
        std::vector<size_t> Differences(const uint8_t* written, size_t writtenSize) const
        {
            std::vector<size_t> differences;
            for (size_t i = 0; i < std::max(writtenSize, m_Bytes.size()); ++i)
                if (i >= writtenSize || i >= m_Bytes.size() || (m_Compared[i] && written[i] != m_Bytes[i]))
                    differences.push_back(i);
            return differences;
        }

    private:
        std::vector<uint8_t> m_Bytes;
        std::vector<bool> m_Compared;
    };

    // A display list over the bytes, closed with the end-of-list command.
    inline ThreadedDisplayList* MakeList(FixtureBytes bytes)
    {
        bytes.U32(kGfxCmd_DisplayListEnd);
        return VEZOD_NEW(ThreadedDisplayList, kMemGfxThread)(bytes.Bytes().data(), bytes.Size());
    }

    // A worker without a render thread over a recording device; tests replay
    // bytes through it.
    class ReplayWorker
    {
    public:
        ReplayWorker()
        {
            m_Worker = CreateGfxDeviceWorker(GfxDeviceWorker::kDefaultMaxCallDepth, nullptr);
            m_Worker->Startup(kGfxRendererOpenGL, false, false);
        }
        ~ReplayWorker() { VezodDelete(m_Worker, kMemGfxThread); }

        RecordingGfxDevice& Device() { return *m_Creators.Last(); }
        GfxDeviceWorker& Worker() { return *m_Worker; }
        void Replay(const FixtureBytes& bytes)
        {
            ThreadedDisplayList* list = MakeList(bytes);
            m_Worker->CallImmediate(list);
            list->Release();
        }

    private:
        RecordingDeviceCreators m_Creators;
        GfxDeviceWorker* m_Worker;
    };

    // A recording client without worker or real device: everything it writes
    // stays in its ring, where the tests read it. At the end a worker drains the
    // ring into a recording device, so the records the commands hand over are
    // freed as they would be. Tests write no waiting commands into it (their
    // result slots would be gone by then).
    class RingClient
    {
    public:
        RingClient() : m_Client(VEZOD_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(true, true)) {}
        ~RingClient()
        {
            m_Client->CleanupSharedBuffers();
            Drain();
            VezodDelete(m_Client, kMemGfxDevice);
        }
        void Drain()
        {
            RecordingDeviceCreators creators;
            GfxDeviceWorker* drain = CreateGfxDeviceWorker(GfxDeviceWorker::kDefaultMaxCallDepth, &Ring());
            if (drain->Startup(kGfxRendererOpenGL, true, false))
            {
                GfxStream::Write<uint32_t>(Ring(), kGfxCmd_Quit);
                Ring().WriteSubmitData();
                drain->WaitForSignal();
            }
            VezodDelete(drain, kMemGfxThread);
        }

        GfxDeviceClient& Client() { return *m_Client; }
        ThreadedStreamBuffer& Ring() { return *m_Client->GetCommandQueue(); }
        // What the client has written so far (published now).
        size_t Written()
        {
            m_Client->SubmitCommands();
            return static_cast<size_t>(Ring().GetPublishedWritePosition());
        }
        const uint8_t* Bytes() { return reinterpret_cast<const uint8_t*>(Ring().GetBuffer()); }

    private:
        GfxDeviceClient* m_Client;
    };

    // The client and the real device of a threaded, non-threaded or direct set-up.
    struct DeviceUnderTest
    {
        const char* name;
        uint32_t flags;
    };
}

// A recorded run of device commands that the worker replays from its own bytes.
//
// This is the part of a display list that the worker's replay levels need: the
// recorded bytes (ending with the end-of-list command), the reference count
// shared by the main thread and the render thread, and the call that replays it
// through the main-thread client. Recording lists and re-filling their patchable
// values are built on it by the display-list code; a list made here from bytes
// has no patch records, so its call carries no values after the list pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/ThreadSharedObject.h"

class ThreadedStreamBuffer;

namespace Rizuzev
{
    class ShaderPassContext;
}

// What callers of EndRecording hold: replay it, or drop their reference.
class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Call(Rizuzev::ShaderPassContext& passContext) = 0;

protected:
    GfxDisplayList() : ThreadSharedObject(kMemGfxThread) {}
};

class ThreadedDisplayList : public GfxDisplayList
{
public:
    // A copy of the recorded bytes, which must end with the end-of-list command.
    ThreadedDisplayList(const void* data, size_t size);

    // Replays the list through the main-thread client: as a call command when
    // the client writes commands, else at once on the calling thread.
    void Call(Rizuzev::ShaderPassContext& passContext) override;
    // On the worker, before the replay: reads the values that follow the call
    // command and stores them at their places in the recorded bytes.
    void Patch(ThreadedStreamBuffer& stream);

    const uint8_t* GetData() const { return m_Buffer.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Buffer.size()); }

private:
    dynamic_array<uint8_t> m_Buffer;
};

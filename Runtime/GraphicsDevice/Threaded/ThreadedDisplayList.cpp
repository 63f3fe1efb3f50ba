#include "Runtime/GraphicsDevice/Threaded/ThreadedDisplayList.h"

#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommands.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceWorker.h"

ThreadedDisplayList::ThreadedDisplayList(const void* data, size_t size) : m_Buffer(kMemDynamicArray)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Buffer.assign(bytes, bytes + size);
}

void ThreadedDisplayList::Call(Rizuzev::ShaderPassContext&)
{
    // Display lists exist only behind the recording client.
    GfxDeviceClient& client = static_cast<GfxDeviceClient&>(*GetGfxDevice());
    if (client.IsSerializing())
    {
        // The worker drops this reference when it leaves the list.
        AddRef();
        ThreadedStreamBuffer& queue = *client.GetCommandQueue();
        GfxStream::Write<uint32_t>(queue, kGfxCmd_DisplayListCall);
        GfxStream::Write<ThreadedDisplayList*>(queue, this);
        queue.WriteSubmitData();
    }
    else if (client.GetDeviceWorker())
        client.GetDeviceWorker()->CallImmediate(this);
}

void ThreadedDisplayList::Patch(ThreadedStreamBuffer&)
{
    // A list made from bytes has no patchable values: nothing follows the call.
}

#include "Runtime/Networking/Sockets/SocketStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Timebase.h"

// ---------------------------------------------------------------------------------------
// SocketStream

SocketStream::SocketStream(int handle, bool blocking)
    : Socket(handle)
    , m_IsBlocking(blocking)
    , m_IsConnected(true)
{
    if (!Socket::SetBlocking(m_SocketHandle, blocking))
    {
        ErrorString("Unable to set blocking mode for socket stream, shutting down socket!");
        Shutdown();
    }
}

int SocketStream::Send(const void* data, size_t count)
{
    if (count == 0)
        return 0;
    const int result = Socket::Send(data, count);
    if (result < 0 && !Socket::WouldBlockError())
        OnSocketError();
    return result;
}

int SocketStream::Recv(void* buffer, size_t size)
{
    if (size == 0)
        return 0;
    const int result = Socket::Recv(buffer, size);
    if (result == 0 || (result < 0 && !Socket::WouldBlockError()))
        OnSocketError();
    return result;
}

bool SocketStream::ShutdownSocket()
{
    if (!m_IsConnected.exchange(false))
        return true;
    return !CheckError(shutdown(m_SocketHandle, SHUT_RDWR), "failed to shutdown stream", ENOTCONN);
}

bool SocketStream::Shutdown()
{
    return ShutdownSocket();
}

bool SocketStream::SendAll(const void* data, size_t count, int timeoutMs)
{
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    while (sent < count)
    {
        if (!IsConnected() || IsArtificiallyConnected())
            return false;
        if (timeoutMs > 0 && !WaitForAvailableSendBuffer(timeoutMs))
            return false;
        const int result = Send(bytes + sent, count - sent);
        if (result > 0)
        {
            sent += static_cast<size_t>(result);
            continue;
        }
        if (!WouldBlockError())
        {
            if (result < 0)
                return false;
            continue;
        }
        if (!Poll(1) || IsArtificiallyConnected())
            return false;
    }
    return true;
}

bool SocketStream::RecvAll(void* buffer, size_t count, int timeoutMs)
{
    char* bytes = static_cast<char*>(buffer);
    size_t received = 0;
    while (received < count)
    {
        if (!IsConnected())
            return false;
        if (timeoutMs > 0 && !WaitForAvailableRecvData(timeoutMs))
            return false;
        const int result = Recv(bytes + received, count - received);
        if (result > 0)
        {
            received += static_cast<size_t>(result);
            continue;
        }
        if (result == 0 || !WouldBlockError())
            return false;
        if (!Poll(1))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// BufferedSocketStream

namespace
{
// Each direction starts with a block of 1,024 bytes.
const uint32_t kFirstBlockSize = 1024;

uint32_t StreamBufferMaximum(size_t bytes)
{
    return uint32_t(std::min<size_t>(bytes, GrowingRingbuffer::kUnlimited));
}
}  // namespace

BufferedSocketStream::BufferedSocketStream(int handle, size_t sendBufferMax, size_t recvBufferMax)
    : BufferedSocketStream(handle, sendBufferMax, recvBufferMax, false)
{
}

BufferedSocketStream::BufferedSocketStream(int handle, size_t sendBufferMax, size_t recvBufferMax, bool blocking)
    : SocketStream(handle, blocking)
    , m_SendBuffer(kMemNetwork, kFirstBlockSize, StreamBufferMaximum(sendBufferMax))
    , m_RecvBuffer(kMemNetwork, kFirstBlockSize, StreamBufferMaximum(recvBufferMax))
{
}

bool BufferedSocketStream::IsConnected() const
{
    return m_IsConnected.load() || (m_IsArtificiallyConnected.load() && !m_RecvBuffer.IsEmpty());
}

int BufferedSocketStream::Send(const void* data, size_t count)
{
    if (!IsConnected())
        return -1;
    size_t contiguous = 0;
    char* at = m_SendBuffer.WritePointer(&contiguous);
    const size_t copied = std::min(count, contiguous);
    memcpy(at, data, copied);
    m_SendBuffer.WritePtrUpdate(copied);
    return static_cast<int>(copied);
}

int BufferedSocketStream::Recv(void* buffer, size_t size)
{
    if (!m_IsConnected.load() && !m_IsArtificiallyConnected.load())
        return 0;
    size_t contiguous = 0;
    const char* at = m_RecvBuffer.ReadPointer(&contiguous);
    const size_t copied = std::min(size, contiguous);
    if (copied > 0)
    {
        memcpy(buffer, at, copied);
        m_RecvBuffer.ReadPtrUpdate(copied);
        return static_cast<int>(copied);
    }
    if (m_IsConnected.load())
        return -1;  // nothing yet
    Shutdown();     // the peer is gone and everything it sent has been read
    return 0;
}

bool BufferedSocketStream::CanSendNonblocking(size_t count)
{
    return size_t(m_SendBuffer.GetMaxSize()) - std::min(m_SendBuffer.GetQueuedBytes(), m_SendBuffer.GetMaxSize()) >= count;
}

bool BufferedSocketStream::FillRecvbuffer()
{
    if (m_RecvBuffer.IsFull())
    {
        if (m_IsBlocking)
            m_RecvBuffer.WaitForSpace();
        return false;
    }
    size_t contiguous = 0;
    char* at = m_RecvBuffer.WritePointer(&contiguous);
    const int result = Socket::Recv(at, contiguous);
    if (result > 0)
    {
        m_RecvBuffer.WritePtrUpdate(static_cast<size_t>(result));
        return true;
    }
    if (result == 0 || !Socket::WouldBlockError())
        OnSocketError();
    return false;
}

bool BufferedSocketStream::FlushSendbuffer()
{
    if (m_SendBuffer.IsEmpty())
    {
        if (!m_IsBlocking)
            return false;
        m_SendBuffer.WaitForData();
        m_SendBuffer.ReadPtrUpdate(0);
        return true;
    }
    size_t contiguous = 0;
    const char* at = m_SendBuffer.ReadPointer(&contiguous);
    int sent = 0;
    if (contiguous > 0)
    {
        sent = Socket::Send(at, contiguous);
        if (sent < 0)
        {
            if (!Socket::WouldBlockError())
                OnSocketError();
            return false;
        }
    }
    m_SendBuffer.ReadPtrUpdate(static_cast<size_t>(sent));
    return true;
}

bool BufferedSocketStream::Poll(uint64_t milliseconds)
{
    if (!IsConnected())
        return false;
    {
        AutoLock lock(m_PollMutex);
        const uint64_t start = GetProfileTime(GetAbsoluteTime());
        const uint64_t budget = milliseconds * 1000000ull;
        bool progressed = true;
        while (progressed && m_IsConnected.load())
        {
            if (GetProfileTime(GetAbsoluteTime()) - start >= budget)
                break;
            const bool flushed = FlushSendbuffer();
            const bool filled = FillRecvbuffer();
            progressed = flushed || filled;
        }
    }
    return IsConnected();
}

void BufferedSocketStream::OnSocketError()
{
    // Bytes already received stay readable after the peer is gone.
    m_IsArtificiallyConnected.store(!m_RecvBuffer.IsEmpty());
    ShutdownSocket();
}

bool BufferedSocketStream::Shutdown()
{
    const bool result = ShutdownSocket();
    m_IsArtificiallyConnected.store(false);
    m_SendBuffer.Release();
    m_RecvBuffer.Release();
    return result;
}

// ---------------------------------------------------------------------------------------
// ThreadedSocketStream

ThreadedSocketStream::ThreadedSocketStream(int handle, size_t sendBufferMax, size_t recvBufferMax)
    : BufferedSocketStream(handle, sendBufferMax, recvBufferMax, false)
{
    m_Reader.SetName("VezodSocketReader");
    m_Reader.Run(&ReaderLoop, this);
    m_Writer.SetName("VezodSocketWriter");
    m_Writer.Run(&WriterLoop, this);
}

ThreadedSocketStream::~ThreadedSocketStream()
{
    BufferedSocketStream::Shutdown();
    m_Reader.WaitForExit(false);
    m_Writer.WaitForExit(false);
}

void* ThreadedSocketStream::ReaderLoop(void* data)
{
    ThreadedSocketStream& stream = *static_cast<ThreadedSocketStream*>(data);
    while (stream.m_IsConnected.load())
    {
        // With the receive buffer full, the socket stays readable: wait for the caller
        // to drain rather than spin on it.
        if (stream.m_RecvBuffer.IsFull())
        {
            stream.m_RecvBuffer.WaitForSpace();
            continue;
        }
        if (stream.WaitForAvailableRecvData(10))
            stream.FillRecvbuffer();
    }
    return nullptr;
}

void* ThreadedSocketStream::WriterLoop(void* data)
{
    ThreadedSocketStream& stream = *static_cast<ThreadedSocketStream*>(data);
    while (stream.m_IsConnected.load())
    {
        if (stream.m_SendBuffer.IsEmpty())
            stream.m_SendBuffer.WaitForData();
        if (stream.WaitForAvailableSendBuffer(10))
            stream.FlushSendbuffer();
    }
    return nullptr;
}

// Byte streams over a connected TCP handle that the stream adopts and closes: direct,
// buffered (the caller copies in and out of ring buffers, Poll moves the bytes), and
// threaded (a reader and a writer thread move them).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/GrowingRingbuffer.h"
#include "Runtime/Networking/Sockets/Sockets.h"

class SocketStream : public Socket
{
public:
    SocketStream(int handle, bool blocking);
    ~SocketStream() override = default;

    virtual int Send(const void* data, size_t count);
    virtual int Recv(void* buffer, size_t size);
    virtual bool IsBlocking() const { return m_IsBlocking; }
    virtual bool IsConnected() const { return m_IsConnected.load(); }
    virtual bool IsArtificiallyConnected() const { return false; }
    virtual bool WouldBlockError() { return Socket::WouldBlockError(); }
    virtual bool Shutdown();
    virtual bool CanSendNonblocking(size_t) { return true; }
    virtual bool Poll(uint64_t) { return IsConnected(); }
    virtual void OnSocketError() { Shutdown(); }

    // Whole byte counts; false once the stream is gone or a wait timed out.
    bool SendAll(const void* data, size_t count, int timeoutMs);
    bool RecvAll(void* buffer, size_t count, int timeoutMs);

protected:
    // Both directions; false only for a failure other than "not connected".
    bool ShutdownSocket();

    bool m_IsBlocking;
    std::atomic<bool> m_IsConnected;
};

class BufferedSocketStream : public SocketStream
{
public:
    BufferedSocketStream(int handle, size_t sendBufferMax, size_t recvBufferMax);
    BufferedSocketStream(int handle, size_t sendBufferMax, size_t recvBufferMax, bool blocking);

    int Send(const void* data, size_t count) override;
    int Recv(void* buffer, size_t size) override;
    bool IsBlocking() const override { return false; }
    bool IsConnected() const override;
    bool IsArtificiallyConnected() const override { return m_IsArtificiallyConnected.load(); }
    bool WouldBlockError() override { return IsConnected(); }
    bool Shutdown() override;
    bool CanSendNonblocking(size_t count) override;
    bool Poll(uint64_t milliseconds) override;
    void OnSocketError() override;

    bool FillRecvbuffer();
    bool FlushSendbuffer();

    GrowingRingbuffer& GetSendBuffer() { return m_SendBuffer; }
    GrowingRingbuffer& GetRecvBuffer() { return m_RecvBuffer; }

protected:
    std::atomic<bool> m_IsArtificiallyConnected {false};
    GrowingRingbuffer m_SendBuffer;
    GrowingRingbuffer m_RecvBuffer;
    Mutex m_PollMutex;
};

class ThreadedSocketStream : public BufferedSocketStream
{
public:
    ThreadedSocketStream(int handle, size_t sendBufferMax, size_t recvBufferMax);
    ~ThreadedSocketStream() override;

    bool Poll(uint64_t) override { return IsConnected(); }

private:
    static void* ReaderLoop(void* stream);
    static void* WriterLoop(void* stream);

    Thread m_Reader;
    Thread m_Writer;
};

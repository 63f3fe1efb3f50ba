// Consumers of a web request's response body: reference-counted objects bound to
// their script wrappers. The receiving operations run on the request's worker.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class Texture2D;

class DownloadHandler
{
public:
    DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;
    // Holders call Release; the destructor is public only for the release's delete.
    virtual ~DownloadHandler() = default;

    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    virtual void OnUnbindScriptingObject() {}
    virtual void OnBindScriptingObject(void* /*wrapper*/) {}
    // Bytes accepted; fewer than given fails the transfer.
    virtual size_t OnReceiveData(const uint8_t* data, size_t length) = 0;
    virtual void OnReceiveContentLength(size_t /*length*/) {}
    virtual void OnCompleteContent() = 0;
    virtual const uint8_t* GetBytes() const { return nullptr; }
    virtual size_t GetMemorySize() const { return 0; }
    virtual size_t GetLength() const { return 0; }
    virtual float GetProgress() const = 0;
    // A web error code; 1: the handler has the response already, no transfer is made.
    virtual int Prepare() { return 0; }
    virtual void OnAbort() {}
    virtual bool HasPendingData() const { return false; }

    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    size_t GetReceivedBytes() const { return m_Received.load(std::memory_order_relaxed); }
    uint32_t GetGCHandle() const { return m_GCHandle; }
    void SetGCHandle(uint32_t handle) { m_GCHandle = handle; }

protected:
    void SetDone() { m_Done.store(true, std::memory_order_release); }
    void AddReceived(size_t count) { m_Received.fetch_add(count, std::memory_order_relaxed); }

private:
    std::atomic<int> m_RefCount{1};
    uint32_t m_GCHandle = 0;
    std::atomic<bool> m_Done{false};
    std::atomic<size_t> m_Received{0};
};

// The body in memory. The bytes are kept followed by a zero byte, so they can be
// read as text.
// A body longer than WWWCurl::GetBufferLimit is refused with a logged error
// (the request fails with "Unable to write data"), and a failed request's
// bytes are let go at once.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    size_t OnReceiveData(const uint8_t* data, size_t length) override;
    void OnAbort() override;
    // Reserves the announced length, up to the preallocation limit of downloads.
    void OnReceiveContentLength(size_t length) override;
    void OnCompleteContent() override { SetDone(); }
    const uint8_t* GetBytes() const override { return reinterpret_cast<const uint8_t*>(m_Data.data()); }
    size_t GetMemorySize() const override { return m_Reserved > m_Data.size() ? m_Reserved : m_Data.size(); }
    size_t GetLength() const override { return m_Data.size(); }
    float GetProgress() const override;

protected:
    std::string m_Data;
    // What an announced length reserved (0: nothing was announced), kept apart from
    // the string's own capacity, which also grows with the data.
    size_t m_Reserved = 0;
};

// The body decoded into a texture (PNG or JPEG by content) when it is complete.
class DownloadHandlerTexture : public DownloadHandlerBuffer
{
public:
    explicit DownloadHandlerTexture(bool readable) : m_NonReadable(!readable) {}
    ~DownloadHandlerTexture() override;
    void OnCompleteContent() override;
    // Null until complete, and when decoding failed.
    Texture2D* GetTexture() const { return m_Texture; }

private:
    Texture2D* m_Texture = nullptr;
    bool m_NonReadable;
};

// The body written into a file below a folder the caller chose.
class DownloadHandlerVFS : public DownloadHandler
{
public:
    ~DownloadHandlerVFS() override;
    // Opens the file for writing. A relative path must stay inside the root: ".."
    // components and absolute paths are refused, so a path taken from a server or
    // a script cannot write elsewhere.
    bool Init(const std::string& root, const std::string& relativePath);
    size_t OnReceiveData(const uint8_t* data, size_t length) override;
    void OnReceiveContentLength(size_t length) override { m_ContentLength = length; }
    void OnCompleteContent() override;
    size_t GetMemorySize() const override { return GetReceivedBytes(); }
    size_t GetLength() const override { return GetReceivedBytes(); }
    float GetProgress() const override;

private:
    void Close();
    int m_File = -1;
    size_t m_ContentLength = 0;
};

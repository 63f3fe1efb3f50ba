// The body of a web request: a reference-counted object bound to its script wrapper.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class UploadHandler
{
public:
    UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1); }
    // Destroys the handler at 0.
    void Release();

    virtual void OnUnbindScriptingObject() {}
    virtual void OnBindScriptingObject(void* /*wrapper*/) {}
    // Back to the first byte; the request calls it before every transfer.
    virtual void Reset() = 0;
    // Copies up to size * count bytes; -1 when there is nothing to send at all.
    virtual int TransmitBytes(char* buffer, size_t size, size_t count) = 0;
    virtual size_t GetNumBytesLeft() const = 0;
    virtual const uint8_t* GetBytes() const = 0;
    virtual size_t GetBytesSent() const = 0;
    virtual float GetProgress() const = 0;

    const std::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const std::string& type) { m_ContentType = type; }
    uint32_t GetGCHandle() const { return m_GCHandle; }
    void SetGCHandle(uint32_t handle) { m_GCHandle = handle; }

    // Holders call Release; the destructor is public only for the release's delete.
    virtual ~UploadHandler() = default;

private:
    std::atomic<int> m_RefCount{1};
    uint32_t m_GCHandle = 0;
    std::string m_ContentType;
};

class UploadHandlerRaw : public UploadHandler
{
public:
    UploadHandlerRaw() = default;
    // Copies the bytes (none when data is null or length 0).
    UploadHandlerRaw(const uint8_t* data, size_t length);

    void Reset() override { m_Sent = 0; }
    int TransmitBytes(char* buffer, size_t size, size_t count) override;
    size_t GetNumBytesLeft() const override { return m_Length > m_Sent ? m_Length - m_Sent : 0; }
    const uint8_t* GetBytes() const override { return m_Data; }
    size_t GetBytesSent() const override { return m_Sent; }
    float GetProgress() const override;

    ~UploadHandlerRaw() override;

private:
    uint8_t* m_Data = nullptr;
    size_t m_Length = 0;
    size_t m_Sent = 0;
};

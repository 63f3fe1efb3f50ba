// A download, as the files subsystem sees it: the reference-counted base of every
// download object, with the parts that feed a legacy web stream and answer for it.
//
// The downloads themselves (HTTP over curl, with their threads) belong to the
// web-request subsystem: it installs the factory that WWW::Create calls. Until it does,
// Create answers null and nothing is downloaded; tests install a source of their own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Threads/PlatformThread.h"

class Object;
class VezodWebStream;

class WWW
{
public:
    typedef std::map<std::string, std::string> HeaderMap;
    // GetType of a download served through the download cache.
    static constexpr int kTypeCached = 2;

    // Reference count 1; the stream writes into the download cache when cached is set.
    WWW(bool cached, const Hash128& hash, uint32_t crc);

    // The download's bytes (all of them once done, or what has arrived so far).
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() const = 0;
    virtual double GetETA() = 0;
    // Around reads of the partial data while the download thread appends to it.
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    // With a web stream, the stream's IsFinished; without, IsDownloadingDone, unless the
    // download made its stream meanwhile (then again the stream's IsFinished). A download
    // must make its stream before IsDownloadingDone answers true.
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The error text; else the web stream's error followed by " URL: " and the URL;
    // else empty.
    virtual std::string GetError();
    virtual void SetError(const std::string& error);
    virtual const char* GetUrl() const = 0;
    virtual std::string GetResponseHeaders() { return std::string(); }
    // False (with the download's error logged) when data cannot be had.
    virtual bool HasDownloadedOrMayBlock() = 0;
    virtual void BlockUntilDone() = 0;
    virtual std::string GetSecurityPolicy() const { return std::string(); }
    virtual int GetType() const = 0;
    virtual VezodWebStream* GetVezodWebStream() const { return m_VezodWebStream.load(std::memory_order_acquire); }
    // With a web stream, whether it still writes into the cache (it falls back to
    // memory when the cache cannot take it); without, the cached flag given at creation.
    virtual bool IsCached() const;
    virtual ThreadPriority GetThreadPriority() const { return m_ThreadPriority.load(std::memory_order_relaxed); }
    // A download may already feed its stream on its own thread, which reads this.
    virtual void SetThreadPriority(ThreadPriority priority) { m_ThreadPriority.store(priority, std::memory_order_relaxed); }
    virtual Object* GetAudioClip() const;
    virtual void SetAudioClip(Object* clip);
    virtual bool IsDownloadingDone() = 0;

    void Retain();
    // Destroys the download at 0.
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(); }

    const Hash128& GetCacheHash() const { return m_CacheHash; }
    uint32_t GetCRC() const { return m_CRC; }
    bool GetCachedFlag() const { return m_Cached; }

    // Creates and starts a download through the installed factory; null without one.
    // URLs that begin with "http" carry the engine's version header.
    static WWW* Create(const char* url, const char* postData, int postLength, const HeaderMap& headers, bool unused, bool cached,
                       const Hash128& hash, uint32_t crc);
    typedef WWW* (*Factory)(const char* url, const char* postData, int postLength, const HeaderMap& headers, bool cached,
                            const Hash128& hash, uint32_t crc);
    static void SetFactory(Factory factory);

protected:
    // Stops the web stream's thread and releases it.
    virtual ~WWW();

    // The download thread's hand-over after every received piece: until a stream exists
    // the bytes so far are tested for a stream header (a final "not a web stream" stops
    // the tests); then every new byte goes to the stream, with complete on the last call.
    void FeedVezodWebStream(bool complete);

    // Set by the download thread, read by the main thread.
    std::atomic<VezodWebStream*> m_VezodWebStream;
    std::string m_Error;
    bool m_Cached;
    Hash128 m_CacheHash;
    uint32_t m_CRC;
    std::atomic<ThreadPriority> m_ThreadPriority;

private:
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    std::atomic<int> m_ReferenceCount;
    int m_AudioClip;
    // What the stream has been given, and whether bytes can still become one.
    size_t m_StreamFedBytes;
    bool m_NotAWebStream;
};

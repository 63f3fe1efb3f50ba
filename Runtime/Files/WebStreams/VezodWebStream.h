// A legacy web stream being downloaded: the downloader hands it every byte range as it
// arrives; the bytes queue in pooled 128 KiB buffers; the stream's own decompression
// thread ("WebStreamDecompression") parses the header from the first buffer and feeds
// the data section to a file stream, which unpacks the entries into memory files or
// into a download-cache entry. The main thread polls the stream once per frame to
// advance its count of usable levels.
//
// Threads: the feeder (a download thread, or the caller's thread for bytes in memory),
// the decompression thread, and the main thread (progress, creation, release). The
// flags and counters they share are atomics; the queue has its own mutex and a buffer
// is never in the queue while it is being topped up; the process-wide streams mutex
// guards the live list, every reference count, the file stream pointer and the cache
// URL. The thread waits at most 0.05 s between polls and is woken early when bytes,
// the end of the download or an abort arrive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/WebStreams/VezodWebStreamHeader.h"

class FileStream;
class WWW;

// The process-wide pool of download buffers.
class CacheDownloadBuffers
{
public:
    static constexpr uint32_t kBufferSize = 131072;
    // Download memory in flight per stream, and buffers kept for the next stream.
    static constexpr int kMaxBuffersPerStream = 9;
    static constexpr size_t kMaxPooledBuffers = 4;

    // What a feeder does while its stream holds all the buffers it may: wait for the
    // stream to give one back (at most a poll interval). False when the stream will
    // give none back any more (it was aborted, or the process is shutting down its
    // streams): the feeder then stops instead of waiting for ever.
    class Waiter
    {
    public:
        virtual bool WaitForBuffer() = 0;

    protected:
        ~Waiter() {}
    };

    CacheDownloadBuffers() {}
    ~CacheDownloadBuffers();

    // A buffer counted against the stream's count; waits while the stream holds the
    // most it may. Null when the abort flag is set meanwhile, or the waiter gives up.
    uint8_t* AllocateBuffer(std::atomic<int>& bufferCount, const std::atomic<bool>& abort, Waiter& waiter);
    void DeallocateBuffer(std::atomic<int>& bufferCount, uint8_t* buffer);
    size_t GetPooledBufferCount();

    static CacheDownloadBuffers& Get();

private:
    CacheDownloadBuffers(const CacheDownloadBuffers&) = delete;
    CacheDownloadBuffers& operator=(const CacheDownloadBuffers&) = delete;

    Mutex m_Mutex;
    dynamic_array<uint8_t*> m_Free{kMemFile};
};

class VezodWebStream : private CacheDownloadBuffers::Waiter
{
public:
    // A URL selects the download-cache file streams (and names the cache entry); none
    // selects the memory ones. Starts the decompression thread and lists the stream.
    // Made with VEZOD_NEW_ALIGNED(VezodWebStream, kMemFile, 16); a new stream has
    // reference count 0 and every holder retains it once.
    VezodWebStream(const char* url, const Hash128& hash, uint32_t crc);

    void Retain();
    // At 0 (or below) the stream leaves the live list and is destroyed.
    void Release();
    int GetReferenceCount();
    // Keeps the download alive as long as the stream; released by the destructor.
    void RetainDownload(WWW* download);

    // Every received range in order, from one thread at a time; the last call passes
    // complete (possibly with no bytes). A raw stream given whole in one call is
    // unpacked before the call returns.
    void FeedDownloadData(const uint8_t* bytes, uint32_t count, bool complete);

    bool IsFinished();
    bool IsReadyToPlay();
    // Joins the decompression thread, then advances the progress once.
    void WaitForThreadDecompression();
    void AbortThreadDecompression();
    void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }

    // Main thread, once per frame: UpdateProgress on every listed stream.
    static void UpdateAllVezodWebStreams();
    void UpdateProgress();
    float GetProgressForScene(int level);
    float GetProgressUntilLoadable();
    uint32_t GetTotalBytesUntilLoadable();
    bool CanSceneBeLoaded(int level);

    // Parses the header from the bytes into the stream: the position of the data
    // section (count lowered by the header's size), or null with the header error.
    const uint8_t* ParseVezodHeaders(const uint8_t* bytes, uint32_t& count);
    // The decompression thread's last step, run on the calling thread.
    void FinishDecompression();

    bool HasError() const { return m_Error.load(std::memory_order_acquire); }
    // The first error; read it once HasError answers true.
    std::string GetError();
    bool IsHeaderParsed() const { return m_HeaderParsed.load(std::memory_order_acquire); }
    // Valid once IsHeaderParsed answers true.
    const VezodWebStreamHeader& GetHeader() const { return m_Header; }
    bool IsDownloadComplete() const { return m_DownloadComplete.load(); }
    bool IsDecompressionFinished() const { return m_DecompressionFinished.load(std::memory_order_acquire); }
    int GetLevelsLoaded() const { return m_LevelsLoaded.load(); }
    int GetBytesFed() const { return m_BytesFed.load(); }
    int GetBufferCount() const { return m_BufferCount.load(); }
    // Empty for a memory stream, and for a cache stream that fell back to memory.
    std::string GetCacheURL();
    const Hash128& GetHash() const { return m_Hash; }
    uint32_t GetExpectedCRC() const { return m_CRC; }
    // Null until the decompression thread has parsed the header.
    FileStream* GetFileStream();
    // The bundle made from this stream (0 before); a second extraction answers it.
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID.load(); }
    void SetAssetBundleInstanceID(int instanceID) { m_AssetBundleInstanceID.store(instanceID); }
    bool IsListed();

    // The live list (created by the runtime start-up, emptied by its cleanup).
    static void InitializeVezodWebStreams(void* = nullptr);
    static void CleanupVezodWebStreams(void* = nullptr);
    static size_t GetLiveStreamCount();

private:
    ~VezodWebStream();
    VezodWebStream(const VezodWebStream&) = delete;
    VezodWebStream& operator=(const VezodWebStream&) = delete;

    struct QueuedBuffer
    {
        uint32_t filled;
        uint8_t* buffer;
    };

    static void* RunDecompressionThread(void* self);
    void RunDecompression();
    bool DecompressBuffer(const uint8_t* bytes, uint32_t count);
    void CreateCompressedStream();
    bool CheckCompletedStreamForError();
    void QueueBytes(const uint8_t* bytes, uint32_t count);
    bool TakeBuffer(bool complete, QueuedBuffer& taken);
    void SetError(const std::string& error);
    void Wake();
    bool WaitForBuffer() override;
    void Unlink();

public:
    // A link of the live list; the list's head is a link without a stream.
    struct ListNode
    {
        ListNode* previous;
        ListNode* next;
        VezodWebStream* stream;
    };

private:
    // Guarded by the streams mutex; both null while the stream is not listed.
    ListNode m_Link;

    std::atomic<int> m_BufferCount;
    std::string m_CacheURL;
    Hash128 m_Hash;
    uint32_t m_CRC;
    std::atomic<int> m_LevelsLoaded;
    int m_ReferenceCount;
    std::atomic<int> m_BytesFed;
    std::atomic<int> m_AssetBundleInstanceID;

    std::atomic<bool> m_Ready;
    std::atomic<bool> m_HeaderParsed;
    std::atomic<bool> m_AbortRequested;
    std::atomic<bool> m_DownloadComplete;
    std::atomic<bool> m_DecompressionFinished;
    std::atomic<bool> m_Error;
    // Bytes went through the queue (the whole-raw path is then closed).
    std::atomic<bool> m_Queued;
    std::string m_ErrorText;
    Mutex m_ErrorMutex;

    VezodWebStreamHeader m_Header;
    Thread m_Thread;
    bool m_ThreadStarted;
    std::atomic<FileStream*> m_FileStream;

    std::deque<QueuedBuffer> m_Queue;
    Mutex m_QueueMutex;
    std::mutex m_WakeMutex;
    std::condition_variable m_WakeSignal;
    bool m_WakePending;

    WWW* m_Download;
};

// The one current stream of the legacy API; the getter prints "Web Stream is Null\n"
// when there is none.
VezodWebStream* GetVezodWebStream();
void SetVezodWebStream(VezodWebStream* stream);

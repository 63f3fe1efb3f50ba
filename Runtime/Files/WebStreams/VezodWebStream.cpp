/*
 * Takes web stream bytes from a feeder, unpacks them on a thread owned by the stream, and
 * publishes how many levels are usable. FeedDownloadData either unpacks a whole raw stream on the
 * spot or copies the bytes into queued buffers, which RunDecompression drains through
 * DecompressBuffer into a file stream. The end of the download must be flagged after the last
 * bytes are queued, because the thread treats that flag with an empty queue as the end of the
 * data. UpdateProgress compares the file stream's processed bytes with the header's level ends,
 * and unlinks the stream from the live list once all levels are loaded and it is ready. The first
 * error sticks, and makes IsFinished answer true.
 */
#include "Runtime/Files/WebStreams/VezodWebStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Startup/RuntimeStatic.h"
#include "Runtime/Core/Threads/BlockingRegion.h"
#include "Runtime/Files/WebStreams/FileStream.h"
#include "Runtime/Files/WebStreams/WWW.h"

namespace
{
const char* const kHeaderError = "Invalid Vezod Web File (Can't parse header).";
const char* const kLengthError = "Bad file length.";
// The longest the decompression thread and a waiting feeder sleep between polls.
const std::chrono::milliseconds kPollInterval(50);

struct StreamsMutexTag
{
};
// Recursive: UpdateAllVezodWebStreams holds it while a stream unlinks itself.
Mutex& gVezodWebStreamsMutex()
{
    return ImmortalMutex<StreamsMutexTag>();
}

// The head of the live list links to itself when the list is empty.
VezodWebStream::ListNode* s_pVezodWebStreams = nullptr;
// A plain pointer: setting it takes no reference, so whoever sets it must keep the stream alive
// while it is current.
VezodWebStream* gVezodWebStream = nullptr;

RuntimeStatic<CacheDownloadBuffers> s_CacheDownloadBuffers(kMemFile, "CacheDownloadBuffer");
RegisterRuntimeInitializeAndCleanup s_WebStreamsInitialization(VezodWebStream::InitializeVezodWebStreams,
                                                                VezodWebStream::CleanupVezodWebStreams, 0);
}  // namespace

// ---------------------------------------------------------------------------------
// Download buffers

CacheDownloadBuffers& CacheDownloadBuffers::Get()
{
    return *s_CacheDownloadBuffers.GetOrCreate();
}

// Frees the pooled buffers only; one still held by a stream is not tracked here and comes back
// through DeallocateBuffer.
CacheDownloadBuffers::~CacheDownloadBuffers()
{
    for (uint8_t* buffer : m_Free)
        VEZOD_FREE(kMemFile, buffer);
    m_Free.clear_dealloc();
}

// The slot is reserved in the stream's count before a buffer is looked for, so the limit holds
// without a lock around both steps. With nine buffers out, fetch_add makes the count 10, which is
// over kMaxBuffersPerStream; the reservation is undone and the caller waits before trying again. A
// stream can therefore hold at most 9 * 131072 = 1179648 bytes of download memory.
uint8_t* CacheDownloadBuffers::AllocateBuffer(std::atomic<int>& bufferCount, const std::atomic<bool>& abort, Waiter& waiter)
{
    while (bufferCount.fetch_add(1) + 1 > kMaxBuffersPerStream)
    {
        bufferCount.fetch_sub(1);
        // The flag is looked at only when the limit is hit, so below the limit a buffer is still
        // handed out after it is set.
        if (abort.load() || !waiter.WaitForBuffer())
            return nullptr;
    }
    {
        AutoLock lock(m_Mutex);
        if (!m_Free.empty())
        {
            uint8_t* buffer = m_Free.back();
            m_Free.pop_back();
            return buffer;
        }
    }
    return static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemFile, kBufferSize, 16));
}

// The count drops first, which lets a waiting feeder reserve the slot at once. The pool keeps four
// buffers (524288 bytes); a fifth one is freed, outside the lock.
void CacheDownloadBuffers::DeallocateBuffer(std::atomic<int>& bufferCount, uint8_t* buffer)
{
    bufferCount.fetch_sub(1);
    {
        AutoLock lock(m_Mutex);
        if (m_Free.size() < kMaxPooledBuffers)
        {
            m_Free.push_back(buffer);
            return;
        }
    }
    VEZOD_FREE(kMemFile, buffer);
}

size_t CacheDownloadBuffers::GetPooledBufferCount()
{
    AutoLock lock(m_Mutex);
    return m_Free.size();
}

// ---------------------------------------------------------------------------------
// The live list

void VezodWebStream::InitializeVezodWebStreams(void*)
{
    AutoLock lock(gVezodWebStreamsMutex());
    if (s_pVezodWebStreams != nullptr)
        return;
    s_pVezodWebStreams = VEZOD_NEW(ListNode, kMemFile)();
    // With the head linked to itself, inserting and unlinking need no special case for the first
    // or last stream.
    s_pVezodWebStreams->previous = s_pVezodWebStreams->next = s_pVezodWebStreams;
    s_pVezodWebStreams->stream = nullptr;
}

void VezodWebStream::CleanupVezodWebStreams(void*)
{
    // Unlinked under the mutex, joined outside it: a decompression thread may be
    // waiting for the mutex to create its file stream.
    dynamic_array<VezodWebStream*> streams(kMemTempAlloc);
    {
        AutoLock lock(gVezodWebStreamsMutex());
        if (s_pVezodWebStreams == nullptr)
            return;
        for (ListNode* node = s_pVezodWebStreams->next; node != s_pVezodWebStreams;)
        {
            // Read before the links are cleared, since the walk could not go on from a cleared
            // node.
            ListNode* next = node->next;
            streams.push_back(node->stream);
            // Null links mark the stream as not listed, so the Unlink made later by Release
            // returns early instead of following a head that is gone.
            node->previous = node->next = nullptr;
            node = next;
        }
        VEZOD_DELETE(s_pVezodWebStreams, kMemFile);
    }
    // The streams are stopped but not destroyed: their holders still own references and release
    // them as usual.
    for (VezodWebStream* stream : streams)
        stream->AbortThreadDecompression();
}

// Counts listed streams only. One that has loaded all its levels and unlinked itself is not
// counted, even while references to it remain.
size_t VezodWebStream::GetLiveStreamCount()
{
    AutoLock lock(gVezodWebStreamsMutex());
    if (s_pVezodWebStreams == nullptr)
        return 0;
    size_t count = 0;
    for (ListNode* node = s_pVezodWebStreams->next; node != s_pVezodWebStreams; node = node->next)
        ++count;
    return count;
}

bool VezodWebStream::IsListed()
{
    AutoLock lock(gVezodWebStreamsMutex());
    return m_Link.next != nullptr;
}

// May be called repeatedly: UpdateProgress unlinks a completed stream and Release calls this
// again, when the null link makes it do nothing.
void VezodWebStream::Unlink()
{
    AutoLock lock(gVezodWebStreamsMutex());
    if (m_Link.next == nullptr)
        return;
    m_Link.previous->next = m_Link.next;
    m_Link.next->previous = m_Link.previous;
    m_Link.previous = m_Link.next = nullptr;
}

// ---------------------------------------------------------------------------------
// Life

VezodWebStream::VezodWebStream(const char* url, const Hash128& hash, uint32_t crc)
    : m_Link{nullptr, nullptr, this}, m_BufferCount(0), m_CacheURL(url ? url : ""), m_Hash(hash), m_CRC(crc),
      m_LevelsLoaded(0), m_ReferenceCount(0), m_BytesFed(0), m_AssetBundleInstanceID(0), m_Ready(false), m_HeaderParsed(false),
      m_AbortRequested(false), m_DownloadComplete(false), m_DecompressionFinished(false), m_Error(false), m_Queued(false),
      m_ThreadStarted(false), m_FileStream(nullptr), m_WakePending(false), m_Download(nullptr)
{
    m_Thread.SetName("WebStreamDecompression");
    // Started from the body, after the initialiser list, because the thread reads the flags and
    // the queue as soon as it runs.
    m_ThreadStarted = m_Thread.Run(RunDecompressionThread, this);
    if (!m_ThreadStarted)
    {
        SetError("Could not start the web stream's decompression thread.");
        // With no thread to give buffers back, the abort flag makes WaitForBuffer refuse at once,
        // so a feeder does not wait for one.
        m_AbortRequested = true;
    }
    AutoLock lock(gVezodWebStreamsMutex());
    if (s_pVezodWebStreams == nullptr)
        InitializeVezodWebStreams();
    // Inserted at the tail, between the previous last node and the head, so updates visit streams
    // in order of creation.
    m_Link.next = s_pVezodWebStreams;
    m_Link.previous = s_pVezodWebStreams->previous;
    s_pVezodWebStreams->previous->next = &m_Link;
    s_pVezodWebStreams->previous = &m_Link;
}

VezodWebStream::~VezodWebStream()
{
    // The join has to come first: the thread uses the file stream, the queue and the buffers that
    // are torn down below.
    AbortThreadDecompression();
    {
        AutoLock lock(gVezodWebStreamsMutex());
        FileStream* fileStream = m_FileStream.exchange(nullptr);
        if (fileStream != nullptr)
            VEZOD_DELETE(fileStream, kMemFile);
    }
    {
        AutoLock lock(m_QueueMutex);
        // Buffers left over after an abort or a failure go back to the shared pool, or are freed
        // if it is full.
        for (const QueuedBuffer& queued : m_Queue)
            CacheDownloadBuffers::Get().DeallocateBuffer(m_BufferCount, queued.buffer);
        m_Queue.clear();
    }
    if (m_Download != nullptr)
        m_Download->Release();
}

void VezodWebStream::Retain()
{
    AutoLock lock(gVezodWebStreamsMutex());
    ++m_ReferenceCount;
}

// The count and the unlinking share one lock, so UpdateAllVezodWebStreams cannot meet a stream
// whose count has reached zero. Destruction happens after this lock is let go, because the
// destructor joins a thread that may itself need the mutex in CreateCompressedStream.
void VezodWebStream::Release()
{
    {
        AutoLock lock(gVezodWebStreamsMutex());
        if (--m_ReferenceCount > 0)
            return;
        Unlink();
    }
    // Destroyed in two steps: the destructor is run by hand, then the memory goes back under the
    // label it was allocated with.
    this->~VezodWebStream();
    free_alloc_internal(this, kMemFile);
}

int VezodWebStream::GetReferenceCount()
{
    AutoLock lock(gVezodWebStreamsMutex());
    return m_ReferenceCount;
}

void VezodWebStream::RetainDownload(WWW* download)
{
    // The new download is retained before the old one is released, so passing the same object
    // again cannot drop its last reference.
    if (download != nullptr)
        download->Retain();
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = download;
}

void VezodWebStream::AbortThreadDecompression()
{
    // Set before Wake, so that a thread roused from its sleep finds the flag and leaves its loop.
    // Repeated calls are harmless: m_ThreadStarted is cleared after the first join.
    m_AbortRequested = true;
    Wake();
    if (m_ThreadStarted)
    {
        m_Thread.WaitForExit(true);
        m_ThreadStarted = false;
    }
}

// Does not ask the thread to stop. It returns only when the thread ends by itself, so the download
// must be completed, failed or aborted by then, or be fed from another thread.
void VezodWebStream::WaitForThreadDecompression()
{
    if (m_ThreadStarted)
    {
        m_Thread.WaitForExit(false);
        m_ThreadStarted = false;
    }
    UpdateProgress();
}

std::string VezodWebStream::GetCacheURL()
{
    AutoLock lock(gVezodWebStreamsMutex());
    return m_CacheURL;
}

FileStream* VezodWebStream::GetFileStream()
{
    return m_FileStream.load(std::memory_order_acquire);
}

std::string VezodWebStream::GetError()
{
    AutoLock lock(m_ErrorMutex);
    return m_ErrorText;
}

void VezodWebStream::SetError(const std::string& error)
{
    {
        AutoLock lock(m_ErrorMutex);
        // The first error is what went wrong; later ones follow from it.
        if (m_Error.load())
            return;
        m_ErrorText = error;
    }
    // Stored after the text, so a reader that sees the flag also finds the message. The wake
    // reaches a feeder waiting for a buffer, which then gives up.
    m_Error.store(true, std::memory_order_release);
    Wake();
}

void VezodWebStream::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        // The flag remembers a wake that arrives while nobody is waiting; a notification alone
        // would be lost and cost a full poll interval.
        m_WakePending = true;
    }
    m_WakeSignal.notify_all();
}

bool VezodWebStream::WaitForBuffer()
{
    // An aborted stream's thread takes no buffer off the queue any more (after a
    // shutdown none runs at all): the buffers it holds never come back.
    if (m_AbortRequested.load())
        return false;
    ScopedBlockingRegion blocking;
    std::unique_lock<std::mutex> lock(m_WakeMutex);
    // The feeder and the decompression thread share this signal and its flag, and whichever wakes
    // first clears it. The time limit bounds the other's wait. A timeout also answers true, since
    // AllocateBuffer checks the count again anyway.
    m_WakeSignal.wait_for(lock, kPollInterval, [this] { return m_WakePending; });
    m_WakePending = false;
    return !m_AbortRequested.load();
}

// ---------------------------------------------------------------------------------
// Feeding

void VezodWebStream::FeedDownloadData(const uint8_t* bytes, uint32_t count, bool complete)
{
    // A raw stream handed over whole is unpacked here and now. The end of the download
    // is announced only after that, so the decompression thread never finishes the
    // same file stream at the same time.
    if (complete && !m_Queued.load() && !IsHeaderParsed())
    {
        // Parsed into a local header, so m_Header stays untouched when the data turns out to be
        // compressed and goes through the queue; DecompressBuffer parses it again for a raw
        // stream.
        VezodWebStreamHeader header;
        if (ParseStreamHeader(header, bytes, bytes + count) == kStreamHeaderParsed && !header.compressed)
        {
            if (DecompressBuffer(bytes, count) && !CheckCompletedStreamForError())
                FinishDecompression();
            // Set on failure too, so the decompression thread stops waiting for more data.
            m_DownloadComplete = true;
            Wake();
            return;
        }
    }
    QueueBytes(bytes, count);
    if (complete)
    {
        // Follows the queueing of the last bytes. Set earlier, it could let the thread find the
        // queue empty and end the stream before those bytes arrive. A final call with no bytes
        // only sets this flag.
        m_DownloadComplete = true;
        Wake();
    }
}

// Fills the last partial buffer before taking a new one. For example, 200000 bytes into an empty
// queue make pieces of 131072 and 68928; a further 100000 top up the second with 62144 and put
// 37856 in a third. Taking the last buffer off and putting it back at the end keeps the byte
// order, because there is one feeder at a time.
void VezodWebStream::QueueBytes(const uint8_t* bytes, uint32_t count)
{
    while (count > 0)
    {
        QueuedBuffer last = {0, nullptr};
        {
            AutoLock lock(m_QueueMutex);
            if (!m_Queue.empty() && m_Queue.back().filled < CacheDownloadBuffers::kBufferSize)
            {
                // Taken off while it is topped up: the thread never sees a buffer being written.
                last = m_Queue.back();
                m_Queue.pop_back();
            }
        }
        if (last.buffer == nullptr)
        {
            // The error flag serves as the abort flag here: after a failure the thread returns no
            // more buffers. An abort is noticed through WaitForBuffer. In both cases the rest of
            // the bytes is dropped.
            last.buffer = CacheDownloadBuffers::Get().AllocateBuffer(m_BufferCount, m_Error, *this);
            if (last.buffer == nullptr)
                return;
        }
        uint32_t piece = std::min(CacheDownloadBuffers::kBufferSize - last.filled, count);
        memcpy(last.buffer + last.filled, bytes, piece);
        last.filled += piece;
        bytes += piece;
        count -= piece;
        {
            AutoLock lock(m_QueueMutex);
            m_Queue.push_back(last);
        }
        m_Queued = true;
        Wake();
    }
}

// ---------------------------------------------------------------------------------
// The decompression thread

void* VezodWebStream::RunDecompressionThread(void* self)
{
    static_cast<VezodWebStream*>(self)->RunDecompression();
    return nullptr;
}

bool VezodWebStream::TakeBuffer(bool complete, QueuedBuffer& taken)
{
    AutoLock lock(m_QueueMutex);
    if (m_Queue.empty())
        return false;
    // While the download goes on only full buffers are taken, so the file stream is fed
    // in large pieces.
    if (!complete && m_Queue.front().filled < CacheDownloadBuffers::kBufferSize)
        return false;
    taken = m_Queue.front();
    m_Queue.pop_front();
    return true;
}

void VezodWebStream::RunDecompression()
{
    while (!m_AbortRequested.load())
    {
        // Read before the queue is drained. If it is true, all bytes were queued already, so an
        // empty queue afterwards really is the end; read later, it could hide bytes queued in
        // between.
        const bool complete = m_DownloadComplete.load();
        QueuedBuffer taken;
        bool failed = false;
        while (!m_AbortRequested.load() && TakeBuffer(complete, taken))
        {
            bool ok = DecompressBuffer(taken.buffer, taken.filled);
            // Given back whether or not the unpacking worked, and followed by a wake, as the
            // feeder may be waiting for this slot.
            CacheDownloadBuffers::Get().DeallocateBuffer(m_BufferCount, taken.buffer);
            Wake();
            if (!ok)
            {
                failed = true;
                break;
            }
        }
        if (failed)
            break;
        bool empty;
        {
            AutoLock lock(m_QueueMutex);
            empty = m_Queue.empty();
        }
        if (complete && empty && !m_AbortRequested.load())
        {
            // The whole-raw path may have finished the stream already.
            if (IsDecompressionFinished() || GetFileStream() == nullptr)
                return;
            if (!CheckCompletedStreamForError())
                FinishDecompression();
            return;
        }
        std::unique_lock<std::mutex> lock(m_WakeMutex);
        m_WakeSignal.wait_for(lock, kPollInterval, [this] { return m_WakePending; });
        m_WakePending = false;
    }
    // Reached only after an abort or a failed buffer; the normal end returns from inside the loop.
    if (FileStream* fileStream = GetFileStream())
        fileStream->Abort();
}

void VezodWebStream::FinishDecompression()
{
    FileStream* fileStream = GetFileStream();
    if (fileStream != nullptr)
    {
        fileStream->Finish();
        if (!fileStream->GetError().empty())
            SetError(fileStream->GetError());
    }
    // Stored after any error from Finish, so whoever sees the stream finished can also see that
    // error.
    m_DecompressionFinished.store(true, std::memory_order_release);
}

const uint8_t* VezodWebStream::ParseVezodHeaders(const uint8_t* bytes, uint32_t& count)
{
    // Any result other than a parsed header is final, so the whole header must lie in the first
    // bytes passed. TakeBuffer helps with this by holding back a partial buffer until the download
    // is complete.
    if (ParseStreamHeader(m_Header, bytes, bytes + count) != kStreamHeaderParsed)
    {
        SetError(kHeaderError);
        m_AbortRequested = true;
        return nullptr;
    }
    // Publishes m_Header: other threads may read it only after seeing this flag, and it is not
    // written again afterwards.
    m_HeaderParsed.store(true, std::memory_order_release);
    count -= m_Header.headerSize;
    return bytes + m_Header.headerSize;
}

void VezodWebStream::CreateCompressedStream()
{
    if (!m_Header.valid)
        return;
    AutoLock lock(gVezodWebStreamsMutex());
    FileStream* fileStream;
    if (m_Header.compressed)
    {
        if (m_CacheURL.empty())
            fileStream = VEZOD_NEW_ALIGNED(CompressedFileStreamMemory, kMemFile, 16)();
        else
            fileStream = VEZOD_NEW_ALIGNED(CompressedFileStreamDiskCache, kMemFile, 16)(m_CacheURL, m_Hash);
    }
    else
    {
        UncompressedFileStream* raw;
        if (m_CacheURL.empty())
            raw = VEZOD_NEW_ALIGNED(UncompressedFileStream, kMemFile, 16)();
        else
            raw = VEZOD_NEW_ALIGNED(UncompressedFileStreamDiskCache, kMemFile, 16)(m_CacheURL, m_Hash);
        // Streams before version 2 record no file size: their last level ends where
        // the data does.
        if (m_Header.completeFileSize > m_Header.headerSize)
            raw->SetTotalSize(m_Header.completeFileSize - m_Header.headerSize);
        else
            raw->SetTotalSize(m_Header.levels.empty() ? 0 : m_Header.levels.back().second);
        fileStream = raw;
    }
    fileStream->SetExpectedCRC(m_CRC);
    // Published last, so a thread that sees the pointer also sees the total size and the expected
    // CRC already set.
    m_FileStream.store(fileStream, std::memory_order_release);
}

// Expects the bytes in stream order. The first call strips the header, creates the file stream and
// feeds it what is left; later calls only feed.
bool VezodWebStream::DecompressBuffer(const uint8_t* bytes, uint32_t count)
{
    if (!IsHeaderParsed())
    {
        bytes = ParseVezodHeaders(bytes, count);
        if (bytes == nullptr)
            return false;
    }
    bool created = false;
    if (GetFileStream() == nullptr)
    {
        CreateCompressedStream();
        created = true;
    }
    FileStream* fileStream = GetFileStream();
    if (count > 0 && fileStream != nullptr)
    {
        fileStream->Feed(bytes, count);
        if (!fileStream->GetError().empty())
        {
            // Falling back is possible only on the feed that created the file stream, because
            // these bytes are then all the data so far and can be fed again. Earlier buffers have
            // already been returned by the time a later feed fails.
            if (created && !GetCacheURL().empty())
            {
                // The cache could not take the files: they stay in memory instead, and
                // the stream no longer counts as cached.
                fileStream->Abort();
                {
                    AutoLock lock(gVezodWebStreamsMutex());
                    // Replaced under the streams mutex because UpdateProgress uses the file stream
                    // while holding it. Clearing the URL makes CreateCompressedStream choose a
                    // memory stream.
                    m_FileStream.store(nullptr);
                    VEZOD_DELETE(fileStream, kMemFile);
                    m_CacheURL.clear();
                }
                CreateCompressedStream();
                fileStream = GetFileStream();
                fileStream->Feed(bytes, count);
            }
            if (!fileStream->GetError().empty())
            {
                SetError(fileStream->GetError());
                fileStream->Abort();
                return false;
            }
        }
    }
    m_BytesFed.fetch_add(int(count));
    return true;
}

// True only when this call itself finds the length wrong, meaning the processed bytes differ from
// the expected total or no file stream exists. An error recorded earlier gives false.
bool VezodWebStream::CheckCompletedStreamForError()
{
    FileStream* fileStream = GetFileStream();
    if (HasError() || (fileStream != nullptr && fileStream->GetProcessedBytes() == fileStream->GetTotalSize()))
        return false;
    SetError(kLengthError);
    m_DecompressionFinished.store(true, std::memory_order_release);
    if (fileStream != nullptr)
        fileStream->Abort();
    return true;
}

// ---------------------------------------------------------------------------------
// Progress

bool VezodWebStream::IsFinished()
{
    if (HasError())
        return true;
    // With an expected CRC the stream is not reported ready until decompression has finished, even
    // if enough levels have been unpacked.
    if (m_CRC == 0 || IsDecompressionFinished())
        return m_Ready.load();
    return false;
}

// Unlike IsFinished, this takes no account of errors.
bool VezodWebStream::IsReadyToPlay()
{
    if (m_CRC == 0 || IsDecompressionFinished())
        return m_Ready.load();
    return false;
}

void VezodWebStream::UpdateAllVezodWebStreams()
{
    AutoLock lock(gVezodWebStreamsMutex());
    if (s_pVezodWebStreams == nullptr)
        return;
    // The successor is taken first: a stream whose levels are all loaded unlinks itself.
    for (ListNode* node = s_pVezodWebStreams->next; node != s_pVezodWebStreams;)
    {
        ListNode* next = node->next;
        node->stream->UpdateProgress();
        node = next;
    }
}

void VezodWebStream::UpdateProgress()
{
    AutoLock lock(gVezodWebStreamsMutex());
    FileStream* fileStream = GetFileStream();
    if (HasError() || fileStream == nullptr)
        return;
    const int levelCount = int(m_Header.levels.size());
    int loaded = m_LevelsLoaded.load();
    // Read before the processed byte count. In the opposite order the stream could finish between
    // the two reads, and an outdated count would then be taken for missing data below.
    const bool finished = IsDecompressionFinished();
    if (loaded < levelCount)
    {
        const uint32_t processed = fileStream->GetProcessedBytes();
        int reached = loaded;
        // A level counts once its data end has been processed: with ends at 100, 250 and 400 and
        // 300 bytes processed, two levels are reached.
        while (reached < levelCount && m_Header.levels[reached].second <= processed)
            ++reached;
        if (reached != loaded)
        {
            const FileStream::Type type = fileStream->GetType();
            bool accept = type == FileStream::kCompressedMemory || type == FileStream::kUncompressedMemory;
            // Levels in a disk cache stream are accepted only once the whole stream is finished,
            // while memory streams make them usable one by one.
            if (type == FileStream::kCompressedDiskCache || type == FileStream::kUncompressedDiskCache)
                accept = finished;
            if (accept)
            {
                loaded = reached;
                m_LevelsLoaded.store(loaded);
                m_Ready.store(uint32_t(loaded) >= m_Header.levelsNeeded);
            }
        }
    }
    if (finished && loaded < levelCount)
    {
        // Every byte is there and a level still ends beyond it: it never will arrive.
        SetError(kLengthError);
        return;
    }
    // Also covers a stream without levels, which the block above never marks as ready.
    if (finished)
        m_Ready.store(true);
    if (loaded >= levelCount && m_Ready.load())
        Unlink();
}

float VezodWebStream::GetProgressForScene(int level)
{
    const int levelCount = IsHeaderParsed() ? int(m_Header.levels.size()) : 0;
    if (level < 0 || level >= levelCount)
    {
        ErrorString("GetProgressForScene scene index is out of range");
        return 0.0f;
    }
    if (level < m_LevelsLoaded.load())
        return 1.0f;
    const uint32_t downloadEnd = m_Header.levels[level].first;
    if (downloadEnd == 0)
        return 1.0f;
    // The fed count grows by whole buffers while the download goes on, so progress moves in steps.
    // With 500 of 2000 bytes fed the answer is 0.25; the clamp holds it at 1 when more than this
    // level's share has arrived.
    float progress = float(m_BytesFed.load()) / float(downloadEnd);
    return std::min(1.0f, std::max(0.0f, progress));
}

float VezodWebStream::GetProgressUntilLoadable()
{
    if (!IsHeaderParsed())
        return 0.0f;
    // Nothing is needed: usable once the stream has finished.
    if (m_Header.levelsNeeded == 0)
        return m_Ready.load() ? 1.0f : 0.0f;
    return GetProgressForScene(int(m_Header.levelsNeeded) - 1);
}

uint32_t VezodWebStream::GetTotalBytesUntilLoadable()
{
    // The largest 32-bit value stands for an unknown total, either before the header is parsed or
    // when no level is needed.
    if (!IsHeaderParsed() || m_Header.levelsNeeded == 0)
        return 0xFFFFFFFFu;
    // The need is a count and the levels are indexed from zero, so two needed levels end with
    // levels[1].
    return m_Header.levels[m_Header.levelsNeeded - 1].first;
}

bool VezodWebStream::CanSceneBeLoaded(int level)
{
    return level != -1 && level < m_LevelsLoaded.load();
}

// ---------------------------------------------------------------------------------
// The current stream

VezodWebStream* GetVezodWebStream()
{
    if (gVezodWebStream == nullptr)
        printf_console("Web Stream is Null\n");
    return gVezodWebStream;
}

void SetVezodWebStream(VezodWebStream* stream)
{
    gVezodWebStream = stream;
}

// The data section of a legacy web stream unpacked into files: a directory (entry
// count; per entry a name, an offset and a size, big-endian) followed by the entries'
// bytes. The web stream feeds the section in order, on its decompression thread; a file
// stream undoes the LZMA compression when there is one, parses the directory from the
// first bytes, and writes every entry as a file of its own, either into a fresh folder
// of the memory file system (usable at once, alive as long as the stream) or into a
// temporary folder that is moved into the download cache once all data has arrived and
// passed its CRC check.
//
// Everything read is untrusted: entry names that are absolute or climb with "..", and
// entries that reach beyond the data, refuse the whole directory; a name must end with
// its zero byte inside the directory; a directory that has not appeared within
// kMaxDirectorySize bytes is refused; an LZMA dictionary is never larger than the data
// needs (and never above kMaxDictionarySize).
//
// Threads: every operation runs on the feeding thread (the web stream's decompression
// thread), except GetProcessedBytes and GetType, which the main thread polls, and the
// entry queries, which take the entry-list mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/File.h"

class FileStream
{
public:
    // Where the files go and what the input is. Memory streams' files are usable as
    // soon as they are written; disk-cache streams' only after the final move.
    enum Type
    {
        kCompressedMemory = 0,
        kCompressedDiskCache = 1,
        kUncompressedMemory = 2,
        kUncompressedDiskCache = 3,
    };

    // One directory entry. The path is empty until the file has been written completely.
    struct Data
    {
        std::string name;
        std::string path;
        uint32_t end;
        uint32_t start;
    };

    // Decoding and copying work in blocks of this size.
    static constexpr uint32_t kBlockSize = 262144;
    static constexpr uint32_t kMaxDirectorySize = 16u << 20;

    FileStream();
    // Removes the output folder with every file written into it, unless it was moved
    // into the cache.
    virtual ~FileStream();

    virtual void Feed(const uint8_t* bytes, uint32_t count) = 0;
    // All data has arrived: checks the CRC and, for the cache, moves the files into place.
    virtual void Finish() = 0;
    // Later input is ignored.
    virtual void Abort() = 0;
    virtual Type GetType() const = 0;
    virtual uint32_t GetTotalSize() const = 0;
    uint32_t GetProcessedBytes() const { return m_ProcessedBytes.load(std::memory_order_acquire); }
    virtual void AddFile(const std::string& name, uint32_t start, uint32_t end);

    // Parses the directory at the start of the bytes into the entry list (emptied first).
    // False with the directory error set when it is incomplete or refused; IsDirectoryRefused
    // tells the two apart.
    bool ParseDirectoryHeaders(const uint8_t* bytes, size_t count);
    bool IsDirectoryRefused() const { return m_DirectoryRefused; }
    bool IsDirectoryParsed() const { return m_DirectoryParsed; }
    // The first completely written entry of that name.
    bool Find(const std::string& name, Data& data);
    // A copy of the entry list, in directory order.
    std::vector<Data> GetFiles();
    const std::string& GetOutputFolder() const { return m_OutputFolder; }

    const std::string& GetError() const { return m_Error; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }

    // The first free folder below the base: the first entry's last component when it
    // names a bundle file ("CAB-", "BuildPlayer-", "CustomAssetBundle-"), else
    // "VezodWebStream-<n>" for n from 1 to 9999. Empty when none can be made.
    std::string CreateTempOutputDirectory(const std::string& base);

    void BeginCrcCheck();
    void ContinueCrcCheck(const void* bytes, size_t count);
    bool FinishCrcCheck();

protected:
    // Makes the output folder once the directory is known.
    virtual bool PrepareOutput() = 0;
    // Called before an entry's file is opened for writing.
    virtual bool PrepareOutputFile(const std::string& path, uint32_t size);
    virtual bool MoveFilesToCachePath() { return true; }

    // One chunk of the data section: its bytes, its length and where it starts.
    void ProcessChunk(const uint8_t* chunk, uint32_t length, uint32_t chunkStart);
    void AddProcessedBytes(uint32_t count) { m_ProcessedBytes.store(GetProcessedBytes() + count, std::memory_order_release); }
    void SetError(const std::string& error) { m_Error = error; }
    // The shared end of Finish: the directory must have appeared, the CRC must match
    // and the files must be in place.
    bool FinishOutput();

    bool PrepareMemoryOutput();
    // The download-cache preparation and move of both cache streams.
    bool PrepareCacheOutput(const std::string& url, const Hash128& hash, uint64_t neededBytes);
    bool MoveOutputToCache(const std::string& url);

    bool m_Aborted;

private:
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // 0 parsed, 1 incomplete, -1 refused.
    int ParseDirectory(const uint8_t* bytes, size_t count, std::vector<Data>& entries);
    bool BeginWriting();
    void WriteEntries(const uint8_t* chunk, uint32_t length, uint32_t chunkStart);
    bool OpenEntry(size_t index);
    void CloseOutputFiles();
    void RemoveOutput();

    std::vector<Data> m_Files;
    Mutex m_FilesMutex;
    std::string m_Error;
    uint32_t m_ExpectedCRC;
    uint32_t m_RunningCRC;
    std::atomic<uint32_t> m_ProcessedBytes;

    dynamic_array<uint8_t> m_DirectoryBuffer;
    bool m_DirectoryParsed;
    bool m_DirectoryRefused;
    std::string m_OutputFolder;
    std::string m_CacheFolder;
    File m_OutputFile;
    File m_LockFile;
    // Index of the entry whose file is open, -1 for none.
    long m_OpenEntry;
    uint64_t m_BytesWritten;
};

// LZMA-compressed data sections: the first bytes are the 13-byte header of the .lzma
// form (5 property bytes, the uncompressed size as 8 bytes little-endian, of which the
// low 4 are used).
class CompressedFileStream : public FileStream
{
public:
    CompressedFileStream();
    ~CompressedFileStream() override;

    void Feed(const uint8_t* bytes, uint32_t count) override;
    void Finish() override;
    void Abort() override;
    uint32_t GetTotalSize() const override { return m_TotalSize; }

    // Dictionaries of this size come from one buffer shared by consecutive streams.
    static constexpr uint32_t kSharedDictionarySize = 8388608;
    static constexpr uint32_t kMaxDictionarySize = 128u << 20;

protected:
    void Cleanup();

private:
    bool InitializeDecoder(const uint8_t* header, uint32_t count);
    void Decompress(const uint8_t* bytes, uint32_t count);

    struct Decoder;
    Decoder* m_Decoder;
    bool m_DecoderInitialized;
    uint32_t m_TotalSize;
    uint8_t* m_OutputBuffer;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    Type GetType() const override { return kCompressedMemory; }

protected:
    bool PrepareOutput() override { return PrepareMemoryOutput(); }
};

class CompressedFileStreamDiskCache : public CompressedFileStreamMemory
{
public:
    CompressedFileStreamDiskCache(const std::string& url, const Hash128& hash) : m_URL(url), m_Hash(hash) {}
    Type GetType() const override { return kCompressedDiskCache; }

protected:
    bool PrepareOutput() override { return PrepareCacheOutput(m_URL, m_Hash, GetTotalSize()); }
    bool MoveFilesToCachePath() override { return MoveOutputToCache(m_URL); }

private:
    std::string m_URL;
    Hash128 m_Hash;
};

// Data sections stored raw; the total size comes from the stream header.
class UncompressedFileStream : public FileStream
{
public:
    UncompressedFileStream() : m_TotalSize(0) {}

    void Feed(const uint8_t* bytes, uint32_t count) override;
    void Finish() override;
    void Abort() override { m_Aborted = true; }
    Type GetType() const override { return kUncompressedMemory; }
    uint32_t GetTotalSize() const override { return m_TotalSize; }
    void SetTotalSize(uint32_t size) { m_TotalSize = size; }

protected:
    bool PrepareOutput() override { return PrepareMemoryOutput(); }
    // Memory files are made at their final size before they are written.
    bool PrepareOutputFile(const std::string& path, uint32_t size) override;

private:
    uint32_t m_TotalSize;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, const Hash128& hash) : m_URL(url), m_Hash(hash) {}
    Type GetType() const override { return kUncompressedDiskCache; }

protected:
    bool PrepareOutput() override { return PrepareCacheOutput(m_URL, m_Hash, GetTotalSize()); }
    bool PrepareOutputFile(const std::string&, uint32_t) override { return true; }
    bool MoveFilesToCachePath() override { return MoveOutputToCache(m_URL); }

private:
    std::string m_URL;
    Hash128 m_Hash;
};

// Entry names come from downloads and from cache files on disk. One that is absolute or
// climbs with ".." could reach outside the folder it is joined to: false for those;
// else the name normalised (mount point and "." dropped).
bool NormalizeWebStreamEntryName(const std::string& stored, std::string& name);

// The LZMA decoder's allocator: the one 8 MiB request a decoder makes for the common
// dictionary gets the shared buffer while no other decoder holds it.
void* SzAlloc(void* context, size_t size);
void SzFree(void* context, void* address);
bool IsLZMASharedBufferInUse();
bool IsLZMASharedBufferAllocated();
// The runtime cleanup frees the shared buffer.
void CleanupLZMASharedBuffer(void* = nullptr);

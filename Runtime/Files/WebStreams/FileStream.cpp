/*
 * Takes the data section of a web stream in order and turns it into separate files, either in the
 * memory file system or in a temporary folder that ends up in the download cache. Feed cuts or
 * decodes its input into blocks for ProcessChunk, which gathers bytes until the directory parses,
 * has the subclass prepare an output folder, and then lets WriteEntries copy blocks into the
 * entries they overlap. Finish checks the CRC and moves cached files into place. The error text
 * doubles as state: while it is set, further input is dropped. LZMA decoders reuse one 8 MiB
 * dictionary buffer through SzAlloc and SzFree, under a mutex of its own.
 */
#include "Runtime/Files/WebStreams/FileStream.h"

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Files/WebStreams/CachingManager.h"

namespace
{
const char* const kDirectoryError = "Invalid Vezod Web File (Can't read Directory).";
const char* const kLockFileName = "__lock";
const uint32_t kLzmaHeaderSize = 13;
// The decoder never makes a dictionary smaller than this.
const uint32_t kMinimumDictionarySize = 4096;
const int kMaxTempFolderNumber = 9999;

// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 as an int
// would run into the sign bit. The bytes 00 00 01 02 give 258.
uint32_t ReadU32BigEndian(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

uint32_t ReadU32LittleEndian(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

bool ExistsAsFileOrFolder(const std::string& path)
{
    return IsFileCreated(path) || IsDirectoryCreated(path);
}

// ---------------------------------------------------------------------------------
// The shared LZMA dictionary

struct LZMABufferTag
{
};
Mutex& LZMABufferLock()
{
    return ImmortalMutex<LZMABufferTag>();
}
// Guarded, like the flag below, by LZMABufferLock. The buffer outlives the decoder that used it,
// so the next one can take it without a new allocation.
void* s_LZMABuffer = nullptr;
// Set only while a decoder holds the buffer, so a true value implies that the buffer exists.
bool s_LZMABufferInUse = false;

ISzAlloc s_LzmaAllocator = {SzAlloc, SzFree};

// There is no start-up step: the buffer is first made when SzAlloc gets a request of the matching
// size.
RegisterRuntimeInitializeAndCleanup s_LZMABufferCleanup(nullptr, CleanupLZMASharedBuffer, 0);
}  // namespace

// The name may already have been overwritten when the result is false, so callers must not use it
// then.
bool NormalizeWebStreamEntryName(const std::string& stored, std::string& name)
{
    if (stored.empty() || stored[0] == '/' || stored[0] == '\\')
        return false;
    std::string separated = stored;
    // Separators are unified before the split, so that a ".." written with backslashes is found
    // too: "a\..\b" becomes "a/../b" and is refused, even though it would not leave the folder.
    ConvertSeparatorsToVezod(separated);
    for (const std::string& part : FindSeparatedPathComponents(separated.c_str(), separated.size(), '/'))
    {
        if (part == "..")
            return false;
    }
    name = FlattenRelativePathAndRemoveMountpoint(separated, true);
    // Checked again because dropping the mount point can leave nothing, or a name that starts with
    // "/".
    return !name.empty() && name[0] != '/';
}

// Only a request of exactly kSharedDictionarySize can get the shared buffer. A second decoder
// running at the same time, or a failed allocation of the buffer, falls through to an ordinary
// allocation. Null means out of memory, which the LZMA library reports as an error code.
void* SzAlloc(void*, size_t size)
{
    if (size == CompressedFileStream::kSharedDictionarySize)
    {
        AutoLock lock(LZMABufferLock());
        if (!s_LZMABufferInUse)
        {
            if (s_LZMABuffer == nullptr)
                s_LZMABuffer = malloc_internal(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
            if (s_LZMABuffer != nullptr)
            {
                s_LZMABufferInUse = true;
                return s_LZMABuffer;
            }
        }
    }
    return malloc_internal(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// The address alone tells where the block came from. The shared buffer is only marked free and
// stays allocated for the next decoder; other blocks go back to the heap.
void SzFree(void*, void* address)
{
    if (address == nullptr)
        return;
    {
        AutoLock lock(LZMABufferLock());
        if (address == s_LZMABuffer)
        {
            s_LZMABufferInUse = false;
            return;
        }
    }
    free_alloc_internal(address, kMemFile);
}

bool IsLZMASharedBufferInUse()
{
    AutoLock lock(LZMABufferLock());
    return s_LZMABufferInUse;
}

bool IsLZMASharedBufferAllocated()
{
    AutoLock lock(LZMABufferLock());
    return s_LZMABuffer != nullptr;
}

// A buffer that a decoder still holds is left alone, as freeing it would pull the dictionary from
// under a running decode.
void CleanupLZMASharedBuffer(void*)
{
    AutoLock lock(LZMABufferLock());
    if (s_LZMABuffer != nullptr && !s_LZMABufferInUse)
    {
        free_alloc_internal(s_LZMABuffer, kMemFile);
        s_LZMABuffer = nullptr;
    }
}

// ---------------------------------------------------------------------------------
// FileStream

FileStream::FileStream()
    : m_Aborted(false), m_ExpectedCRC(0), m_RunningCRC(0), m_ProcessedBytes(0), m_DirectoryBuffer(kMemFile),
      m_DirectoryParsed(false), m_DirectoryRefused(false), m_OpenEntry(-1), m_BytesWritten(0)
{
    m_DirectoryBuffer.reserve(1024);
}

FileStream::~FileStream()
{
    RemoveOutput();
}

// Files are closed before they are deleted. The folder is looked up on disk because its name is
// set before it is created, and because it is gone from there after a move into the cache; in both
// cases nothing is left to remove. An entry still being written has no path yet and goes with the
// folder.
void FileStream::RemoveOutput()
{
    CloseOutputFiles();
    if (m_OutputFolder.empty() || !IsDirectoryCreated(m_OutputFolder))
        return;
    DeleteFile(AppendPathName(m_OutputFolder, kLockFileName));
    for (const Data& data : m_Files)
    {
        if (!data.path.empty())
            DeleteFile(data.path);
    }
    DeleteFileOrDirectory(m_OutputFolder);
}

void FileStream::CloseOutputFiles()
{
    m_OutputFile.Close();
    m_OpenEntry = -1;
    m_LockFile.Close();
}

// Does not lock: ParseDirectoryHeaders calls it with m_FilesMutex held. Data declares end before
// start, hence the swapped order in the initialiser.
void FileStream::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    m_Files.push_back(Data{name, std::string(), end, start});
}

// The result is copied out under the lock, because the feeding thread may change the list as soon
// as the lock is released.
bool FileStream::Find(const std::string& name, Data& data)
{
    AutoLock lock(m_FilesMutex);
    for (const Data& entry : m_Files)
    {
        if (!entry.path.empty() && entry.name == name)
        {
            data = entry;
            return true;
        }
    }
    return false;
}

std::vector<FileStream::Data> FileStream::GetFiles()
{
    AutoLock lock(m_FilesMutex);
    return m_Files;
}

// Reads one entry after another and stops at the first one that is cut off (1) or not acceptable
// (-1), so a bad name refuses the directory even before the rest has arrived. The entry count is
// not used to reserve memory: a huge count just runs out of bytes. A count of zero parses as an
// empty directory.
int FileStream::ParseDirectory(const uint8_t* bytes, size_t count, std::vector<Data>& entries)
{
    if (count < 4)
        return 1;
    const uint32_t entryCount = ReadU32BigEndian(bytes);
    const uint8_t* at = bytes + 4;
    const uint8_t* end = bytes + count;
    const uint64_t total = GetTotalSize();
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        const uint8_t* zero = static_cast<const uint8_t*>(memchr(at, 0, size_t(end - at)));
        // After the name's zero byte, 8 more bytes are needed for the offset and the size.
        if (zero == nullptr || end - (zero + 1) < 8)
            return 1;
        std::string name;
        if (!NormalizeWebStreamEntryName(std::string(reinterpret_cast<const char*>(at), size_t(zero - at)), name))
            return -1;
        const uint64_t offset = ReadU32BigEndian(zero + 1);
        const uint64_t size = ReadU32BigEndian(zero + 5);
        // The sum is made in 64 bits. In 32 bits an offset of 0xFFFFFFF0 with a size of 0x20 would
        // wrap to 0x10 and pass. Offsets count from the start of the data section, directory
        // included.
        if (offset + size > total)
            return -1;
        entries.push_back(Data{name, std::string(), uint32_t(offset + size), uint32_t(offset)});
        // Steps over the zero byte and two 4-byte numbers: an entry named "a" takes 10 bytes in
        // all.
        at = zero + 9;
    }
    return 0;
}

// Starts from the first byte on each call, so the caller passes everything gathered so far.
// Entries go to a local list first, which keeps m_Files empty until the whole directory is good.
bool FileStream::ParseDirectoryHeaders(const uint8_t* bytes, size_t count)
{
    AutoLock lock(m_FilesMutex);
    m_Files.clear();
    std::vector<Data> entries;
    int result = ParseDirectory(bytes, count, entries);
    // Ends the wait for a directory that never completes. With full blocks of 262144 bytes, 64
    // blocks make exactly 16777216 and may still go on; the 65th turns "incomplete" into
    // "refused".
    if (result == 1 && count > kMaxDirectorySize)
        result = -1;
    if (result != 0)
    {
        m_DirectoryRefused = result < 0;
        SetError(kDirectoryError);
        return false;
    }
    for (const Data& entry : entries)
        AddFile(entry.name, entry.start, entry.end);
    return true;
}

// Reads m_Files without the mutex, which is fine on the feeding thread because that thread is the
// one that changes the list. The directory must be parsed first for the entry's name to be used.
std::string FileStream::CreateTempOutputDirectory(const std::string& base)
{
    FileSystem& fileSystem = GetFileSystem();
    if (!m_Files.empty())
    {
        std::string component = GetLastPathNameComponent(m_Files.front().name);
        if (component.find("CAB-") != std::string::npos || component.find("BuildPlayer-") != std::string::npos ||
            component.find("CustomAssetBundle-") != std::string::npos)
        {
            // Joined without adding a separator, so the base has to bring its own.
            std::string candidate = base + component;
            if (!ExistsAsFileOrFolder(candidate) && fileSystem.CreatePath(candidate.c_str()))
                return candidate;
        }
    }
    for (int i = 1; i <= kMaxTempFolderNumber; ++i)
    {
        std::string candidate = AppendPathName(base, Format("VezodWebStream-%d", i));
        if (!ExistsAsFileOrFolder(candidate) && fileSystem.CreatePath(candidate.c_str()))
            return candidate;
    }
    return std::string();
}

// An expected CRC of 0 means no check. A nonzero one must be set before writing begins, or the
// running value never gets its start value.
void FileStream::BeginCrcCheck()
{
    if (m_ExpectedCRC != 0)
        m_RunningCRC = CRCBegin();
}

// Fed with entry bytes in the order they are written; the directory is not part of the sum.
void FileStream::ContinueCrcCheck(const void* bytes, size_t count)
{
    if (m_ExpectedCRC != 0)
        m_RunningCRC = CRCFeed(m_RunningCRC, bytes, count);
}

bool FileStream::FinishCrcCheck()
{
    if (m_ExpectedCRC == 0)
        return true;
    uint32_t calculated = CRCDone(m_RunningCRC);
    if (calculated == m_ExpectedCRC)
        return true;
    SetError(Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle", m_ExpectedCRC, calculated));
    return false;
}

bool FileStream::PrepareOutputFile(const std::string&, uint32_t)
{
    return true;
}

// The CRC is checked before the move, so data that fails it never reaches the cache. The lock file
// stays open here, since the folder is still in use until MoveOutputToCache releases it.
bool FileStream::FinishOutput()
{
    if (m_Aborted || !m_Error.empty())
        return false;
    // All data is there: a directory that never parsed is not a directory at all.
    if (!m_DirectoryParsed)
    {
        SetError(kDirectoryError);
        return false;
    }
    m_OutputFile.Close();
    m_OpenEntry = -1;
    return FinishCrcCheck() && MoveFilesToCachePath();
}

// ---------------------------------------------------------------------------------
// Chunks

void FileStream::ProcessChunk(const uint8_t* chunk, uint32_t length, uint32_t chunkStart)
{
    // A failed stream ignores its remaining chunks. This is also why the error of a merely
    // incomplete directory has to be cleared further down.
    if (!m_Error.empty())
        return;
    if (!m_DirectoryParsed)
    {
        size_t at = m_DirectoryBuffer.size();
        m_DirectoryBuffer.resize_uninitialized(at + length);
        memcpy(m_DirectoryBuffer.data() + at, chunk, length);
        if (!ParseDirectoryHeaders(m_DirectoryBuffer.data(), m_DirectoryBuffer.size()))
        {
            // Most often the directory has not all arrived yet: wait for more. A refused
            // one keeps its error and ends the stream.
            if (!m_DirectoryRefused)
                SetError(std::string());
            else
                m_DirectoryBuffer.clear_dealloc();
            return;
        }
        m_DirectoryParsed = true;
        m_DirectoryBuffer.clear_dealloc();
        if (!BeginWriting())
            return;
    }
    // Only the current chunk is written, also right after the directory was completed: entries
    // follow the directory, so the chunks before this one held directory bytes alone.
    WriteEntries(chunk, length, chunkStart);
}

// PrepareOutput must come first, as it sets the folder that the lock file is placed in.
bool FileStream::BeginWriting()
{
    if (!PrepareOutput())
        return false;
    SetFileFlags(m_OutputFolder, 3, 3);
    // Tells cache sweeps of every process that the folder is being written; a memory
    // folder cannot be locked, which changes nothing there.
    if (m_LockFile.Open(AppendPathName(m_OutputFolder, kLockFileName), kFilePermissionWrite))
        m_LockFile.Lock(kFileLockExclusive);
    BeginCrcCheck();
    return true;
}

// An entry name may contain folders: "a/b.txt" needs "a" below the output folder before the file
// can be opened. PrepareOutputFile runs before the open so that a memory file already has its full
// size.
bool FileStream::OpenEntry(size_t index)
{
    const Data& data = m_Files[index];
    std::string path = AppendPathName(m_OutputFolder, data.name);
    std::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && parent != m_OutputFolder)
        CreateDirectoryRecursive(parent);
    if (!PrepareOutputFile(path, data.end - data.start))
    {
        SetError("Couldn't create cache file in memory!");
        return false;
    }
    if (!m_OutputFile.Open(path, kFilePermissionWrite))
    {
        SetError("Couldn't open the cache file!");
        return false;
    }
    m_OpenEntry = long(index);
    return true;
}

// Copies the part of the chunk that belongs to each unfinished entry, with one output file open at
// a time. Directory order need not be data order. Say A is listed before B but lies behind it, and
// B is open from the last chunk: the first pass skips A and completes B, and a second pass then
// writes A. A pass is repeated only after one that completed an entry, and completed entries are
// skipped, so the loop ends.
void FileStream::WriteEntries(const uint8_t* chunk, uint32_t length, uint32_t chunkStart)
{
    const uint64_t chunkEnd = uint64_t(chunkStart) + length;
    for (;;)
    {
        bool busySkipped = false;
        bool completed = false;
        for (size_t i = 0; i < m_Files.size(); ++i)
        {
            const Data& data = m_Files[i];
            // An entry that starts exactly at the chunk's end is let through on purpose. An empty
            // entry at 1000 is created by the chunk 0 to 1000; the next chunk starts at 1000 and
            // would pass it over, since its end is not beyond that.
            if (!data.path.empty() || chunkEnd < data.start || data.end <= chunkStart)
                continue;
            if (m_OpenEntry != long(i))
            {
                if (m_OpenEntry != -1)
                {
                    busySkipped = true;
                    continue;
                }
                if (!OpenEntry(i))
                    return;
            }
            const uint32_t size = data.end - data.start;
            const uint32_t writeOffset = chunkStart > data.start ? chunkStart - data.start : 0;
            const uint32_t sourceOffset = data.start > chunkStart ? data.start - chunkStart : 0;
            // For an entry from 300000 to 600000, the chunk at 262144 has a source offset of 37856
            // and gives min(300000, 224288) = 224288 bytes. The chunk at 524288 then writes at
            // offset 224288 and gives the last 75712, which completes the entry.
            const uint32_t count = std::min(size - writeOffset, length - sourceOffset);
            if (count > 0 && !m_OutputFile.Write(writeOffset, chunk + sourceOffset, count))
            {
                SetError("Couldn't write to the cache file!");
                return;
            }
            m_BytesWritten += count;
            ContinueCrcCheck(chunk + sourceOffset, count);
            if (writeOffset + count == size)
            {
                m_OutputFile.Close();
                m_OpenEntry = -1;
                AutoLock lock(m_FilesMutex);
                // A path that is not empty is what makes the entry visible to Find, so it is set
                // only after the file has been closed, and under the mutex.
                m_Files[i].path = AppendPathName(m_OutputFolder, data.name);
                completed = true;
            }
        }
        if (!(busySkipped && completed))
            return;
    }
}

// ---------------------------------------------------------------------------------
// Outputs

bool FileStream::PrepareMemoryOutput()
{
    FileSystem& fileSystem = GetFileSystem();
    fileSystem.MountMemoryFileSystem();
    m_OutputFolder = CreateTempOutputDirectory(kMemoryFileSystemMountPoint);
    if (m_OutputFolder.empty())
    {
        SetError("Couldn't create cache directory!");
        return false;
    }
    return true;
}

// Needs the memory file system that PrepareMemoryOutput has mounted.
bool UncompressedFileStream::PrepareOutputFile(const std::string& path, uint32_t size)
{
    return GetFileSystem().GetMemoryFileSystem()->CreateFileFromData(path.c_str(), nullptr, size, true);
}

// Remembers the final folder in m_CacheFolder for MoveOutputToCache, but creates only the
// temporary one. An existing entry for the same URL and version is removed at this point, so it is
// gone even if the new download fails later.
bool FileStream::PrepareCacheOutput(const std::string& url, const Hash128& hash, uint64_t neededBytes)
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    m_CacheFolder = cache ? cache->GetFolder(cache->URLToPath(url, hash), false) : std::string();
    if (m_CacheFolder.empty())
    {
        SetError("Couldn't create cache directory!");
        return false;
    }
    // A folder a loaded bundle still reads from is not replaced under it.
    if (IsDirectoryCreated(m_CacheFolder) && (IsFileOrDirectoryInUse(m_CacheFolder) || !DeleteFileOrDirectory(m_CacheFolder)))
    {
        SetError("Couldn't remove existing cached file.");
        return false;
    }
    m_OutputFolder = GetCachingManager().GetTempFolder();
    if (m_OutputFolder.empty())
    {
        SetError("Couldn't create cache directory!");
        return false;
    }
    uint64_t used = cache->GetBytesUsed();
    uint64_t maximum = cache->GetMaximumBytes();
    // The first comparison protects the unsigned subtraction: with 120 used of a maximum of 100,
    // the difference would wrap to a huge number and look like plenty of room.
    if ((maximum < used || maximum - used < neededBytes) && !cache->FreeSpace(neededBytes))
    {
        SetError("Not enough space in cache to write file.");
        return false;
    }
    if (!CreateDirectory(m_OutputFolder))
    {
        SetError("Couldn't create cache directory!");
        return false;
    }
    return true;
}

// Runs after the CRC check. The information file is written while the folder is still temporary,
// so the entry arrives in the cache together with its list of files.
bool FileStream::MoveOutputToCache(const std::string& url)
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (cache == nullptr || cache->GetFolder(std::string(), true).empty())
    {
        SetError("Couldn't move cache data into place.");
        return false;
    }
    std::vector<std::string> names;
    for (const Data& data : GetFiles())
        names.push_back(data.name);
    uint64_t written = CachingManager::WriteInfoFile(m_OutputFolder, names, CachingManager::GenerateTimeStamp(), url);
    if (written == 0)
    {
        SetError("Couldn't write cache header file.");
        return false;
    }
    // The information file counts towards the size that AddToCache books for the entry.
    m_BytesWritten += written;
    // The lock file is closed and deleted before the move, so that it does not become part of the
    // cached entry.
    m_LockFile.Close();
    DeleteFile(AppendPathName(m_OutputFolder, kLockFileName));
    if (!GetCachingManager().MoveTempFolder(m_OutputFolder, m_CacheFolder))
    {
        SetError("Couldn't move cache data into place.");
        return false;
    }
    printf_console("%s cached to %s\n", url.c_str(), m_CacheFolder.c_str());
    cache->AddToCache(m_CacheFolder, m_BytesWritten);
    return true;
}

// ---------------------------------------------------------------------------------
// CompressedFileStream

struct CompressedFileStream::Decoder
{
    CLzmaDec state;
};

CompressedFileStream::CompressedFileStream()
    : m_Decoder(nullptr), m_DecoderInitialized(false), m_TotalSize(0), m_OutputBuffer(nullptr)
{
}

CompressedFileStream::~CompressedFileStream()
{
    Cleanup();
}

// Freeing the decoder state returns the dictionary through SzFree, which makes the shared buffer
// available to the next stream. It has to happen before the object that holds the state is
// deleted.
void CompressedFileStream::Cleanup()
{
    if (m_Decoder != nullptr)
    {
        LzmaDec_Free(&m_Decoder->state, &s_LzmaAllocator);
        VEZOD_DELETE(m_Decoder, kMemFile);
    }
    if (m_OutputBuffer != nullptr)
    {
        VEZOD_FREE(kMemFile, m_OutputBuffer);
        m_OutputBuffer = nullptr;
    }
}

// Works on a copy of the property bytes, because the dictionary size in them may be changed. On
// failure the error is set and m_DecoderInitialized stays false.
bool CompressedFileStream::InitializeDecoder(const uint8_t* header, uint32_t count)
{
    if (count < kLzmaHeaderSize)
    {
        SetError(Format("Invalid Vezod Web File (LZMA header to short, got %d, needed %d).", int(count), int(kLzmaHeaderSize)));
        return false;
    }
    m_TotalSize = ReadU32LittleEndian(header + 5);
    // The stored dictionary size is a request the download makes of this machine: no
    // match can reach further back than the data is long, so a dictionary beyond the
    // data's size is cut to it.
    uint8_t props[LZMA_PROPS_SIZE];
    memcpy(props, header, LZMA_PROPS_SIZE);
    uint32_t dictionary = ReadU32LittleEndian(props + 1);
    // Sizes up to 8 MiB stay as they are, so the common size still matches the shared buffer. A
    // stored 64 MiB with 10 MiB of data becomes 10 MiB; a stored 16 MiB with 1000 bytes of data
    // becomes 4096.
    if (dictionary > kSharedDictionarySize && dictionary > m_TotalSize)
        dictionary = std::max<uint32_t>(m_TotalSize, kMinimumDictionarySize);
    for (int i = 0; i < 4; ++i)
        props[1 + i] = uint8_t(dictionary >> (8 * i));

    m_Decoder = VEZOD_NEW(Decoder, kMemFile)();
    LzmaDec_Construct(&m_Decoder->state);
    // The limit is tested after the cut, so a large stored value fails only when the data is that
    // large too.
    SRes result = dictionary > kMaxDictionarySize ? SRes(SZ_ERROR_MEM) : LzmaDec_Allocate(&m_Decoder->state, props, LZMA_PROPS_SIZE, &s_LzmaAllocator);
    if (result != SZ_OK)
    {
        SetError(Format("Invalid Vezod Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)", int(result),
                        header[0], header[1], header[2], header[3], header[4]));
        VEZOD_DELETE(m_Decoder, kMemFile);
        return false;
    }
    LzmaDec_Init(&m_Decoder->state);
    m_OutputBuffer = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemFile, kBlockSize, 16));
    m_DecoderInitialized = true;
    return true;
}

// The header is not gathered over several calls: the first one must bring all 13 bytes. Whatever
// follows them in the same call is decoded at once.
void CompressedFileStream::Feed(const uint8_t* bytes, uint32_t count)
{
    if (m_Aborted || !GetError().empty())
        return;
    if (!m_DecoderInitialized)
    {
        if (!InitializeDecoder(bytes, count))
            return;
        bytes += kLzmaHeaderSize;
        count -= kLzmaHeaderSize;
    }
    Decompress(bytes, count);
}

// Goes on until the decoder yields nothing, not until the input is used up, because one input
// piece can expand to many blocks. For a total of 300000 the first block may take 262144 bytes;
// the second is limited to the remaining 37856 and asks the decoder to finish there.
void CompressedFileStream::Decompress(const uint8_t* bytes, uint32_t count)
{
    while (GetError().empty() && !m_Aborted)
    {
        const uint32_t processed = GetProcessedBytes();
        SizeT room = kBlockSize;
        ELzmaFinishMode finish = LZMA_FINISH_ANY;
        if (uint64_t(processed) + kBlockSize > m_TotalSize)
        {
            room = m_TotalSize - processed;
            finish = LZMA_FINISH_END;
        }
        // In and out value: the bytes offered before the call, the bytes used after it. The room
        // for output works the same way.
        SizeT consumed = count;
        ELzmaStatus status;
        SRes result = LzmaDec_DecodeToBuf(&m_Decoder->state, m_OutputBuffer, &room, bytes, &consumed, finish, &status);
        if (result != SZ_OK)
        {
            SetError("Invalid Vezod Web File (Decompression Failure).");
            return;
        }
        bytes += consumed;
        count -= uint32_t(consumed);
        if (room == 0)
            return;
        ProcessChunk(m_OutputBuffer, uint32_t(room), processed);
        // Added after the chunk is handled, so a thread that polls the count does not see bytes
        // that are still being processed.
        AddProcessedBytes(uint32_t(room));
    }
}

// Frees the dictionary and the block buffer early on success, since a memory stream can live on
// for its files. After a failure they stay until Abort or the destructor.
void CompressedFileStream::Finish()
{
    if (FinishOutput())
        Cleanup();
}

// The flag makes later Feed calls return before they touch the freed decoder. Nothing here locks,
// so it belongs on the feeding thread.
void CompressedFileStream::Abort()
{
    m_Aborted = true;
    Cleanup();
}

// ---------------------------------------------------------------------------------
// UncompressedFileStream

void UncompressedFileStream::Feed(const uint8_t* bytes, uint32_t count)
{
    if (m_Aborted || !GetError().empty())
        return;
    // Looks at the count left by earlier calls. The input is dropped with a log message, but no
    // stream error is set.
    if (GetProcessedBytes() > m_TotalSize)
    {
        ErrorString(Format("Processing more than expected, %d < %d", int(GetProcessedBytes()), int(m_TotalSize)).c_str());
        return;
    }
    // Pieces are handed on from the caller's bytes: they are not kept beyond the call.
    while (count > 0 && GetError().empty())
    {
        // Keeps raw input to the same block size as decoded input: 600000 bytes are handed on as
        // 262144, 262144 and 75712.
        uint32_t piece = std::min(count, kBlockSize);
        ProcessChunk(bytes, piece, GetProcessedBytes());
        AddProcessedBytes(piece);
        bytes += piece;
        count -= piece;
    }
}

void UncompressedFileStream::Finish()
{
    FinishOutput();
}

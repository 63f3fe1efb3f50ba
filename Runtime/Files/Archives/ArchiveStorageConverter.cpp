/*
 * Rewrites an archive container with another compression while its bytes are still arriving.
 * ProcessData appends bytes to m_InputData and wakes a worker thread, whose ConversionStep opens
 * m_Reader over them once the header is there, then copies uncompressed data chunk by chunk into
 * m_Writer and frees input it has passed. Initialize must succeed first; Finalize comes last,
 * joins the worker, finishes the copy on the calling thread and writes the nodes. Until that join,
 * the reader, the writer and the read position belong to the worker; the two sides meet through
 * m_Received, m_Finishing, m_ThreadResult and the semaphore.
 */
#include "Runtime/Files/Archives/ArchiveStorageConverter.h"

#include <algorithm>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/FileSystemEntry.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

using namespace ArchiveStorageHeader;

namespace
{
enum
{
    kStepDone = 0,
    kStepNeedsInput = 1,
    kStepFailed = -1,
};

// Enough for every signature and the first header fields.
const uint64_t kMinimumHeaderBytes = 12;
}

ArchiveStorageConverter::ArchiveStorageConverter()
    : m_Type(kCompressionNone), m_ChunkSize(0), m_InputData(nullptr), m_Received(0), m_ConsumedInput(0), m_ReadPosition(0),
      m_InputSize(0), m_RequiredHeaderBytes(0), m_HeaderProcessed(false), m_Finishing(false), m_ThreadResult(kStepNeedsInput),
      m_Initialized(false)
{
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    // The worker reads m_InputData and waits on the semaphore, so it has to end before either goes
    // away.
    StopThread();
    if (m_InputData)
        m_InputData->Release();
    m_Semaphore.Destroy();
}

bool ArchiveStorageConverter::Initialize(const std::string& outputPath, bool metadataFirst, CompressionType type, uint64_t chunkSize)
{
    m_Type = type;
    m_ChunkSize = chunkSize;
    uint32_t chunk = uint32_t(chunkSize);
    // The test is on the size narrowed to 32 bits, so 4294967296 becomes 0 and is refused like 0
    // itself.
    if (chunk == 0 || !m_Writer.Initialize(outputPath, metadataFirst) || !m_Writer.BeginBlock(type, kCompressionLevelFast, chunk))
        return false;
    m_InputData = VEZOD_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, chunk);
    m_Received = 0;
    m_RequiredHeaderBytes = 0;
    m_HeaderProcessed = false;
    m_Finishing = false;
    m_Semaphore.Create();
    m_Thread.SetName("ArchiveConverter");
    if (!m_Thread.Run(ConversionThread, this))
        return false;
    // Set only once the thread runs, so StopThread never waits for a thread that was not started.
    m_Initialized = true;
    return true;
}

int ArchiveStorageConverter::ProcessData(const void* bytes, uint64_t count)
{
    if (!m_InputData)
        return -1;
    uint64_t at = m_Received.load();
    if (m_InputData->Write(at, count, bytes) != count)
        return -1;
    // Published after the bytes are written, so the worker never sees a count that covers bytes
    // not yet there. The load and store are separate steps, so calls to ProcessData must come one
    // at a time.
    m_Received.store(at + count);
    if (!m_Finishing.load())
        m_Semaphore.Signal();
    return 0;
}

// Runs a step, then sleeps until more input or the end is signalled. It also sleeps once
// everything has been copied, because only Finalize may write the nodes and close the output.
void* ArchiveStorageConverter::ConversionThread(void* userData)
{
    ArchiveStorageConverter* self = static_cast<ArchiveStorageConverter*>(userData);
    while (!self->m_Thread.IsQuitSignaled())
    {
        int result = self->ConversionStep();
        self->m_ThreadResult.store(result);
        if (result == kStepFailed)
            break;
        // Done or waiting: what remains is for Finalize once the input has ended.
        if (self->m_Finishing.load())
            break;
        if (result == kStepNeedsInput || (self->m_HeaderProcessed.load() && self->m_ReadPosition >= self->m_InputSize))
            self->m_Semaphore.WaitForSignal();
    }
    return nullptr;
}

int ArchiveStorageConverter::ReadHeaderFromMemoryFile()
{
    uint64_t received = m_Received.load();
    if (m_RequiredHeaderBytes == 0)
    {
        // Exactly 12 bytes still wait; the probe starts at 13.
        if (received <= kMinimumHeaderBytes)
            return kStepNeedsInput;
        // This first file is used just to learn how many bytes the header and block table need.
        // The result is kept in m_RequiredHeaderBytes, so later calls skip the probe and only
        // compare counts.
        MemoryFile* probe = VEZOD_NEW(MemoryFile, kMemTempAlloc)(kMemTempAlloc, m_InputData, kFilePermissionRead);
        FileAccessor accessor;
        OpenAccessorOverFile(accessor, probe, kMemTempAlloc, true);
        Header header;
        BlocksInfo blocks;
        int result = ReadHeaderSignature(accessor, header);
        if (result == 0)
        {
            if (IsLegacyForm(header))
                result = ReadHeaderAndBlocksInfo(accessor, header, blocks);
            else if (header.signature == kSignature)
                result = ArchiveStorageHeader::ReadHeader(accessor, header);
            else
                result = 0;  // "VezodArchive": its metadata lies anywhere; the reader is tried as bytes come
        }
        accessor.Close();
        if (result != 0)
            return result;
        if (header.signature == kSignatureArchive)
            m_RequiredHeaderBytes = kMinimumHeaderBytes;
        else
        {
            m_RequiredHeaderBytes = GetSizeRequiredToParseHeaderAndBlocksInfo(header);
            // Metadata at the end of a container of unknown size has no known place.
            if (m_RequiredHeaderBytes == 0)
                return kStepFailed;
        }
    }
    if (received < m_RequiredHeaderBytes)
        return kStepNeedsInput;

    MemoryFile* file = VEZOD_NEW(MemoryFile, kMemFile)(kMemFile, m_InputData, kFilePermissionRead);
    IFileAdapter* adapter = VEZOD_NEW(IFileAdapter, kMemFile)(file, kMemFile, true);
    FileSystemEntry entry;
    entry.m_AccessorHandler = adapter;
    m_Reader.SetContainerStillArriving(true);
    int result = m_Reader.Initialize(entry);
    if (result != 0)
        return result;
    m_ReadPosition = 0;
    m_InputSize = m_Reader.GetUncompressedSize();
    m_ConsumedInput = 0;
    // Set last, so the read position and input size are valid wherever the flag is seen as true.
    m_HeaderProcessed = true;
    return kStepDone;
}

int ArchiveStorageConverter::ConversionStep()
{
    // Nothing is copied before the header is read. After a wait the step starts again here, and
    // m_ReadPosition lets the copy resume where it stopped.
    while (!m_HeaderProcessed.load())
    {
        int result = ReadHeaderFromMemoryFile();
        if (result != kStepDone)
            return result;
    }
    uint32_t chunk = uint32_t(m_ChunkSize);
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (!buffer.resize_uninitialized(chunk))
        return kStepFailed;
    const dynamic_array<uint64_t>& offsets = m_Reader.GetUncompressedOffsets();
    const ArchiveStorageHeader::BlocksInfo& blocks = m_Reader.GetBlocksInfo();
    while (m_ReadPosition < m_InputSize)
    {
        uint64_t want = std::min<uint64_t>(chunk, m_InputSize - m_ReadPosition);
        uint64_t got = 0;
        if (!m_Reader.Read(m_ReadPosition, want, buffer.data(), &got))
            return kStepFailed;
        // A read that succeeds with 0 bytes means the stored data for this position has not
        // arrived. A shorter read than asked for is fine, as the position moves by what was really
        // read.
        if (got == 0)
            return kStepNeedsInput;
        if (!m_Writer.AppendRawData(buffer.data(), got))
            return kStepFailed;
        m_ReadPosition += got;

        // Stored bytes behind the read position are never read again: those of earlier
        // blocks, and within a raw block those before the position. A compressed
        // stream keeps its input (a lost cache entry decodes it again from its start).
        size_t block = size_t(std::upper_bound(offsets.begin(), offsets.end(), m_ReadPosition) - offsets.begin());
        // upper_bound finds the first block that starts after the position, so the one before it
        // holds the position. With offsets 0, 100, 250 and position 120 it gives 2, hence block 1.
        // If block 0 stores 60 bytes, block 1 is raw and the data starts at 64, then 64 + 60 + 20
        // = 144 input bytes are done with.
        block = block == 0 ? 0 : block - 1;
        uint64_t consumed = m_Reader.GetDataOffset();
        if (block < blocks.blocks.size())
        {
            const StorageBlock& info = blocks.blocks[block];
            bool raw = (info.flags & kBlockCompressionMask) == kCompressionNone;
            if (raw || !(info.flags & kBlockStreamed))
            {
                for (size_t i = 0; i < block; ++i)
                    consumed += blocks.blocks[i].compressedSize;
                if (raw)
                    consumed += m_ReadPosition - offsets[block];
            }
        }
        // Moves forward only, and also keeps the range below valid: consumed is at least 1 here,
        // so subtracting 1 cannot wrap. For 144 the range is 0 to 143.
        if (consumed > m_ConsumedInput)
        {
            m_ConsumedInput = consumed;
            m_InputData->FreeNotNeededData(0, m_ConsumedInput - 1);
        }
    }
    return kStepDone;
}

void ArchiveStorageConverter::StopThread()
{
    if (!m_Initialized)
        return;
    // The flag is set before the signal, so a worker woken by it runs one more step, sees the flag
    // and leaves instead of sleeping again. A second call returns early, which lets the destructor
    // follow Finalize.
    m_Finishing = true;
    m_Semaphore.Signal();
    m_Thread.WaitForExit(true);
    m_Initialized = false;
}

bool ArchiveStorageConverter::Finalize()
{
    StopThread();
    if (!m_InputData || m_ThreadResult.load() == kStepFailed)
        return false;
    // The worker is gone, so this thread may use the reader and writer. It copies what is left; if
    // the step still wants input, the container was cut short and the conversion fails.
    if (ConversionStep() != kStepDone)
        return false;
    if (m_Reader.IsDirectoryComplete())
    {
        for (const Node& node : m_Reader.GetDirectoryInfo().nodes)
        {
            // Offsets are carried over unchanged because the uncompressed data was copied whole
            // and in order; only its compression differs.
            if (!m_Writer.AppendRawNode(node.path, node.flags, node.offset, node.size))
                return false;
        }
    }
    return m_Writer.Finalize();
}

// Re-packs an archive that arrives in pieces (any form the reader knows, the legacy
// streamed ones too) into a new "VezodFS" container, on a thread of its own. The
// bytes are appended from any thread with ProcessData; the conversion thread reads
// them back through an ArchiveStorageReader over the growing memory file and feeds
// the uncompressed data to an ArchiveStorageCreator. Input that has been converted is
// freed as the conversion moves on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Misc/Compressor.h"
#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Archives/ArchiveStorageCreator.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"

class MultiBlocksMemoryFileData;

class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter();
    ~ArchiveStorageConverter();

    bool Initialize(const std::string& outputPath, bool metadataFirst, CompressionType type, uint64_t chunkSize);
    // 0, or -1 when the bytes could not be stored.
    int ProcessData(const void* bytes, uint64_t count);
    bool IsHeaderProcessed() const { return m_HeaderProcessed.load(); }
    // Waits for the thread, converts what remains and writes the container; false when
    // the input was incomplete or could not be converted.
    bool Finalize();
    uint64_t GetCompressedDataSize() const { return 0; }
    uint64_t GetUncompressedDataSize() const { return 0; }

private:
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    static void* ConversionThread(void* userData);
    // 0 everything present is converted, 1 more input is needed, -1 failed.
    int ConversionStep();
    int ReadHeaderFromMemoryFile();
    void StopThread();

    CompressionType m_Type;
    uint64_t m_ChunkSize;
    MultiBlocksMemoryFileData* m_InputData;
    std::atomic<uint64_t> m_Received;
    uint64_t m_ConsumedInput;
    uint64_t m_ReadPosition;
    uint64_t m_InputSize;
    uint64_t m_RequiredHeaderBytes;
    std::atomic<bool> m_HeaderProcessed;
    std::atomic<bool> m_Finishing;
    // The last step's result as the thread left it.
    std::atomic<int> m_ThreadResult;
    ArchiveStorageReader m_Reader;
    ArchiveStorageCreator m_Writer;
    Thread m_Thread;
    PlatformSemaphore m_Semaphore;
    bool m_Initialized;
};

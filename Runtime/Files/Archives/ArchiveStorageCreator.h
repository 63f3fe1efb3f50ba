// Writes a "VezodFS" container: the caller opens blocks with a compression type and
// level, appends nodes and their bytes, and finalises. Chunk blocks are cut into
// storage blocks of the chunk size, each compressed on its own (a chunk the compressor
// cannot shrink is stored raw); streamed blocks are written as they come (only raw:
// no compressor of this engine has a stream form). The metadata goes first (the data
// is written to path + ".tmp" and copied behind it at the end) or last.
//
// Nodes and data are independent: nodes name ranges of the uncompressed data space and
// may be appended before, between or after the bytes they name. Used from one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/Compressor.h"
#include "Runtime/Core/Misc/SpookyHash.h"
#include "Runtime/Files/Archives/ArchiveStorageHeader.h"
#include "Runtime/Files/FileAccessor.h"

class ArchiveStorageCreator
{
public:
    ArchiveStorageCreator();
    ~ArchiveStorageCreator();

    bool Initialize(const std::string& path, bool metadataFirst);
    bool BeginBlock(CompressionType type, CompressionLevel level, uint32_t chunkSize);
    bool BeginStreamBlock(CompressionType type, CompressionLevel level);
    // Stores the open block, then opens a new one.
    bool BeginBlock(bool streamed, CompressionType type, CompressionLevel level, uint32_t chunkSize);

    // A node that starts where the last one ends (0 for the first).
    bool AppendNode(const std::string& path, uint32_t flags, uint64_t size);
    bool AppendRawNode(const std::string& path, uint32_t flags, uint64_t offset, uint64_t size);
    bool AppendRawData(const void* bytes, uint64_t count);
    bool AppendData(const std::string& path, uint32_t flags, const void* bytes, uint64_t count);
    // A file (its bytes as one node) or a folder (a directory node of size 0).
    bool AppendDataFromFile(const std::string& sourcePath, const std::string& nodePath);

    bool StoreCurrentBlock(bool final);
    bool StoreChunk();
    bool StoreStream(bool final);
    bool StoreDirectory();
    bool Finalize();

    static uint64_t GetEstimatedHeaderSize(uint32_t nodeCount, uint64_t dataSize, uint32_t chunkSize);

    const ArchiveStorageHeader::Header& GetHeader() const { return m_Header; }
    const ArchiveStorageHeader::BlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    const ArchiveStorageHeader::DirectoryInfo& GetDirectory() const { return m_Directory; }

private:
    ArchiveStorageCreator(const ArchiveStorageCreator&) = delete;
    ArchiveStorageCreator& operator=(const ArchiveStorageCreator&) = delete;

    bool StoreChunkBytes(const uint8_t* bytes, uint32_t count);
    bool StoreStreamBytes(const uint8_t* bytes, uint64_t count, bool final);
    bool WriteOutput(const void* bytes, uint64_t count);
    void DropCompressor();
    std::string TemporaryPath() const { return m_ArchivePath + ".tmp"; }

    std::string m_ArchivePath;
    FileAccessor m_Output;
    std::map<std::string, size_t> m_NodePaths;
    ArchiveStorageHeader::Header m_Header;
    ArchiveStorageHeader::BlocksInfo m_BlocksInfo;
    ArchiveStorageHeader::DirectoryInfo m_Directory;
    uint64_t m_TotalUncompressed;
    uint64_t m_TotalStored;
    SpookyHash m_Hash;
    CompressionLevel m_Level;
    uint32_t m_ChunkSize;
    Compressor* m_Compressor;
    void* m_CompressorStream;
    dynamic_array<uint8_t> m_InputBuffer;
    dynamic_array<uint8_t> m_OutputBuffer;
    ArchiveStorageHeader::StorageBlock m_CurrentBlock;
    bool m_BlockOpen;
    bool m_MetadataFirst;
};

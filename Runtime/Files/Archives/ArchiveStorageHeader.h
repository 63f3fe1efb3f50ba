// The records of the archive container and the functions that read and write them.
//
// A container packs named files ("nodes") into consecutive storage blocks, each stored
// raw or compressed. Four forms exist: "VezodFS" (header, metadata block, block data),
// "VezodArchive" (version 5, metadata reached through an absolute offset), and the
// legacy streamed web files "VezodWeb" (one LZMA stream) and "VezodRaw" (stored raw).
// Every multi-byte integer is big-endian except the content hash; strings end with
// one NUL; nothing is padded or aligned.
//
// The functions read from and write to an open FileAccessor at its current position
// and leave it after the part. Reads answer 0 (success), 1 (a read came back short:
// the bytes are not all there) or -1 (not a supported form, or corrupt). Nothing read
// is trusted: a count whose records cannot fit in the bytes that remain answers 1
// before anything is allocated for it.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/Hash128.h"

class FileAccessor;

namespace ArchiveStorageHeader
{
extern const char* const kSignature;         // "VezodFS"
extern const char* const kSignatureArchive;  // "VezodArchive"
extern const char* const kSignatureWeb;      // "VezodWeb"
extern const char* const kSignatureRaw;      // "VezodRaw"

enum HeaderFlags : uint32_t
{
    // CompressionType of the metadata block.
    kMetadataCompressionMask = 0x3F,
    // The directory follows the blocks info inside the metadata block.
    kMetadataHasDirectory = 0x40,
    // The metadata block is the last part of the container.
    kMetadataAtEnd = 0x80,
};

enum StorageBlockFlags : uint16_t
{
    kBlockCompressionMask = 0x3F,
    // One continuous stream that decodes front to back only; without it the block is
    // a chunk decoded in one piece.
    kBlockStreamed = 0x40,
};

enum NodeFlags : uint32_t
{
    kNodeDirectory = 1,
};

struct Header
{
    std::string signature = "VezodFS";
    uint32_t version = 6;
    std::string engineVersion = "5.x.x";
    std::string engineRevision = "5.2.0v3";
    // Total size of the container; 0 = unknown.
    uint64_t size = 0;
    // For "VezodArchive" and the legacy forms both hold the data offset.
    uint32_t compressedBlocksInfoSize = 0;
    uint32_t uncompressedBlocksInfoSize = 0;
    uint32_t flags = 0;
};

struct StorageBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;
};

struct BlocksInfo
{
    // The writer's SpookyHash of every uncompressed block byte, each 64-bit half
    // little-endian. Kept as stored, never checked: containers from other writers
    // carry other values here.
    Hash128 hash;
    dynamic_array<StorageBlock> blocks{kMemFile};
};

struct Node
{
    // The node's bytes in the uncompressed data space.
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    // Relative, "/" as separator.
    std::string path;
};

struct DirectoryInfo
{
    dynamic_array<Node> nodes{kMemFile};
};

// Reads a NUL-terminated string and answers whether it is one of the four signatures.
bool IsArchiveFile(FileAccessor& accessor);
int ReadHeaderSignature(FileAccessor& accessor, Header& header);
bool CanReadAll(const Header& header);
int ReadAll(FileAccessor& accessor, Header& header, BlocksInfo& blocksInfo, DirectoryInfo& directoryInfo);
bool CanReadHeaderAndBlocksInfo(const Header& header);
// The legacy header after the signature, and its one block.
int ReadHeaderAndBlocksInfo(FileAccessor& accessor, Header& header, BlocksInfo& blocksInfo);
// The "VezodFS" header after the signature.
int ReadHeader(FileAccessor& accessor, Header& header);
bool WriteHeader(FileAccessor& accessor, const Header& header);
int ReadBlocksInfo(FileAccessor& accessor, const Header& header, BlocksInfo& blocksInfo);
bool WriteBlocksInfo(FileAccessor& accessor, const BlocksInfo& blocksInfo);
int ReadDirectoryInfo(FileAccessor& accessor, const Header& header, DirectoryInfo& directoryInfo);
bool WriteDirectoryInfo(FileAccessor& accessor, const DirectoryInfo& directoryInfo);

uint64_t GetHeaderSize(const Header& header);
uint64_t GetBlocksInfoSize(const BlocksInfo& blocksInfo);
uint64_t GetDirectoryInfoSize(const DirectoryInfo& directoryInfo);
// All ones when the metadata sits at the end of a container of unknown size.
uint64_t GetBlocksInfoOffset(const Header& header);
uint64_t GetDataOffset(const Header& header);
uint64_t GetSizeRequiredToParseHeaderAndBlocksInfo(const Header& header);

bool IsLegacyForm(const Header& header);
}

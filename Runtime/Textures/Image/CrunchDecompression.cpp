/*
 * Unpacks every requested mip level of every face of crunched data into one zeroed buffer that
 * passes to the caller. DecompressCrunch reads the data's header, checks it against the caller's
 * dimensions and settles the block format, and only then sizes the buffer, because the size
 * depends on that format. Levels are unpacked from 0 upwards, with a running offset that is the
 * same within each face. Failures go through Fail, which logs, ends the context and frees the
 * buffer, so a null result leaves nothing to release.
 */
#include "Runtime/Textures/Image/CrunchDecompression.h"

#include <cstring>

#include "External/Crunch/CrunchKit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

namespace
{
const char* const kInfoMessage = "Failed getting crunch texture info.";
const char* const kLevelMessage = "Failed unpacking crunch mip level.";
const char* const kEndMessage = "Failed crunch end.";

TextureFormat UnpackedFormat(uint32_t crunchFormat, TextureFormat callerFormat)
{
    switch (crunchFormat)
    {
        case crnd::cCRNFmtDXT1: return kTexFormatDXT1;
        case crnd::cCRNFmtDXT3: return kTexFormatDXT3;
        case crnd::cCRNFmtDXT5: return kTexFormatDXT5;
        default: return callerFormat;
    }
}

// The data's own levels must fit the caller's block grid: the kit would write
// the data's blocks at the caller's pitch, so a larger level would run past
// the caller's rows.
bool HeaderFitsCaller(const crnd::crn_texture_info& info, int levelCount, int width, int height, int faceCount)
{
    if (static_cast<int>(info.m_faces) != faceCount)
        return false;
    const int levels = levelCount < static_cast<int>(info.m_levels) ? levelCount : static_cast<int>(info.m_levels);
    for (int level = 0; level < levels; ++level)
    {
        const int dataWidth = MipExtent(static_cast<int>(info.m_width), level), dataHeight = MipExtent(static_cast<int>(info.m_height), level);
        // Compared in blocks, not texels: a data level 5 wide fills 2 blocks and fits a caller's
        // level 8 wide, while one 9 wide needs 3 and is refused.
        if ((dataWidth + 3) / 4 > (MipExtent(width, level) + 3) / 4 || (dataHeight + 3) / 4 > (MipExtent(height, level) + 3) / 4)
            return false;
    }
    return true;
}

// Takes null for whatever is not there to release, so it serves each stage of the unpacking.
uint8_t* Fail(const char* message, crnd::crnd_unpack_context context, uint8_t* buffer)
{
    ErrorString(message);
    if (context != nullptr)
        crnd::crnd_unpack_end(context);
    if (buffer != nullptr)
        VEZOD_FREE(kMemTempAlloc, buffer);
    return nullptr;
}
}  // namespace

uint8_t* DecompressCrunch(const void* data, uint32_t& size, TextureFormat& format, int levelCount, int width, int height, int faceCount)
{
    // 1. The context and the information record.
    crnd::crnd_unpack_context context = crnd::crnd_unpack_begin(data, size);
    crnd::crn_texture_info info;
    // The kit checks this field in the query, so it must be set first.
    info.m_struct_size = sizeof(info);
    // The query comes first, since the header test reads fields that it fills in.
    if (!crnd::crnd_get_texture_info(data, size, &info) || levelCount < 1 || width < 1 || height < 1 || faceCount < 1 ||
        faceCount > static_cast<int>(crnd::kMaxFaces) || !HeaderFitsCaller(info, levelCount, width, height, faceCount))
        return Fail(kInfoMessage, context, nullptr);

    // 2. The format the blocks are.
    format = UnpackedFormat(info.m_format, format);

    // 3. One buffer for every face; zeroed, so bytes the data does not cover
    // are never left uninitialised.
    const int64_t faceSize = CalculateImageMipMapSize(width, height, format);
    // Multiplied in 64 bits, because size holds only 32: six faces of 1 GiB would otherwise wrap.
    const uint64_t total = static_cast<uint64_t>(faceSize) * static_cast<uint64_t>(faceCount);
    if (faceSize <= 0 || faceSize >= INT32_MAX || total > UINT32_MAX)
        return Fail(kLevelMessage, context, nullptr);
    uint8_t* buffer = static_cast<uint8_t*>(malloc_internal(static_cast<size_t>(total), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                                            __FILE__, __LINE__));
    if (buffer == nullptr)
        return Fail(kLevelMessage, context, nullptr);
    std::memset(buffer, 0, static_cast<size_t>(total));
    // The input length is overwritten here; the remaining steps need only the context.
    size = static_cast<uint32_t>(total);

    // 4. Every level of every face; each destination bounded by its level.
    const uint32_t bytesPerBlock = crnd::crnd_get_bytes_per_dxt_block(info.m_format);
    int64_t levelOffset = 0;
    for (int level = 0; level < levelCount; ++level)
    {
        const int levelWidth = MipExtent(width, level), levelHeight = MipExtent(height, level);
        const int64_t levelBytes = CalculateImageSize(levelWidth, levelHeight, format);
        // Checked before the unpack call, so a level that would end past its face is not written.
        if (level >= static_cast<int>(crnd::kMaxLevels) || levelOffset + levelBytes > faceSize)
            return Fail(kLevelMessage, context, buffer);
        void* faces[crnd::kMaxFaces] = {};
        for (int face = 0; face < faceCount; ++face)
            faces[face] = buffer + face * faceSize + levelOffset;
        // Bytes from one row of blocks to the next: a level 10 wide spans 3 blocks, so 24 bytes at
        // 8 bytes a block.
        const uint32_t rowPitch = bytesPerBlock * static_cast<uint32_t>((levelWidth + 3) / 4);
        if (!crnd::crnd_unpack_level(context, faces, static_cast<uint32_t>(levelBytes), rowPitch, static_cast<uint32_t>(level)))
            return Fail(kLevelMessage, context, buffer);
        levelOffset += levelBytes;
    }

    // 5. The end of the context.
    if (!crnd::crnd_unpack_end(context))
        return Fail(kEndMessage, nullptr, buffer);
    return buffer;
}

/*
 * Packs DXT block data into a small container, checks such a container and copies its levels out
 * again. Packing, querying and unpacking share the same consistency test and level arithmetic, so
 * sizes computed on one side hold on the other. Beginning an unpack parses the record once and
 * notes where each level starts; the context then copies straight from the caller's bytes, which
 * it does not own, until it is ended.
 */
#include "External/Crunch/CrunchKit.h"

#include <cstring>
#include <new>

namespace crnd
{
namespace
{
// Bits per pixel of the formats 0 to 10.
const uint32_t kBitsPerPixel[cCRNFmtTotal] = {4, 8, 8, 8, 8, 8, 8, 8, 8, 4, 4};
const uint32_t kMaxSide = 16384;

// Assembles the word from single bytes, so neither the host's byte order nor the alignment of the
// data matters.
uint32_t ReadWord(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
           static_cast<uint32_t>(bytes[3]) << 24;
}

void AppendWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t LevelExtent(uint32_t extent, uint32_t level)
{
    // The short side of a long texture shifts down to 0 before the long one does, and the clamp
    // keeps it at one texel: 16 x 2 at level 3 gives 2 x 1.
    const uint32_t shifted = extent >> level;
    return shifted > 0 ? shifted : 1;
}

uint32_t Blocks(uint32_t extent)
{
    // Rounds up to whole blocks: 10 texels take 3 blocks, 2 texels take 1.
    return (extent + 3) / 4;
}

// Bytes of one face's level; sides are at most 16384, so this fits easily.
uint64_t LevelBytes(const crn_texture_info& info, uint32_t level)
{
    return static_cast<uint64_t>(Blocks(LevelExtent(info.m_width, level))) * Blocks(LevelExtent(info.m_height, level)) * info.m_bytes_per_block;
}

bool IsConsistent(const crn_texture_info& info)
{
    // Later code relies on these limits: at most 16 levels keeps the shifts and the offset table
    // in range, and sides of at least 1 give every level at least one block.
    return info.m_struct_size == sizeof(crn_texture_info) && info.m_userdata0 == kContainerSignature && info.m_userdata1 == kContainerVersion &&
           info.m_format < cCRNFmtTotal && info.m_bytes_per_block == crnd_get_bytes_per_dxt_block(info.m_format) && info.m_width >= 1 &&
           info.m_width <= kMaxSide && info.m_height >= 1 && info.m_height <= kMaxSide && info.m_levels >= 1 && info.m_levels <= kMaxLevels &&
           info.m_faces >= 1 && info.m_faces <= kMaxFaces;
}

uint64_t ContainerBytes(const crn_texture_info& info)
{
    // For 8 x 8 DXT1 with 2 levels and 6 faces this gives 40 + 32 x 6 + 8 x 6 = 280 bytes.
    uint64_t bytes = sizeof(crn_texture_info);
    for (uint32_t level = 0; level < info.m_levels; ++level)
        bytes += LevelBytes(info, level) * info.m_faces;
    return bytes;
}

// The record of a valid container, or false.
bool ReadHeader(const void* data, uint32_t size, crn_texture_info& info)
{
    if (data == nullptr || size < sizeof(crn_texture_info))
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The ten fields are filled as one run of words, so their declared order is the container's
    // layout.
    uint32_t* fields = &info.m_struct_size;
    for (size_t i = 0; i < sizeof(crn_texture_info) / 4; ++i)
        fields[i] = ReadWord(bytes + 4 * i);
    // The consistency test has to come first, since the size is computed by looping over the level
    // count. Bytes beyond the needed total are accepted.
    return IsConsistent(info) && ContainerBytes(info) <= size;
}
}  // namespace

class crn_unpacker
{
public:
    crn_unpacker(const uint8_t* data, const crn_texture_info& info) : m_Data(data), m_Info(info), m_Valid(true)
    {
        uint64_t offset = sizeof(crn_texture_info);
        for (uint32_t level = 0; level < m_Info.m_levels; ++level)
        {
            // In the 280-byte example level 0 starts at 40 and level 1 at 40 + 192 = 232.
            m_LevelOffsets[level] = offset;
            offset += LevelBytes(m_Info, level) * m_Info.m_faces;
        }
    }

    bool is_valid() const { return m_Valid; }
    void invalidate() { m_Valid = false; }

    bool unpack_level(void* const* faces, uint32_t faceBytes, uint32_t rowPitch, uint32_t level) const
    {
        if (!m_Valid || faces == nullptr || level >= kMaxLevels || level >= m_Info.m_levels)
            return false;
        const uint32_t blocksAcross = Blocks(LevelExtent(m_Info.m_width, level));
        const uint32_t blocksDown = Blocks(LevelExtent(m_Info.m_height, level));
        const uint64_t rowBytes = static_cast<uint64_t>(blocksAcross) * m_Info.m_bytes_per_block;
        // The last row needs only its own bytes, not a whole pitch.
        const uint64_t needed = static_cast<uint64_t>(rowPitch) * (blocksDown - 1) + rowBytes;
        // With 3 block rows of 48 bytes and a pitch of 64, needed is 64 x 2 + 48 = 176.
        if (rowPitch < rowBytes || needed > faceBytes)
            return false;
        // All pointers are checked before the first copy, so a null among the later faces leaves
        // the earlier ones unwritten.
        for (uint32_t face = 0; face < m_Info.m_faces; ++face)
        {
            if (faces[face] == nullptr)
                return false;
        }
        // The faces of a level lie back to back without padding, so source simply runs on while
        // the destination steps by the pitch.
        const uint8_t* source = m_Data + m_LevelOffsets[level];
        for (uint32_t face = 0; face < m_Info.m_faces; ++face)
        {
            uint8_t* destination = static_cast<uint8_t*>(faces[face]);
            for (uint32_t row = 0; row < blocksDown; ++row)
            {
                std::memcpy(destination + static_cast<size_t>(row) * rowPitch, source, static_cast<size_t>(rowBytes));
                source += rowBytes;
            }
        }
        return true;
    }

private:
    const uint8_t* m_Data;
    crn_texture_info m_Info;
    uint64_t m_LevelOffsets[kMaxLevels] = {};
    bool m_Valid;
};

uint32_t crnd_get_bytes_per_dxt_block(uint32_t format)
{
    // A block has 16 texels, and bits x 16 / 8 is bits x 2: 4 bits give 8 bytes.
    return format < cCRNFmtTotal ? kBitsPerPixel[format] * 2 : 0;
}

crnd_unpack_context crnd_unpack_begin(const void* data, uint32_t size)
{
    crn_texture_info info;
    if (!ReadHeader(data, size, info))
        return nullptr;
    // A failed allocation also gives null, which the caller cannot tell from bad data.
    return new (std::nothrow) crn_unpacker(static_cast<const uint8_t*>(data), info);
}

bool crnd_get_texture_info(const void* data, uint32_t size, crn_texture_info* info)
{
    if (info == nullptr || info->m_struct_size != sizeof(crn_texture_info))
        return false;
    // Parsing into a local keeps the caller's record unchanged when the data is rejected.
    crn_texture_info read;
    if (!ReadHeader(data, size, read))
        return false;
    *info = read;
    return true;
}

bool crnd_unpack_level(crnd_unpack_context context, void* const* faces, uint32_t faceBytes, uint32_t rowPitch, uint32_t level)
{
    return context != nullptr && context->unpack_level(faces, faceBytes, rowPitch, level);
}

bool crnd_unpack_end(crnd_unpack_context context)
{
    if (context == nullptr)
        return false;
    const bool valid = context->is_valid();
    context->invalidate();
    delete context;
    return valid;
}

bool crnd_pack_container(uint32_t format, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces, const uint8_t* blocks, size_t size,
                         std::vector<uint8_t>& container)
{
    // Cleared before any check, so a refusal leaves it empty; blocks must therefore not point into
    // this vector.
    container.clear();
    crn_texture_info info = {sizeof(crn_texture_info), width, height, levels, faces, crnd_get_bytes_per_dxt_block(format),
                             kContainerSignature, kContainerVersion, format, 0};
    if (!IsConsistent(info))
        return false;
    // The input is face-major; the container level-major.
    uint64_t faceBytes = 0;
    for (uint32_t level = 0; level < levels; ++level)
        faceBytes += LevelBytes(info, level);
    if (blocks == nullptr || faceBytes * faces > size)
        return false;
    container.reserve(static_cast<size_t>(ContainerBytes(info)));
    for (size_t i = 0; i < sizeof(crn_texture_info) / 4; ++i)
        AppendWord(container, (&info.m_struct_size)[i]);
    uint64_t levelOffset = 0;
    for (uint32_t level = 0; level < levels; ++level)
    {
        const uint64_t bytes = LevelBytes(info, level);
        for (uint32_t face = 0; face < faces; ++face)
        {
            // For 8 x 8 DXT1 with 2 levels a face takes 40 bytes, so level 1 of face 2 starts at 2
            // x 40 + 32 = 112.
            const uint8_t* start = blocks + face * faceBytes + levelOffset;
            container.insert(container.end(), start, start + bytes);
        }
        levelOffset += bytes;
    }
    return true;
}
}  // namespace crnd

// Our layer for the crunch decompressor's calls ("crnd"), over a container of
// our own: the kit that produces real crunched data is not available here, so
// crunched textures are stored as this container, which the texture code
// unpacks through exactly the calls it would make of the kit.
//
// The container (little-endian throughout):
//   - the 40-byte texture information record below, its size field 40 and
//     its first user word the signature kContainerSignature;
//   - for each level from 0, for each face from 0, that level's DXT blocks,
//     block rows one after another, (max(1, width >> level) + 3) / 4 blocks
//     across and as many rows down as the height gives, nothing between.
// Anything else (real crunched data included) is not valid data for this
// layer: beginning an unpack gives no context and the information cannot be
// read.
//
// Unlike the kit, every unpacking call takes the size of each destination and
// writes only inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace crnd
{
// The kit's formats. Only the first three are DXT formats the texture code
// uploads; the others are valid in a container and keep their block sizes.
enum crn_format : uint32_t
{
    cCRNFmtDXT1 = 0,
    cCRNFmtDXT3 = 1,
    cCRNFmtDXT5 = 2,
    cCRNFmtDXT5_CCxY = 3,
    cCRNFmtDXT5_xGxR = 4,
    cCRNFmtDXT5_xGBR = 5,
    cCRNFmtDXT5_AGBR = 6,
    cCRNFmtDXN_XY = 7,
    cCRNFmtDXN_YX = 8,
    cCRNFmtDXT5A = 9,
    cCRNFmtETC1 = 10,
    cCRNFmtTotal = 11
};

constexpr uint32_t kMaxLevels = 16;
constexpr uint32_t kMaxFaces = 6;
// "VZCR" read as a little-endian word.
constexpr uint32_t kContainerSignature = 0x52435A56u;
constexpr uint32_t kContainerVersion = 1;

// The texture information record: 40 bytes of fixed-width fields. The caller
// sets m_struct_size to 40 before asking for it.
struct crn_texture_info
{
    uint32_t m_struct_size;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_levels;
    uint32_t m_faces;
    uint32_t m_bytes_per_block;
    uint32_t m_userdata0;   // kContainerSignature
    uint32_t m_userdata1;   // kContainerVersion
    uint32_t m_format;      // crn_format
    uint32_t m_reserved;    // 0
};
static_assert(sizeof(crn_texture_info) == 40, "the record is the kit's 40 bytes");

// Bytes of one 4 x 4 block of a format (bits per pixel times 2); 0 for a value
// that is no format.
uint32_t crnd_get_bytes_per_dxt_block(uint32_t format);

class crn_unpacker;
typedef crn_unpacker* crnd_unpack_context;

// A context over the data, or null when the data is not a valid container (a
// bad record, sizes out of range, or fewer bytes than its levels need). The
// context reads the caller's bytes, which must outlive it.
crnd_unpack_context crnd_unpack_begin(const void* data, uint32_t size);
// Fills the record from the data's header; false when the data is not a valid
// container or the record's size field is not 40.
bool crnd_get_texture_info(const void* data, uint32_t size, crn_texture_info* info);
// Writes level `level` of every face of the container into faces[0 .. faces-1]
// (the container's face count): block rows rowPitch bytes apart, each
// destination faceBytes long. False, writing nothing, for a null or ended
// context, a level the container lacks or above 15, a row pitch shorter than
// the level's block row, or a destination too small for the level's rows.
bool crnd_unpack_level(crnd_unpack_context context, void* const* faces, uint32_t faceBytes, uint32_t rowPitch, uint32_t level);
// Releases the context; false for a null one.
bool crnd_unpack_end(crnd_unpack_context context);

// Writes a container. The blocks come as the texture code unpacks them: face
// after face, each face its levels from 0, each level tightly packed. False
// (the output left empty) for a format that is none, sizes of 0 or above
// 16384, more than 16 levels or 6 faces, or fewer bytes than the levels need.
bool crnd_pack_container(uint32_t format, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces, const uint8_t* blocks, size_t size,
                         std::vector<uint8_t>& container);
}  // namespace crnd

/*
 * Builds each face's mip chain in RGBA, compresses the wanted levels to DXT blocks and hands all
 * the blocks to the crunch container packer. Faces pass one by one through a single scratch
 * buffer, and their blocks gather in one array.
 */
#include "Tools/CrunchPack/CrunchWriter.h"

#include <cstring>

#include "External/Crunch/CrunchKit.h"
#include "Runtime/Textures/Image/DXTCompression.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Image/TextureFormat.h"

bool WriteCrunchedTexture(const uint8_t* rgba, size_t size, int width, int height, int levels, int faces, bool alpha, std::vector<uint8_t>& container)
{
    container.clear();
    // Also bounds the levels, so that no offset below runs past the full chain.
    if (rgba == nullptr || width < 1 || height < 1 || levels < 1 || faces < 1 || levels > CalculateMipMapCount3D(width, height, 1) ||
        size < static_cast<size_t>(width) * height * 4 * faces)
        return false;
    const TextureFormat format = alpha ? kTexFormatDXT5 : kTexFormatDXT1;
    // Face-major blocks, as the unpacker lays them out.
    std::vector<uint8_t> blocks;
    // Sized for the whole chain whatever levels says, since CreateMipMap gets no level count.
    std::vector<uint8_t> chain(static_cast<size_t>(CalculateImageMipMapSize(width, height, kTexFormatRGBA32)));
    for (int face = 0; face < faces; ++face)
    {
        std::memcpy(chain.data(), rgba + static_cast<size_t>(face) * width * height * 4, static_cast<size_t>(width) * height * 4);
        // Needs level 0 in place, so it follows the copy; the lower levels of the face before are
        // replaced.
        CreateMipMap(chain.data(), width, height, 1, kTexFormatRGBA32);
        for (int level = 0; level < levels; ++level)
        {
            const int levelWidth = MipExtent(width, level), levelHeight = MipExtent(height, level);
            std::vector<uint8_t> levelBlocks(static_cast<size_t>(CalculateImageSize(levelWidth, levelHeight, format)));
            FastCompressImage(levelWidth, levelHeight, chain.data() + CalculateMipMapOffset(width, height, kTexFormatRGBA32, level), levelBlocks.data(),
                              alpha, false);
            // An 8 x 8 DXT1 face with four levels adds 32 + 8 + 8 + 8 bytes.
            blocks.insert(blocks.end(), levelBlocks.begin(), levelBlocks.end());
        }
    }
    return crnd::crnd_pack_container(alpha ? crnd::cCRNFmtDXT5 : crnd::cCRNFmtDXT1, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                     static_cast<uint32_t>(levels), static_cast<uint32_t>(faces), blocks.data(), blocks.size(), container);
}

// The implementations of stb_image_resize and stb_dxt, from the system's stb
// headers. Debian's precompiled stb library allocates with malloc; compiling the
// kits here lets the resizer's working memory come from the temporary-allocation
// label like every other scratch buffer of the image code. Compiled alone (not
// batched), so that the kits' macros and static functions stay in this file.
#include "Runtime/Textures/Image/StbImageKits.h"

#include "Runtime/Core/Utilities/StbAllocation.h"
#include "Runtime/Textures/Image/ColorEncodings.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STBIR_MALLOC(size, context) stbAllocImpl((size), (context))
#define STBIR_FREE(pointer, context) stbFreeImpl((pointer), (context))
#include <stb/stb_image_resize.h>
#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

bool StbResizeImage(const void* source, int sourceWidth, int sourceHeight, int sourceRowBytes, void* destination, int destinationWidth,
                    int destinationHeight, int destinationRowBytes, bool isFloat, int channels, int alphaChannel, bool srgb)
{
    StbAllocationContext allocation = {&StbAlloc, &StbFree, nullptr};
    const stbir_filter horizontal = destinationWidth < sourceWidth ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    const stbir_filter vertical = destinationHeight < sourceHeight ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    return stbir_resize(source, sourceWidth, sourceHeight, sourceRowBytes, destination, destinationWidth, destinationHeight, destinationRowBytes,
                        isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, channels, alphaChannel, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal,
                        vertical, srgb ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, &allocation) != 0;
}

namespace
{
    // Versions of the compressor that build lookup tables do so on their first
    // block, without a lock: one block compressed before any other makes the
    // tables complete before two threads can meet them.
    bool WarmUpDXTCompressor()
    {
        unsigned char block[64] = {};
        unsigned char out[16];
        stb_compress_dxt_block(out, block, 1, STB_DXT_NORMAL);
        return true;
    }
}

void StbCompressDXTBlock(uint8_t* destination, const uint8_t* rgbaBlock, bool alpha, bool dither)
{
    static const bool warmedUp = WarmUpDXTCompressor();
    (void)warmedUp;
    stb_compress_dxt_block(destination, rgbaBlock, alpha ? 1 : 0, dither ? STB_DXT_DITHER : STB_DXT_NORMAL);
}

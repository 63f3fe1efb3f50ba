/*
 * Encodes images as PNG or JPEG and hands the bytes to a write function, a growing array in the
 * image-level calls. Those calls pass through EncodeConverted, which brings the pixels into a
 * layout the encoder takes and then calls the buffer-level function that drives the library. Rows
 * are sent last to first, so the bottom row in memory becomes the last row of the picture only if
 * it is stored first. Library errors end as a false return, by which time some output may already
 * have been written; the image-level calls then cut the array back to its earlier length.
 */
#include "Runtime/Textures/ImageFiles/ImageFileEncoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/ImageFiles/JpegErrors.h"

// The functions that arm a jump buffer keep only plain data in their frames,
// set before the buffer is armed: the conversions to the encoders' formats (an
// Image with a destructor) happen in their callers.

void WriteToBufferFunc(void* user, const uint8_t* bytes, size_t count)
{
    // Appends, growing by at least half so that many small writes stay cheap. With 4000 of 4096
    // bytes used, 200 more reserve 6144; 5000 more need 9000, which exceeds 6144 and is reserved
    // exactly.
    dynamic_array<uint8_t>& buffer = *static_cast<dynamic_array<uint8_t>*>(user);
    const size_t size = buffer.size();
    if (size + count > buffer.capacity())
    {
        const size_t grown = buffer.capacity() + buffer.capacity() / 2;
        buffer.reserve(size + count > grown ? size + count : grown);
    }
    buffer.resize_uninitialized(size + count);
    // The address is taken after the resize, since growing may have moved the array.
    std::memcpy(buffer.data() + size, bytes, count);
}

// ---- PNG ----

namespace
{
struct PngWriteContext
{
    void* user;
    ImageWriteFunc write;
};

void PngEncodeError(png_structp png, png_const_charp message)
{
    char line[256];
    std::snprintf(line, sizeof(line), "PNG: %s", message != nullptr ? message : "error");
    DebugStringToFile(line, 0, __FILE__, __LINE__, kError);
    // Returning would break libpng's contract for error handlers; the jump leads to the setjmp in
    // ConvertBufferToPNGBuffer.
    png_longjmp(png, 1);
}

void PngEncodeWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    PngWriteContext* context = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    // Nothing is reported back to the library, so a write function has to keep track of its own
    // failures.
    context->write(context->user, data, length);
}

// Has to exist although it does nothing: given a null flush function, libpng falls back to its
// stdio one, which would take the context for a FILE.
void PngFlush(png_structp) {}

// The format the encoders take, or the format to convert to first.
TextureFormat PngFormatFor(TextureFormat format)
{
    return HasAlphaTextureFormat(format) ? kTexFormatRGBA32 : kTexFormatRGB24;
}

// Calls encode with pixels in the wanted format, converting only when they differ. The converted
// image lives in this frame, below which the library jumps start and land, so its destructor runs
// on success and on failure alike. Empty images are refused without calling encode.
template<class Encode>
bool EncodeConverted(const ImageReference& image, TextureFormat wanted, Encode encode)
{
    if (image.GetImageData() == nullptr || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    if (image.GetFormat() == wanted)
        return encode(image);
    Image converted(image.GetWidth(), image.GetHeight(), wanted);
    if (converted.GetImageData() == nullptr)
        return false;
    // Both images have the same size, so the blit changes only the pixel format.
    converted.BlitImage(image, ImageReference::kBlitCopy);
    return encode(converted);
}
}  // namespace

// The pixels must be RGB 24 or RGBA 32: whatever is not RGB 24 is written as four bytes per pixel
// in RGBA order. On false, the write function may already have received part of a file.
bool ConvertBufferToPNGBuffer(const void* pixels, unsigned width, unsigned height, unsigned rowBytes, TextureFormat format, void* user,
                              ImageWriteFunc write)
{
    if (pixels == nullptr || width == 0 || height == 0 || write == nullptr)
        return false;
    PngWriteContext context = {user, write};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngEncodeError, &PngEncodeWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        // Also reached when only the info struct could not be created; the write struct is then
        // released alone.
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    // png and info are not changed after this point, so both can be read again after a jump.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &context, &PngWrite, &PngFlush);
    // Level 1 is zlib's fastest setting, at the price of larger files.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, format == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Starts at the last row and steps back: with 3 rows of 400 bytes the offsets are 800, 400 and
    // 0.
    const uint8_t* last = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(height - 1) * rowBytes;
    for (unsigned row = 0; row < height; ++row)
        png_write_row(png, const_cast<png_bytep>(last - static_cast<size_t>(row) * rowBytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<uint8_t>& buffer)
{
    // Growth from a capacity of 0 would reserve just the bytes of each first small write, so the
    // array starts with room for them.
    if (buffer.capacity() < 4096)
        buffer.reserve(4096);
    // Bytes already in the buffer are kept: the file is appended after them, and a failed encode
    // cuts back to this point.
    const size_t start = buffer.size();
    const bool encoded = EncodeConverted(image, PngFormatFor(image.GetFormat()), [&](const ImageReference& source) {
        return ConvertBufferToPNGBuffer(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), source.GetFormat(),
                                        &buffer, &WriteToBufferFunc);
    });
    if (!encoded)
        buffer.resize_uninitialized(start);
    return encoded && !buffer.empty();
}

bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The whole file is built in memory before the path is opened, so a failed encode neither
    // creates nor truncates a file.
    if (!ConvertImageToPNGBuffer(image, buffer))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(buffer.data(), 1, buffer.size(), file) == buffer.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// ---- JPEG ----

namespace
{
// One block less than 64 KB, as the output has always been handed on.
const size_t kJpegOutputBlock = 65535;

// The library is given only the manager and the callbacks cast it back, so manager must stay the
// first member.
struct JpegDestination
{
    jpeg_destination_mgr manager;
    JOCTET* buffer;
    size_t bufferSize;
    size_t finalCount;
    int* resultCount;
    void* user;
    ImageWriteFunc write;
    int overflows;
};

void InitDestination(j_compress_ptr info)
{
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = destination->bufferSize;
}

// The library calls this when the block is full and expects all of it to be taken, so bufferSize
// bytes go out whatever free_in_buffer says. Returning TRUE after resetting the pointers means the
// encoder never suspends.
boolean EmptyOutputBuffer(j_compress_ptr info)
{
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    if (destination->write != nullptr)
        destination->write(destination->user, destination->buffer, destination->bufferSize);
    else
        ++destination->overflows;
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = destination->bufferSize;
    return TRUE;
}

// Only measures the part of the last block in use and leaves writing it to EncodeJpeg. For 150000
// bytes of output, two blocks of 65535 have gone out by now and finalCount is 18930.
void TermDestination(j_compress_ptr info)
{
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    destination->finalCount = destination->bufferSize - destination->manager.free_in_buffer;
    if (destination->resultCount != nullptr)
        *destination->resultCount += static_cast<int>(destination->finalCount);
}

// Installs the memory destination; without a write function a full buffer has
// nowhere to go and is counted as an overflow.
JpegDestination* jpeg_memory_dest(j_compress_ptr info, JOCTET* buffer, size_t size, int* resultCount, void* user = nullptr,
                                  ImageWriteFunc write = nullptr)
{
    if (info->dest == nullptr)
        info->dest = static_cast<jpeg_destination_mgr*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegDestination)));
    JpegDestination* destination = reinterpret_cast<JpegDestination*>(info->dest);
    destination->manager.init_destination = &InitDestination;
    destination->manager.empty_output_buffer = &EmptyOutputBuffer;
    destination->manager.term_destination = &TermDestination;
    destination->buffer = buffer;
    destination->bufferSize = size;
    destination->finalCount = 0;
    destination->resultCount = resultCount;
    destination->user = user;
    destination->write = write;
    destination->overflows = 0;
    return destination;
}

// Expects RGB 24 pixels. Block, info and errors are the caller's and are freed there; this
// function releases only what the library allocated inside info.
bool EncodeJpeg(const void* pixels, unsigned width, unsigned height, unsigned rowBytes, int quality, void* user, ImageWriteFunc write,
                JOCTET* block, jpeg_compress_struct* info, JpegErrorRecord* errors)
{
    InstallJpegErrors(*errors);
    info->err = &errors->manager;
    // Armed before jpeg_create_compress, which can already fail. The caller hands info over
    // zeroed, so jpeg_destroy_compress then finds no memory manager and does nothing.
    if (setjmp(errors->jump))
    {
        jpeg_destroy_compress(info);
        return false;
    }
    jpeg_create_compress(info);
    int resultCount = 0;
    JpegDestination* destination = jpeg_memory_dest(info, block, kJpegOutputBlock, &resultCount, user, write);
    info->image_width = width;
    info->image_height = height;
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // Needs the input colour space set above, from which it derives the file's own colour space.
    jpeg_set_defaults(info);
    // FALSE lets quantization entries exceed 255 at low quality: quality 10 scales the standard
    // tables by 5, so an entry of 121 becomes 605 and is stored in 16 bits.
    jpeg_set_quality(info, quality, FALSE);
    jpeg_start_compress(info, TRUE);
    const uint8_t* last = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(height - 1) * rowBytes;
    // The library advances next_scanline by the one row passed, so the loop runs height times
    // unless an error jumps out.
    while (info->next_scanline < info->image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(last - static_cast<size_t>(info->next_scanline) * rowBytes);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    // resultCount holds only the last block's bytes, not the full blocks sent before; it is 0 when
    // the output ended exactly on a block boundary. The write must precede the destroy call, which
    // frees the destination holding finalCount.
    if (resultCount != 0)
        write(user, block, destination->finalCount);
    jpeg_destroy_compress(info);
    return true;
}
}  // namespace

bool ConvertBufferToJPGBuffer(const void* pixels, unsigned width, unsigned height, unsigned rowBytes, int quality, void* user, ImageWriteFunc write)
{
    if (pixels == nullptr || width == 0 || height == 0 || write == nullptr)
        return false;
    // Everything the encode needs lives outside the frame that arms the jump.
    JOCTET* block = static_cast<JOCTET*>(VEZOD_MALLOC_NULL(kMemTempAlloc, kJpegOutputBlock));
    jpeg_compress_struct* info = static_cast<jpeg_compress_struct*>(VEZOD_CALLOC(kMemTempAlloc, 1, sizeof(jpeg_compress_struct)));
    JpegErrorRecord* errors = static_cast<JpegErrorRecord*>(VEZOD_CALLOC(kMemTempAlloc, 1, sizeof(JpegErrorRecord)));
    // EncodeJpeg runs only if all three allocations succeeded. A library error jumps no further
    // than its frame, so the frees below run either way. A side above 65500, the library's limit,
    // comes back as false.
    const bool encoded = block != nullptr && info != nullptr && errors != nullptr &&
                         EncodeJpeg(pixels, width, height, rowBytes, quality, user, write, block, info, errors);
    if (block != nullptr)
        VEZOD_FREE(kMemTempAlloc, block);
    if (info != nullptr)
        VEZOD_FREE(kMemTempAlloc, info);
    if (errors != nullptr)
        VEZOD_FREE(kMemTempAlloc, errors);
    return encoded;
}

bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<uint8_t>& buffer, int quality)
{
    const size_t start = buffer.size();
    // JPEG stores no alpha, so other formats are converted to RGB 24 and lose theirs here.
    const bool encoded = EncodeConverted(image, kTexFormatRGB24, [&](const ImageReference& source) {
        return ConvertBufferToJPGBuffer(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), quality, &buffer,
                                        &WriteToBufferFunc);
    });
    if (!encoded)
        buffer.resize_uninitialized(start);
    return encoded && !buffer.empty();
}

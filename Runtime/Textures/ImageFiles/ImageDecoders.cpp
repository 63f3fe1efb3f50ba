/*
 * Turns PNG and JPEG data into rows of 8-bit pixels. SetData or SetReadFunc records the byte
 * source in m_Context and runs InitDecoder, which creates the library objects, reads the header
 * and sets the size. DecodePixels continues on those same objects and writes straight into the
 * caller's rows, so data must be set first and the rows sized from GetWidth and GetHeight in
 * between. A library error jumps to the setjmp of the stage in progress, which runs Cleanup and
 * SetError. A PNG that ends early is an error, while JPEG input that ends early is closed with an
 * end marker.
 */
#include "Runtime/Textures/ImageFiles/ImageDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/ImageFiles/JpegErrors.h"

// Every function below that arms a jump buffer keeps only plain data in its
// frame and in the frames the libraries jump across (the read and error
// callbacks): no destructor would run when the library jumps back.

// ---- ImageDecoder ----

void ImageDecoder::SetError()
{
    // Frees nothing, so the decoders run Cleanup before they come here.
    m_Error = true;
    m_Width = 0;
    m_Height = 0;
}

unsigned ImageDecoder::MemoryReadFunc(void* source, void* destination, unsigned count)
{
    MemorySource* memory = static_cast<MemorySource*>(source);
    // Near the end only the rest is delivered: with 10 bytes remaining, a request for 64 returns
    // 10 and the next one returns 0.
    const unsigned copied = count < memory->remaining ? count : memory->remaining;
    if (copied != 0)
    {
        std::memcpy(destination, memory->data, copied);
        memory->data += copied;
        memory->remaining -= copied;
    }
    return copied;
}

void ImageDecoder::SetData(const void* data, unsigned size)
{
    if (data == nullptr)
    {
        SetError();
        return;
    }
    m_Memory.data = static_cast<const uint8_t*>(data);
    m_Memory.remaining = size;
    // The context points into this object; that holds because decoders cannot be copied or moved.
    SetReadFunc(&m_Memory, &ImageDecoder::MemoryReadFunc);
}

void ImageDecoder::SetReadFunc(void* user, ReadFunc read)
{
    m_Context.user = user;
    m_Context.read = read;
    // Has to come last: InitDecoder pulls the header through m_Context at once.
    InitDecoder();
}

bool ImageDecoder::DecodePixels(uint8_t* destination, unsigned rowBytes, bool flip, TextureFormat format)
{
    // After an earlier error the destination is not touched. A decode that fails midway may
    // already have written some rows.
    if (!m_Error)
        DecodePixelsImpl(destination, rowBytes, flip, format);
    return !m_Error;
}

// ---- PNG ----

namespace
{
void PngError(png_structp png, png_const_charp message)
{
    char line[256];
    std::snprintf(line, sizeof(line), "PNG: %s", message != nullptr ? message : "error");
    DebugStringToFile(line, 0, __FILE__, __LINE__, kError);
    // libpng requires that its error handler does not return. The jump lands at the setjmp armed
    // last, in InitDecoder or in DecodePixelsImpl.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    ImageDecoder::UserContext* context = static_cast<ImageDecoder::UserContext*>(png_get_io_ptr(png));
    // One call must deliver the whole length: a short count is not retried but raised as an error.
    // Lengths above 32 bits are refused because a ReadFunc counts in unsigned.
    if (length > UINT32_MAX || context->read(context->user, data, static_cast<unsigned>(length)) < length)
        png_error(png, "Read Error");
}

png_structp AsPng(void* p)
{
    return static_cast<png_structp>(p);
}

png_infop AsInfo(void* p)
{
    return static_cast<png_infop>(p);
}
}  // namespace

PngDecoder::~PngDecoder()
{
    Cleanup();
}

// Works at any stage and more than once, since each pointer is tested and then cleared. The row
// table is a member so that it can still be found here after a jump out of DecodePixelsImpl.
void PngDecoder::Cleanup()
{
    FreeRows();
    if (m_Png != nullptr)
    {
        png_structp png = AsPng(m_Png);
        png_infop info = AsInfo(m_Info);
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::FreeRows()
{
    // Only the table of row pointers is freed; the rows themselves are the caller's memory.
    if (m_Rows != nullptr)
        VEZOD_FREE(kMemTempAlloc, m_Rows);
    m_Rows = nullptr;
}

void PngDecoder::InitDecoder()
{
    // The installed library's own version: the structures must match the header.
    m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &PngError, &PngWarning);
    if (m_Png != nullptr)
        m_Info = png_create_info_struct(AsPng(m_Png));
    if (m_Png == nullptr || m_Info == nullptr)
    {
        Cleanup();
        SetError();
        return;
    }
    // Library errors raised further down in this function come back here. The jump buffer is of no
    // use once this frame has returned, so DecodePixelsImpl arms it again.
    if (setjmp(png_jmpbuf(AsPng(m_Png))))
    {
        Cleanup();
        SetError();
        return;
    }
    // A small file may declare a huge picture: the header itself is refused.
    png_set_user_limits(AsPng(m_Png), kMaxSide, kMaxSide);
    png_set_read_fn(AsPng(m_Png), &m_Context, &PngRead);
    // Stops where the image data begins; DecodePixelsImpl reads on from there.
    png_read_info(AsPng(m_Png), AsInfo(m_Info));
    m_Width = static_cast<int>(png_get_image_width(AsPng(m_Png), AsInfo(m_Info)));
    m_Height = static_cast<int>(png_get_image_height(AsPng(m_Png), AsInfo(m_Info)));
}

void PngDecoder::DecodePixelsImpl(uint8_t* destination, unsigned rowBytes, bool flip, TextureFormat format)
{
    if (m_Error)
        return;
    png_structp png = AsPng(m_Png);
    png_infop info = AsInfo(m_Info);
    // A height of 0 also catches a decode requested before any data was set. The upper bound keeps
    // the table size within 32 bits where pointers take 4 bytes: 0x3FFFFFFF x 4 = 0xFFFFFFFC.
    if (destination == nullptr || m_Height <= 0 || m_Height > 0x3FFFFFFF ||
        (format != kTexFormatBGRA32 && format != kTexFormatARGB32 && format != kTexFormatRGBA32))
    {
        Cleanup();
        SetError();
        return;
    }
    // Allocated before the jump buffer is armed, so no local changes after it.
    m_Rows = static_cast<uint8_t**>(malloc_internal(sizeof(uint8_t*) * static_cast<size_t>(m_Height), 16, kMemTempAlloc,
                                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (m_Rows == nullptr)
    {
        Cleanup();
        SetError();
        return;
    }
    // The handler reads only members, which keep their values across the jump.
    if (setjmp(png_jmpbuf(png)))
    {
        Cleanup();
        SetError();
        return;
    }
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    // Looks at the colour type alone. A palette or RGB file with a transparency chunk counts as
    // having no alpha and gets a filler too, but the library adds filler only to rows still
    // without alpha once that chunk is expanded.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // 1. Four bytes per pixel in the requested order.
    if (format == kTexFormatBGRA32)
    {
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    else if (format == kTexFormatARGB32)
    {
        // Filler goes in front of the colours, and the swap moves alpha only in rows with a real
        // alpha channel, so both kinds of file end as alpha, red, green, blue.
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    else if (!hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // 2. to 5.
    png_set_strip_16(png);
    // The transform calls only register work; the library applies them in an order of its own
    // while the rows are read.
    png_set_packing(png);
    // Affects the chunks read from here on, the image data among them; those before it were read
    // in InitDecoder.
    if (!m_ComputeCrc)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // The exponent applied is 1 / (screen gamma x file gamma): a file gamma of 0.45455 gives 1 /
    // (2.0 x 0.45455) = 1.1, which darkens the midtones slightly. Without a file gamma the samples
    // stay as stored.
    double fileGamma = 0.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    // 6. One row pointer per row; the rows must fit the caller's.
    png_set_interlace_handling(png);
    // Must precede the size test, as only now does png_get_rowbytes count the transformed pixels.
    // A picture 100 pixels wide needs 400 bytes, so a rowBytes of 399 jumps to the handler above.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) > rowBytes)
        png_error(png, "the decoded rows are longer than the destination's");
    // With 4 rows and flip set, file row 0 goes to destination row 3 and file row 3 to row 0. The
    // size_t cast keeps the offset from being computed in 32 bits on 64-bit targets.
    for (int i = 0; i < m_Height; ++i)
        m_Rows[i] = destination + static_cast<size_t>(flip ? m_Height - 1 - i : i) * rowBytes;
    // 7. Every pass of every row, then the end of the file.
    png_read_image(png, m_Rows);
    // An error in the chunks after the image data still fails the decode, although the rows are
    // already written.
    png_read_end(png, info);
    FreeRows();
}

// ---- JPEG ----

namespace
{
const unsigned kJpegInputBlock = 65536;

// The library knows only the manager, and the callbacks cast its address back to the whole struct,
// so manager must stay the first member. The spare bytes hold the end marker after a nearly full
// block: 65535 bytes read become 65537.
struct JpegSource
{
    jpeg_source_mgr manager;
    ImageDecoder::UserContext* context;
    JOCTET buffer[kJpegInputBlock + 4];
};

// Never suspends: it returns TRUE with at least two bytes, even when the data is over. A count
// below 65536 is taken as the end, so a ReadFunc must fill each request completely until its data
// runs out.
boolean FillInputBuffer(j_decompress_ptr info)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    unsigned count = source->context->read(source->context->user, source->buffer, kJpegInputBlock);
    if (count < kJpegInputBlock)
    {
        // The library always finds an end, also in a truncated file.
        source->buffer[count++] = 0xFF;
        source->buffer[count++] = JPEG_EOI;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    return TRUE;
}

// Skips across blocks. With 1000 bytes buffered and 70000 to skip, the first round leaves 69000, a
// full refill leaves 3464, and the pointer then moves 3464 into the next block. At the end of the
// data the marker stays unread for the library to find.
void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    while (count > static_cast<long>(source->manager.bytes_in_buffer))
    {
        count -= static_cast<long>(source->manager.bytes_in_buffer);
        FillInputBuffer(info);
        // Only the inserted end marker came: the data is over.
        if (source->manager.bytes_in_buffer <= 2)
            return;
    }
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to prepare, as jpeg_user_src has already filled the first block; resetting the buffer
// here would lose it.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

void jpeg_user_src(j_decompress_ptr info, ImageDecoder::UserContext* context)
{
    // Memory from the permanent pool lives until jpeg_destroy_decompress, so Cleanup needs no
    // separate free for the source.
    if (info->src == nullptr)
        info->src = static_cast<jpeg_source_mgr*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegSource)));
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    source->context = context;
    source->manager.init_source = &InitSource;
    source->manager.fill_input_buffer = &FillInputBuffer;
    source->manager.skip_input_data = &SkipInputData;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &TermSource;
    FillInputBuffer(info);
}

// RGB and BGR come out as 3 bytes per pixel, the others as 4 with alpha 255. The JCS_EXT values
// are libjpeg-turbo extensions.
J_COLOR_SPACE JpegColorSpace(TextureFormat format, bool& known)
{
    known = true;
    switch (format)
    {
        case kTexFormatRGB24: return JCS_RGB;
        case kTexFormatBGR24: return JCS_EXT_BGR;
        case kTexFormatRGBA32: return JCS_EXT_RGBA;
        case kTexFormatBGRA32: return JCS_EXT_BGRA;
        case kTexFormatARGB32: return JCS_EXT_ARGB;
        default: known = false; return JCS_UNKNOWN;
    }
}
}  // namespace

JpegDecoder::~JpegDecoder()
{
    Cleanup();
}

void JpegDecoder::Cleanup()
{
    // The decompressor goes first because its err member points into the error record.
    if (m_Decompress != nullptr)
    {
        jpeg_destroy_decompress(static_cast<j_decompress_ptr>(m_Decompress));
        VEZOD_FREE(kMemTempAlloc, m_Decompress);
    }
    if (m_ErrorRecord != nullptr)
        VEZOD_FREE(kMemTempAlloc, m_ErrorRecord);
    m_Decompress = nullptr;
    m_ErrorRecord = nullptr;
}

void JpegDecoder::InitDecoder()
{
    m_Decompress = VEZOD_MALLOC_NULL(kMemTempAlloc, sizeof(jpeg_decompress_struct));
    m_ErrorRecord = VEZOD_MALLOC_NULL(kMemTempAlloc, sizeof(JpegErrorRecord));
    if (m_Decompress == nullptr || m_ErrorRecord == nullptr)
    {
        Cleanup();
        SetError();
        return;
    }
    std::memset(m_Decompress, 0, sizeof(jpeg_decompress_struct));
    std::memset(m_ErrorRecord, 0, sizeof(JpegErrorRecord));
    j_decompress_ptr info = static_cast<j_decompress_ptr>(m_Decompress);
    JpegErrorRecord* errors = static_cast<JpegErrorRecord*>(m_ErrorRecord);
    InstallJpegErrors(*errors);
    info->err = &errors->manager;
    // Armed before jpeg_create_decompress, which can already report an error.
    if (setjmp(errors->jump))
    {
        Cleanup();
        SetError();
        return;
    }
    // The order is fixed: creation sets up the pools that jpeg_user_src allocates from, and the
    // header is read through that source.
    jpeg_create_decompress(info);
    jpeg_user_src(info, &m_Context);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK || info->image_height == 0 || info->image_width > static_cast<unsigned>(PngDecoder::kMaxSide) ||
        info->image_height > static_cast<unsigned>(PngDecoder::kMaxSide))
    {
        Cleanup();
        SetError();
        return;
    }
    m_Width = static_cast<int>(info->image_width);
    m_Height = static_cast<int>(info->image_height);
}

void JpegDecoder::DecodePixelsImpl(uint8_t* destination, unsigned rowBytes, bool flip, TextureFormat format)
{
    if (m_Error)
        return;
    j_decompress_ptr info = static_cast<j_decompress_ptr>(m_Decompress);
    JpegErrorRecord* errors = static_cast<JpegErrorRecord*>(m_ErrorRecord);
    bool known = false;
    // The colour space has to be set after the header read, which picks a default, and before
    // jpeg_start_decompress, which fixes the output layout.
    const J_COLOR_SPACE space = JpegColorSpace(format, known);
    if (!known || destination == nullptr)
    {
        Cleanup();
        SetError();
        return;
    }
    // Set before the jump point: a local read after a longjmp back to it may
    // have lost its value.
    info->out_color_space = space;
    if (setjmp(errors->jump))
    {
        Cleanup();
        SetError();
        return;
    }
    // Output sizes are known only once decompression has started. A BGRA picture 100 pixels wide
    // needs 400 bytes per row; the product is taken in 64 bits. The height must match the one the
    // caller sized its rows from.
    if (!jpeg_start_decompress(info) || static_cast<uint64_t>(info->output_width) * info->output_components > rowBytes ||
        static_cast<int>(info->output_height) != m_Height)
    {
        Cleanup();
        SetError();
        return;
    }
    // Ends because the source never suspends: each call delivers its row and advances
    // output_scanline, or jumps out.
    while (info->output_scanline < info->output_height)
    {
        const unsigned line = info->output_scanline;
        JSAMPROW row = destination + static_cast<size_t>(flip ? info->output_height - 1 - line : line) * rowBytes;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    // A decoder decodes once.
    Cleanup();
}

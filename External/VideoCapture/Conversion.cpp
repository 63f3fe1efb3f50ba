// Frame conversion to BGRA: YUYV with the BT.601 video-range matrix in 8.8
// fixed point, MJPEG through libjpeg.
#include "External/VideoCapture/VideoCapture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace videocapture
{
namespace
{
inline uint8_t Clamp8(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : uint8_t(value);
}

inline void WritePixel(uint8_t* out, int luma, int d, int e)
{
    const int c = 298 * (luma - 16) + 128;
    out[0] = Clamp8((c + 516 * d) >> 8);
    out[1] = Clamp8((c - 100 * d - 208 * e) >> 8);
    out[2] = Clamp8((c + 409 * e) >> 8);
    out[3] = 255;
}

bool ConvertYUYV(const Frame& frame, uint8_t* destination, int width, int height, int rowBytes, bool bottomUp)
{
    const size_t rowNeed = size_t((frame.width + 1) / 2) * 4;
    if (frame.stride < 0 || size_t(frame.stride) < rowNeed)
        return false;
    const size_t need = size_t(frame.stride) * size_t(frame.height - 1) + rowNeed;
    if (frame.data == nullptr || frame.size < need)
        return false;
    const int rows = frame.height < height ? frame.height : height;
    const int columns = frame.width < width ? frame.width : width;
    for (int y = 0; y < rows; ++y)
    {
        const uint8_t* in = frame.data + size_t(y) * size_t(frame.stride);
        uint8_t* out = destination + size_t(bottomUp ? height - 1 - y : y) * size_t(rowBytes);
        for (int x = 0; x < columns; x += 2)
        {
            const uint8_t* pair = in + size_t(x / 2) * 4;
            const int d = int(pair[1]) - 128, e = int(pair[3]) - 128;
            WritePixel(out + size_t(x) * 4, pair[0], d, e);
            if (x + 1 < columns)
                WritePixel(out + size_t(x + 1) * 4, pair[2], d, e);
        }
    }
    return true;
}

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

bool ConvertMJPEG(const Frame& frame, uint8_t* destination, int width, int height, int rowBytes, bool bottomUp)
{
    if (frame.data == nullptr || frame.size < 4 || frame.size > 0x7FFFFFFF)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = IgnoreJpegMessage;
    // Declared before the jump point, so a decoding error frees it.
    std::vector<uint8_t> row;
    jpeg_create_decompress(&info);
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, frame.data, static_cast<unsigned long>(frame.size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > unsigned(kMaxFrameSide) || info.image_height > unsigned(kMaxFrameSide))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    row.resize(size_t(info.output_width) * 4);
    const int columns = int(info.output_width) < width ? int(info.output_width) : width;
    while (info.output_scanline < info.output_height)
    {
        const int y = int(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        if (y < height)
            std::memcpy(destination + size_t(bottomUp ? height - 1 - y : y) * size_t(rowBytes), row.data(), size_t(columns) * 4);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
}  // namespace

bool ConvertToBGRA(const Frame& frame, uint8_t* destination, int width, int height, int rowBytes, bool bottomUp)
{
    if (destination == nullptr || width <= 0 || height <= 0 || rowBytes < width * 4)
        return false;
    if (frame.width <= 0 || frame.height <= 0 || frame.width > kMaxFrameSide || frame.height > kMaxFrameSide)
        return false;
    if (frame.format == kPixelFormatYUYV)
        return ConvertYUYV(frame, destination, width, height, rowBytes, bottomUp);
    if (frame.format == kPixelFormatMJPEG)
        return ConvertMJPEG(frame, destination, width, height, rowBytes, bottomUp);
    return false;
}
}  // namespace videocapture

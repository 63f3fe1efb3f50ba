/*
 * Encodes and decodes small PNG and JPEG images in memory through libpng and libjpeg, and adds
 * helpers for running a command and moving bytes to and from disk. Images travel as byte vectors,
 * so what a writer returns can go straight to a decoder or to WriteFile. PNG writing and both
 * decoders report failure as an empty vector. The functions keep no state between calls, so they
 * can be used in any order.
 */
#include "Tests/Textures/Support/ImageFileFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <zlib.h>
#include <unistd.h>

namespace imagefixtures
{
namespace
{
// Write callback for libpng, which hands over a file in many pieces. The io pointer is the output
// vector that WritePng registers.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// Samples per pixel for a PNG colour type: 0 is grey, 2 is RGB, 3 is a single palette index, 4 is
// grey with alpha. RGBA, type 6, takes the default.
int ChannelsOf(int colorType)
{
    switch (colorType)
    {
        case 0: return 1;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        default: return 4;
    }
}

// Packs one row of samples at the bit depth (big-endian, as PNG stores them).
std::vector<uint8_t> PackRow(const PngSpec& spec, int row)
{
    const int channels = ChannelsOf(spec.colorType);
    const int count = spec.width * channels;
    // Rounds up to whole bytes: three 4-bit samples are 12 bits, and (12 + 7) / 8 gives 2. The
    // zero fill matters, because samples below 8 bits are OR-ed in.
    std::vector<uint8_t> bytes((static_cast<size_t>(count) * spec.bitDepth + 7) / 8, 0);
    for (int i = 0; i < count; ++i)
    {
        // Samples lie row after row without padding, so the spec must hold height * width *
        // channels of them.
        const uint16_t value = spec.samples[static_cast<size_t>(row) * count + i];
        if (spec.bitDepth == 16)
        {
            bytes[2 * i] = static_cast<uint8_t>(value >> 8);
            bytes[2 * i + 1] = static_cast<uint8_t>(value);
        }
        else if (spec.bitDepth == 8)
            bytes[i] = static_cast<uint8_t>(value);
        else
        {
            const int bit = i * spec.bitDepth;
            // The first sample goes into the highest bits. At depth 2, sample 1 starts at bit 2
            // and is shifted left by 8 - 2 - 2 = 4. A value must fit the depth, or it spills into
            // its neighbour's bits.
            bytes[bit / 8] |= static_cast<uint8_t>(value << (8 - spec.bitDepth - bit % 8));
        }
    }
    return bytes;
}

// The manager must stay the first member: libjpeg only knows a pointer to it, and JpegExit casts
// that pointer back to the whole struct.
struct JpegErrors
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default ends the process. Jumping back to
// the decoder turns a bad file into an ordinary failure.
void JpegExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}
}  // namespace

std::vector<uint8_t> WritePng(const PngSpec& spec)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(PackRow(spec, y));
    // These point into the buffers of rows, which must stay alive and unchanged until the image is
    // written.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    // A libpng error raised further down lands here. The bytes gathered so far are dropped, so a
    // caller never gets half a file.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendBytes, &NoFlush);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (spec.colorType == 3)
    {
        std::vector<png_color> colors;
        // Takes whole triples only: 7 palette bytes give 2 colours, and the last byte is ignored.
        for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
            colors.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    }
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
    // A gamma of 0 means that no gAMA chunk is written.
    if (spec.gamma != 0.0)
        png_set_gAMA(png, info, spec.gamma);
    // Writes out what was set on info, so the header, palette, transparency and gamma must all be
    // set before this.
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Builds a 45-byte PNG of signature, IHDR and IEND without pixel data, so a file can claim any
// size at no cost. The checksums are correct, so a reader gets as far as the dimensions.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height, int colorType, int bitDepth)
{
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        // The length counts the data alone, while the checksum further down covers the type and
        // the data.
        const uint32_t length = static_cast<uint32_t>(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(static_cast<uint8_t>(length >> shift));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        file.insert(file.end(), body.begin(), body.end());
        const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(static_cast<uint8_t>(crc >> shift));
    };
    std::vector<uint8_t> header;
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(value >> shift));
    // The three zeros are the compression, filter and interlace methods.
    header.insert(header.end(), {static_cast<uint8_t>(bitDepth), static_cast<uint8_t>(colorType), 0, 0, 0});
    chunk("IHDR", header);
    chunk("IEND", {});
    return file;
}

// Converts whatever kind of PNG it is given to 8-bit RGBA. On failure, width and height are left
// as they were.
std::vector<uint8_t> DecodePngRGBA(const std::vector<uint8_t>& file, int& width, int& height)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // libpng checks the version before reading, so the struct is zeroed and stamped first.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

std::vector<uint8_t> DecodeJpegRGB(const std::vector<uint8_t>& file, int& width, int& height)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    // Must follow jpeg_std_error, which fills in the whole manager and would overwrite the
    // handler.
    errors.manager.error_exit = &JpegExit;
    std::vector<uint8_t> pixels;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // Reading the header picks a default output space and starting the decompression fixes it, so
    // the choice can only be made between the two.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    pixels.resize(static_cast<size_t>(width) * height * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.data() + static_cast<size_t>(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

std::vector<uint8_t> WriteJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from null and 0 makes libjpeg allocate the buffer with malloc, hence the free at
    // the end.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set before, and the quality after,
    // since the defaults would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and size are final only once compression has finished, and they are copied before
    // the buffer is freed.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

bool ReadPngHeader(const std::vector<uint8_t>& file, int& width, int& height, int& colorType, int& bitDepth)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and a whole IHDR chunk 25, which makes 33. The chunk type is at
    // 12, after the length, and its data starts at 16.
    if (file.size() < 33 || std::memcmp(file.data(), kSignature, 8) != 0 || std::memcmp(file.data() + 12, "IHDR", 4) != 0)
        return false;
    auto word = [&](size_t at) { return static_cast<int>(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]); };
    width = word(16);
    height = word(20);
    bitDepth = file[24];
    colorType = file[25];
    return true;
}

// Returns the command's exit code, or -1 when the pipe could not be opened or the command did not
// exit normally. The text holds its error output as well.
int RunCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char chunk[512];
    std::string text;
    // Reads to the end before closing, so a command with much output is not stuck on a full pipe.
    while (size_t read = fread(chunk, 1, sizeof(chunk), pipe))
        text.append(chunk, read);
    const int status = pclose(pipe);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A path that could not be opened leaves the stream failed, so this answers false for that as
    // well as for a failed write.
    return static_cast<bool>(file);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ScratchFolder()
{
    const char* tmp = getenv("TMPDIR");
    // The process ID keeps test programs running side by side out of each other's files.
    std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/texture-tests-" + std::to_string(getpid());
    // On later calls the folder already exists and mkdir fails, which does no harm: the same path
    // is returned.
    mkdir(folder.c_str(), 0700);
    return folder;
}
}  // namespace imagefixtures

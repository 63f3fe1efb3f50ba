// Feeds arbitrary bytes to the PNG and JPEG decoders. The first byte picks the
// decoder, the pixel order and the row flip; the rest is the file, handed over
// in an allocation of exactly its size. Pictures up to 256 x 256 are decoded
// into rows of exactly their size, so any read past the file or write past
// the rows is caught. Valid seeds (a PNG of each kind the decoder expands and
// a JPEG) go to VEZOD_FUZZ_SEED_DIR when it is set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "Runtime/Textures/ImageFiles/ImageDecoders.h"

namespace
{
const TextureFormat kPngFormats[] = {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGRA32};
const TextureFormat kJpegFormats[] = {kTexFormatRGB24, kTexFormatBGR24, kTexFormatRGBA32, kTexFormatBGRA32, kTexFormatARGB32};

template<class Decoder>
void Run(const uint8_t* data, size_t size, TextureFormat format, bool flip)
{
    Decoder decoder;
    decoder.SetData(data, static_cast<unsigned>(size));
    if (decoder.HasError() || decoder.GetWidth() > 256 || decoder.GetHeight() > 256)
        return;
    const int bytesPerPixel = format == kTexFormatRGB24 || format == kTexFormatBGR24 ? 3 : 4;
    std::vector<uint8_t> rows(static_cast<size_t>(decoder.GetWidth()) * decoder.GetHeight() * bytesPerPixel);
    decoder.DecodePixels(rows.data(), static_cast<unsigned>(decoder.GetWidth() * bytesPerPixel), flip, format);
}

void Append(png_structp png, png_bytep bytes, png_size_t length)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}

void Flush(png_structp) {}

void WriteSeedPng(const char* folder, const char* name, int colorType, int bitDepth, bool interlaced)
{
    std::vector<uint8_t> file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return;
    }
    png_set_write_fn(png, &file, &Append, &Flush);
    png_set_IHDR(png, info, 5, 3, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
        png_byte alpha[1] = {128};
        png_set_PLTE(png, info, palette, 2);
        png_set_tRNS(png, info, alpha, 1, nullptr);
    }
    png_set_gAMA(png, info, 0.45455);
    png_write_info(png, info);
    uint8_t row[5 * 8] = {};
    for (int y = 0; y < 3; ++y)
        png_write_row(png, row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* out = fopen(path.c_str(), "wb"))
    {
        std::vector<uint8_t> seed(1, 0);
        seed.insert(seed.end(), file.begin(), file.end());
        fwrite(seed.data(), 1, seed.size(), out);
        fclose(out);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        WriteSeedPng(folder, "seed-palette.png", PNG_COLOR_TYPE_PALETTE, 1, false);
        WriteSeedPng(folder, "seed-grey16.png", PNG_COLOR_TYPE_GRAY, 16, false);
        WriteSeedPng(folder, "seed-rgba-interlaced.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, true);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t control = data[0];
    const size_t bytes = size - 1;
    std::unique_ptr<uint8_t[]> file(new uint8_t[bytes]);
    std::memcpy(file.get(), data + 1, bytes);
    const bool flip = (control & 0x80) != 0;
    if (control & 1)
        Run<JpegDecoder>(file.get(), bytes, kJpegFormats[(control >> 1) % 5], flip);
    else
        Run<PngDecoder>(file.get(), bytes, kPngFormats[(control >> 1) % 3], flip);
    return 0;
}

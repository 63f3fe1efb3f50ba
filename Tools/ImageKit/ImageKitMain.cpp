// imgkit: the software image kit on the command line.
//
//   imgkit formats
//       the 24 pixel formats of the surface blitters: id, name, flags, channel
//       masks, bits and positions (R, G, B, A)
//   imgkit sizes [WIDTH HEIGHT]
//       CalculateImageSize and the full mip chain of every valid texture format
//       at that size (default 256 x 256)
//   imgkit convert INPUT OUTPUT.png [--through F,F,...] [--scale W H MODE]
//                  [--srgb] [--dxt1 | --dxt5] [--dither]
//       reads INPUT, converts it through the listed texture formats (numbers),
//       scales it with blit mode MODE (0 copy, 1 nearest, 2 bilinear, 3 and up
//       high quality; --srgb resamples high quality in sRGB), DXT-compresses it
//       and decodes it back, and writes the result as an RGBA PNG. Each step
//       prints one line.
//
// INPUT is a PNG file, "raw:WIDTH:HEIGHT:FORMAT:PATH" (the bytes of one image
// of a per-pixel or DXT texture format, rows bottom first) or
// "pattern:WIDTH:HEIGHT" (a generated picture of gradients, a checker and a
// transparent corner). Exits 0 on success, 1 when an input cannot be read or a
// step is refused (the reason on stderr), 2 for a bad command line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Textures/Image/DXTCompression.h"
#include "Runtime/Textures/Image/DXTDecompression.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Image/SurfaceBlitter.h"

namespace
{
// Inputs larger than a texture may be are refused before anything is allocated.
const int kMaxSide = 16384;

// Indexed directly by pixel format id, so the names must stand in the order of the enumerators.
// The array takes its length from kPixelFormatCount: a name too many does not compile, but a name
// too few leaves a null pointer that PrintFormats would hand to printf.
const char* const kPixelFormatNames[prcore::kPixelFormatCount] = {
    "kPixelFormatNone",     "kPixelFormatA8",       "kPixelFormatI8",        "kPixelFormatRGB332",    "kPixelFormatRGB565",
    "kPixelFormatRGB888",   "kPixelFormatBGR888",   "kPixelFormatARGB1555",  "kPixelFormatARGB4444",  "kPixelFormatRGBA4444",
    "kPixelFormatARGB8888", "kPixelFormatABGR8888", "kPixelFormatBGRA8888",  "kPixelFormatRGBA8888",  "kPixelFormatGR88",
    "kPixelFormatRG88",     "kPixelFormatRFloat",   "kPixelFormatRGFloat",   "kPixelFormatRGBFloat",  "kPixelFormatRGBAFloat",
    "kPixelFormatARGBFloat", "kPixelFormatRHalf",   "kPixelFormatRGHalf",    "kPixelFormatRGBAHalf",
};

// Prints to stderr and returns 2, the exit code for a bad command line, so a caller can leave with
// "return Usage()". Convert does so only while it parses options, before it reads or writes a
// file.
int Usage()
{
    fprintf(stderr,
            "usage: imgkit formats\n"
            "       imgkit sizes [WIDTH HEIGHT]\n"
            "       imgkit convert INPUT OUTPUT.png [--through F,F,...] [--scale W H MODE] [--srgb] [--dxt1 | --dxt5] [--dither]\n"
            "INPUT: FILE.png, raw:WIDTH:HEIGHT:FORMAT:PATH or pattern:WIDTH:HEIGHT\n");
    return 2;
}

// Accepts a text only when the whole of it is one decimal number. The value is left as it was on
// failure. Negative numbers pass, so callers check the range they need themselves.
bool ParseInt(const std::string& text, int& value)
{
    char* end = nullptr;
    const long parsed = strtol(text.c_str(), &end, 10);
    // An empty text needs its own test: strtol stops at once on the terminator, which would look
    // like a complete parse of 0. The bounds keep the cast to int exact and also catch overflow,
    // because strtol then returns the largest or smallest long.
    if (text.empty() || *end != '\0' || parsed < -1000000000L || parsed > 1000000000L)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Returns at least one part, so parts[0] exists even for an empty text. Separators side by side
// give empty parts: "4,,5" becomes "4", "" and "5", and ParseInt then refuses the middle one.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// At the limit, an RGBA32 image takes 16384 x 16384 x 4 = 1073741824 bytes, which still fits an
// int. An unsigned PNG side that turns negative in the cast fails the lower bound.
bool SideOk(int side) { return side > 0 && side <= kMaxSide; }

int PrintFormats()
{
    printf("id %-22s %-10s %-10s %-10s %-10s %-10s  bits R G B A  pos   R G B A\n", "name", "flags", "mask R", "mask G", "mask B", "mask A");
    for (int id = 0; id < prcore::kPixelFormatCount; ++id)
    {
        const prcore::PixelFormat& f = prcore::PixelFormat::ById(static_cast<prcore::PixelFormatId>(id));
        printf("%2d %-22s 0x%08x", id, kPixelFormatNames[id], f.m_Flags);
        // The masks come in array order under the headings R, G, B and A. Each is ten characters
        // wide with its 0x, which is the width the heading line gives these columns.
        for (uint32_t mask : f.m_ChannelMask)
            printf(" 0x%08x", mask);
        printf("  %4u %u %u %u", f.m_ChannelBits[0], f.m_ChannelBits[1], f.m_ChannelBits[2], f.m_ChannelBits[3]);
        printf("  %5u %u %u %u\n", f.m_ChannelPos[0], f.m_ChannelPos[1], f.m_ChannelPos[2], f.m_ChannelPos[3]);
    }
    return 0;
}

int PrintSizes(int width, int height)
{
    printf("format name                                         image bytes   mip chain bytes (%dx%d)\n", width, height);
    for (int format = 0; format < kTexFormatTotalCount; ++format)
    {
        const TextureFormat f = static_cast<TextureFormat>(format);
        // The loop tries every number below the total, and numbers that name no valid format are
        // skipped before their size is asked for.
        if (!IsValidTextureFormat(f))
            continue;
        printf("%6d %-44s %12d %17d\n", format, GetTextureFormatString(f), CalculateImageSize(width, height, f), CalculateImageMipMapSize(width, height, f));
    }
    return 0;
}

// Images hold rows bottom first; PNG files are top row first.
bool ReadPng(const std::string& path, Image& image)
{
    // libpng's simplified reader works in two steps: the begin call reads the header, the finish
    // call the pixels. The struct must be zeroed and carry the version before the first of them.
    // When begin fails, libpng has already released what it held.
    png_image png;
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
    {
        fprintf(stderr, "imgkit: %s: %s\n", path.c_str(), png.message);
        return false;
    }
    // Checked between the two steps, when the size is known but no pixel memory has been taken.
    if (!SideOk(static_cast<int>(png.width)) || !SideOk(static_cast<int>(png.height)))
    {
        fprintf(stderr, "imgkit: %s: %ux%u is larger than %d on a side\n", path.c_str(), png.width, png.height, kMaxSide);
        // The finish call is not reached on this path, so the reader's state has to be released
        // here.
        png_image_free(&png);
        return false;
    }
    // Makes libpng convert whatever the file holds, such as palette, grey or 16-bit samples, to
    // four 8-bit channels, matching the RGBA32 image allocated next.
    png.format = PNG_FORMAT_RGBA;
    image.SetImage(static_cast<int>(png.width), static_cast<int>(png.height), kTexFormatRGBA32, true);
    // The negative stride tells libpng that the buffer starts with the bottom row, which flips the
    // picture while reading: of three rows, PNG row 0 lands in image row 2. The null test comes
    // first, so libpng is not called without a buffer.
    if (!image.GetImageData() || !png_image_finish_read(&png, nullptr, image.GetImageData(), -image.GetRowBytes(), nullptr))
    {
        // With no buffer the finish call never ran and png.message says nothing about the failure,
        // so the text is chosen by the same null test.
        fprintf(stderr, "imgkit: %s: %s\n", path.c_str(), image.GetImageData() ? png.message : "out of memory");
        png_image_free(&png);
        return false;
    }
    return true;
}

// Takes an image of another format too, by blitting it into an RGBA32 copy of the same size first.
// The source is not changed. A failed allocation returns false without a message, while a libpng
// failure prints its reason.
bool WritePng(const std::string& path, const ImageReference& source)
{
    Image rgba(source.GetWidth(), source.GetHeight(), kTexFormatRGBA32);
    if (!rgba.GetImageData())
        return false;
    rgba.BlitImage(source);
    png_image png;
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(rgba.GetWidth());
    png.height = static_cast<png_uint_32>(rgba.GetHeight());
    png.format = PNG_FORMAT_RGBA;
    // The negative stride undoes the bottom-first row order, as in ReadPng. The 0 asks for no
    // reduction to 8 bits, which these samples already have, and the last null means there is no
    // colour map.
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgba.GetImageData(), -rgba.GetRowBytes(), nullptr))
    {
        fprintf(stderr, "imgkit: %s: %s\n", path.c_str(), png.message);
        return false;
    }
    return true;
}

// Checks run from cheap to costly: the numbers, then the sides and format, then the file and its
// exact length. Only after that are the bytes wrapped as an image or decoded as DXT blocks.
bool ReadRaw(const std::vector<std::string>& parts, Image& image)
{
    int width, height, format;
    // The count is tested first because parts 1 to 3 are indexed right after it. The three numbers
    // have values only once every ParseInt has succeeded.
    if (parts.size() < 5 || !ParseInt(parts[1], width) || !ParseInt(parts[2], height) || !ParseInt(parts[3], format))
    {
        fprintf(stderr, "imgkit: a raw input is raw:WIDTH:HEIGHT:FORMAT:PATH\n");
        return false;
    }
    // The path may itself hold colons.
    std::string path = parts[4];
    // Puts back the colons that Split removed: "raw:4:4:4:C:/a.bin" arrives as six parts, and the
    // path becomes "C:/a.bin" again.
    for (size_t i = 5; i < parts.size(); ++i)
        path += ":" + parts[i];
    const TextureFormat f = static_cast<TextureFormat>(format);
    const bool dxt = f == kTexFormatDXT1 || f == kTexFormatDXT3 || f == kTexFormatDXT5;
    // The DXT formats are let in by name because they go to the block decoder below rather than
    // through the pixel path. Testing the sides here also keeps the later size sums and the
    // division by height above zero.
    if (!SideOk(width) || !SideOk(height) || (!CheckImageFormatValid(width, height, f) && !dxt))
    {
        fprintf(stderr, "imgkit: raw %dx%d in format %d is not an image the kit reads\n", width, height, format);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // ABGR32 is sized here at four bytes a pixel, so 16 x 16 takes 1024 bytes. The other formats
    // get their size from CalculateImageSize.
    const size_t expected = f == kTexFormatABGR32 ? static_cast<size_t>(width) * height * 4 : static_cast<size_t>(CalculateImageSize(width, height, f));
    // The stream buffer iterators do not set the stream's state bits, so what this sees is the
    // result of opening the file.
    if (!in.eof() && !in.good())
    {
        fprintf(stderr, "imgkit: cannot read %s\n", path.c_str());
        return false;
    }
    // The length must match exactly: a shorter file would be read past its end, and a longer one
    // does not fit the size or format given.
    if (bytes.size() != expected)
    {
        fprintf(stderr, "imgkit: %s holds %zu bytes; %dx%d in format %d takes %zu\n", path.c_str(), bytes.size(), width, height, format, expected);
        return false;
    }
    if (!dxt)
    {
        const int rowBytes = static_cast<int>(expected / height);
        // The reference borrows the vector's memory, which is freed when this function returns, so
        // the image has to end up with pixels of its own. The cast is there because the reference
        // takes a writable pointer.
        image.SetImage(ImageReference(width, height, rowBytes, f, const_cast<uint8_t*>(bytes.data())), true);
        return image.GetImageData() != nullptr;
    }
    // DXT decodes whole blocks: into a padded image, then clipped.
    const int paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
    // Both sides are rounded up to a multiple of 4: 5 gives (5 + 3) / 4 * 4 = 8, while 8 stays 8.
    // Even a 1 x 1 image is decoded into 4 x 4 texels.
    Image padded(paddedWidth, paddedHeight, kTexFormatRGBA32);
    if (!padded.GetImageData())
        return false;
    DecompressNativeTextureFormat(f, width, height, bytes.data(), paddedWidth, paddedHeight, reinterpret_cast<uint32_t*>(padded.GetImageData()));
    // The clip starts at 0,0, so the padding it drops is at the high end of each row and in the
    // last rows. It has to be taken while the padded image is still alive.
    image.SetImage(padded.ClipImage(0, 0, width, height), true);
    return image.GetImageData() != nullptr;
}

bool MakePattern(const std::vector<std::string>& parts, Image& image)
{
    int width, height;
    // Exactly three parts are required, unlike a raw input, which may have more. The side checks
    // come last because they use the parsed numbers.
    if (parts.size() != 3 || !ParseInt(parts[1], width) || !ParseInt(parts[2], height) || !SideOk(width) || !SideOk(height))
    {
        fprintf(stderr, "imgkit: a pattern is pattern:WIDTH:HEIGHT (sides 1 to %d)\n", kMaxSide);
        return false;
    }
    image.SetImage(width, height, kTexFormatRGBA32, true);
    if (!image.GetImageData())
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            // Runs from 0 in the first column to 255 in the last: a width of 5 gives 0, 63, 127,
            // 191, 255. For a width of 1 the max keeps the divisor at 1 and the value is 0.
            p[0] = static_cast<uint8_t>(x * 255 / std::max(width - 1, 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(height - 1, 1));
            // Squares of 8 x 8 pixels: the one at 0,0 has sum 0 and gets 40, its neighbour at x =
            // 8 has sum 1 and gets 230, and the one at 8,8 has sum 2 and gets 40 again.
            p[2] = ((x / 8 + y / 8) % 2) ? 230 : 40;
            // The corner covers a quarter of each side at the bottom left, since row 0 is the
            // bottom row. It is partly transparent, with alpha 64. When a side is below 4 its
            // quarter is 0, and the whole picture is opaque.
            p[3] = x < width / 4 && y < height / 4 ? 64 : 255;
        }
    return true;
}

// Only the text before the first colon chooses the reader. "C:/a.png" therefore falls through to
// the PNG reader, which gets the whole input back unsplit, while a file named just "raw" needs a
// path such as "./raw".
bool ReadInput(const std::string& input, Image& image)
{
    const std::vector<std::string> parts = Split(input, ':');
    if (parts[0] == "raw")
        return ReadRaw(parts, image);
    if (parts[0] == "pattern")
        return MakePattern(parts, image);
    return ReadPng(input, image);
}

void Describe(const char* step, const ImageReference& image)
{
    printf("%s: %dx%d %s (format %d)\n", step, image.GetWidth(), image.GetHeight(), GetTextureFormatString(image.GetFormat()),
           static_cast<int>(image.GetFormat()));
}

// Both images must be RGBA32 and of the same size, as four bytes are compared per pixel. Rows are
// fetched through GetRowPtr because the decoded image is a clip whose rows may lie further apart.
// Alpha counts like a colour, so alpha lost in DXT1 lowers the result.
double Psnr(const ImageReference& a, const ImageReference& b)
{
    double sum = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int i = 0; i < a.GetWidth() * 4; ++i)
        {
            const double d = static_cast<double>(a.GetRowPtr(y)[i]) - b.GetRowPtr(y)[i];
            sum += d * d;
        }
    const double mean = sum / (static_cast<double>(a.GetWidth()) * a.GetHeight() * 4);
    // Equal images have a mean of 0, which is answered with infinity instead of a division by
    // zero. A mean squared error of 1 gives 10 * log10(65025), about 48.13 dB.
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

// Sends the picture through DXT and back, leaving the decoded RGBA32 result in image whatever its
// format was. The image is replaced only in the last step, so a failed allocation before that
// leaves it unchanged.
bool CompressAndDecode(Image& image, bool alpha, bool dither)
{
    Image rgba(image.GetWidth(), image.GetHeight(), kTexFormatRGBA32);
    if (!rgba.GetImageData())
        return false;
    rgba.BlitImage(image);
    const TextureFormat format = alpha ? kTexFormatDXT5 : kTexFormatDXT1;
    // Sized for whole blocks: 256 x 256 has 64 x 64 of them, which makes 32768 bytes in DXT1 at 8
    // bytes a block and 65536 in DXT5 at 16.
    std::vector<uint8_t> blocks(CalculateImageSize(rgba.GetWidth(), rgba.GetHeight(), format));
    // Rows are packed (width x 4 bytes), as the compressor reads them.
    FastCompressImage(rgba.GetWidth(), rgba.GetHeight(), rgba.GetImageData(), blocks.data(), alpha, dither);
    const int paddedWidth = (rgba.GetWidth() + 3) / 4 * 4, paddedHeight = (rgba.GetHeight() + 3) / 4 * 4;
    Image padded(paddedWidth, paddedHeight, kTexFormatRGBA32);
    if (!padded.GetImageData())
        return false;
    DecompressNativeTextureFormat(format, rgba.GetWidth(), rgba.GetHeight(), blocks.data(), paddedWidth, paddedHeight,
                                  reinterpret_cast<uint32_t*>(padded.GetImageData()));
    // A view into the padded image, so both the PSNR and the copy back into image must happen
    // before this function returns.
    const ImageReference decoded = padded.ClipImage(0, 0, rgba.GetWidth(), rgba.GetHeight());
    // The comparison is with the RGBA32 copy, not with the image as passed in, so loss from an
    // earlier format conversion is not part of the figure.
    printf("%s: %zu bytes, decoded PSNR %.2f dB\n", alpha ? "DXT5" : "DXT1", blocks.size(), Psnr(rgba, decoded));
    image.SetImage(decoded, true);
    return image.GetImageData() != nullptr;
}

// All options are parsed before the input is read. The steps then run in a fixed order, whatever
// order the options came in: read, formats, scale, DXT, write. Each works on the image the step
// before left behind.
int Convert(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    const std::string input = argv[2], output = argv[3];
    std::vector<TextureFormat> through;
    // The mode -1 stands for no scaling. 0 cannot, because it is the copy mode.
    int scaleWidth = 0, scaleHeight = 0, scaleMode = -1;
    bool srgb = false, dither = false;
    // Holds 0, 1 or 5. When both DXT options are given, the later one wins.
    int dxt = 0;
    for (int i = 4; i < argc; ++i)
    {
        const std::string option = argv[i];
        // When the value is missing the test fails, no later branch matches either, and the option
        // ends in Usage. The same holds for --scale with fewer than three values.
        if (option == "--through" && i + 1 < argc)
        {
            for (const std::string& part : Split(argv[++i], ','))
            {
                int format;
                if (!ParseInt(part, format))
                    return Usage();
                // Any number is accepted at this point and checked against the image only when its
                // turn comes. A second --through adds to the list.
                through.push_back(static_cast<TextureFormat>(format));
            }
        }
        else if (option == "--scale" && i + 3 < argc)
        {
            if (!ParseInt(argv[i + 1], scaleWidth) || !ParseInt(argv[i + 2], scaleHeight) || !ParseInt(argv[i + 3], scaleMode) || scaleMode < 0)
                return Usage();
            // Steps over the three values, and the loop's own increment moves past the last: with
            // --scale at 4, i becomes 7 and the next option is read at 8.
            i += 3;
        }
        else if (option == "--srgb")
            srgb = true;
        else if (option == "--dither")
            dither = true;
        else if (option == "--dxt1")
            dxt = 1;
        else if (option == "--dxt5")
            dxt = 5;
        else
            return Usage();
    }

    Image image;
    if (!ReadInput(input, image))
        return 1;
    Describe("read", image);
    for (TextureFormat format : through)
    {
        if (!CheckImageFormatValid(image.GetWidth(), image.GetHeight(), format))
        {
            fprintf(stderr, "imgkit: format %d has no pixels to convert to\n", static_cast<int>(format));
            return 1;
        }
        // The source is the format the previous pass left, so a list of A,B needs a conversion
        // from the input to A and another from A to B.
        if (!prcore::CanBlitCopy(GetProphecyPixelFormat(image.GetFormat()), GetProphecyPixelFormat(format)))
        {
            fprintf(stderr, "imgkit: the blitters have no conversion from format %d to format %d\n", static_cast<int>(image.GetFormat()),
                    static_cast<int>(format));
            return 1;
        }
        image.ReformatImage(image.GetWidth(), image.GetHeight(), format);
        Describe("converted", image);
    }
    if (scaleMode >= 0)
    {
        if (!SideOk(scaleWidth) || !SideOk(scaleHeight))
        {
            fprintf(stderr, "imgkit: a scaled side must be 1 to %d\n", kMaxSide);
            return 1;
        }
        // The resizer runs at any size; the blitters scale only when the size changes.
        const bool resized = scaleWidth != image.GetWidth() || scaleHeight != image.GetHeight();
        // High quality modes need the resizer to support the format even when the size stays the
        // same. The modes from kBlitScale up to there ask the blitters only if the size changes,
        // so mode 2 at an unchanged size is not refused. A copy never is.
        const bool refused = scaleMode >= ImageReference::kBlitHighQuality ? !CanHighQualityBlit(image.GetFormat(), image.GetFormat())
                             : scaleMode >= ImageReference::kBlitScale  ? resized && !prcore::CanScale(GetProphecyPixelFormat(image.GetFormat()))
                                                                        : false;
        if (refused)
        {
            fprintf(stderr, "imgkit: the kit cannot scale format %d with mode %d\n", static_cast<int>(image.GetFormat()), scaleMode);
            return 1;
        }
        Image scaled(scaleWidth, scaleHeight, image.GetFormat());
        if (!scaled.GetImageData())
            return 1;
        // A copy (mode 0) to another size fills only the common area: the rest is black.
        memset(scaled.GetImageData(), 0, static_cast<size_t>(scaled.GetRowBytes()) * scaled.GetHeight());
        scaled.BlitImage(image, srgb ? ImageReference::kSRGB : ImageReference::kLinear, static_cast<ImageReference::BlitMode>(scaleMode));
        // The result moves into image, and the old pixels go with scaled at the end of this block.
        // The line printed next therefore shows the new size.
        image.Swap(scaled);
        printf("scaled with mode %d%s: %dx%d\n", scaleMode, srgb && scaleMode >= 3 ? " in sRGB" : "", image.GetWidth(), image.GetHeight());
    }
    if (dxt && !CompressAndDecode(image, dxt == 5, dither))
        return 1;
    if (!WritePng(output, image))
        return 1;
    printf("wrote %s\n", output.c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    // This startup runs before any command makes an image. A call without a command has already
    // returned by then.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();

    const std::string command = argv[1];
    if (command == "formats" && argc == 2)
        return PrintFormats();
    // Takes either no size or both sides. A single number falls through to Usage.
    if (command == "sizes" && (argc == 2 || argc == 4))
    {
        int width = 256, height = 256;
        if (argc == 4 && (!ParseInt(argv[2], width) || !ParseInt(argv[3], height)))
            return Usage();
        return PrintSizes(width, height);
    }
    if (command == "convert")
        return Convert(argc, argv);
    return Usage();
}

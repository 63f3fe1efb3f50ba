/*
 * Turns a colon-separated description into a texture object, drawn here or loaded from an image
 * file. ParseTextureSpec checks which class goes with which source; MakeTexture then picks the
 * maker for the class while DesktopCaps holds the global gGraphicsCaps at desktop values. The
 * makers fill the base level, build the mip levels from it and set the name last. A failure goes
 * through Fail, which destroys the unfinished object, while a finished one is left to the caller.
 */
#include "Tools/DataFolderBuilder/TextureWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/Textures/Texture3D/Texture3D.h"

namespace
{
// Keeps empty parts: "a::b" gives "a", "" and "b", and an empty text gives one empty part. There
// is no escape, so a name or path cannot hold a colon.
std::vector<std::string> SplitColons(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The capabilities of a desktop device while textures are made: the builder
// has no device, and the stored form does not depend on one (readers derive
// the device size again), but compression is only honoured where DXT is.
class DesktopCaps
{
public:
    // The whole structure is copied before the body changes three of its fields, so the destructor
    // puts back exactly what was there.
    DesktopCaps() : m_Saved(gGraphicsCaps)
    {
        gGraphicsCaps.npot = 2;
        gGraphicsCaps.hasS3TCCompression = true;
        gGraphicsCaps.maxTextureSize = 16384;
    }
    ~DesktopCaps() { gGraphicsCaps = m_Saved; }

private:
    GraphicsCaps m_Saved;
};

template<class T>
T* Produce(int instanceID)
{
    T* texture = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
    if (texture != nullptr)
        texture->Reset();
    return texture;
}

// Always answers null, so a maker can destroy its object, set the reason and return in one
// statement. A null object is accepted for makers whose Produce failed.
Object* Fail(Object* object, const std::string& reason, std::string& error)
{
    if (object != nullptr)
        DestroySingleObject(object);
    error = reason;
    return nullptr;
}

// "ESC TO EXIT" in a 5 x 7 pixel font: each glyph's rows top first, bit 4 the
// leftmost pixel.
struct Glyph
{
    char letter;
    uint8_t rows[7];
};
const Glyph kEscapeGlyphs[] = {
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'C', {0x0F, 0x10, 0x10, 0x10, 0x10, 0x10, 0x0F}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
};
const char kEscapeText[] = "ESC TO EXIT";
// Five pixel columns and one blank column between letters.
const int kGlyphAdvance = 6;

bool EscapeTextPixel(int x, int y, int width, int height)
{
    // sizeof counts the terminating zero, hence the first - 1; the second drops the gap after the
    // last letter. Eleven characters give 11 * 6 - 1 = 65 columns.
    const int textWidth = static_cast<int>(sizeof(kEscapeText) - 1) * kGlyphAdvance - 1;
    // Whole-number scaling keeps the font's pixels square. A 512 x 64 picture gives min(512 / 65,
    // 64 / 7) = 7, so the text covers 455 x 49 texels from left 28 and bottom 7. Pictures narrower
    // than 65 stay at scale 1 and show the middle of the text.
    const int scale = std::max(1, std::min(width / textWidth, height / 7));
    const int left = (width - textWidth * scale) / 2, bottom = (height - 7 * scale) / 2;
    // Texel rows count upwards while glyph rows are stored top first, hence the 6 - flip.
    const int gx = (x - left) / scale, gy = 6 - (y - bottom) / scale;
    // Division rounds towards zero, so a texel just left of the text would also get gx 0; x and y
    // are therefore compared directly. Refusing the blank sixth column keeps the shift below from
    // going negative.
    if (x < left || y < bottom || gx >= textWidth || gy < 0 || gx % kGlyphAdvance == kGlyphAdvance - 1)
        return false;
    const char letter = kEscapeText[gx / kGlyphAdvance];
    for (const Glyph& glyph : kEscapeGlyphs)
        if (glyph.letter == letter)
            return (glyph.rows[gy] >> (4 - gx % kGlyphAdvance)) & 1;
    // The space has no glyph and ends here, as background.
    return false;
}

// The pictures drawn here, each texel from its position in a square of the
// described size (the escape text: size wide, an eighth of it high).
ColorRGBAf GeneratedTexel(const std::string& source, int x, int y, int width, int height)
{
    // The middle in texel indices: a width of 4 gives 1.5, halfway between texels 1 and 2.
    const float centre = (width - 1) * 0.5f;
    if (source == "spot")
    {
        // A soft disc: full in the middle, falling smoothly to 0 at the rim.
        const float distance = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / (centre + 0.5f);
        const float t = distance >= 1.0f ? 0.0f : 1.0f - distance;
        // The smoothstep curve is flat at both ends, so neither the middle nor the rim shows an
        // edge; t = 0.5 gives 0.5. The shape is in alpha alone.
        return ColorRGBAf(1.0f, 1.0f, 1.0f, t * t * (3.0f - 2.0f * t));
    }
    if (source == "panel")
    {
        // A dark, half-clear panel with rounded corners (radius a quarter of the side).
        const float radius = width * 0.25f;
        // The distance beyond an inner square, zero inside it; both parts are above zero only near
        // the corners, which rounds them. For width 64 the radius is 16 and the inner half side
        // 15.5, so halfway up the side texel 0 has dx 16 and is clear, while texel 1 has dx 15 and
        // full strength.
        const float dx = std::max(0.0f, std::fabs(x - centre) - (centre - radius)), dy = std::max(0.0f, std::fabs(y - centre) - (centre - radius));
        const float inside = std::min(1.0f, std::max(0.0f, radius - std::sqrt(dx * dx + dy * dy)));
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.6f * inside);
    }
    // Background texels are white with zero alpha, so filtering at a letter's edge does not mix in
    // a dark colour.
    if (source == "escape-text")
        return EscapeTextPixel(x, y, width, height) ? ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f) : ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    if (source == "warning")
    {
        // A yellow triangle, point up, with a black exclamation mark.
        const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
        // v grows upwards. The half width shrinks from 0.462 at the base (v = 0.08) to 0 at the
        // point (v = 0.92).
        const bool inTriangle = v >= 0.08f && v <= 0.92f && std::fabs(u - 0.5f) <= (0.92f - v) * 0.55f;
        if (!inTriangle)
            return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        const bool stroke = std::fabs(u - 0.5f) <= 0.05f && v >= 0.35f && v <= 0.72f;
        const bool dot = std::fabs(u - 0.5f) <= 0.05f && v >= 0.18f && v <= 0.27f;
        return stroke || dot ? ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f) : ColorRGBAf(1.0f, 0.8f, 0.0f, 1.0f);
    }
    if (source == "sheet")
    {
        // A sheet of four frames, one a quadrant: warm white and pale blue in
        // the top row (frames 0 and 1), pale grey and dark grey in the bottom
        // row (frames 2 and 3).
        static const ColorRGBAf kFrames[4] = {ColorRGBAf(1.0f, 0.95f, 0.85f, 1.0f), ColorRGBAf(0.75f, 0.85f, 1.0f, 1.0f),
                                              ColorRGBAf(0.6f, 0.6f, 0.6f, 1.0f), ColorRGBAf(0.3f, 0.3f, 0.35f, 1.0f)};
        // Row 1 is the upper half, so (1 - row) puts frames 0 and 1 on top. In a 64 x 64 sheet,
        // texel (40, 50) has column 1 and row 1 and takes frame 1.
        const int column = x * 2 / width, row = y * 2 / height;
        return kFrames[(1 - row) * 2 + column];
    }
    // The checker: four by four squares, dark and light.
    const bool dark = ((x * 4 / width) + (y * 4 / height)) % 2 == 0;
    // Multiplying before dividing lets sizes that are not multiples of four work too. At 64 x 64,
    // texel (20, 5) gives 1 + 0, which is odd and so light.
    return dark ? ColorRGBAf(0.2f, 0.3f, 0.8f, 1.0f) : ColorRGBAf(1.0f, 0.9f, 0.2f, 1.0f);
}

// Has to list the names GeneratedTexel draws: Make2D takes any other source for a file path, and
// GeneratedTexel draws the checker for a name it does not know.
bool IsGenerated2D(const std::string& source)
{
    return source == "checker" || source == "spot" || source == "panel" || source == "escape-text" || source == "warning" || source == "sheet";
}

Object* Make2D(const TextureSpec& spec, std::string& error, int instanceID)
{
    Texture2D* texture = Produce<Texture2D>(instanceID);
    if (texture == nullptr)
        return Fail(nullptr, "Texture2D cannot be made", error);
    const int options = spec.mipMaps ? Texture2D::kMipmapMask : 0;
    if (IsGenerated2D(spec.source))
    {
        const bool spot = spec.source == "spot";
        // A size of 512 gives a height of 64; sizes below 8 would give 0 and are raised to 1.
        const int height = spec.source == "escape-text" ? std::max(1, spec.size / 8) : spec.size;
        // The spot differs between texels in alpha only, so a single channel holds it.
        if (!texture->InitTexture(spec.size, height, spot ? kTexFormatAlpha8 : kTexFormatARGB32, options))
            return Fail(texture, "the size is out of range", error);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < spec.size; ++x)
                texture->SetPixel(0, x, y, GeneratedTexel(spec.source, x, y, spec.size, height));
        // Pictures drawn once over something else, not tiled.
        if (spec.source != "checker")
            texture->GetSettings().m_WrapMode = kTexWrapClamp;
        // A sheet's frames are sampled apart: no filtering across their edges.
        if (spec.source == "sheet")
            texture->GetSettings().m_FilterMode = kTexFilterNearest;
    }
    else
    {
        std::ifstream file(spec.source, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that cannot be opened and an empty one both end here, which also makes bytes[0]
        // below valid.
        if (bytes.empty())
            return Fail(texture, "cannot read " + spec.source, error);
        // The description's size plays no part for files; this call hands on the mipmap option
        // before the picture is loaded.
        texture->InitTexture(1, 1, kTexFormatARGB32, options);
        // A file that is no picture would load as the error image: refused here.
        if (bytes[0] != 0xFF && bytes[0] != 0x89)
            return Fail(texture, spec.source + " is no PNG or JPEG file", error);
        LoadMemoryBufferIntoTextureInternal(*texture, bytes.data(), bytes.size(), kLoadImageUncompressed, false);
    }
    // Mip levels are built while the texels are still uncompressed; Compress comes after, so that
    // it covers them too.
    texture->RebuildMipMap();
    if (spec.compress)
        texture->Compress(true);
    texture->SetName(spec.name.c_str());
    return texture;
}

Object* MakeCube(const TextureSpec& spec, std::string& error, int instanceID)
{
    Cubemap* cube = Produce<Cubemap>(instanceID);
    // The null test comes first, so InitTexture is never called without an object, and Fail copes
    // with either case.
    if (cube == nullptr || !cube->InitTexture(spec.size, spec.size, kTexFormatARGB32, spec.mipMaps ? Texture2D::kMipmapMask : 0, 6))
        return Fail(cube, "cube faces must be power-of-two sizes up to 16384", error);
    // One plain colour a face, in face order, each even face followed by its complement (red then
    // cyan), so swapped or misplaced faces are easy to tell.
    const ColorRGBAf colors[6] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 1, 1), ColorRGBAf(0, 1, 0, 1),
                                  ColorRGBAf(1, 0, 1, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 0, 1)};
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < spec.size; ++y)
            for (int x = 0; x < spec.size; ++x)
                cube->SetPixel(face, x, y, colors[face]);
    cube->RebuildMipMap();
    cube->SetName(spec.name.c_str());
    return cube;
}

Object* MakeVolume(const TextureSpec& spec, std::string& error, int instanceID)
{
    Texture3D* volume = Produce<Texture3D>(instanceID);
    if (volume == nullptr || !volume->InitTexture(spec.size, spec.size, spec.size, kTexFormatRGBA32, spec.mipMaps))
        return Fail(volume, "volume sides must be powers of two up to 2048, under 2 GB", error);
    // Filled only after InitTexture has accepted the size, so a refused volume costs no texel
    // memory.
    std::vector<ColorRGBA32> texels;
    // The last texel reaches 255: with size 4, x gives 0, 85, 170 and 255. The lower limit of 1
    // avoids dividing by zero for size 1.
    const int top = std::max(spec.size - 1, 1);
    for (int z = 0; z < spec.size; ++z)
        for (int y = 0; y < spec.size; ++y)
            for (int x = 0; x < spec.size; ++x)
                texels.push_back(ColorRGBA32(static_cast<uint8_t>(x * 255 / top), static_cast<uint8_t>(y * 255 / top),
                                             static_cast<uint8_t>(z * 255 / top), 255));
    volume->SetPixels32(static_cast<int>(texels.size()), texels.data(), 0);
    volume->RebuildMipMap();
    volume->SetName(spec.name.c_str());
    return volume;
}
}  // namespace

// Options after the source come in any order, and the last size wins. Fields not mentioned keep
// what spec already holds and flags are only ever set, so pass a fresh spec. A failure can leave
// it partly filled.
bool ParseTextureSpec(const std::string& text, TextureSpec& spec, std::string& error)
{
    const std::vector<std::string> parts = SplitColons(text);
    if (parts.size() < 3 || parts[1].empty() || parts[2].empty())
    {
        error = "a texture needs CLASS:NAME:SOURCE[:SIZE][:mipmaps][:dxt]";
        return false;
    }
    spec.className = parts[0];
    spec.name = parts[1];
    spec.source = parts[2];
    for (size_t i = 3; i < parts.size(); ++i)
    {
        if (parts[i] == "mipmaps")
            spec.mipMaps = true;
        else if (parts[i] == "dxt")
            spec.compress = true;
        else
        {
            char* end = nullptr;
            const long size = std::strtol(parts[i].c_str(), &end, 10);
            // The first test refuses parts without digits, such as the empty one after a trailing
            // colon; the second refuses "64px". Numbers too large for a long come back as its
            // limit and fail the range test.
            if (end == parts[i].c_str() || *end != 0 || size < 1 || size > 16384)
            {
                error = "\"" + parts[i] + "\" is neither a size (1 to 16384), mipmaps nor dxt";
                return false;
            }
            spec.size = static_cast<int>(size);
        }
    }
    // Any source passes for a Texture2D here, since an unknown word may be a path; the next test
    // takes out the two names that belong to the other classes.
    const bool known = (spec.className == "Texture2D") || (spec.className == "Cubemap" && spec.source == "faces") ||
                       (spec.className == "Texture3D" && spec.source == "gradient");
    if (!known || (spec.className == "Texture2D" && (spec.source == "faces" || spec.source == "gradient")))
    {
        error = "no " + spec.className + " can be made from \"" + spec.source + "\"";
        return false;
    }
    return true;
}

Object* MakeTexture(const TextureSpec& spec, std::string& error, int instanceID)
{
    // Has to outlive the maker called below, as compression depends on these capabilities; every
    // return restores the old ones.
    DesktopCaps caps;
    if (spec.className == "Texture2D")
        return Make2D(spec, error, instanceID);
    if (spec.className == "Cubemap")
        return MakeCube(spec, error, instanceID);
    if (spec.className == "Texture3D")
        return MakeVolume(spec, error, instanceID);
    // Reached when the spec was filled in by hand rather than by ParseTextureSpec, which refuses
    // other classes.
    error = "no texture class " + spec.className;
    return nullptr;
}

// Opens arbitrary bytes as font faces, as a dynamic font opens its own data
// and an installed font file: every face of the file up to the cap, its
// metrics from design units, and glyphs rendered at sizes, styles and load
// flags the first bytes pick. Whatever the bytes, metrics must be finite and
// every rendered bitmap must lie inside what FreeType handed back (the address
// sanitizer watches the reads of every row). With VEZOD_FUZZ_SEED_DIR set, a
// small bitmap font (BDF, which FreeType reads as a face without design units)
// goes there as a seed; outline fonts are too large for the inputs.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include "Runtime/Text/FreeTypeGlyphs.h"

using namespace TextRenderingPrivate;

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "FontFacesFuzzer: %s\n", what);
        abort();
    }
}

FT_Library Library()
{
    static FT_Library library = nullptr;
    if (library == nullptr)
        FT_Init_FreeType(&library);
    return library;
}

const int kLoadFlags[] = {FT_LOAD_NO_HINTING, FT_LOAD_DEFAULT, FT_LOAD_TARGET_MONO};

// Two 8 x 8 glyphs, "A" and a space.
const char kBitmapFont[] =
    "STARTFONT 2.1\nFONT -seed-fixed-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
    "FONTBOUNDINGBOX 8 8 0 -1\nSTARTPROPERTIES 3\nFONT_ASCENT 7\nFONT_DESCENT 1\nFAMILY_NAME \"Seed\"\nENDPROPERTIES\n"
    "CHARS 2\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 -1\nBITMAP\n"
    "18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\nSTARTCHAR space\nENCODING 32\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n"
    "ENDFONT\n";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        // Size 8, regular, unhinted, first code "A".
        const std::string path = std::string(folder) + "/seed-bdf";
        if (FILE* file = fopen(path.c_str(), "wb"))
        {
            const unsigned char choice[4] = {7, 0, 0, 'A' - 32};
            fwrite(choice, 1, sizeof(choice), file);
            fwrite(kBitmapFont, 1, sizeof(kBitmapFont) - 1, file);
            fclose(file);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // The first four bytes choose what to ask for; the rest is the file.
    const int pixelSize = 1 + data[0] % 64;
    const unsigned int style = data[1] & 3;
    const int loadFlags = kLoadFlags[data[2] % 3];
    const unsigned int firstCode = 32u + data[3];
    const FT_Byte* bytes = data + 4;
    const FT_Long length = static_cast<FT_Long>(size - 4);

    FT_Library library = Library();
    FT_Face first = nullptr;
    if (FT_New_Memory_Face(library, bytes, length, 0, &first) != 0)
        return 0;
    // Collections: at most this many faces of one file are looked at.
    const FT_Long faces = first->num_faces < 1 ? 1 : (first->num_faces > 4 ? 4 : first->num_faces);
    FT_Done_Face(first);
    FT_Bitmap scratch;
    FT_Bitmap_Init(&scratch);
    for (FT_Long index = 0; index < faces; ++index)
    {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, bytes, length, index, &face) != 0)
            continue;
        float ascent = 0, lineSpacing = 0;
        if (GetScalableFaceMetrics(face, pixelSize, ascent, lineSpacing))
            Check(std::isfinite(ascent) && std::isfinite(lineSpacing), "metrics are not finite");
        for (unsigned int code : {firstCode, static_cast<unsigned int>('A'), static_cast<unsigned int>(' '), 0x00E9u, 0x4E2Du})
        {
            RenderedGlyph glyph;
            if (!RenderFaceGlyph(library, face, code, pixelSize, style, loadFlags, scratch, glyph) || glyph.pixels == nullptr)
                continue;
            Check(glyph.pitch >= glyph.width, "a row is shorter than the glyph");
            unsigned int sum = 0;
            for (unsigned int y = 0; y < glyph.height; ++y)
                for (unsigned int x = 0; x < glyph.width; ++x)
                    sum += glyph.pixels[y * glyph.pitch + x];
            (void)sum;
        }
        FT_Done_Face(face);
    }
    FT_Bitmap_Done(library, &scratch);
    return 0;
}

// The FreeType steps of dynamic fonts that need nothing of the font asset:
// design metrics at a pixel size, and one glyph rendered to 8-bit coverage
// with synthetic bold and italic. Font (FreeTypeFonts.cpp) picks the face and
// the load flags; these only talk to FreeType, so hostile faces can be driven
// through them alone.
#pragma once

#include <cstdint>

struct FT_FaceRec_;
struct FT_LibraryRec_;
struct FT_Bitmap_;

namespace TextRenderingPrivate
{
// The ascent and the line spacing in pixels at the size, from the face's
// design units. False for faces without them (bitmap-only faces, or a units
// per em of 0 that would divide by zero) or a size FreeType refuses.
bool GetScalableFaceMetrics(FT_FaceRec_* face, int size, float& ascent, float& lineSpacing);

struct RenderedGlyph
{
    // Rows of `pitch` bytes, `height` rows of `width` coverage bytes; null when
    // the glyph has no pixels (a space) or could not be rendered.
    const uint8_t* pixels = nullptr;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int pitch = 0;
    int left = 0;
    int top = 0;
    // The untransformed advance, rounded to whole pixels.
    float advance = 0;
};

// Renders the code's glyph of the face at the size (1 to 500 pixels) with the
// FreeType load flags. Style bit 0 widens the outline by a quarter and bit 1
// slants it, each only when the face lacks that style itself. Bitmaps that
// are not 8-bit coverage are converted into `scratch` (kept by the caller and
// reused; its bytes are spread to 0..255). False when the face has no glyph
// for the code or FreeType fails; the glyph's metrics are set whenever it
// loaded, pixels or not.
bool RenderFaceGlyph(FT_LibraryRec_* library, FT_FaceRec_* face, unsigned int code, int size, unsigned int style, int loadFlags,
                     FT_Bitmap_& scratch, RenderedGlyph& glyph);
}  // namespace TextRenderingPrivate

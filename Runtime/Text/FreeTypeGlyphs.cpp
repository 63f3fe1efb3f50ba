/*
 * Measures a face and renders single glyphs, leaving the choice of face and flags to the caller.
 * Both functions set the face's size themselves, so neither relies on what an earlier call left
 * there. The rendered pixels stay in the face's glyph slot or the scratch bitmap and last until
 * either is reused.
 */
#include "Runtime/Text/FreeTypeGlyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

namespace TextRenderingPrivate
{
bool GetScalableFaceMetrics(FT_Face face, int size, float& ascent, float& lineSpacing)
{
    if (face == nullptr || (face->face_flags & FT_FACE_FLAG_SCALABLE) == 0 || face->units_per_EM == 0 || size < 1)
        return false;
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(size), 0) != 0)
        return false;
    const float ppem = static_cast<float>(face->size->metrics.y_ppem);
    // Design units scale by pixels per em: an ascender of 1600 at 2000 units per em and size 20
    // gives 16 pixels.
    ascent = face->ascender * ppem / face->units_per_EM;
    lineSpacing = face->height * ppem / face->units_per_EM;
    return true;
}

bool RenderFaceGlyph(FT_Library library, FT_Face face, unsigned int code, int size, unsigned int style, int loadFlags, FT_Bitmap& scratch,
                     RenderedGlyph& glyph)
{
    glyph = RenderedGlyph();
    if (face == nullptr || size < 1)
        return false;
    FT_Matrix transform;
    // The matrix is 16.16 fixed point: 0x14000 is 1.25 and 0x4000 is 0.25, so a point 8 units up
    // moves 2 to the right.
    transform.xx = ((style & 1) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0) ? 0x14000 : 0x10000;
    transform.xy = ((style & 2) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0) ? 0x4000 : 0;
    transform.yx = 0;
    transform.yy = 0x10000;
    // The transform stays on the face, so it is set even for plain text; otherwise an earlier
    // slant would carry over.
    FT_Set_Transform(face, &transform, nullptr);
    // Sizes are in 1/64 point, and 72 dpi makes a point one pixel: size 20 becomes 1280.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size * 64.0), 72, 72) != 0)
        return false;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((loadFlags >> 16) & 15)) != 0)
        return false;

    FT_Bitmap* bitmap = &slot->bitmap;
    // An empty glyph (a space) has no buffer to convert, whatever its mode.
    const bool empty = bitmap->width == 0 || bitmap->rows == 0 || bitmap->buffer == nullptr;
    if (!empty && bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (FT_Bitmap_Convert(library, bitmap, &scratch, 4) != 0)
            return false;
        bitmap = &scratch;
        // One bit or a few levels a pixel become coverage over the whole byte.
        if (bitmap->num_grays != 256 && bitmap->num_grays > 1)
        {
            // With 4 levels the scale is 85, so 1 becomes 85 and 3 becomes 255.
            const float scale = (1.0f / static_cast<float>(bitmap->num_grays - 1)) * 255.0f;
            const size_t bytes = static_cast<size_t>(bitmap->rows) * static_cast<size_t>(std::abs(bitmap->pitch));
            for (size_t i = 0; i < bytes; ++i)
                bitmap->buffer[i] = static_cast<uint8_t>(std::min(255.0f, bitmap->buffer[i] * scale));
        }
    }
    glyph.width = empty ? 0 : bitmap->width;
    glyph.height = empty ? 0 : bitmap->rows;
    glyph.pitch = static_cast<unsigned int>(std::abs(bitmap->pitch));
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // The advance is in 1/64 pixel: 672 is 10.5 and rounds to 11.
    glyph.advance = static_cast<float>(std::floor(slot->metrics.horiAdvance / 64.0 + 0.5));
    if (glyph.width != 0 && glyph.height != 0)
        glyph.pixels = bitmap->buffer;
    return true;
}
}  // namespace TextRenderingPrivate

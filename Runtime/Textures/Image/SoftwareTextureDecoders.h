// Software decoders for the block-compressed texture formats a GPU may lack:
// DXT (10-12), PVRTC (30-33), ETC1 (34), ATC (35, 36), EAC (41-44), ETC2 (45-47)
// and ASTC LDR (48-59). They turn one image (one mip level of one face) into
// 32-bit pixels, bytes red, green, blue, alpha (TextureFormat 4), so that every
// device can upload the result as RGBA when the driver cannot sample the format.
//
// Unlike the whole-block DXT entry points, these write only the width x height
// pixels of the image (the destination needs width pixels per row and height
// rows), and they never read past the number of source bytes they are given:
// blocks the data does not cover, wholly or in part, decode as if their
// missing bytes were zero. Stored sizes of ETC, EAC and PVRTC images are bit
// counts that do not round up to whole blocks, so short tails are normal input.
//
// Layout rules of the decoded pixels:
// - formats without alpha (ETC1, ETC2 RGB, ATC RGB, PVRTC RGB) decode opaque;
// - EAC R and RG decode to red (and green), blue 0, alpha 255; the signed forms
//   map -1 .. 1 onto 0 .. 255 (the usual normal-map storage), since an RGBA 8-bit
//   upload cannot hold negative values;
// - ASTC RGB formats keep the alpha their blocks give (the GPU path samples them
//   as RGBA ASTC too); a reserved or illegal ASTC block decodes to the error
//   colour, opaque magenta, and so do the texels of an ASTC partition with HDR
//   endpoints, which an LDR decoder does not take (GPUs show them so as well).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/Image/TextureFormat.h"

// Formats these decoders take: 10-12, 30-36 and 41-59.
bool HasSoftwareTextureDecoder(TextureFormat format);
// Block width and height of a format with a software decoder (PVRTC: the block
// of its colour data, 4 x 4 or 8 x 4); 0 for other formats.
int GetSoftwareDecoderBlockWidth(TextureFormat format);
int GetSoftwareDecoderBlockHeight(TextureFormat format);

// Decodes one image of width x height of the format into RGBA32 pixels with a
// row stride of destinationStride pixels (at least width). False, writing
// nothing, for formats without a decoder or a stride below the width; true
// without writing for an empty size.
bool DecompressTextureImageToRGBA32(TextureFormat format, int width, int height, const void* source, size_t sourceBytes, int destinationStride,
                                    uint32_t* destination);

// Single blocks (tests and the image loops use them). Pixels are written row by
// row, the block's width apart.
void DecodeETC1Block(const uint8_t block[8], uint32_t pixels[16]);
// ETC2 RGB; with punchThrough the RGB + 1-bit alpha form of format 46.
void DecodeETC2ColorBlock(const uint8_t block[8], bool punchThrough, uint32_t pixels[16]);
// The 8-bit alpha block of ETC2 RGBA: replaces the alpha byte of the 16 pixels.
void DecodeETC2AlphaBlock(const uint8_t block[8], uint32_t pixels[16]);
// An 11-bit EAC channel block: values 0 .. 2047, or -1023 .. 1023 when signed.
void DecodeEACChannelBlock(const uint8_t block[8], bool isSigned, int values[16]);
// ATC colour block (bytes 0-7) with its alpha: none (format 35), explicit 4-bit
// alpha (the explicit-alpha form, which has no TextureFormat number) or
// interpolated alpha (format 36), the alpha block first.
enum ATCAlphaKind
{
    kATCAlphaNone,
    kATCAlphaExplicit,
    kATCAlphaInterpolated
};
void DecodeATCBlock(const uint8_t* block, ATCAlphaKind alpha, uint32_t pixels[16]);
// One 16-byte ASTC block of blockWidth x blockHeight (4 to 12) texels; false when
// any texel is the error colour: all of them for a reserved or illegal block or
// an HDR constant colour, those of its HDR partitions otherwise.
bool DecodeASTCBlock(const uint8_t block[16], int blockWidth, int blockHeight, uint32_t* pixels);
// A whole PVRTC image: its colours are interpolated across neighbouring blocks
// (wrapping at the edges), so it does not decode block by block.
void DecompressPVRTC(int width, int height, bool twoBitsPerPixel, bool hasAlpha, const uint8_t* source, size_t sourceBytes, int destinationStride,
                     uint32_t* destination);

// The error colour of ASTC as an RGBA32 pixel.
const uint32_t kASTCErrorColor = 0xFFFF00FFu;

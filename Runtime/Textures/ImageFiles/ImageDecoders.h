// Decoders of PNG and JPEG files held in memory (or pulled through a read
// function), around the system's PNG and JPEG libraries. A decoder lives for one
// load: constructed, given its data (the header is read at once), asked once to
// decode into a caller's rows, destroyed. An error at any stage is sticky and
// leaves the size 0 x 0.
//
// The libraries report errors by jumping back to the decoder (setjmp/longjmp):
// the frames such a jump crosses hold no object with a destructor, and the
// libraries' messages go to the engine log (errors; the PNG library's warnings
// are dropped, the JPEG library's warnings are logged as warnings).
#pragma once

#include <cstdint>

#include "Runtime/Textures/Image/TextureFormat.h"

class ImageDecoder
{
public:
    // Copies up to count bytes into the destination; returns the count delivered
    // (0 at the end).
    typedef unsigned (*ReadFunc)(void* user, void* destination, unsigned count);
    struct UserContext
    {
        void* user = nullptr;
        ReadFunc read = nullptr;
    };

    ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;
    virtual ~ImageDecoder() {}

    // Reads from memory (the bytes must outlive the decoder); null data is an error.
    void SetData(const void* data, unsigned size);
    // Reads through the function; the header is read before this returns.
    virtual void SetReadFunc(void* user, ReadFunc read);

    // Decodes the whole image into rows rowBytes apart, the file's first row
    // last when flipping; false (and nothing more to do) on any error.
    bool DecodePixels(uint8_t* destination, unsigned rowBytes, bool flip, TextureFormat format);

    bool HasError() const { return m_Error; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    static unsigned MemoryReadFunc(void* source, void* destination, unsigned count);

protected:
    virtual void InitDecoder() = 0;
    virtual void DecodePixelsImpl(uint8_t* destination, unsigned rowBytes, bool flip, TextureFormat format) = 0;
    void SetError();

    bool m_Error = false;
    int m_Width = 0;
    int m_Height = 0;
    UserContext m_Context;

private:
    struct MemorySource
    {
        const uint8_t* data = nullptr;
        unsigned remaining = 0;
    };
    MemorySource m_Memory;
};

// Formats 4 (RGBA 32), 5 (ARGB 32) and 14 (BGRA 32): every pixel comes out as
// four bytes, alpha 255 where the file has none. Palettes, transparency chunks,
// grey images and 16-bit channels are expanded or reduced to 8-bit RGB(A); a
// gamma chunk is corrected to a screen gamma of 2.0. Sides above 16384 are
// refused when the header is read.
class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    // Whether the library checks chunk CRCs (off by default: a damaged CRC then
    // passes quietly, and none is computed).
    void SetComputeCrc(bool compute) { m_ComputeCrc = compute; }
    void Cleanup();

    // The libraries' longest side the decoders accept.
    static constexpr int kMaxSide = 16384;

protected:
    void InitDecoder() override;
    void DecodePixelsImpl(uint8_t* destination, unsigned rowBytes, bool flip, TextureFormat format) override;

private:
    void FreeRows();

    void* m_Png = nullptr;
    void* m_Info = nullptr;
    uint8_t** m_Rows = nullptr;
    bool m_ComputeCrc = false;
};

// Formats 3 (RGB 24), 8 (BGR 24), 4 (RGBA 32), 14 (BGRA 32) and 5 (ARGB 32).
// Input is pulled in 64 KB blocks; a short read ends with an inserted
// end-of-image marker, so truncated files end instead of waiting for more.
// The library objects are freed after the one decode.
class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void Cleanup();

protected:
    void InitDecoder() override;
    void DecodePixelsImpl(uint8_t* destination, unsigned rowBytes, bool flip, TextureFormat format) override;

private:
    void* m_Decompress = nullptr;
    void* m_ErrorRecord = nullptr;
};

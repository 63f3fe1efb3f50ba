/*
 * Converts decoded video frames into 32-bit pixels in a CPU buffer and hands that buffer to the
 * graphics device. InitVideoMemory must succeed first: it sets the size and allocates the buffer,
 * and without a buffer the converters return at once. A frame then goes through YuvToRgb or
 * YUYVToRGBA, which share the lookup tables filled by the first constructor call, and
 * UploadTextureData sends the result to the device texture. The static functions at the end drive
 * the listed textures; a texture joins the list when constructed and leaves it in
 * MainThreadCleanup or the destructor.
 */
#include "Runtime/Audio/Video/BaseVideoTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Textures/Base/TextureUpload.h"
#include "Runtime/Textures/Image/ImageReference.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(BaseVideoTexture, kObjectClassAbstract)

namespace videotables
{
// Each chroma table is zero at the neutral sample 128: 409 * 128 - 52224 is 128, and 128 >> 8 is
// 0. Grey input therefore gives equal red, green and blue.
int32_t sAdjCrr[256];
int32_t sAdjCrg[256];
int32_t sAdjCbg[256];
int32_t sAdjCbb[256];
// Luma 16 maps to 0 (298 * 16 - 4768 = 0) and luma 235 to 254; samples outside that range give
// values such as -19 for 0 and 278 for 255, which Clamp brings back to a byte.
int32_t sAdjY[256];
uint8_t sClampBuff[1024];

void GenerateLookupTables()
{
    static bool s_Generated = false;
    if (s_Generated)
        return;
    // Right shifts of negative values floor (arithmetic shift), as the tables
    // are defined.
    for (int i = 0; i < 256; ++i)
    {
        sAdjCrr[i] = (409 * i - 52224) >> 8;
        sAdjCrg[i] = (208 * i - 26496) >> 8;
        sAdjCbg[i] = (100 * i - 12672) >> 8;
        sAdjCbb[i] = (516 * i - 65920) >> 8;
        sAdjY[i] = (298 * i - 4768) >> 8;
    }
    // Three runs fill the 1024 entries: 384 zeros, the 256 byte values, 384 times 255. The sums
    // passed to Clamp lie between -277 and 534, so the index 384 + value stays between 107 and
    // 918.
    std::memset(sClampBuff, 0, 384);
    for (int i = 0; i < 256; ++i)
        sClampBuff[384 + i] = uint8_t(i);
    std::memset(sClampBuff + 640, 255, 384);
    s_Generated = true;
}
}  // namespace videotables

using namespace videotables;

namespace
{
dynamic_array<BaseVideoTexture*>& VideoList()
{
    // Built on the first call, so a texture can register itself whatever the order in which static
    // objects are set up.
    static dynamic_array<BaseVideoTexture*> s_List(kMemTexture);
    return s_List;
}

inline uint8_t Clamp(int value)
{
    return sClampBuff[384 + value];
}

// Writes red, green and blue of one pixel from a luma sample and the chroma
// terms; the alpha byte (the first in memory) is left alone.
inline void WriteRGB(uint8_t* pixel, int luma, int red, int green, int blue)
{
    const int y = sAdjY[luma];
    pixel[1] = Clamp(y + red);
    pixel[2] = Clamp(y - green);
    pixel[3] = Clamp(y + blue);
}

}  // namespace

BaseVideoTexture::BaseVideoTexture(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_BufferStart(nullptr), m_ImageBuffer(nullptr), m_VideoWidth(16), m_VideoHeight(16), m_IsPlaying(false), m_DidUpdateThisFrame(false),
      m_IsReadable(true)
{
    VideoList().push_back(this);
    GenerateLookupTables();
}

BaseVideoTexture::~BaseVideoTexture()
{
    ReleaseVideoMemory();
    // A texture destroyed without its main-thread clean-up must not stay listed.
    dynamic_array<BaseVideoTexture*>& list = VideoList();
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
}

void BaseVideoTexture::MainThreadCleanup()
{
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(GetTextureID());
    dynamic_array<BaseVideoTexture*>& list = VideoList();
    // Leaving the list here means the static walks no longer reach this texture; the destructor's
    // search then finds nothing and skips the erase.
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end())
        list.erase(it);
    Super::MainThreadCleanup();
}

void BaseVideoTexture::SetDeviceTextureParams()
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetTextureParams(GetTextureID(), kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1, 0.0f, false, GetActiveTextureColorSpace());
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && !IsNPOTTextureAllowed(false))
        WarningString("Warning! Video texture requires non-power-of-two-textures support in hardware.");
    // The old buffer goes first: a refused size must not leave a buffer that
    // disagrees with the stored size.
    ReleaseVideoMemory();
    m_VideoWidth = width;
    m_VideoHeight = height;
    if (m_IsReadable)
    {
        if (height == 2147483647)
        {
            ErrorString("integer overflow in addition");
            return;
        }
        // One extra row is counted for the spare row: 640 x 480 needs 640 * 481 = 307840 pixels.
        // The limit of 0x3FFFFFFF pixels keeps the byte count, four times as large, within 32
        // bits. The product is formed in 64 bits so the test itself cannot overflow.
        const int64_t pixels = int64_t(width) * (int64_t(height) + 1);
        // A refused size leaves both pointers null, so the converters do nothing and
        // UploadTextureData answers false.
        if (width < 0 || height < 0 || pixels > int64_t(0x3FFFFFFF))
        {
            ErrorString("integer overflow in multiplication");
            return;
        }
        uint32_t* memory = static_cast<uint32_t*>(VEZOD_MALLOC_ALIGNED(GetMemoryLabel(), size_t(pixels) * 4 + (pixels == 0 ? 4 : 0), 16));
        m_BufferStart = memory;
        m_ImageBuffer = memory + width;
        std::memset(memory, 0, size_t(width) * 4);
        // Opaque black: alpha first in memory.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(m_ImageBuffer);
        for (int64_t i = 0; i < int64_t(width) * height; ++i)
        {
            bytes[i * 4 + 0] = 255;
            bytes[i * 4 + 1] = 0;
            bytes[i * 4 + 2] = 0;
            bytes[i * 4 + 3] = 0;
        }
        UploadGfxTextureBuffer(m_ImageBuffer);
        m_DidUpdateThisFrame = true;
    }
    SetDeviceTextureParams();
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_ImageBuffer == nullptr)
        return;
    // The pointer to free is the start of the allocation; m_ImageBuffer points one row into it.
    // Clearing both makes a second call return early.
    VEZOD_FREE(GetMemoryLabel(), m_BufferStart);
    m_BufferStart = nullptr;
    m_ImageBuffer = nullptr;
}

void BaseVideoTexture::UploadGfxTextureBuffer(uint32_t* pixels)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || pixels == nullptr)
        return;
    const TextureID id = EnsureTextureID();
    device->DeleteTexture(id);
    // The byte count covers the image without the spare row, so pixels must point at the first
    // image row and hold width * height * 4 bytes.
    device->UploadTexture2D(id, kTexDim2D, reinterpret_cast<const uint8_t*>(pixels), m_VideoWidth * m_VideoHeight * 4, m_VideoWidth, m_VideoHeight,
                            GetBufferTextureFormat(), 1, kUploadTextureDataByPointer | kUploadTextureReallocate, kTexUsageDefault,
                            GetActiveTextureColorSpace());
    RegisterTextureID(id);
}

void BaseVideoTexture::CreateGfxTextureAndUploadData()
{
    if (m_IsReadable)
    {
        UploadGfxTextureBuffer(m_ImageBuffer);
        m_DidUpdateThisFrame = true;
    }
    SetDeviceTextureParams();
}

bool BaseVideoTexture::UploadTextureData()
{
    bool result;
    if (m_ImageBuffer != nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->UploadTextureSubData2D(GetTextureID(), reinterpret_cast<const uint8_t*>(m_ImageBuffer), m_VideoWidth * m_VideoHeight * 4, 0, 0,
                                           0, m_VideoWidth, m_VideoHeight, GetBufferTextureFormat(), GetActiveTextureColorSpace());
        // With a buffer the answer is true even when there is no device; without one it is true
        // just for a texture that is not readable, which has no CPU pixels to send.
        result = true;
    }
    else
        result = !m_IsReadable;
    m_DidUpdateThisFrame = result;
    return result;
}

bool BaseVideoTexture::ExtractImage(ImageReference* image, int) const
{
    if (m_ImageBuffer == nullptr || image == nullptr)
        return false;
    const ImageReference source(m_VideoWidth, m_VideoHeight, m_VideoWidth * 4, GetBufferTextureFormat(), m_ImageBuffer);
    image->BlitImage(source, ImageReference::kBlitBilinearScale);
    return true;
}

void BaseVideoTexture::YuvToRgb(const YuvFrame* frame)
{
    if (frame == nullptr || frame->u == nullptr || frame->height <= 0 || m_ImageBuffer == nullptr)
        return;
    const int rowBytes = GetRowBytesFromWidthAndFormat(GetDataWidth(), GetBufferTextureFormat());
    // Only the part the buffer holds: the picture and the buffer normally agree.
    const int width = std::min(frame->width, m_VideoWidth);
    const int height = std::min(frame->height, m_VideoHeight);
    if (width <= 0 || height <= 0)
        return;
    // Chroma planes have half the size in both directions, so the offsets are halved too: an
    // offset of (16, 8) starts at luma row 8, column 16 and chroma row 4, column 8.
    const uint8_t* lumaStart = frame->y + frame->offset_y * frame->y_stride + frame->offset_x;
    const int chromaOffset = (frame->offset_y / 2) * frame->uv_stride + frame->offset_x / 2;
    uint8_t* image = reinterpret_cast<uint8_t*>(m_ImageBuffer);
    for (int i = 0; i < height; i += 2)
    {
        const uint8_t* luma0 = lumaStart + i * frame->y_stride;
        const uint8_t* luma1 = luma0 + frame->y_stride;
        const uint8_t* u = frame->u + chromaOffset + (i / 2) * frame->uv_stride;
        const uint8_t* v = frame->v + chromaOffset + (i / 2) * frame->uv_stride;
        // Rows bottom-up; an odd height's last pair puts its second row into
        // the spare row in front of the image.
        uint8_t* out0 = image + (height - 1 - i) * rowBytes;
        // With a height of 5 the last pass has i = 4: out0 is row 0 and out1 is row -1, the spare
        // row that InitVideoMemory allocates.
        uint8_t* out1 = image + (height - 2 - i) * rowBytes;
        for (int j = 1; j - 1 < width; j += 2)
        {
            const int red = sAdjCrr[*v];
            const int green = sAdjCbg[*u] + sAdjCrg[*v];
            const int blue = sAdjCbb[*u];
            WriteRGB(out0 + (j - 1) * 4, luma0[j - 1], red, green, blue);
            WriteRGB(out1 + (j - 1) * 4, luma1[j - 1], red, green, blue);
            // An odd width ends on a partial block: its last column alone.
            if (j < width)
            {
                WriteRGB(out0 + j * 4, luma0[j], red, green, blue);
                WriteRGB(out1 + j * 4, luma1[j], red, green, blue);
            }
            u += frame->uv_step;
            v += frame->uv_step;
        }
    }
}

void BaseVideoTexture::YUYVToRGBA(const uint16_t* data, int stride)
{
    const int width = m_VideoWidth, height = m_VideoHeight;
    if (height <= 0 || width < 2 || data == nullptr || m_ImageBuffer == nullptr)
        return;
    uint8_t* image = reinterpret_cast<uint8_t*>(m_ImageBuffer);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(data);
    for (int row = 0; row < height; ++row)
    {
        // The stride counts 16-bit words, hence the factor 2; a row of width pixels without
        // padding has a stride equal to the width.
        const uint8_t* in = source + size_t(row) * size_t(stride) * 2;
        uint8_t* out = image + size_t(height - 1 - row) * width * 4;
        for (int j = 1; j < width; j += 2)
        {
            // Four bytes carry two pixels: j = 1 reads bytes 0 to 3, j = 3 reads bytes 4 to 7.
            // Both pixels share the chroma pair.
            const int y0 = in[2 * j - 2], u = in[2 * j - 1], y1 = in[2 * j], v = in[2 * j + 1];
            const int red = sAdjCrr[v];
            const int green = sAdjCbg[u] + sAdjCrg[v];
            const int blue = sAdjCbb[u];
            out[(j - 1) * 4] = 255;
            WriteRGB(out + (j - 1) * 4, y0, red, green, blue);
            out[j * 4] = 255;
            WriteRGB(out + j * 4, y1, red, green, blue);
        }
    }
}

const dynamic_array<BaseVideoTexture*>& BaseVideoTexture::GetVideoList()
{
    return VideoList();
}

// Each operation walks the live list by index: an update may destroy a texture
// (the list then shrinks) or create one (it joins at the end).
void BaseVideoTexture::UpdateVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& list = VideoList();
    for (size_t i = 0; i < list.size(); ++i)
    {
        BaseVideoTexture* texture = list[i];
        // Cleared for paused textures too, and before Update, so that an upload made inside Update
        // sets it again for this frame. The pointer is not used after Update, which may have
        // destroyed the texture.
        texture->m_DidUpdateThisFrame = false;
        if (texture->m_IsPlaying)
            texture->Update();
    }
}

void BaseVideoTexture::PauseVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& list = VideoList();
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->Pause();
}

void BaseVideoTexture::StopVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& list = VideoList();
    for (size_t i = 0; i < list.size(); ++i)
    {
        BaseVideoTexture* texture = list[i];
        texture->Stop();
        // In this class both calls are empty; they matter for derived classes that override them.
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
}

void BaseVideoTexture::SuspendVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& list = VideoList();
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->Suspend();
}

void BaseVideoTexture::ResumeVideoTextures()
{
    dynamic_array<BaseVideoTexture*>& list = VideoList();
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->Resume();
}

void RegisterClass_BaseVideoTexture()
{
    RegisterInitializeClassCallback(kBaseVideoTextureClassID, &BaseVideoTexture::RegisterClass, nullptr, nullptr, nullptr);
}

// The texture whose pixels change while it plays (class 237, abstract): the
// common base of movie and camera textures. It keeps a CPU frame buffer of
// ARGB 32 pixels (rows bottom-up, one spare row in front of the image),
// converts decoded video into it with fixed-point BT.601 tables, uploads it to
// its device texture, and sits in one process-wide list through which the
// player updates, pauses, stops, suspends and resumes every video texture.
//
// Main thread only; the tables are filled once, by the first construction.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Textures/Base/Texture.h"

// A planar 4:2:0 picture: the three planes with their strides, the displayed
// size, where the picture starts inside the planes, and how far the chroma
// position moves per pair of luma columns (1: one chroma sample per pair).
struct YuvFrame
{
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int width = 0;
    int height = 0;
    int y_stride = 0;
    int uv_stride = 0;
    int offset_x = 0;
    int offset_y = 0;
    int uv_step = 1;
};

class BaseVideoTexture : public Texture
{
    VEZOD_DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture)

public:
    BaseVideoTexture(MemLabelId label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;

    void MainThreadCleanup() override;
    size_t GetRuntimeMemorySize() const override { return size_t(m_VideoWidth) * size_t(m_VideoHeight) * 4; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    using Texture::UnloadFromGfxDevice;

    virtual void InitVideoMemory(int width, int height);
    virtual void ReleaseVideoMemory();
    virtual uint32_t* GetImageBuffer() const { return m_ImageBuffer; }
    virtual bool UploadTextureData();
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual TextureFormat GetBufferTextureFormat() const { return kTexFormatARGB32; }

    // Uploads the whole buffer as a new device texture (readable textures only),
    // then sets the device texture's sampling parameters.
    void CreateGfxTextureAndUploadData();
    void UploadGfxTextureBuffer(uint32_t* pixels);

    // Converts a planar 4:2:0 picture into the buffer (alpha is left as it is).
    // Only what lies inside both the picture and the buffer is written.
    void YuvToRgb(const YuvFrame* frame);
    // Converts packed Y0 U Y1 V rows, `stride` 16-bit words apart, into the
    // buffer with opaque alpha; the second form takes the frame width as stride.
    void YUYVToRGBA(const uint16_t* data, int stride);
    void YUYVToRGBA(const uint16_t* data) { YUYVToRGBA(data, GetDataWidth()); }

    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }
    bool IsReadable() const { return m_IsReadable; }

    // The process-wide list, in construction order.
    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void StopVideoTextures();
    static void SuspendVideoTextures();
    static void ResumeVideoTextures();
    static const dynamic_array<BaseVideoTexture*>& GetVideoList();

protected:
    void SetPlayingFlag(bool playing) { m_IsPlaying = playing; }

private:
    void SetDeviceTextureParams();

    // The allocation: the spare row, then the image.
    uint32_t* m_BufferStart;
    uint32_t* m_ImageBuffer;
    int m_VideoWidth;
    int m_VideoHeight;
    bool m_IsPlaying;
    bool m_DidUpdateThisFrame;
    bool m_IsReadable;
};

// The conversion tables, indexed by an 8-bit sample: the BT.601 video-range
// terms in 8.8 fixed point with the chroma rounding half folded in, and the
// clamp buffer read at 384 + x.
namespace videotables
{
void GenerateLookupTables();
extern int32_t sAdjCrr[256];
extern int32_t sAdjCrg[256];
extern int32_t sAdjCbg[256];
extern int32_t sAdjCbb[256];
extern int32_t sAdjY[256];
extern uint8_t sClampBuff[1024];
}  // namespace videotables

void RegisterClass_BaseVideoTexture();

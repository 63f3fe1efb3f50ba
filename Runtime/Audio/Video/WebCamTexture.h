// Camera textures: the registry of named webcam providers, the camera list
// with unique names, and the webcam texture (class 158), whose frames come
// from our capture layer (External/VideoCapture). Frames arrive on the
// session's capture thread ("cameraQueue") and are converted into the CPU
// frame buffer under the controller's mutex; once a frame the main thread
// uploads the buffer, under the same mutex, so no half-written frame is
// uploaded. The buffer holds BGRA pixels, bottom row first; a frame of
// another size than the buffer is cropped to it.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class BaseWebCamTexture;

// One camera as scripts see it; flags 1 = front facing.
struct MonoWebCamDevice
{
    std::string name;
    int flags = 0;
};
typedef dynamic_array<MonoWebCamDevice> WebCamDeviceList;

// The preset table: the frame sizes a session may be set to, by requested width.
struct WebCamResolution
{
    int width;
    int height;
};
extern const WebCamResolution kAvailableResolutions[6];
// The row chosen for a requested width among the rows the device accepts (the
// nearest width, the earlier row on a tie), or -1 when it accepts none.
template<class Accepts>
int ChooseWebCamResolution(int requestedWidth, Accepts accepts)
{
    int chosen = -1;
    for (int row = 0; row < 6; ++row)
    {
        long distance = labs(long(requestedWidth) - kAvailableResolutions[row].width);
        if (chosen < 0 || distance < labs(long(requestedWidth) - kAvailableResolutions[chosen].width))
            if (accepts(row))
                chosen = row;
    }
    return chosen;
}
// The index of the first range giving the smallest distance between the rate
// and the rate clamped into the range (the first range holding it), or -1.
struct WebCamRateRange
{
    float minRate;
    float maxRate;
};
int ChooseWebCamRateRange(float rate, const WebCamRateRange* ranges, int count);

// The provider registry.
typedef BaseWebCamTexture* (*WebCamTextureFactory)();
void RegisterWebCamDevice(const std::string& name, bool frontFacing, WebCamTextureFactory factory);
void UnregisterWebCamDevice(const std::string& name);
bool IsWebCamDeviceRegistered(const std::string& name);
BaseWebCamTexture* CreateWebCamTexture(const std::string& name);
void GetRegisteredWebCamDevices(WebCamDeviceList& list);

// The camera side shared by the webcam texture and providers' textures (no
// class ID of its own).
class BaseWebCamTexture : public BaseVideoTexture
{
public:
    BaseWebCamTexture(MemLabelId label, ObjectCreationMode mode);

    virtual bool IsRunning() const = 0;

    std::string GetDevice() const;
    const std::string& GetStoredDevice() const { return m_DeviceName; }
    void SetDevice(const std::string& name) { m_DeviceName = name; }
    int GetRequestedWidth() const { return m_RequestedWidth; }
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }

    ColorRGBAf GetPixel(int x, int y) const;
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, ColorRGBAf* output) const;
    bool GetPixels(TextureFormat format, void* destination, size_t destinationSize) const;

    // Held around the read-backs: a texture whose frames arrive on another
    // thread keeps them from being written meanwhile.
    virtual void LockFrame() const {}
    virtual void UnlockFrame() const {}

protected:
    int m_RequestedWidth;
    int m_RequestedHeight;
    float m_RequestedFPS;
    std::string m_DeviceName;
};

class WebCamTexture : public BaseWebCamTexture
{
    VEZOD_DECLARE_OBJECT_CLASS(WebCamTexture, BaseWebCamTexture)

public:
    WebCamTexture(MemLabelId label, ObjectCreationMode mode);
    ~WebCamTexture() override;

    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    TextureFormat GetBufferTextureFormat() const override { return kTexFormatBGRA32; }
    bool IsRunning() const override { return m_IsCreated; }
    // Stops and releases the capture, as the destructor does.
    void MainThreadCleanup() override;

    static void GetDeviceNames(WebCamDeviceList& list, bool unused);
    static void EnsureUniqueName(MonoWebCamDevice& device, const WebCamDeviceList& list);
    static int GetDeviceIdFromDeviceList(const std::string& name);

    // For tests: whether the capture device went away while running.
    bool IsCaptureLost() const;

    class Controller;

    void LockFrame() const override;
    void UnlockFrame() const override;

private:
    void ReleaseController();

    bool m_IsCreated;
    std::unique_ptr<Controller> m_Controller;
};

void RegisterClass_WebCamTexture();

// Makes the recording device the real device that device creation builds, for
// tests and benchmarks of the threaded device and of device choice: while an
// instance lives, renderer 0 and the GL core / ES renderers are created as
// recording devices (or fail, when asked to). Puts the device factory back, the device
// access globals, the threading mode and the forced options back afterwards.
#pragma once

#include <vector>

#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"

class RecordingDeviceCreators final : public IGfxDeviceFactory
{
public:
    explicit RecordingDeviceCreators(const RecordingGfxDevice::Options& options = RecordingGfxDevice::Options());
    ~RecordingDeviceCreators();
    RecordingDeviceCreators(const RecordingDeviceCreators&) = delete;
    RecordingDeviceCreators& operator=(const RecordingDeviceCreators&) = delete;

    // The device made last (owned by whoever destroys the device: the worker or
    // DestroyGfxDevice); null before the first.
    RecordingGfxDevice* Last() const { return m_Last; }

    bool failGL = false;
    bool failGLES = false;
    // What was asked for, in order: the renderer of each creation (0 for the
    // legacy device, 17 for the GL core / ES device) and the GL levels asked of
    // the latter.
    std::vector<int> created;
    std::vector<int> glesLevels;

private:
    GfxThreadableDevice* CreateGL() override;
    GfxThreadableDevice* CreateGLES(int32_t level) override;
    RecordingGfxDevice* Make(GfxDeviceRenderer renderer);

    RecordingGfxDevice::Options m_Options;
    RecordingGfxDevice* m_Last = nullptr;
    int32_t m_SavedForcedRenderer;
    int32_t m_SavedForcedThreading;
    int32_t m_SavedForcedLevel;
    IGfxDeviceFactory* m_SavedFactory;
};

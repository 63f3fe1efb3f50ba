/*
 * Stands in as the device factory while an instance lives. Device creation then reaches CreateGL
 * or CreateGLES, which refuse on request or let Make build a recording device from the stored
 * options. Nested instances must be destroyed in reverse order, since each puts back the factory
 * and forced options it found.
 */
#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"

RecordingDeviceCreators::RecordingDeviceCreators(const RecordingGfxDevice::Options& options)
    : m_Options(options), m_SavedForcedRenderer(g_ForcedGfxRenderer), m_SavedForcedThreading(g_ForcedGfxThreadingMode),
      m_SavedForcedLevel(g_ForcedGLLevel), m_SavedFactory(GetGfxDeviceFactory())
{
    SetGfxDeviceFactory(this);
}

RecordingDeviceCreators::~RecordingDeviceCreators()
{
    SetGfxDeviceFactory(m_SavedFactory);
    g_ForcedGfxRenderer = m_SavedForcedRenderer;
    g_ForcedGfxThreadingMode = m_SavedForcedThreading;
    g_ForcedGLLevel = m_SavedForcedLevel;
    SetGfxDevice(nullptr);
    SetGfxThreadingMode(kGfxThreadingModeDirect);
}

RecordingGfxDevice* RecordingDeviceCreators::Make(GfxDeviceRenderer renderer)
{
    created.push_back(renderer);
    RecordingGfxDevice::Options options = m_Options;
    // The renderer asked for replaces the one in the stored options.
    options.renderer = renderer;
    // Devices are destroyed under the device label by whoever owns them.
    m_Last = VEZOD_NEW(RecordingGfxDevice, kMemGfxDevice)(options);
    m_Last->CreateBackBufferSurfaces();
    return m_Last;
}

GfxThreadableDevice* RecordingDeviceCreators::CreateGL()
{
    if (failGL)
    {
        // A refused request is noted as -1, so created has one entry per request.
        created.push_back(-1);
        return nullptr;
    }
    return Make(kGfxRendererOpenGL);
}

GfxThreadableDevice* RecordingDeviceCreators::CreateGLES(int32_t level)
{
    glesLevels.push_back(level);
    if (failGLES)
    {
        created.push_back(-1);
        return nullptr;
    }
    return Make(kGfxRendererOpenGLCore);
}

#include "Tests/GraphicsDevice/Support/RecordingDeviceCreators.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"

namespace
{
    RecordingDeviceCreators* s_Active = nullptr;
}

RecordingDeviceCreators::RecordingDeviceCreators(const RecordingGfxDevice::Options& options)
    : m_Options(options), m_SavedForcedRenderer(g_ForcedGfxRenderer), m_SavedForcedThreading(g_ForcedGfxThreadingMode),
      m_SavedForcedLevel(g_ForcedGLLevel)
{
    GfxDeviceCreators& creators = GetGfxDeviceCreators();
    m_SavedGL = creators.createGL;
    m_SavedGLES = creators.createGLES;
    creators.createGL = CreateGL;
    creators.createGLES = CreateGLES;
    s_Active = this;
}

RecordingDeviceCreators::~RecordingDeviceCreators()
{
    GfxDeviceCreators& creators = GetGfxDeviceCreators();
    creators.createGL = m_SavedGL;
    creators.createGLES = m_SavedGLES;
    s_Active = nullptr;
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
    options.renderer = renderer;
    // Devices are destroyed under the device label by whoever owns them.
    m_Last = VEZOD_NEW(RecordingGfxDevice, kMemGfxDevice)(options);
    m_Last->CreateBackBufferSurfaces();
    return m_Last;
}

GfxThreadableDevice* RecordingDeviceCreators::CreateGL()
{
    if (!s_Active || s_Active->failGL)
    {
        if (s_Active)
            s_Active->created.push_back(-1);
        return nullptr;
    }
    return s_Active->Make(kGfxRendererOpenGL);
}

GfxThreadableDevice* RecordingDeviceCreators::CreateGLES(int32_t level)
{
    if (!s_Active)
        return nullptr;
    s_Active->glesLevels.push_back(level);
    if (s_Active->failGLES)
    {
        s_Active->created.push_back(-1);
        return nullptr;
    }
    return s_Active->Make(kGfxRendererOpenGLCore);
}

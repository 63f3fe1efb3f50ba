/*
 * Fills a table of function pointers from the loaded Oculus plugin library, and holds the small
 * helpers that translate renderer types and forward log messages. LoadOVRPlugin obtains the
 * library handle and leaves the work to LoadOVRPluginFromHandle, which binds each entry point by
 * name, then asks the plugin for its version to decide whether the older eye texture call is
 * needed as well.
 */
#include "Runtime/VR/OVRPlugin.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/DynamicLibrary.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

OVRPlugin s_OVRPlugin;

namespace
{
// Writes the slot even when the symbol is missing, so a failed lookup leaves null there and not an
// old pointer.
template<class Function>
bool Bind(void* handle, const char* name, Function& slot)
{
    slot = reinterpret_cast<Function>(LookupSymbol(handle, name));
    if (slot != nullptr)
        return true;
    WarningString(Format("VR: Oculus could not be loaded: Failed to load symbol %s.", name).c_str());
    return false;
}

bool HasLegacyVersion(const char* version)
{
    return version != nullptr && (strncmp(version, "0.1.0", 5) == 0 || strncmp(version, "0.5.0", 5) == 0);
}
}  // namespace

bool LoadOVRPluginFromHandle(void* handle, OVRPlugin* table)
{
    if (handle == nullptr || table == nullptr)
        return false;
    OVRPlugin& t = *table;
    // Every name is looked up, so one run reports all that are missing.
    bool all = true;
    // The &= operator evaluates its right side even after an earlier failure, whereas && would
    // skip the remaining lookups.
    all &= Bind(handle, "ovrp_Initialize", t.ovrp_Initialize);
    all &= Bind(handle, "ovrp_Shutdown", t.ovrp_Shutdown);
    all &= Bind(handle, "ovrp_PreInitialize", t.ovrp_PreInitialize);
    all &= Bind(handle, "ovrp_SetupDistortionWindow", t.ovrp_SetupDistortionWindow);
    all &= Bind(handle, "ovrp_DestroyDistortionWindow", t.ovrp_DestroyDistortionWindow);
    all &= Bind(handle, "ovrp_RecreateEyeTexture", t.ovrp_RecreateEyeTexture);
    all &= Bind(handle, "ovrp_ReleaseEyeTexture", t.ovrp_ReleaseEyeTexture);
    all &= Bind(handle, "ovrp_GetEyePose", t.ovrp_GetEyePose);
    all &= Bind(handle, "ovrp_GetEyeFrustum", t.ovrp_GetEyeFrustum);
    all &= Bind(handle, "ovrp_GetEyeTextureSize", t.ovrp_GetEyeTextureSize);
    all &= Bind(handle, "ovrp_GetNativePointer", t.ovrp_GetNativePointer);
    all &= Bind(handle, "ovrp_GetBufferCount", t.ovrp_GetBufferCount);
    all &= Bind(handle, "ovrp_Update", t.ovrp_Update);
    all &= Bind(handle, "ovrp_BeginFrame", t.ovrp_BeginFrame);
    all &= Bind(handle, "ovrp_EndEye", t.ovrp_EndEye);
    all &= Bind(handle, "ovrp_EndFrame", t.ovrp_EndFrame);
    all &= Bind(handle, "ovrp_GetString", t.ovrp_GetString);
    all &= Bind(handle, "ovrp_GetFloat", t.ovrp_GetFloat);
    all &= Bind(handle, "ovrp_SetFloat", t.ovrp_SetFloat);
    all &= Bind(handle, "ovrp_SetCaps", t.ovrp_SetCaps);
    all &= Bind(handle, "ovrp_GetCaps", t.ovrp_GetCaps);
    all &= Bind(handle, "ovrp_GetStatus", t.ovrp_GetStatus);
    all &= Bind(handle, "ovrp_RecenterPose", t.ovrp_RecenterPose);

    // The version comes from the plugin itself, so it can be asked for only if this symbol was
    // bound.
    if (t.ovrp_GetString != nullptr)
    {
        t.m_LegacyEyeTextures = HasLegacyVersion(t.ovrp_GetString(ovrpKey_Version));
        if (t.m_LegacyEyeTextures)
        {
            // Looked up only for legacy versions; for others the slot keeps whatever the caller's
            // table held.
            t.ovrp_SetEyeTexture = reinterpret_cast<ovrp_SetEyeTextureFunc>(LookupSymbol(handle, "ovrp_SetEyeTexture"));
            if (t.ovrp_SetEyeTexture == nullptr)
            {
                ErrorString("VR: Oculus could not be loaded: ovrp_SetEyeTexture.");
                return false;
            }
        }
    }
    // On false the table may still be partly filled, so callers must go by this result and not by
    // single slots.
    return all;
}

bool LoadOVRPlugin(OVRPlugin* table)
{
    return LoadOVRPluginFromHandle(GetOVRPluginHandle(), table);
}

// Both desktop OpenGL renderers share one value, as do both OpenGL ES ones; a renderer without a
// mapping gives 0.
int GetRenderAPIType(int renderer)
{
    switch (renderer)
    {
        case kGfxRendererOpenGL:
        case kGfxRendererOpenGLCore:
            return 1;
        case kGfxRendererD3D9:
            return 3;
        case kGfxRendererD3D11:
            return 5;
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
            return 2;
        default:
            return 0;
    }
}

void OnLogMessage(int level, const char* text)
{
    const char* message = text != nullptr ? text : "";
    // Levels up to 1, negative ones included, are plain log lines; everything higher becomes a
    // warning, never an error.
    if (level <= 1)
        LogString(message);
    else
        WarningString(message);
}

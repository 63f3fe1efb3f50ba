// The entry-point table of the head-mounted-display plug-in "OVRPlugin", bound
// by name from the library the plug-in registry loads, and its loader.
#pragma once

#include "External/OVRPlugin/OVRPluginAPI.h"

struct OVRPlugin
{
    ovrp_InitializeFunc ovrp_Initialize = nullptr;
    ovrp_ShutdownFunc ovrp_Shutdown = nullptr;
    ovrp_PreInitializeFunc ovrp_PreInitialize = nullptr;
    ovrp_SetupDistortionWindowFunc ovrp_SetupDistortionWindow = nullptr;
    ovrp_DestroyDistortionWindowFunc ovrp_DestroyDistortionWindow = nullptr;
    ovrp_RecreateEyeTextureFunc ovrp_RecreateEyeTexture = nullptr;
    ovrp_ReleaseEyeTextureFunc ovrp_ReleaseEyeTexture = nullptr;
    ovrp_GetEyePoseFunc ovrp_GetEyePose = nullptr;
    ovrp_GetEyeFrustumFunc ovrp_GetEyeFrustum = nullptr;
    ovrp_GetEyeTextureSizeFunc ovrp_GetEyeTextureSize = nullptr;
    ovrp_GetNativePointerFunc ovrp_GetNativePointer = nullptr;
    ovrp_GetBufferCountFunc ovrp_GetBufferCount = nullptr;
    ovrp_UpdateFunc ovrp_Update = nullptr;
    ovrp_BeginFrameFunc ovrp_BeginFrame = nullptr;
    ovrp_EndEyeFunc ovrp_EndEye = nullptr;
    ovrp_EndFrameFunc ovrp_EndFrame = nullptr;
    ovrp_GetStringFunc ovrp_GetString = nullptr;
    ovrp_GetFloatFunc ovrp_GetFloat = nullptr;
    ovrp_SetFloatFunc ovrp_SetFloat = nullptr;
    ovrp_GetCapsFunc ovrp_GetCaps = nullptr;
    ovrp_SetCapsFunc ovrp_SetCaps = nullptr;
    ovrp_GetStatusFunc ovrp_GetStatus = nullptr;
    ovrp_RecenterPoseFunc ovrp_RecenterPose = nullptr;
    // Bound only for legacy plug-ins, which take their eye textures through it.
    ovrp_SetEyeTextureFunc ovrp_SetEyeTexture = nullptr;
    // The version begins with "0.1.0" or "0.5.0": one buffer per eye, handed over with ovrp_SetEyeTexture.
    bool m_LegacyEyeTextures = false;
};

extern OVRPlugin s_OVRPlugin;

// Fills the table from the library of "OVRPlugin"; false when it is not there
// or lacks a name (each missing name logged). The table may then be partly filled.
bool LoadOVRPlugin(OVRPlugin* table);
// The same from a library handle already opened (null gives false).
bool LoadOVRPluginFromHandle(void* handle, OVRPlugin* table);
// The plug-in's code for a graphics renderer type.
int GetRenderAPIType(int renderer);
// The plug-in's log: levels 0 and 1 are plain messages, higher ones warnings.
void OnLogMessage(int level, const char* text);

/* The C interface of the head-mounted-display plug-in "OVRPlugin" as the player
 * binds it by name, with the record types of its results. The player declares
 * function pointers of these types; the substitute headset in this folder
 * implements them, plus a few "ovrsub_" controls that only tests and the demo
 * call (the player never looks them up).
 */
#ifndef VEZOD_OVRPLUGIN_API_H
#define VEZOD_OVRPLUGIN_API_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int ovrpBool;

/* Orientation x, y, z, w, then position x, y, z, in the plug-in's right-handed axes. */
typedef struct
{
    float qx, qy, qz, qw;
    float px, py, pz;
} ovrpPosef;

/* Near and far plane, then the horizontal and vertical full field of view in radians. */
typedef struct
{
    float zNear, zFar;
    float fovX, fovY;
} ovrpFrustumf;

typedef struct
{
    int w, h;
} ovrpSizei;

typedef void (*ovrpLogCallback)(int level, const char* text);

/* Status bits. */
enum
{
    ovrpStatus_NoDevice = 0x1,
    ovrpStatus_Initialized = 0x20
};
/* Capability bits. */
enum
{
    ovrpCaps_SRGB = 0x1,
    ovrpCaps_Direct3D = 0x4,
    ovrpCaps_Cleared = 0x200
};
/* String keys of ovrp_GetString, float keys of ovrp_GetFloat / ovrp_SetFloat. */
enum
{
    ovrpKey_Version = 0,
    ovrpKey_ProductName = 1,
    ovrpKey_EyeTextureScale = 12,
    ovrpKey_ViewportScale = 13
};

typedef ovrpBool (*ovrp_InitializeFunc)(int renderApi, ovrpLogCallback log);
typedef ovrpBool (*ovrp_ShutdownFunc)(void);
typedef ovrpBool (*ovrp_PreInitializeFunc)(void);
typedef ovrpBool (*ovrp_SetupDistortionWindowFunc)(void);
typedef ovrpBool (*ovrp_DestroyDistortionWindowFunc)(void);
typedef ovrpBool (*ovrp_RecreateEyeTextureFunc)(int eye, int buffer, void* nativeTexture, int width, int height, int samples,
                                                ovrpBool sRGB, void* extra);
typedef ovrpBool (*ovrp_ReleaseEyeTextureFunc)(int eye, int buffer);
typedef ovrpPosef (*ovrp_GetEyePoseFunc)(int eye);
typedef ovrpFrustumf (*ovrp_GetEyeFrustumFunc)(int eye);
typedef ovrpSizei (*ovrp_GetEyeTextureSizeFunc)(int eye);
typedef void* (*ovrp_GetNativePointerFunc)(void);
typedef int (*ovrp_GetBufferCountFunc)(void);
typedef ovrpBool (*ovrp_UpdateFunc)(unsigned int frameIndex);
typedef ovrpBool (*ovrp_BeginFrameFunc)(unsigned int frameIndex);
typedef ovrpBool (*ovrp_EndEyeFunc)(int eye);
typedef ovrpBool (*ovrp_EndFrameFunc)(unsigned int frameIndex);
typedef const char* (*ovrp_GetStringFunc)(int key);
typedef float (*ovrp_GetFloatFunc)(int key);
typedef ovrpBool (*ovrp_SetFloatFunc)(int key, float value);
typedef unsigned int (*ovrp_GetCapsFunc)(void);
typedef ovrpBool (*ovrp_SetCapsFunc)(unsigned int caps);
typedef unsigned int (*ovrp_GetStatusFunc)(void);
typedef ovrpBool (*ovrp_RecenterPoseFunc)(void);
typedef ovrpBool (*ovrp_SetEyeTextureFunc)(int index, void* nativeTexture, int flags);

#ifdef __cplusplus
}
#endif

#endif

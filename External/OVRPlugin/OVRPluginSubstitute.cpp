// A simulated head-mounted display behind the plug-in interface: it keeps the
// plug-in's state (initialised, window, caps, float settings, the eye textures
// handed over per eye and buffer), plays a pose script frame by frame, and
// records every call in order so that tests can compare what the player asked
// for. It draws nothing and opens no window.
//
// Controls from the environment (read when the state is made or reset, and
// at each frame's end), for runs of the whole player:
//   OVRSUB_EYE_TEXTURE_SIZE  "WIDTHxHEIGHT": the eye texture size it reports
//   OVRSUB_EYE_PNG           a path prefix: each ended frame's eye 0 buffer is
//                            written to "<prefix>-<frame>.png" (RGBA, as the
//                            eye would show it, top row first)
//
// Build variants (compile definitions):
//   OVRSUB_VERSION   the version string (legacy plug-ins start with "0.1.0" or
//                    "0.5.0" and are handed one texture per eye)
//   OVRSUB_OMIT_TWO  leaves out ovrp_GetNativePointer and ovrp_RecenterPose
//   OVRSUB_NO_SET_EYE_TEXTURE  leaves out ovrp_SetEyeTexture
#include <dlfcn.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "External/OVRPlugin/OVRPluginAPI.h"

#ifndef OVRSUB_VERSION
#define OVRSUB_VERSION "1.3.0-substitute"
#endif

#define OVRSUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
struct Quat
{
    float x, y, z, w;
};

Quat Multiply(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat Conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }

void Rotate(const Quat& q, const float in[3], float out[3])
{
    const Quat v = {in[0], in[1], in[2], 0.0f};
    const Quat r = Multiply(Multiply(q, v), Conjugate(q));
    out[0] = r.x, out[1] = r.y, out[2] = r.z;
}

ovrpSizei DefaultTextureSize()
{
    ovrpSizei size = {1000, 1000};
    const char* text = getenv("OVRSUB_EYE_TEXTURE_SIZE");
    int width = 0, height = 0;
    if (text != nullptr && sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0 && width <= 16384 && height <= 16384)
        size = {width, height};
    return size;
}

struct Headset
{
    std::mutex lock;
    std::vector<std::string> calls;
    unsigned status = 0;
    unsigned caps = 0x200 | 0x2;
    bool windowOpen = false;
    bool failInitialize = false;
    bool failSetCaps = false;
    bool noDevice = false;
    int bufferCount = -1;  // -1: 3, or 1 for a legacy version
    ovrpSizei textureSize = DefaultTextureSize();
    float frustumFovX = 1.2f;
    float frustumFovY = 1.2f;
    float eyeTextureScale = 1.0f;
    float viewportScale = 1.0f;
    // Pose script: pairs of eye poses (left, right), the frame picks one pair.
    std::vector<ovrpPosef> script;
    unsigned frame = 0;
    // Recentring: the inverse of the head pose at the time of the call.
    Quat recenterRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    float recenterPosition[3] = {0.0f, 0.0f, 0.0f};
    std::map<std::pair<int, int>, void*> eyeTextures;
    std::map<std::pair<int, int>, ovrpSizei> eyeTextureSizes;
    std::map<int, void*> legacyTextures;
    ovrpLogCallback log = nullptr;
    int renderApi = 0;
    int marker = 0;

    Headset() { ResetScript(); }
    void ResetScript()
    {
        // Still eyes 64 mm apart, at the tracking origin's height of zero.
        script = {{0.0f, 0.0f, 0.0f, 1.0f, -0.032f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f, 0.032f, 0.0f, 0.0f}};
    }
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[256];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        calls.push_back(text);
    }
    bool Legacy() const { return strncmp(OVRSUB_VERSION, "0.1.0", 5) == 0 || strncmp(OVRSUB_VERSION, "0.5.0", 5) == 0; }
    int Buffers() const { return bufferCount >= 0 ? bufferCount : (Legacy() ? 1 : 3); }
    bool Initialized() const { return (status & ovrpStatus_Initialized) != 0; }
};

Headset& State()
{
    static Headset s_Headset;
    return s_Headset;
}

#define LOCKED Headset& h = State(); std::lock_guard<std::mutex> guard(h.lock)

// Gives a GL texture name the storage of an eye buffer, as a headset's swap
// chain backs the textures handed to it. The GL entry points are the
// process's own (the player links the GL library); without them the texture
// is refused and the player gives it ordinary storage.
bool AllocateGLStorage(void* nativeTexture, int width, int height, bool sRGB)
{
    typedef void (*GetIntegerv)(unsigned, int*);
    typedef void (*BindTexture)(unsigned, unsigned);
    typedef void (*TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
    typedef void (*TexParameteri)(unsigned, unsigned, int);
    const auto getIntegerv = reinterpret_cast<GetIntegerv>(dlsym(RTLD_DEFAULT, "glGetIntegerv"));
    const auto bindTexture = reinterpret_cast<BindTexture>(dlsym(RTLD_DEFAULT, "glBindTexture"));
    const auto texImage2D = reinterpret_cast<TexImage2D>(dlsym(RTLD_DEFAULT, "glTexImage2D"));
    const auto texParameteri = reinterpret_cast<TexParameteri>(dlsym(RTLD_DEFAULT, "glTexParameteri"));
    if (getIntegerv == nullptr || bindTexture == nullptr || texImage2D == nullptr || texParameteri == nullptr)
        return false;
    const unsigned kTexture2D = 0x0DE1, kTextureBinding2D = 0x8069, kRGBA8 = 0x8058, kSRGB8Alpha8 = 0x8C43, kRGBA = 0x1908,
                   kUnsignedByte = 0x1401, kMinFilter = 0x2801, kMagFilter = 0x2800, kLinear = 0x2601;
    int previous = 0;
    getIntegerv(kTextureBinding2D, &previous);
    bindTexture(kTexture2D, static_cast<unsigned>(reinterpret_cast<uintptr_t>(nativeTexture)));
    texImage2D(kTexture2D, 0, static_cast<int>(sRGB ? kSRGB8Alpha8 : kRGBA8), width, height, 0, kRGBA, kUnsignedByte, nullptr);
    texParameteri(kTexture2D, kMinFilter, static_cast<int>(kLinear));
    texParameteri(kTexture2D, kMagFilter, static_cast<int>(kLinear));
    bindTexture(kTexture2D, static_cast<unsigned>(previous));
    return true;
}

// Reads a GL eye buffer back (its rows bottom first, as GL keeps them) and
// writes it as a PNG, top row first.
void WriteEyePng(const Headset& h, unsigned frameIndex)
{
    const char* prefix = getenv("OVRSUB_EYE_PNG");
    const int buffers = h.Buffers();
    if (prefix == nullptr || *prefix == '\0' || buffers <= 0 || (h.renderApi != 1 && h.renderApi != 2))
        return;
    const std::pair<int, int> key(0, static_cast<int>(frameIndex % static_cast<unsigned>(buffers)));
    const auto texture = h.eyeTextures.find(key);
    const auto size = h.eyeTextureSizes.find(key);
    if (texture == h.eyeTextures.end() || size == h.eyeTextureSizes.end())
        return;
    typedef void (*GetIntegerv)(unsigned, int*);
    typedef void (*BindTexture)(unsigned, unsigned);
    typedef void (*PixelStorei)(unsigned, int);
    typedef void (*GetTexImage)(unsigned, int, unsigned, unsigned, void*);
    const auto getIntegerv = reinterpret_cast<GetIntegerv>(dlsym(RTLD_DEFAULT, "glGetIntegerv"));
    const auto bindTexture = reinterpret_cast<BindTexture>(dlsym(RTLD_DEFAULT, "glBindTexture"));
    const auto pixelStorei = reinterpret_cast<PixelStorei>(dlsym(RTLD_DEFAULT, "glPixelStorei"));
    const auto getTexImage = reinterpret_cast<GetTexImage>(dlsym(RTLD_DEFAULT, "glGetTexImage"));
    if (getIntegerv == nullptr || bindTexture == nullptr || pixelStorei == nullptr || getTexImage == nullptr)
        return;
    const unsigned kTexture2D = 0x0DE1, kTextureBinding2D = 0x8069, kPackAlignment = 0x0D05, kRGBA = 0x1908, kUnsignedByte = 0x1401;
    const int width = size->second.w, height = size->second.h;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    int previousTexture = 0, previousAlignment = 4;
    getIntegerv(kTextureBinding2D, &previousTexture);
    getIntegerv(kPackAlignment, &previousAlignment);
    pixelStorei(kPackAlignment, 1);
    bindTexture(kTexture2D, static_cast<unsigned>(reinterpret_cast<uintptr_t>(texture->second)));
    getTexImage(kTexture2D, 0, kRGBA, kUnsignedByte, pixels.data());
    bindTexture(kTexture2D, static_cast<unsigned>(previousTexture));
    pixelStorei(kPackAlignment, previousAlignment);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Every frame is written, on the player's render thread, and a reader
    // wants one or two of them: speed over size (the pixels are the same).
    image.flags = PNG_IMAGE_FLAG_FAST;
    const std::string path = std::string(prefix) + "-" + std::to_string(frameIndex) + ".png";
    // A negative stride: the buffer's last row is the picture's top.
    png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), -width * 4, nullptr);
    png_image_free(&image);
}

ovrpPosef ScriptedPose(Headset& h, int eye)
{
    const size_t pairs = h.script.size() / 2;
    if (pairs == 0 || eye < 0 || eye > 1)
        return {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    ovrpPosef pose = h.script[(h.frame % pairs) * 2 + eye];
    // Relative to the recentred origin: rotation and position under its inverse.
    const float offset[3] = {pose.px - h.recenterPosition[0], pose.py - h.recenterPosition[1], pose.pz - h.recenterPosition[2]};
    float moved[3];
    Rotate(h.recenterRotation, offset, moved);
    const Quat q = Multiply(h.recenterRotation, Quat{pose.qx, pose.qy, pose.qz, pose.qw});
    return {q.x, q.y, q.z, q.w, moved[0], moved[1], moved[2]};
}
}  // namespace

OVRSUB_EXPORT ovrpBool ovrp_Initialize(int renderApi, ovrpLogCallback log)
{
    LOCKED;
    h.Record("ovrp_Initialize(%d)", renderApi);
    h.log = log;
    h.renderApi = renderApi;
    if (h.failInitialize)
        return 0;
    h.status |= ovrpStatus_Initialized;
    if (h.noDevice)
        h.status |= ovrpStatus_NoDevice;
    if (log != nullptr)
        log(1, "substitute headset initialised");
    return 1;
}

OVRSUB_EXPORT ovrpBool ovrp_Shutdown()
{
    LOCKED;
    h.Record("ovrp_Shutdown()");
    h.status &= ~static_cast<unsigned>(ovrpStatus_Initialized);
    h.windowOpen = false;
    return 1;
}

OVRSUB_EXPORT ovrpBool ovrp_PreInitialize()
{
    LOCKED;
    h.Record("ovrp_PreInitialize()");
    return 1;
}

OVRSUB_EXPORT ovrpBool ovrp_SetupDistortionWindow()
{
    LOCKED;
    h.Record("ovrp_SetupDistortionWindow()");
    if (!h.Initialized())
        return 0;
    h.windowOpen = true;
    return 1;
}

OVRSUB_EXPORT ovrpBool ovrp_DestroyDistortionWindow()
{
    LOCKED;
    h.Record("ovrp_DestroyDistortionWindow()");
    h.windowOpen = false;
    return 1;
}

OVRSUB_EXPORT ovrpBool ovrp_RecreateEyeTexture(int eye, int buffer, void* nativeTexture, int width, int height, int samples, ovrpBool sRGB,
                                               void*)
{
    LOCKED;
    h.Record("ovrp_RecreateEyeTexture(%d,%d,%dx%d,%d,%d)", eye, buffer, width, height, samples, sRGB);
    if (!h.Initialized() || eye < 0 || eye > 1 || buffer < 0 || buffer >= h.Buffers() || nativeTexture == nullptr || width <= 0 ||
        height <= 0)
        return 0;
    // GL renderers hand over texture names; the buffers are single-sampled.
    if (h.renderApi == 1 || h.renderApi == 2)
    {
        if (samples > 1 || !AllocateGLStorage(nativeTexture, width, height, sRGB != 0))
            return 0;
    }
    h.eyeTextures[std::make_pair(eye, buffer)] = nativeTexture;
    h.eyeTextureSizes[std::make_pair(eye, buffer)] = {width, height};
    return 1;
}

OVRSUB_EXPORT ovrpBool ovrp_ReleaseEyeTexture(int eye, int buffer)
{
    LOCKED;
    h.Record("ovrp_ReleaseEyeTexture(%d,%d)", eye, buffer);
    h.eyeTextureSizes.erase(std::make_pair(eye, buffer));
    return h.eyeTextures.erase(std::make_pair(eye, buffer)) != 0 ? 1 : 0;
}

OVRSUB_EXPORT ovrpPosef ovrp_GetEyePose(int eye)
{
    LOCKED;
    h.Record("ovrp_GetEyePose(%d)", eye);
    return ScriptedPose(h, eye);
}

OVRSUB_EXPORT ovrpFrustumf ovrp_GetEyeFrustum(int eye)
{
    LOCKED;
    h.Record("ovrp_GetEyeFrustum(%d)", eye);
    return {0.01f, 1000.0f, h.frustumFovX, h.frustumFovY};
}

OVRSUB_EXPORT ovrpSizei ovrp_GetEyeTextureSize(int eye)
{
    LOCKED;
    h.Record("ovrp_GetEyeTextureSize(%d)", eye);
    // The recommended size follows the eye-texture scale, as a headset's does.
    // Kept within int: an absurd scale asks for an absurd (refusable) size, never a wrapped one.
    const auto scaled = [&h](int size) { return static_cast<int>(std::min(2147483647.0, std::max(0.0, std::round(double(size) * h.eyeTextureScale)))); };
    return {scaled(h.textureSize.w), scaled(h.textureSize.h)};
}

#ifndef OVRSUB_OMIT_TWO
OVRSUB_EXPORT void* ovrp_GetNativePointer()
{
    LOCKED;
    h.Record("ovrp_GetNativePointer()");
    return &h.marker;
}
#endif

OVRSUB_EXPORT int ovrp_GetBufferCount()
{
    LOCKED;
    h.Record("ovrp_GetBufferCount()");
    return h.Buffers();
}

OVRSUB_EXPORT ovrpBool ovrp_Update(unsigned int frameIndex)
{
    LOCKED;
    h.Record("ovrp_Update(%u)", frameIndex);
    // The initialising update passes all bits set: it selects the first pose.
    h.frame = frameIndex == 0xFFFFFFFFu ? 0 : frameIndex;
    return 1;
}

OVRSUB_EXPORT ovrpBool ovrp_BeginFrame(unsigned int frameIndex)
{
    LOCKED;
    h.Record("ovrp_BeginFrame(%u)", frameIndex);
    return 1;
}

OVRSUB_EXPORT ovrpBool ovrp_EndEye(int eye)
{
    LOCKED;
    h.Record("ovrp_EndEye(%d)", eye);
    return 1;
}

OVRSUB_EXPORT ovrpBool ovrp_EndFrame(unsigned int frameIndex)
{
    LOCKED;
    h.Record("ovrp_EndFrame(%u)", frameIndex);
    WriteEyePng(h, frameIndex);
    return 1;
}

OVRSUB_EXPORT const char* ovrp_GetString(int key)
{
    LOCKED;
    h.Record("ovrp_GetString(%d)", key);
    if (key == ovrpKey_Version)
        return OVRSUB_VERSION;
    if (key == ovrpKey_ProductName)
        return "Substitute Headset";
    return nullptr;
}

OVRSUB_EXPORT float ovrp_GetFloat(int key)
{
    LOCKED;
    h.Record("ovrp_GetFloat(%d)", key);
    if (key == ovrpKey_EyeTextureScale)
        return h.eyeTextureScale;
    if (key == ovrpKey_ViewportScale)
        return h.viewportScale;
    return 0.0f;
}

OVRSUB_EXPORT ovrpBool ovrp_SetFloat(int key, float value)
{
    LOCKED;
    h.Record("ovrp_SetFloat(%d,%g)", key, value);
    if (key == ovrpKey_EyeTextureScale)
        h.eyeTextureScale = value;
    else if (key == ovrpKey_ViewportScale)
        h.viewportScale = value;
    else
        return 0;
    return 1;
}

OVRSUB_EXPORT unsigned int ovrp_GetCaps()
{
    LOCKED;
    h.Record("ovrp_GetCaps()");
    return h.caps;
}

OVRSUB_EXPORT ovrpBool ovrp_SetCaps(unsigned int caps)
{
    LOCKED;
    h.Record("ovrp_SetCaps(0x%x)", caps);
    if (h.failSetCaps)
        return 0;
    h.caps = caps;
    return 1;
}

OVRSUB_EXPORT unsigned int ovrp_GetStatus()
{
    LOCKED;
    // Polled many times a frame: kept out of the record.
    return h.status;
}

#ifndef OVRSUB_OMIT_TWO
OVRSUB_EXPORT ovrpBool ovrp_RecenterPose()
{
    LOCKED;
    h.Record("ovrp_RecenterPose()");
    // The midpoint of the current eyes becomes the origin, facing forward.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    h.recenterRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    memcpy(h.recenterPosition, zero, sizeof(zero));
    const ovrpPosef left = ScriptedPose(h, 0);
    const ovrpPosef right = ScriptedPose(h, 1);
    h.recenterPosition[0] = (left.px + right.px) * 0.5f;
    h.recenterPosition[1] = (left.py + right.py) * 0.5f;
    h.recenterPosition[2] = (left.pz + right.pz) * 0.5f;
    h.recenterRotation = Conjugate(Quat{left.qx, left.qy, left.qz, left.qw});
    return 1;
}
#endif

#ifndef OVRSUB_NO_SET_EYE_TEXTURE
OVRSUB_EXPORT ovrpBool ovrp_SetEyeTexture(int index, void* nativeTexture, int flags)
{
    LOCKED;
    h.Record("ovrp_SetEyeTexture(%d,%s,%d)", index, nativeTexture != nullptr ? "texture" : "null", flags);
    if (nativeTexture == nullptr)
        h.legacyTextures.erase(index);
    else
        h.legacyTextures[index] = nativeTexture;
    return 1;
}
#endif

// ---- Controls for tests and the demo ----

// Forgets every call and returns the headset to its first state.
OVRSUB_EXPORT void ovrsub_Reset()
{
    LOCKED;
    h.calls.clear();
    h.status = 0;
    h.caps = 0x200 | 0x2;
    h.windowOpen = h.failInitialize = h.failSetCaps = h.noDevice = false;
    h.bufferCount = -1;
    h.textureSize = DefaultTextureSize();
    h.eyeTextureScale = h.viewportScale = 1.0f;
    h.frame = 0;
    h.recenterRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    h.recenterPosition[0] = h.recenterPosition[1] = h.recenterPosition[2] = 0.0f;
    h.eyeTextures.clear();
    h.eyeTextureSizes.clear();
    h.legacyTextures.clear();
    h.ResetScript();
}

// count pairs of (left, right) eye poses; frame n plays pair n mod count.
OVRSUB_EXPORT void ovrsub_SetPoseScript(const ovrpPosef* poses, int pairs)
{
    LOCKED;
    h.script.assign(poses, poses + (pairs > 0 ? pairs * 2 : 0));
}

// Failure and state injections: 1 = ovrp_Initialize fails, 2 = ovrp_SetCaps
// fails, 4 = no device present after initialisation.
OVRSUB_EXPORT void ovrsub_SetFailures(int flags)
{
    LOCKED;
    h.failInitialize = (flags & 1) != 0;
    h.failSetCaps = (flags & 2) != 0;
    h.noDevice = (flags & 4) != 0;
}

OVRSUB_EXPORT void ovrsub_SetBufferCount(int count)
{
    LOCKED;
    h.bufferCount = count;
}

OVRSUB_EXPORT void ovrsub_SetEyeTextureSize(int width, int height)
{
    LOCKED;
    h.textureSize = {width, height};
}

OVRSUB_EXPORT int ovrsub_IsWindowOpen()
{
    LOCKED;
    return h.windowOpen ? 1 : 0;
}

// The textures handed over for eye and buffer (through either road), or null.
OVRSUB_EXPORT void* ovrsub_GetEyeTexture(int eye, int buffer)
{
    LOCKED;
    if (h.Legacy())
    {
        const auto it = h.legacyTextures.find(eye);
        return it != h.legacyTextures.end() ? it->second : nullptr;
    }
    const auto it = h.eyeTextures.find(std::make_pair(eye, buffer));
    return it != h.eyeTextures.end() ? it->second : nullptr;
}

// The call record as lines "name(arguments)\n", cut to the buffer; returns the
// full length, so a caller can size its buffer.
OVRSUB_EXPORT int ovrsub_GetCallRecord(char* buffer, int size)
{
    LOCKED;
    std::string all;
    for (const std::string& call : h.calls)
        all += call + "\n";
    if (buffer != nullptr && size > 0)
    {
        const size_t n = std::min(all.size(), static_cast<size_t>(size - 1));
        memcpy(buffer, all.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(all.size());
}

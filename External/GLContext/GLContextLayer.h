// Our OpenGL context layer: pixel formats, contexts that share objects, the
// context current on each thread, swap intervals, presenting, and what the
// driver tells about the renderer. It stands for the system context API that
// the GL devices were written against, and is implemented on Linux over SDL2
// (windows: X11 through GLX or EGL, or SDL's own off-screen driver) and over
// EGL on Mesa's surfaceless platform (off-screen pbuffers, no display at all).
//
// Pixel formats are described by zero-terminated attribute lists whose codes
// and order are the system API's (kAttr* below); attributes with no Linux
// counterpart are accepted and ignored. A context always carries its drawable
// (a hidden SDL window, or an EGL pbuffer), so making it current needs nothing
// else. Every function may be called from any thread; a context is current on
// at most one thread at a time, as with every GL. No SDL, EGL or GL header is
// included here.
#pragma once

#include <cstdint>
#include <string>

namespace glcontext
{
    // Pixel-format attribute codes.
    enum PixelAttribute : int32_t
    {
        kAttrEnd = 0,
        kAttrDoubleBuffer = 5,
        kAttrColorSize = 8,        // followed by the colour bits (16 asks for 5-6-5)
        kAttrDepthSize = 12,       // followed by the depth bits
        kAttrStencilSize = 13,     // followed by the stencil bits
        kAttrFullScreen = 54,
        kAttrSampleBuffers = 55,   // followed by the buffer count
        kAttrSamples = 56,         // followed by the sample count
        kAttrRendererID = 70,      // followed by a renderer ID
        kAttrNoRecovery = 72,
        kAttrDisplayMask = 84,     // followed by a display mask (bit n: display n)
        kAttrPBuffer = 90,
        kAttrOpenGLProfile = 99    // followed by a kProfile* value
    };

    enum Profile : int32_t
    {
        kProfileLegacy = 0x1000,   // compatibility profile
        kProfileCore32 = 0x3200    // core profile, version 3.2 or later
    };

    // The renderer ID that asks for the software renderer.
    constexpr int32_t kSoftwareRendererID = 0x20400;

    enum Error : int32_t
    {
        kNoError = 0,
        kBadAttribute = 10000,     // an attribute list the layer cannot read
        kBadPixelFormat = 10002,   // no pixel format matches, or GL is not available
        kBadContext = 10004,       // the context could not be made or used
        kBadDrawable = 10005,      // its window or pbuffer could not be made or used
        kBadDisplay = 10006,       // the window system or EGL display could not be opened
        kBadValue = 10008,         // a parameter the driver refused
        kBadAlloc = 10016
    };

    // Where contexts come from. Chosen before the first pixel format; changing it
    // while contexts exist is refused.
    enum Backend : int32_t
    {
        kBackendWindow = 0,        // SDL2 windows with the video driver SDL picks (SDL_VIDEODRIVER)
        kBackendOffscreen = 1      // EGL pbuffers on Mesa's surfaceless platform
    };

    struct PixelFormat;
    struct Context;

    bool SetBackend(Backend backend);
    Backend GetBackend();

    // Reads the attribute list and checks that the backend can make such a
    // context (opening the window system or EGL display on first use). On
    // success *format must be given back with DestroyPixelFormat.
    Error ChoosePixelFormat(const int32_t* attributes, PixelFormat** format);
    void DestroyPixelFormat(PixelFormat* format);
    // The sample count the format asks for (0 for none).
    int GetPixelFormatSamples(const PixelFormat* format);

    // A new context with a drawable of width x height pixels (hidden until the
    // window shell shows it), sharing the objects of share when given. The
    // calling thread's current context is the same afterwards.
    Error CreateContext(const PixelFormat* format, Context* share, int width, int height, Context** context);
    // Clears it first when it is current on the calling thread.
    Error DestroyContext(Context* context);

    // Null clears the calling thread's current context.
    Error SetCurrentContext(Context* context);
    Context* GetCurrentContext();

    // Swap interval (vertical syncs per present); the value the driver took is
    // kept and read back with GetSwapInterval.
    Error SetSwapInterval(Context* context, int interval);
    int GetSwapInterval(const Context* context);
    // Presents the context's back buffer (no effect on a pbuffer).
    Error FlushDrawable(Context* context);

    // Drawable size and the multisample count it really has (read when it was made).
    void GetDrawableSize(const Context* context, int* width, int* height);
    int GetDrawableSamples(const Context* context);
    bool IsDoubleBuffered(const Context* context);
    // The SDL_Window of a window-backend context, else null: the window shell
    // shows, sizes and titles it.
    void* GetWindow(const Context* context);

    // Number of displays the window backend sees (1 off-screen).
    int GetDisplayCount();

    // A text for the error. For the last failure on the calling thread it also
    // carries the window system's or EGL's own reason.
    const char* GetErrorString(Error error);

    // What the driver of the calling thread's current context says about its
    // renderer. Sources, in order: the driver's renderer query (GLX), else the
    // DRM device behind the EGL display (its PCI IDs and, where the kernel
    // driver publishes it, the VRAM size).
    enum RendererInfoSource : int32_t
    {
        kRendererInfoNone = 0,
        kRendererInfoDriverQuery = 1,
        kRendererInfoDRMDevice = 2
    };
    struct RendererInfo
    {
        RendererInfoSource source = kRendererInfoNone;
        uint32_t vendorID = 0;
        uint32_t deviceID = 0;
        // 0 when the source does not tell.
        uint64_t videoMemoryMB = 0;
        std::string drmDevicePath;
    };
    RendererInfo QueryCurrentRendererInfo();

    // The address of the GL function of that name, looked up exactly as given
    // by the backend of the calling thread's current context (else by the
    // chosen backend): SDL for windows, EGL off screen. Linux resolvers answer
    // a stub for names no driver has, so a non-null answer proves nothing.
    void* GetProcAddress(const char* name);

    // Whether a space-separated list (of extensions) holds the name as a whole entry.
    bool ListHasName(const char* list, const char* name);

    // Closes the EGL display and SDL video if this layer opened them. Every
    // context must be destroyed first.
    void Shutdown();
}

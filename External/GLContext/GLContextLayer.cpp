/*
 * Dispatches a small OpenGL context API to one of two backends, SDL windows or EGL pbuffers, and
 * keeps the bookkeeping both need. An attribute list is parsed into a PixelFormat, the backend
 * prepares it, and contexts are then created from it; from there on, each context's own backend
 * field decides where its calls go. The chosen backend and the count of living contexts are shared
 * by the process, while the current context and the last error belong to each thread. Living
 * contexts block both a change of backend and the shutdown, so contexts have to be destroyed
 * first.
 */
#include "External/GLContext/GLContextLayer.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "External/GLContext/GLContextInternal.h"

#if VEZOD_ADDRESS_SANITIZER
#include <dlfcn.h>
#include <link.h>
#endif

namespace glcontext
{
    void PinLoadedLibrariesForLeakChecks()
    {
#if VEZOD_ADDRESS_SANITIZER
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                // RTLD_NOLOAD finds only what is already mapped, and RTLD_NODELETE then marks it
                // to stay. The handle is deliberately not closed. The main program is listed with
                // an empty name and is skipped.
                if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                // A non-zero answer would end the walk at this library.
                return 0;
            },
            nullptr);
#endif
    }

    namespace
    {
        std::atomic<Backend> s_Backend{kBackendWindow};
        // Raised only after a backend has made its context and lowered after the context is
        // deleted, so a failed creation leaves it unchanged.
        std::atomic<int> s_LiveContexts{0};

        // Does not own the context. The backends read it through CurrentContextSlot to restore the
        // binding after they switch contexts for their own work.
        thread_local Context* t_Current = nullptr;
        thread_local Error t_LastError = kNoError;
        thread_local std::string t_LastErrorText;

        const char* GenericErrorText(Error error)
        {
            switch (error)
            {
            case kNoError: return "no error";
            case kBadAttribute: return "invalid pixel format attribute";
            case kBadPixelFormat: return "invalid pixel format";
            case kBadContext: return "invalid context";
            case kBadDrawable: return "invalid drawable";
            case kBadDisplay: return "invalid display";
            case kBadValue: return "invalid numerical value";
            case kBadAlloc: return "invalid memory allocation";
            default: return "unknown error";
            }
        }

        // Attribute codes followed by a value.
        bool TakesValue(int32_t attribute)
        {
            // A code missing here would have its value read as the next attribute code, so it must
            // agree with the cases in ParseAttributes that use the value.
            switch (attribute)
            {
            case kAttrColorSize:
            case kAttrDepthSize:
            case kAttrStencilSize:
            case kAttrSampleBuffers:
            case kAttrSamples:
            case kAttrRendererID:
            case kAttrDisplayMask:
            case kAttrOpenGLProfile:
                return true;
            default:
                return false;
            }
        }

        // The longest list a caller can mean; longer ones lack their terminator.
        constexpr int kMaxAttributeEntries = 64;

        Error ParseAttributes(const int32_t* attributes, PixelFormat& format)
        {
            if (!attributes)
                return Fail(kBadAttribute, "no attribute list");
            // -1 means the list did not mention sample buffers, which leaves the sample count
            // alone; only an explicit 0 switches multisampling off.
            int sampleBuffers = -1;
            for (int i = 0; attributes[i] != kAttrEnd; ++i)
            {
                // The index counts values as well as codes: 32 codes with values fill entries 0 to
                // 63, and a terminator at 64 still ends the loop before this test.
                if (i >= kMaxAttributeEntries)
                    return Fail(kBadAttribute, "attribute list without its terminating 0");
                const int32_t attribute = attributes[i];
                int32_t value = 0;
                if (TakesValue(attribute))
                {
                    // Stepping over the value here keeps a value of 0, such as no depth bits, from
                    // being taken for the terminator.
                    value = attributes[++i];
                    // A display mask with bit 31 set is negative as an int32_t, yet valid: the
                    // cast below turns it into 0x80000000.
                    if (value < 0 && attribute != kAttrDisplayMask)
                        return Fail(kBadAttribute, "negative attribute value");
                }
                switch (attribute)
                {
                case kAttrDoubleBuffer: format.doubleBuffer = true; break;
                case kAttrColorSize: format.colorBits = value; break;
                case kAttrDepthSize: format.depthBits = value; break;
                case kAttrStencilSize: format.stencilBits = value; break;
                case kAttrFullScreen: format.fullScreen = true; break;
                case kAttrSampleBuffers: sampleBuffers = value; break;
                case kAttrSamples: format.samples = value; break;
                case kAttrRendererID: format.software = value == kSoftwareRendererID; break;
                case kAttrNoRecovery: break;
                case kAttrDisplayMask: format.displayMask = static_cast<uint32_t>(value); break;
                case kAttrPBuffer: format.pbuffer = true; break;
                case kAttrOpenGLProfile:
                    if (value != kProfileLegacy && value != kProfileCore32 && value != 0)
                        return Fail(kBadAttribute, "unknown OpenGL profile");
                    format.profile = value == 0 ? kProfileLegacy : value;
                    break;
                default:
                    // Attributes without a counterpart here (accelerated, window,
                    // and the like) carry no value and change nothing.
                    break;
                }
            }
            // Decided after the loop so that the order of the two attributes does not matter: 0
            // buffers followed by 4 samples still ends with 0 samples.
            if (sampleBuffers == 0)
                format.samples = 0;
            return kNoError;
        }
    }

    // Stores the text per thread, for example "invalid numerical value (negative swap interval)".
    // Success does not clear it, so it lasts until the next failure on this thread.
    Error Fail(Error error, const std::string& reason)
    {
        t_LastError = error;
        t_LastErrorText = std::string(GenericErrorText(error)) + " (" + reason + ")";
        return error;
    }

    Context*& CurrentContextSlot()
    {
        return t_Current;
    }

    bool SetBackend(Backend backend)
    {
        // Choosing the backend already in use succeeds even while contexts exist.
        if (s_LiveContexts.load() != 0 && backend != s_Backend.load())
            return false;
        s_Backend.store(backend);
        return true;
    }

    Backend GetBackend()
    {
        return s_Backend.load();
    }

    Error ChoosePixelFormat(const int32_t* attributes, PixelFormat** format)
    {
        if (!format)
            return Fail(kBadValue, "no place for the pixel format");
        *format = nullptr;
        // Parsed into a local first, so a bad list fails before any window system is opened, and
        // the caller's pointer stays null on every failure.
        PixelFormat parsed;
        parsed.backend = s_Backend.load();
        const Error parseError = ParseAttributes(attributes, parsed);
        if (parseError != kNoError)
            return parseError;
        const Error error = parsed.backend == kBackendOffscreen ? egl::Prepare(parsed) : sdl::Prepare(parsed);
        if (error != kNoError)
            return error;
        *format = new (std::nothrow) PixelFormat(parsed);
        // The copy is made after Prepare, which takes the format by reference and may complete it.
        return *format ? kNoError : Fail(kBadAlloc, "out of memory");
    }

    void DestroyPixelFormat(PixelFormat* format)
    {
        delete format;
    }

    int GetPixelFormatSamples(const PixelFormat* format)
    {
        return format ? format->samples : 0;
    }

    Error CreateContext(const PixelFormat* format, Context* share, int width, int height, Context** context)
    {
        if (!context)
            return Fail(kBadValue, "no place for the context");
        *context = nullptr;
        if (!format)
            return Fail(kBadPixelFormat, "no pixel format");
        // The format may have been chosen before the backend was changed. Contexts of different
        // backends cannot share objects.
        if (format->backend != s_Backend.load() || (share && share->backend != format->backend))
            return Fail(kBadContext, "pixel format or share context of another backend");
        if (width <= 0 || height <= 0)
            return Fail(kBadValue, "drawable size must be positive");
        Context* made = new (std::nothrow) Context();
        if (!made)
            return Fail(kBadAlloc, "out of memory");
        made->backend = format->backend;
        // Kept by value, so the caller may destroy its pixel format as soon as this returns.
        made->format = *format;
        // The size has to be stored before the backend runs: the SDL backend takes the window's
        // size from the context.
        made->width = width;
        made->height = height;
        const Error error = format->backend == kBackendOffscreen ? egl::Create(*format, share, *made) : sdl::Create(*format, share, *made);
        if (error != kNoError)
        {
            delete made;
            return error;
        }
        ++s_LiveContexts;
        *context = made;
        return kNoError;
    }

    Error DestroyContext(Context* context)
    {
        if (!context)
            return Fail(kBadContext, "no context");
        // Must come before the backend's Destroy and the delete, because SetCurrentContext reads
        // the backend from the context that is still current.
        if (t_Current == context)
            SetCurrentContext(nullptr);
        if (context->backend == kBackendOffscreen)
            egl::Destroy(*context);
        else
            sdl::Destroy(*context);
        delete context;
        --s_LiveContexts;
        return kNoError;
    }

    Error SetCurrentContext(Context* context)
    {
        // Clearing goes to the backend that holds the current binding; the chosen backend is used
        // only when this thread has none.
        const Backend backend = context ? context->backend : (t_Current ? t_Current->backend : s_Backend.load());
        const Error error = backend == kBackendOffscreen ? egl::MakeCurrent(context) : sdl::MakeCurrent(context);
        // On failure the thread keeps its previous record.
        if (error == kNoError)
            t_Current = context;
        return error;
    }

    Context* GetCurrentContext()
    {
        return t_Current;
    }

    Error SetSwapInterval(Context* context, int interval)
    {
        if (!context)
            return Fail(kBadContext, "no context");
        if (interval < 0)
            return Fail(kBadValue, "negative swap interval");
        const Error error = context->backend == kBackendOffscreen ? egl::SetSwapInterval(*context, interval) : sdl::SetSwapInterval(*context, interval);
        // A refused interval is not remembered, so GetSwapInterval keeps reporting the last one
        // accepted.
        if (error == kNoError)
            context->swapInterval = interval;
        return error;
    }

    int GetSwapInterval(const Context* context)
    {
        return context ? context->swapInterval : 0;
    }

    Error FlushDrawable(Context* context)
    {
        if (!context)
            return Fail(kBadContext, "no context");
        return context->backend == kBackendOffscreen ? egl::Flush(*context) : sdl::Flush(*context);
    }

    void GetDrawableSize(const Context* context, int* width, int* height)
    {
        if (width)
            *width = context ? context->width : 0;
        if (height)
            *height = context ? context->height : 0;
    }

    // Can be lower than GetPixelFormatSamples: if a window with 8 samples is refused and one with
    // 4 is made, the format still says 8 and this reports what the driver gave.
    int GetDrawableSamples(const Context* context)
    {
        return context ? context->samples : 0;
    }

    // An off-screen context answers false even when its format asked for a double buffer.
    bool IsDoubleBuffered(const Context* context)
    {
        return context && context->format.doubleBuffer && !context->format.pbuffer && context->backend == kBackendWindow;
    }

    void* GetWindow(const Context* context)
    {
        return context ? context->window : nullptr;
    }

    int GetDisplayCount()
    {
        // The SDL count is 0 until its video subsystem is running, which sdl::Prepare sees to.
        return s_Backend.load() == kBackendOffscreen ? 1 : sdl::DisplayCount();
    }

    const char* GetErrorString(Error error)
    {
        // The detailed text is used only if the code matches this thread's last failure; other
        // codes get the generic text. The pointer refers to the thread's own string, so copy it
        // before another call can fail.
        if (error != kNoError && error == t_LastError)
            return t_LastErrorText.c_str();
        return GenericErrorText(error);
    }

    void* GetProcAddress(const char* name)
    {
        if (name == nullptr || name[0] == '\0')
            return nullptr;
        const Context* current = t_Current;
        const Backend backend = current ? current->backend : s_Backend.load();
        return backend == kBackendOffscreen ? egl::GetProcAddress(name) : sdl::GetProcAddress(name);
    }

    void Shutdown()
    {
        // Returns without closing anything while a context lives. Otherwise both backends are
        // closed, whichever is chosen now, since the choice may have changed in between.
        if (s_LiveContexts.load() != 0)
            return;
        egl::Shutdown();
        sdl::Shutdown();
    }
}

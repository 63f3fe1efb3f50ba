// Where the GL core / ES device gets its GL entry points and learns which GL
// context is current: through our context layer (SDL for windows, EGL off
// screen), or SDL itself for a context SDL made outside the layer (the GL ES
// contexts of the tests). Names are looked up exactly as given.
//
// Linux resolvers answer a do-nothing stub for any name that looks like a GL
// function, known or not, so a non-null answer proves nothing: the loader
// decides by version and extension which names to ask for.
#pragma once

namespace gles
{
    typedef void* (*ProcAddressResolver)(const char* name);

    // The address of the GL function of that name as the resolver answers it.
    void* GetProcAddress(const char* name);
    void* GetProcAddress_core(const char* name);
    // What the driver itself answers, whatever resolver is installed.
    void* GetDriverProcAddress(const char* name);
    // Installs a resolver in front of the driver's (null restores the driver's).
    // Tools and tests use it to wrap entry points, for example to count calls.
    void SetProcAddressResolver(ProcAddressResolver resolver);

    // The current GL context of the calling thread (the context layer's
    // record, or SDL's handle for a context SDL made itself), null when there is none.
    void* GetCurrentContextHandle();

    // The calling thread's current GL context in a form that can be made
    // current again later: the layer's record, or SDL's context with its window.
    struct ContextBinding
    {
        void* layerContext = nullptr;
        void* sdlWindow = nullptr;
        void* sdlContext = nullptr;
        bool IsEmpty() const { return layerContext == nullptr && sdlContext == nullptr; }
    };
    ContextBinding GetCurrentContextBinding();
    bool IsBindingCurrent(const ContextBinding& binding);
    // Makes that context current on the calling thread (an empty binding leaves
    // the thread without one); false when it cannot be (it is current on another
    // thread). The context must still exist.
    bool MakeBindingCurrent(const ContextBinding& binding);
}

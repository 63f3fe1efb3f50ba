// The GL core device's state per GL context: every context it renders into
// gets an instance, made on the first MakeCurrent of its handle and kept until
// the device goes. Switching contexts switches instances and resets the cached
// GL state of ApiGLES, since a cache filled in one context says nothing about
// another.
//
// An instance holds the context's default vertex array object and its
// framebuffer state (neither vertex arrays nor framebuffers are shared
// between contexts).
#pragma once

#include <map>

#include "Runtime/OpenGL/Core/FramebufferGLES.h"
#include "Runtime/OpenGL/Core/GLESTypes.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"

class ApiGLES;

class GfxContextGLES
{
public:
    // The handle value that selects the default context (the first one made current).
    static void* const kDefaultContextHandle;

    class Instance
    {
    public:
        explicit Instance(ApiGLES& api);
        ~Instance();
        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;

        GLuint GetDefaultVertexArray() const { return m_DefaultVertexArray; }
        GfxFramebufferGLES& GetFramebuffer() { return m_Framebuffer; }
        const GfxFramebufferGLES& GetFramebuffer() const { return m_Framebuffer; }
        void Invalidate();

    private:
        friend class GfxContextGLES;
        GfxFramebufferGLES m_Framebuffer;
        GLuint m_DefaultVertexArray = 0;
        // The GL context current when the instance was made, which its vertex
        // array belongs to: vertex arrays are never shared between contexts.
        gles::ContextBinding m_Binding;
    };

    GfxContextGLES() = default;
    ~GfxContextGLES();
    GfxContextGLES(const GfxContextGLES&) = delete;
    GfxContextGLES& operator=(const GfxContextGLES&) = delete;

    // Makes the instance of the handle current (creating it on first use) and
    // resets the API's cached state, also when the handle already was current.
    Instance& MakeCurrent(ApiGLES& api, void* handle);
    // Re-binds every instance's default vertex array and forgets which is
    // current, so that the next MakeCurrent looks the handle up again.
    void Invalidate(ApiGLES& api);

    bool HasCurrent() const { return m_Current != nullptr; }
    void* GetCurrentHandle() const { return m_CurrentHandle; }
    Instance& GetCurrent() const { return *m_Current; }
    // 0 while no instance is current.
    GLuint GetDefaultVertexArray() const { return m_Current ? m_Current->GetDefaultVertexArray() : 0; }
    size_t GetInstanceCount() const { return m_Instances.size(); }
    GfxFramebufferGLES& GetFramebuffer() { return m_Current->GetFramebuffer(); }
    const GfxFramebufferGLES& GetFramebuffer() const { return m_Current->GetFramebuffer(); }
    // Deletes every instance's framebuffers (on their own contexts, which the device makes current).
    void DeleteFramebuffers();
    // Drops the instance of a handle whose GL context is being destroyed: its
    // objects go with the context, and nothing may make the context current later.
    void ForgetContext(void* handle);

private:
    std::map<void*, Instance*> m_Instances;
    void* m_CurrentHandle = nullptr;
    Instance* m_Current = nullptr;
    void* m_DefaultHandle = nullptr;
    Instance* m_Default = nullptr;
};

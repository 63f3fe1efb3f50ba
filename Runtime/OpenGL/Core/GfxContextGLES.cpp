#include "Runtime/OpenGL/Core/GfxContextGLES.h"

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"

void* const GfxContextGLES::kDefaultContextHandle = reinterpret_cast<void*>(1);

GfxContextGLES::Instance::Instance(ApiGLES& api) : m_Framebuffer(api, this), m_Binding(gles::GetCurrentContextBinding())
{
    if (gGraphicsCaps.gles.hasVertexArrayObject)
        m_DefaultVertexArray = api.CreateVertexArray();
}

GfxContextGLES::Instance::~Instance() {}

void GfxContextGLES::Instance::Invalidate() { m_Framebuffer.Invalidate(); }

GfxContextGLES::~GfxContextGLES()
{
    // Each vertex array is deleted in its own context: deleted in another, its
    // name would delete that context's vertex array of the same name instead.
    const gles::ContextBinding previous = gles::GetCurrentContextBinding();
    bool switched = false;
    for (auto& entry : m_Instances)
    {
        Instance* instance = entry.second;
        GLuint& vertexArray = instance->m_DefaultVertexArray;
        if (gGraphicsCaps.gles.hasVertexArrayObject && vertexArray != 0 && gGL && !instance->m_Binding.IsEmpty())
        {
            if (gles::IsBindingCurrent(previous) && gles::IsBindingCurrent(instance->m_Binding))
                gGL->DeleteVertexArray(vertexArray);
            else if (gles::MakeBindingCurrent(instance->m_Binding))
            {
                // The API's cache describes the context that was current: left alone.
                switched = true;
                gGL->glDeleteVertexArrays(1, &vertexArray);
            }
            // A context current on another thread keeps its vertex array until it goes.
        }
        delete instance;
    }
    m_Instances.clear();
    if (switched)
        gles::MakeBindingCurrent(previous);
}

void GfxContextGLES::ForgetContext(void* handle)
{
    auto found = m_Instances.find(handle);
    if (found == m_Instances.end())
        return;
    Instance* instance = found->second;
    m_Instances.erase(found);
    if (m_Current == instance)
    {
        m_Current = nullptr;
        m_CurrentHandle = nullptr;
    }
    if (m_Default == instance)
    {
        m_Default = nullptr;
        m_DefaultHandle = nullptr;
    }
    delete instance;
}

GfxContextGLES::Instance& GfxContextGLES::MakeCurrent(ApiGLES& api, void* handle)
{
    if (handle == kDefaultContextHandle && m_Default != nullptr)
    {
        m_CurrentHandle = m_DefaultHandle;
        m_Current = m_Default;
    }
    else if (handle != m_CurrentHandle || m_Current == nullptr)
    {
        auto found = m_Instances.find(handle);
        if (found != m_Instances.end())
        {
            m_CurrentHandle = handle;
            m_Current = found->second;
            api.Invalidate(*this);
            return *m_Current;
        }
        const bool first = m_Default == nullptr;
        Instance* instance = new Instance(api);
        m_Instances[handle] = instance;
        m_CurrentHandle = handle;
        m_Current = instance;
        if (first)
        {
            m_DefaultHandle = handle;
            m_Default = instance;
        }
    }
    // Also for the handle that was current: its GL state may have been changed meanwhile.
    api.Invalidate(*this);
    return *m_Current;
}

void GfxContextGLES::DeleteFramebuffers()
{
    if (m_Current)
        m_Current->GetFramebuffer().DeleteObjects();
}

void GfxContextGLES::Invalidate(ApiGLES& api)
{
    for (auto& entry : m_Instances)
    {
        entry.second->Invalidate();
        api.BindVertexArray(entry.second->GetDefaultVertexArray());
    }
    m_CurrentHandle = nullptr;
    m_Current = nullptr;
}

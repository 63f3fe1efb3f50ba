#include "Runtime/OpenGL/Core/GfxContextGLES.h"

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"

void* const GfxContextGLES::kDefaultContextHandle = reinterpret_cast<void*>(1);

GfxContextGLES::Instance::Instance(ApiGLES& api) : m_Framebuffer(api, this)
{
    if (gGraphicsCaps.gles.hasVertexArrayObject)
        m_DefaultVertexArray = api.CreateVertexArray();
}

GfxContextGLES::Instance::~Instance() {}

void GfxContextGLES::Instance::Invalidate() { m_Framebuffer.Invalidate(); }

GfxContextGLES::~GfxContextGLES()
{
    for (auto& entry : m_Instances)
    {
        Instance* instance = entry.second;
        if (gGraphicsCaps.gles.hasVertexArrayObject && instance->m_DefaultVertexArray != 0 && gGL)
            gGL->DeleteVertexArray(instance->m_DefaultVertexArray);
        delete instance;
    }
    m_Instances.clear();
}

GfxContextGLES::Instance& GfxContextGLES::MakeCurrent(ApiGLES& api, void* handle)
{
    if (handle == kDefaultContextHandle && !m_Instances.empty())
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
        const bool first = m_Instances.empty();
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

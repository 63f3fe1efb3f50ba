// The per-context instances the GL core device keeps: one default vertex
// array each, the first handle as the default, and a cache reset on every
// switch. Handles are opaque, so made-up ones on the one test context do.
#include <memory>

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Tests/OpenGL/Support/GLCoreApiFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"

using GLCoreContexts = GLCoreApiTest;

TEST_F(GLCoreContexts, InstancesPerHandleWithTheirOwnVertexArrays)
{
    GfxContextGLES contexts;
    void* const first = reinterpret_cast<void*>(0x10);
    void* const second = reinterpret_cast<void*>(0x20);
    GfxContextGLES::Instance& a = contexts.MakeCurrent(api(), first);
    const GLuint vertexArrayA = a.GetDefaultVertexArray();
    EXPECT_NE(vertexArrayA, 0u);
    GLint bound = 0;
    api().glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), vertexArrayA);

    GfxContextGLES::Instance& b = contexts.MakeCurrent(api(), second);
    EXPECT_NE(&a, &b);
    EXPECT_NE(b.GetDefaultVertexArray(), vertexArrayA);
    EXPECT_EQ(contexts.GetInstanceCount(), 2u);
    EXPECT_EQ(contexts.GetDefaultVertexArray(), b.GetDefaultVertexArray());
    // The default handle selects the first context made current.
    EXPECT_EQ(&contexts.MakeCurrent(api(), GfxContextGLES::kDefaultContextHandle), &a);
    EXPECT_EQ(contexts.GetInstanceCount(), 2u);

    // Every switch resets the cache, also to the handle already current.
    for (void* handle : {first, first, second})
    {
        glcorecount::Scope calls;
        contexts.MakeCurrent(api(), handle);
        EXPECT_EQ(calls.Calls("glUseProgram"), 1);
        EXPECT_EQ(calls.Calls("glBindVertexArray"), 1);
    }
    api().glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), b.GetDefaultVertexArray());

    // Invalidate forgets which one is current.
    contexts.Invalidate(api());
    EXPECT_FALSE(contexts.HasCurrent());
    EXPECT_EQ(contexts.GetDefaultVertexArray(), 0u);
    EXPECT_EQ(&contexts.MakeCurrent(api(), second), &b);
    // Back to the fixture's own instance before these vertex arrays go.
    context().MakeCurrent(api(), gles::GetCurrentContextHandle());
    EXPECT_EQ(TakeGLError(), 0u);
}

namespace
{
    bool IsVertexArray(GLuint name)
    {
        return reinterpret_cast<GLboolean (*)(GLuint)>(glcoretest::DriverFunction("glIsVertexArray"))(name) != 0;
    }
}

TEST_F(GLCoreContexts, EachContextDeletesItsOwnVertexArrayWithItselfCurrent)
{
    // Two GL contexts that share nothing: vertex array names mean different
    // objects in each, and the same name may well exist in both.
    auto contexts = std::make_unique<GfxContextGLES>();
    void* const onCore = reinterpret_cast<void*>(0x10);
    void* const onCompat = reinterpret_cast<void*>(0x20);
    const GLuint coreArray = contexts->MakeCurrent(api(), onCore).GetDefaultVertexArray();
    const GLuint fixtureArray = context().GetDefaultVertexArray();
    ASSERT_TRUE(glcoretest::MakeCurrent(glcoretest::kCompatContext));
    const GLuint compatArray = contexts->MakeCurrent(api(), onCompat).GetDefaultVertexArray();
    // A third handle whose context goes first: forgotten, it is never made current again.
    contexts->MakeCurrent(api(), reinterpret_cast<void*>(0x30));
    contexts->ForgetContext(reinterpret_cast<void*>(0x30));
    EXPECT_EQ(contexts->GetInstanceCount(), 2u);
    ASSERT_TRUE(IsVertexArray(compatArray));
    ASSERT_TRUE(glcoretest::MakeCurrent(glcoretest::kCoreContext));
    void* const coreHandle = gles::GetCurrentContextHandle();
    ASSERT_TRUE(IsVertexArray(coreArray));

    contexts.reset();
    EXPECT_EQ(gles::GetCurrentContextHandle(), coreHandle) << "the context current before is current again";
    EXPECT_FALSE(IsVertexArray(coreArray));
    EXPECT_TRUE(IsVertexArray(fixtureArray)) << "another instance's vertex array in this context was deleted";
    ASSERT_TRUE(glcoretest::MakeCurrent(glcoretest::kCompatContext));
    EXPECT_FALSE(IsVertexArray(compatArray)) << "the other context's vertex array was left behind";
    ASSERT_TRUE(glcoretest::MakeCurrent(glcoretest::kCoreContext));
    context().MakeCurrent(api(), gles::GetCurrentContextHandle());
    EXPECT_EQ(TakeGLError(), 0u);
}

// Entry-point loading and the driver queries, on Mesa core, compatibility and ES contexts.
#include <cstring>
#include <set>
#include <sstream>

#include "External/GLContext/GLContextLayer.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"
#include "Tests/OpenGL/Support/GLCoreApiFixture.h"
#include "Tests/OpenGL/Support/SystemGLHeaders.h"

namespace loadtests
{
    // The driver's own answers, asked directly.
    std::set<std::string> DriverExtensions()
    {
        auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(glcoretest::DriverFunction("glGetIntegerv"));
        auto getStringi = reinterpret_cast<PFNGLGETSTRINGIPROC>(glcoretest::DriverFunction("glGetStringi"));
        GLint count = 0;
        getIntegerv(GL_NUM_EXTENSIONS, &count);
        std::set<std::string> names;
        for (GLint i = 0; i < count; ++i)
            names.insert(reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
        return names;
    }

    std::string DriverString(GLenum name)
    {
        auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(glcoretest::DriverFunction("glGetString"));
        const GLubyte* text = getString(name);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
}

using GLCoreLoad = GLCoreApiTest;

// This platform's resolvers answer a stub for names no driver has: the reason
// loading is decided by version and extension.
TEST_F(GLCoreLoad, ResolverAnswersStubsForUnknownNames)
{
    EXPECT_NE(gles::GetDriverProcAddress("glNoSuchFunctionXYZ"), nullptr);
    EXPECT_EQ(gles::GetDriverProcAddress(""), nullptr);
    EXPECT_EQ(gles::GetDriverProcAddress(nullptr), nullptr);
    EXPECT_EQ(gles::GetProcAddress_core("glClear"), gles::GetProcAddress("glClear"));
    EXPECT_NE(gles::GetCurrentContextHandle(), nullptr);
    EXPECT_EQ(gles::GetCurrentContextHandle(), glcontext::GetCurrentContext());
}

TEST_F(GLCoreLoad, EveryCoreNameOfLevel13IsLoaded)
{
    const ApiFuncGLES& table = api();
    const void* const* entries = reinterpret_cast<const void* const*>(&table);
    // At level 13 on Mesa every entry but the ES-only and vendor ones is filled.
    int loaded = 0;
    for (size_t i = 0; i < sizeof(ApiFuncGLES) / sizeof(void*); ++i)
        loaded += entries[i] != nullptr;
    EXPECT_EQ(loaded, api().GetLoadedEntryPointCount());
    EXPECT_GE(loaded, 281);
    EXPECT_NE(api().glDispatchCompute, nullptr);
    EXPECT_NE(api().glCreateTextures, nullptr);
    EXPECT_NE(api().glPatchParameteri, nullptr);
    // The names the original list misspells load under their real names.
    EXPECT_NE(api().glTextureParameterIiv, nullptr);
    EXPECT_NE(api().glClearNamedFramebufferfi, nullptr);
    // Entries the wrappers call besides the list.
    EXPECT_NE(api().glCompressedTexImage3D, nullptr);
    EXPECT_NE(api().glTexImage2DMultisample, nullptr);
    EXPECT_NE(api().glVertexAttribLPointer, nullptr);
    // ES and vendor functions have no place on a desktop driver.
    EXPECT_EQ(api().glAlphaFuncQCOM, nullptr);
    EXPECT_EQ(api().glResolveMultisampleFramebufferAPPLE, nullptr);
    EXPECT_EQ(api().glFramebufferTexture2DMultisample, nullptr);
    EXPECT_EQ(api().glMapBufferOES, nullptr);
    // Through the counting shim each entry forwards to the driver's function.
    glcorecount::Scope calls;
    GLint maxUnits = 0;
    api().glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    EXPECT_EQ(calls.Calls("glGetIntegerv"), 1);
    EXPECT_GT(maxUnits, 0);
}

TEST_F(GLCoreLoad, LowerLevelLoadsWhatItsVersionAndExtensionsProvide)
{
    // Level 6 (3.2) on a 4.5 driver: later functions only through the
    // extensions the driver lists.
    Restart(kGfxLevelCore32);
    const std::set<std::string> driver = loadtests::DriverExtensions();
    EXPECT_EQ(api().glCreateTextures != nullptr, driver.count("GL_ARB_direct_state_access") == 1);
    EXPECT_EQ(api().glDispatchCompute != nullptr, driver.count("GL_ARB_compute_shader") == 1);
    EXPECT_EQ(api().glQueryCounter != nullptr, driver.count("GL_ARB_timer_query") == 1);
    EXPECT_EQ(api().glDebugMessageCallback != nullptr, driver.count("GL_KHR_debug") + driver.count("GL_ARB_debug_output") > 0);
    EXPECT_EQ(api().glBlendBarrier != nullptr, driver.count("GL_KHR_blend_equation_advanced") == 1);
    EXPECT_EQ(api().glLabelObjectEXT != nullptr, driver.count("GL_EXT_debug_label") == 1);
    EXPECT_NE(api().glDrawElementsBaseVertex, nullptr);
}

TEST_F(GLCoreLoad, NoExtensionsSilencesOnlyTheExtensionNamedStep)
{
    const int full = api().GetLoadedEntryPointCount();
    ASSERT_NE(api().glBlendBarrier, nullptr);  // GL_KHR_blend_equation_advanced on Mesa
    glcoretest::ScopedCommandLine options({"-no-extensions"});
    Restart(kGfxLevelCore32);
    EXPECT_FALSE(api().QueryExtension("GL_KHR_debug"));
    EXPECT_FALSE(api().QueryExtension("GL_ARB_ES2_compatibility"));
    // The extension-named blend barrier is gone; core names and the steps
    // before still follow the driver's own list.
    EXPECT_EQ(api().glBlendBarrier, nullptr);
    EXPECT_NE(api().glCreateTextures, nullptr);
    EXPECT_NE(api().glDebugMessageCallback, nullptr);
    EXPECT_NE(api().glLabelObjectEXT, nullptr);
    EXPECT_LT(api().GetLoadedEntryPointCount(), full);
}

TEST_F(GLCoreLoad, QueryExtensionMatchesWholeNames)
{
    const std::set<std::string> driver = loadtests::DriverExtensions();
    ASSERT_FALSE(driver.empty());
    for (const std::string& name : driver)
        EXPECT_TRUE(api().QueryExtension(name.c_str())) << name;
    EXPECT_FALSE(api().QueryExtension("GL_ARB_ES2"));
    EXPECT_FALSE(api().QueryExtension("GL_ARB_ES2_compatibility_longer"));
    EXPECT_FALSE(api().QueryExtension(""));
    EXPECT_FALSE(api().QueryExtension(nullptr));
    // The option is read on every call.
    {
        glcoretest::ScopedCommandLine options({"-no-extensions"});
        EXPECT_FALSE(api().QueryExtension("GL_ARB_ES2_compatibility"));
    }
    EXPECT_TRUE(api().QueryExtension("GL_ARB_ES2_compatibility"));

    std::string joined;
    for (const std::string& name : driver)
        joined += " " + name;
    std::string reported = api().GetExtensionString();
    std::set<std::string> split;
    std::istringstream words(reported);
    for (std::string word; words >> word;)
        split.insert(word);
    EXPECT_EQ(split, driver);
    EXPECT_EQ(reported.size(), joined.size());
    EXPECT_EQ(reported[0], ' ');
}

TEST_F(GLCoreLoad, DriverStringsAndLimitsAreTheDriversOwn)
{
    EXPECT_EQ(api().GetDriverString(gl::kDriverVendor), loadtests::DriverString(GL_VENDOR));
    EXPECT_EQ(api().GetDriverString(gl::kDriverRenderer), loadtests::DriverString(GL_RENDERER));
    EXPECT_EQ(api().GetDriverString(gl::kDriverVersion), loadtests::DriverString(GL_VERSION));
    EXPECT_EQ(api().GetDriverString(static_cast<gl::DriverQuery>(7)), "");
    auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(glcoretest::DriverFunction("glGetIntegerv"));
    for (GLenum cap : {GL_MAX_TEXTURE_SIZE, GL_MAX_VERTEX_ATTRIBS, GL_MAX_COLOR_ATTACHMENTS, GL_MAX_UNIFORM_BLOCK_SIZE})
    {
        GLint direct = -1;
        getIntegerv(cap, &direct);
        EXPECT_EQ(api().QueryCap(cap), direct) << cap;
    }
}

// At ES 2.0 the extensions come as one string searched for the name.
TEST_F(GLCoreLoad, ES2ExtensionStringSearch)
{
    ASSERT_TRUE(Start(glcoretest::kESContext, kGfxLevelES2));
    EXPECT_TRUE(api().QueryExtension("GL_OES_vertex_array_object"));
    EXPECT_EQ(api().GetExtensionString(), loadtests::DriverString(GL_EXTENSIONS));
    // ES 2.0 has no core vertex arrays: the extension's functions fill the entries.
    EXPECT_EQ(reinterpret_cast<void*>(api().glBindVertexArray), gles::GetProcAddress("glBindVertexArrayOES"));
    EXPECT_EQ(api().glGetStringi, nullptr);
    EXPECT_EQ(api().glDispatchCompute, nullptr);

    // A longer name that begins with the one asked for comes first.
    glcorecount::ScopedFakes fakes;
    glcorecount::FakeExtensions({"GL_OES_texture_float_linear", "GL_EXT_foo", "GL_OES_texture_float"});
    EXPECT_TRUE(api().QueryExtension("GL_OES_texture_float"));
    EXPECT_TRUE(api().QueryExtension("GL_OES_texture_float_linear"));
    EXPECT_FALSE(api().QueryExtension("GL_OES_texture"));
    EXPECT_FALSE(api().QueryExtension("texture_float"));
    EXPECT_FALSE(api().QueryExtension("GL_EXT_fo"));
    EXPECT_TRUE(api().QueryExtension("GL_EXT_foo"));
}

TEST_F(GLCoreLoad, ES2NoExtensionsLeavesExtensionFunctionsOut)
{
    glcoretest::ScopedCommandLine options({"-no-extensions"});
    ASSERT_TRUE(Start(glcoretest::kESContext, kGfxLevelES2));
    EXPECT_EQ(api().glBindVertexArray, nullptr);
    EXPECT_NE(api().glBindBuffer, nullptr);
}

TEST_F(GLCoreLoad, CompatibilityContextAtACoreLevel)
{
    ASSERT_TRUE(Start(glcoretest::kCompatContext, kGfxLevelCore45));
    EXPECT_NE(api().GetDriverString(gl::kDriverVersion).find("Compatibility"), std::string::npos);
    EXPECT_NE(api().glCreateBuffers, nullptr);
    EXPECT_TRUE(api().QueryExtension("GL_ARB_compatibility"));
}

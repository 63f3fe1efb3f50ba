// A fixture for tests of ApiGLES on a real GL context: the API is initialised
// (entry points through the counting shim, capabilities detected into
// gGraphicsCaps, which the fixture restores afterwards) and its cache reset
// through a GfxContextGLES, as the device does when it makes its context current.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/GfxContextGLES.h"
#include "Tests/OpenGL/Support/GLCoreCallCounter.h"
#include "Tests/OpenGL/Support/GLCoreTestContext.h"

class GLCoreApiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the context of the kind current and initialises a new API at the
    // level; false when the context cannot be made.
    bool Start(glcoretest::ContextKind kind, GfxDeviceLevelGL level);
    // Initialises the API again on the current context (after fakes or options changed).
    void Restart(GfxDeviceLevelGL level);

    ApiGLES& api() { return *m_Api; }
    GfxContextGLES& context() { return *m_Context; }
    // What Init printed (the renderer report).
    const std::string& report() const { return m_Report; }
    // Drains GL's error flags; the first error seen, or 0.
    GLenum TakeGLError();

private:
    void Stop();

    glcoretest::ScopedCaps m_SavedCaps;
    std::unique_ptr<ApiGLES> m_Api;
    std::unique_ptr<GfxContextGLES> m_Context;
    std::string m_Report;
};

/*
 * Renders coloured triangles offscreen with plain EGL and GL calls and returns the pixels.
 * DrawWithRawGL makes a context, notes the one that was current, draws into a texture through a
 * framebuffer object, reads it back, deletes its objects and switches back. CompileStage issues GL
 * calls, so it has to run while the new context is current. When the display or context cannot be
 * had, the function returns before the current context is touched.
 */
#include "Tests/UI/Support/RawGLReference.h"

// Has to precede the GL headers: glext.h declares functions such as glCreateShader only when this
// is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>

namespace uitest
{
namespace
{
// Maps pixels to clip space: with a width of 200, x = 50 becomes 50 / 200 * 2 - 1 = -0.5.
const char* const kVertexSource =
    "#version 410\nuniform vec2 size;\nin vec2 pixel;\nin vec4 color;\nout vec4 tint;\n"
    "void main() { gl_Position = vec4(pixel / size * 2.0 - 1.0, 0.0, 1.0); tint = color; }\n";
const char* const kFragmentSource = "#version 410\nin vec4 tint;\nout vec4 result;\nvoid main() { result = tint; }\n";

// A failed compile appends its log to error and still returns the shader, which the caller
// deletes.
GLuint CompileStage(GLenum stage, const char* source, std::string& error)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        error += log;
    }
    return shader;
}
}  // namespace

std::vector<uint8_t> DrawWithRawGL(int width, int height, const ColorRGBA32& clear, const std::vector<ColoredVertex>& triangles, std::string& error)
{
    // The surfaceless platform needs no window system; the picture goes to a framebuffer object
    // instead of a window.
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return error = "no EGL display", std::vector<uint8_t>();
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // EGL starts out bound to OpenGL ES, so desktop GL has to be chosen before the context is
    // created.
    eglBindAPI(EGL_OPENGL_API);
    EGLContext context = EGL_NO_CONTEXT;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0 ||
        (context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes)) == EGL_NO_CONTEXT)
        return error = "no GL 4.1 core context", std::vector<uint8_t>();
    // The engine's context is current: put it back afterwards.
    EGLDisplay savedDisplay = eglGetCurrentDisplay();
    // Read before eglMakeCurrent below replaces them.
    EGLSurface savedDraw = eglGetCurrentSurface(EGL_DRAW), savedRead = eglGetCurrentSurface(EGL_READ);
    EGLContext savedContext = eglGetCurrentContext();
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);

    const GLuint program = glCreateProgram();
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, kVertexSource, error), fragment = CompileStage(GL_FRAGMENT_SHADER, kFragmentSource, error);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Locations take effect at link time, so they are bound before glLinkProgram; 0 and 1 match
    // the attribute pointers set further down.
    glBindAttribLocation(program, 0, "pixel");
    glBindAttribLocation(program, 1, "color");
    glLinkProgram(program);
    GLuint color = 0, framebuffer = 0, vao = 0, buffer = 0;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glViewport(0, 0, width, height);
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A core profile has no default vertex array, so one must be bound before attributes are set
    // up.
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(triangles.size() * sizeof(ColoredVertex)), triangles.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex), nullptr);
    glEnableVertexAttribArray(1);
    // Normalised, so byte 255 reaches the shader as 1.0. The offset relies on color directly
    // following pixel in ColoredVertex.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColoredVertex), reinterpret_cast<const void*>(sizeof(Vector2f)));
    glUseProgram(program);
    // glUniform2f writes to the program in use, so it follows glUseProgram.
    glUniform2f(glGetUniformLocation(program, "size"), float(width), float(height));
    glEnable(GL_BLEND);
    // The factors apply to alpha as well: alpha 0.5 over an opaque clear leaves 0.5 * 0.5 + 1 *
    // 0.5 = 0.75.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(triangles.size()));
    std::vector<uint8_t> bottomUp(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Returns once the drawing is finished and copied, so the objects can be deleted right after.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vao);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &color);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    // Our context must stop being current before eglDestroyContext, which otherwise puts off the
    // destruction until it is.
    if (savedContext != EGL_NO_CONTEXT)
        eglMakeCurrent(savedDisplay, savedDraw, savedRead, savedContext);
    else
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    std::vector<uint8_t> rows(bottomUp.size());
    // GL hands back the bottom row first: with a height of 3, output row 0 is read from row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.begin() + ptrdiff_t(height - 1 - y) * width * 4, width * 4, rows.begin() + ptrdiff_t(y) * width * 4);
    return rows;
}
}  // namespace uitest

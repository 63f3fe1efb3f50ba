/*
 * Makes an independent picture of a heightmap to compare others with. MakeFullGrid turns the raw
 * samples into vertices and indices, Init compiles one program text twice, once per stage, and
 * creates an offscreen target, and Draw uploads each grid, renders it and copies colour and depth
 * into vectors. CoreProgramOf cuts the text that Init expects out of a whole shader. The
 * Renderer's GL objects live in its own EGL context, so each method that touches GL first saves
 * the caller's context and puts it back before it returns. Draw needs a successful Init.
 */
#include "Tests/Terrain/Support/TerrainReference.h"

// Has to come before glext.h, which declares glCreateShader and the other later entry points as
// functions only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Terrain/Heightmap.h"

namespace terrainref
{
// Red and blue carry n.x and n.z moved from -1..1 to 0..1, so level ground, normal (0, 1, 0),
// shows 0.5 in both; green carries v. The in_ names of the "glcore " text must stay those that
// Init binds, and the matrix name the one Draw looks up.
const char kNormalsShader[] = R"(Shader "Test/TerrainNormals" {
SubShader {
    Pass {
        Cull Off
        Program "vp" {
            SubProgram "opengl " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                "!!GLSL
#version 120
varying vec3 n;
varying vec2 uv;
#ifdef VERTEX
void main() { n = gl_Normal; uv = gl_MultiTexCoord0.xy; gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(n.x * 0.5 + 0.5, uv.y, n.z * 0.5 + 0.5, 1.0); }
#endif
"
            }
            SubProgram "glcore " {
                Bind "vertex" Vertex
                Bind "normal" Normal
                Bind "texcoord" TexCoord0
                Matrix 0 [glstate_matrix_mvp]
                "!!GL4x
#version 410
#ifdef VERTEX
uniform mat4 glstate_matrix_mvp;
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 n;
out vec2 uv;
void main() { n = in_NORMAL0; uv = in_TEXCOORD0; gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
in vec3 n;
in vec2 uv;
out vec4 color;
void main() { color = vec4(n.x * 0.5 + 0.5, uv.y, n.z * 0.5 + 0.5, 1.0); }
#endif
"
            }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
            SubProgram "glcore " { "!!GL4x" }
        }
    }
}
Fallback Off
})";

namespace
{
// Builds one stage from the shared text by switching on its #ifdef block. A failure is appended to
// error and the shader is returned all the same, so the caller still has one name to attach and
// delete.
GLuint CompileStage(GLenum stage, const std::string& text, const char* define, std::string& error)
{
    std::string source = text;
    const size_t line = source.find('\n');
    // The define goes after the first line because GLSL wants #version ahead of everything but
    // comments and blanks. With "#version 410\n" the newline is at 12 and the define lands at 13.
    source.insert(line == std::string::npos ? 0 : line + 1, std::string("#define ") + define + "\n");
    const GLuint shader = glCreateShader(stage);
    const char* pointer = source.c_str();
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        error += std::string(define) + ": " + log;
    }
    return shader;
}

// The caller's context, put back after every call.
struct SavedContext
{
    // The initialisers read the current state at construction, so a SavedContext has to be built
    // before the method's own eglMakeCurrent.
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface read = eglGetCurrentSurface(EGL_READ);
    EGLContext context = eglGetCurrentContext();
    void Restore(EGLDisplay own) const
    {
        // With nothing current before, the saved display is EGL_NO_DISPLAY and cannot be passed
        // on; the renderer's own display is used to release its context instead.
        if (context != EGL_NO_CONTEXT)
            eglMakeCurrent(display, draw, read, context);
        else
            eglMakeCurrent(own, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
};

float WorldHeight(const std::vector<int16_t>& samples, int width, int height, int x, int z, float scaleY)
{
    // Clamping repeats the border samples, so the normals at the grid's edge can ask for
    // neighbours outside it.
    x = std::min(std::max(x, 0), width - 1);
    z = std::min(std::max(z, 0), height - 1);
    // Samples lie column by column, z running fastest. A raw 16383 with scaleY 100 gives a height
    // of 50.
    return float(samples[size_t(x) * size_t(height) + size_t(z)]) * scaleY / 32766.0f;
}
}  // namespace

Grid MakeFullGrid(const Heightmap& heightmap, const float origin[3])
{
    Grid grid;
    std::copy(origin, origin + 3, grid.origin);
    const int w = heightmap.GetWidth(), h = heightmap.GetHeight();
    const std::vector<int16_t>& samples = heightmap.GetRawHeights();
    // A side with one sample has no cell and would make the uv division 0 / 0. The grid returned
    // here has its origin but no indices, and Draw passes over it.
    if (w < 2 || h < 2 || samples.size() != size_t(w) * size_t(h))
        return grid;
    const float sx = heightmap.GetScale().x, sy = heightmap.GetScale().y, sz = heightmap.GetScale().z;
    grid.vertices.resize(size_t(w) * size_t(h));
    for (int x = 0; x < w; ++x)
        for (int z = 0; z < h; ++z)
        {
            GridVertex& v = grid.vertices[size_t(x) * size_t(h) + size_t(z)];
            v.position[0] = float(x) * sx;
            v.position[1] = WorldHeight(samples, w, h, x, z, sy);
            v.position[2] = float(z) * sz;
            const auto H = [&](int dx, int dz) { return double(WorldHeight(samples, w, h, x + dx, z + dz, sy)); };
            // The weights 1, 2, 1 add up to 4 over a span of two cells, so dX is eight times the
            // slope. That is why the vertical part below is 8: a slope of 1 along x gives dX = 8
            // and the normal (-0.707, 0.707, 0).
            const double dX = (H(1, -1) + 2 * H(1, 0) + H(1, 1) - H(-1, -1) - 2 * H(-1, 0) - H(-1, 1)) / sx;
            const double dZ = (H(-1, 1) + 2 * H(0, 1) + H(1, 1) - H(-1, -1) - 2 * H(0, -1) - H(1, -1)) / sz;
            const double length = std::sqrt(dX * dX + 64.0 + dZ * dZ);
            v.normal[0] = float(-dX / length);
            v.normal[1] = float(8.0 / length);
            v.normal[2] = float(-dZ / length);
            v.uv[0] = float(x) / float(w - 1);
            v.uv[1] = float(z) / float(h - 1);
        }
    for (int z = 0; z + 1 < h; ++z)
        for (int x = 0; x + 1 < w; ++x)
        {
            // With h = 33, cell (1, 2) has v = 35, up = 36, right = 68 and diagonal = 69, giving
            // triangles 35 36 69 and 35 69 68.
            const uint32_t v = uint32_t(x * h + z);
            const uint32_t up = v + 1, right = v + uint32_t(h), diagonal = right + 1;
            grid.indices.insert(grid.indices.end(), {v, up, diagonal, v, diagonal, right});
        }
    return grid;
}

Renderer::~Renderer()
{
    // Null when Init never ran or failed before it had a context. A later failure in Init keeps
    // the context, and its objects are freed here.
    if (m_Context == nullptr)
        return;
    const SavedContext saved;
    // GL names belong to a context, so the deletions only reach these objects while it is current.
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context);
    glDeleteVertexArrays(1, &m_Vao);
    glDeleteFramebuffers(1, &m_Framebuffer);
    glDeleteRenderbuffers(1, &m_Color);
    glDeleteRenderbuffers(1, &m_DepthBuffer);
    glDeleteProgram(m_Program);
    // Released before it is destroyed, since EGL puts off destroying a context that is still
    // current.
    saved.Restore(m_Display);
    eglDestroyContext(m_Display, m_Context);
}

// Early failures return at once; from the compiling on, messages pile up in error and the result
// is whether it is empty. The caller therefore has to pass an empty string.
bool Renderer::Init(const std::string& programText, int width, int height, std::string& error)
{
    m_Width = width;
    m_Height = height;
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return error = "no EGL display", false;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // EGL's default API is OpenGL ES; the desktop API must be bound before eglCreateContext for
    // the core profile request to hold.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
        return error = "no EGL configuration", false;
    m_Context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (m_Context == EGL_NO_CONTEXT)
        return m_Context = nullptr, error = "no GL 4.1 core context", false;
    m_Display = display;
    const SavedContext saved;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context);
    m_Program = glCreateProgram();
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, programText, "VERTEX", error);
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, programText, "FRAGMENT", error);
    glAttachShader(m_Program, vertex);
    glAttachShader(m_Program, fragment);
    // Locations take effect at link time, so they are bound before it. Draw feeds position, normal
    // and uv through the same slots 0, 1 and 2.
    glBindAttribLocation(m_Program, 0, "in_POSITION0");
    glBindAttribLocation(m_Program, 1, "in_NORMAL0");
    glBindAttribLocation(m_Program, 2, "in_TEXCOORD0");
    glLinkProgram(m_Program);
    GLint linked = 0;
    glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
    // Attached shaders are only marked here and go away with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!linked)
        error += " the program does not link";
    glGenRenderbuffers(1, &m_Color);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &m_DepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_DepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_DepthBuffer);
    // Asked while the renderer's context is still current; after Restore the question would go to
    // the caller's framebuffer.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A core profile draws nothing without a vertex array object bound.
    glGenVertexArrays(1, &m_Vao);
    saved.Restore(display);
    if (!complete)
        error += " the framebuffer is incomplete";
    return error.empty();
}

void Renderer::Draw(const std::vector<Grid>& grids, const float worldToClip[16], const float clear[4])
{
    const SavedContext saved;
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glViewport(0, 0, m_Width, m_Height);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(m_Program);
    glBindVertexArray(m_Vao);
    const GLint mvpLocation = glGetUniformLocation(m_Program, "glstate_matrix_mvp");
    for (const Grid& grid : grids)
    {
        if (grid.indices.empty())
            continue;
        // worldToClip * translation(origin): only the fourth column changes.
        float mvp[16];
        std::copy(worldToClip, worldToClip + 16, mvp);
        // In column-major order elements 12 to 15 are the fourth column. With an identity
        // worldToClip and origin (5, 0, 7) it becomes (5, 0, 7, 1).
        for (int row = 0; row < 4; ++row)
            mvp[12 + row] = worldToClip[0 + row] * grid.origin[0] + worldToClip[4 + row] * grid.origin[1] + worldToClip[8 + row] * grid.origin[2] +
                            worldToClip[12 + row];
        glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp);
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.vertices.size() * sizeof(GridVertex)), grid.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GridVertex), reinterpret_cast<const void*>(offsetof(GridVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GridVertex), reinterpret_cast<const void*>(offsetof(GridVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GridVertex), reinterpret_cast<const void*>(offsetof(GridVertex, uv)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(grid.indices.size() * sizeof(uint32_t)), grid.indices.data(), GL_STATIC_DRAW);
        glDrawElements(GL_TRIANGLES, GLsizei(grid.indices.size()), GL_UNSIGNED_INT, nullptr);
        // The buffers serve one grid only; GL keeps the storage until the draw that uses it is
        // done, and the next grid sets every pointer again.
        glDeleteBuffers(2, buffers);
    }
    glFinish();
    m_Pixels.assign(size_t(m_Width) * size_t(m_Height) * 4, 0);
    m_Depth.assign(size_t(m_Width) * size_t(m_Height), 0.0f);
    // Rows are written without padding, to fit vectors sized to exactly width * height pixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
    glReadPixels(0, 0, m_Width, m_Height, GL_DEPTH_COMPONENT, GL_FLOAT, m_Depth.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    saved.Restore(m_Display);
}

std::string CoreProgramOf(const std::string& shaderText)
{
    const size_t sub = shaderText.find("SubProgram \"glcore \"");
    // The newline is part of the marker, so an empty "!!GL4x" entry, like the one under "fp", does
    // not match.
    const size_t begin = sub == std::string::npos ? sub : shaderText.find("\"!!GL4x\n", sub);
    if (begin == std::string::npos)
        return std::string();
    // The marker is eight characters long: the quote, "!!GL4x" and the newline. The result thus
    // starts with the #version line, as CompileStage needs.
    const size_t start = begin + 8;
    // The program ends at the next double quote, so its text cannot contain one; without a closing
    // quote the rest of the text is taken.
    const size_t end = shaderText.find('"', start);
    return shaderText.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
}  // namespace terrainref

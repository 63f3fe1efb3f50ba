/*
 * Draws a scene of lit boxes with plain GL calls in an EGL context of its own, apart from any
 * engine device. Init makes the context, links both stages from one program text and builds the
 * framebuffer; it has to succeed before Draw and ReadPixels are used. Draw uploads the cube on its
 * first call and then issues one draw per box, and ReadPixels returns the framebuffer's bytes.
 * Each of them switches to the private context on entry and gives the caller's context back before
 * returning, so engine and reference can take turns on one thread. FirstCoreProgram stands apart
 * and cuts a program's source out of a shader's text.
 */
#include "Tests/RenderLoops/Support/RawGLBoxes.h"

// Has to stand before glext.h, which declares functions such as glCreateShader only when this is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace rawgl
{
namespace
{
// Compiles one stage of a text that holds both, with the define choosing the part. A failure is
// appended to error and the shader returned all the same, so messages from both stages can gather
// there.
GLuint Compile(GLenum stage, const std::string& text, const char* define, std::string& error)
{
    // The stage's define goes right after the "#version" line.
    std::string source = text;
    // GLSL wants "#version" ahead of everything but comments and blank space. With "#version 410"
    // the line break is at index 12 and the define goes in at 13; a text without a line break gets
    // it at the front.
    const size_t line = source.find('\n');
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

// The cube of the mesh builder: per face 4 corners (U right, V up seen from
// outside) and the triangles a b c, b d c.
void CubeGeometry(float size, std::vector<float>& vertices, std::vector<uint16_t>& indices)
{
    const float h = 0.5f * size;
    // Each row is a face's outward normal, then its U and V directions.
    const glm::vec3 faces[6][3] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                                   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    for (const auto& face : faces)
    {
        // A vertex is 8 floats (position, normal, texture coordinate), so after one face the 32
        // floats give 4 as the next face's first index.
        const uint16_t first = static_cast<uint16_t>(vertices.size() / 8);
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
            {
                // For size 2, h is 1 and the offsets are -1 and +1: the first face's corner i = 0,
                // j = 0 lands at (-1, -1, -1).
                const glm::vec3 p = face[0] * h + face[1] * ((float(i) - 0.5f) * size) + face[2] * ((float(j) - 0.5f) * size);
                vertices.insert(vertices.end(), {p.x, p.y, p.z, face[0].x, face[0].y, face[0].z, float(i), float(j)});
            }
        // Picks the index order whose triangles face along the normal, so that culling treats all
        // faces alike. For the first face U x V is (0, 0, 1) against a normal of (0, 0, -1), which
        // takes the second order.
        const bool alongU = glm::dot(glm::cross(face[1], face[2]), face[0]) > 0.0f;
        const uint16_t a = first, b = first + 1, c = first + 2, d = first + 3;
        if (alongU)
            indices.insert(indices.end(), {a, b, c, b, d, c});
        else
            indices.insert(indices.end(), {a, c, b, b, c, d});
    }
}
}  // namespace

bool BoxRenderer::Init(const std::string& programText, int width, int height, std::string& error)
{
    m_Width = width;
    m_Height = height;
    // Mesa's surfaceless platform needs no window system; all drawing goes to a framebuffer
    // object.
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // The comma expression stores the message and then returns false.
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
        return error = "no EGL display", false;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Has to precede the context's creation, as EGL makes OpenGL ES contexts unless told
    // otherwise.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // The order of the tests matters: a context is asked for only once a config was found. After a
    // failure m_Context holds no context, which the destructor checks.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0 ||
        (m_Context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes)) == EGL_NO_CONTEXT)
        return error = "no GL 4.1 core context", false;
    // MakeCurrent uses m_Display, so it is set first. From here on errors are gathered instead of
    // returned at once, so that Restore is reached.
    m_Display = display;
    MakeCurrent();
    const GLuint vertex = Compile(GL_VERTEX_SHADER, programText, "VERTEX", error);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, programText, "FRAGMENT", error);
    m_Program = glCreateProgram();
    glAttachShader(m_Program, vertex);
    glAttachShader(m_Program, fragment);
    // Locations take effect at the next link, so they are bound before it. Draw's attribute loop
    // counts on the order 0 position, 1 normal, 2 texture coordinate.
    glBindAttribLocation(m_Program, 0, "in_POSITION0");
    glBindAttribLocation(m_Program, 1, "in_NORMAL0");
    glBindAttribLocation(m_Program, 2, "in_TEXCOORD0");
    glLinkProgram(m_Program);
    GLint linked = 0;
    glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
    if (!linked)
        error += "the program does not link";

    glGenTextures(1, &m_Color);
    glBindTexture(GL_TEXTURE_2D, m_Color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &m_Depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &m_Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        error += "the framebuffer is incomplete";

    // The material's white 2 x 2 texture.
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    glGenTextures(1, &m_White);
    glBindTexture(GL_TEXTURE_2D, m_White);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter wants mipmaps; with a single level the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    Restore();
    // Success means that no message was added, so the caller has to pass in an empty string.
    return error.empty();
}

void BoxRenderer::Draw(const BoxScene& scene)
{
    MakeCurrent();
    // The cube is built once, from the first scene's boxSize; later scenes reuse it whatever size
    // they give, so a renderer serves one box size.
    if (m_Vao == 0)
    {
        std::vector<float> vertices;
        std::vector<uint16_t> indices;
        CubeGeometry(scene.boxSize, vertices, indices);
        glGenVertexArrays(1, &m_Vao);
        glBindVertexArray(m_Vao);
        glGenBuffers(2, m_Buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
        // The vertex array records this binding, so it must be bound by now; later draws then need
        // only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);
        for (GLuint attribute = 0; attribute < 3; ++attribute)
        {
            glEnableVertexAttribArray(attribute);
            // Byte offsets come out as 0, 12 and 24 in a stride of 32; the last attribute has two
            // components.
            glVertexAttribPointer(attribute, attribute == 2 ? 2 : 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                                  reinterpret_cast<const void*>(uintptr_t(attribute * 3 * sizeof(float))));
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glViewport(0, 0, m_Width, m_Height);
    glClearColor(scene.clearColor.r, scene.clearColor.g, scene.clearColor.b, scene.clearColor.a);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // glClear leaves the depth buffer alone while depth writes are off, so they are on before it.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The engine's camera space mirrors z (it looks along -z): a mirror, so the
    // boxes' outside faces wind clockwise on screen.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glUseProgram(m_Program);
    glBindVertexArray(m_Vao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_White);
    const glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), scene.cameraPosition) * glm::mat4_cast(scene.cameraRotation);
    // The scene's camera looks along +z and GL's along -z. A point 5 units ahead of an unrotated
    // camera has z = 5, which the scale turns into -5, in front of GL's camera.
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
    const glm::mat4 projection =
        glm::perspective(glm::radians(scene.fieldOfView), float(m_Width) / float(m_Height), scene.nearPlane, scene.farPlane);
    // The light shines along its own +z, and the shader wants the direction towards it: an
    // unrotated light gives (0, 0, -1). The w of 0 passed below marks a directional light.
    const glm::vec3 toLight = -(scene.lightRotation * glm::vec3(0, 0, 1));
    // A name the program does not use gives -1, and GL ignores uniform calls at -1, so a shader
    // may lack some of these.
    const auto location = [this](const char* name) { return glGetUniformLocation(m_Program, name); };
    glUniform1i(location("_MainTex"), 0);
    glUniform4f(location("_MainTex_ST"), 1, 1, 0, 0);
    glUniform4f(location("_WorldSpaceLightPos0"), toLight.x, toLight.y, toLight.z, 0);
    glUniform4f(location("_LightColor0"), scene.lightColor.r, scene.lightColor.g, scene.lightColor.b, 1);
    const GLint mvp = location("glstate_matrix_mvp"), world = location("_Object2World"), color = location("_Color");
    for (const Box& box : scene.boxes)
    {
        const glm::mat4 objectToWorld = glm::translate(glm::mat4(1.0f), box.position);
        glUniformMatrix4fv(mvp, 1, GL_FALSE, glm::value_ptr(projection * view * objectToWorld));
        glUniformMatrix4fv(world, 1, GL_FALSE, glm::value_ptr(objectToWorld));
        glUniform4fv(color, 1, glm::value_ptr(box.color));
        // 6 faces of 2 triangles make 36 indices; the null is an offset into the bound index
        // buffer.
        glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
    }
    glFinish();
    Restore();
}

std::vector<uint8_t> BoxRenderer::ReadPixels()
{
    MakeCurrent();
    std::vector<uint8_t> pixels(size_t(m_Width) * m_Height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
    // Not put back afterwards, since this context belongs to the renderer alone.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Restore();
    return pixels;
}

BoxRenderer::~BoxRenderer()
{
    // Without a context there is nothing to delete. After a partial Init or without a Draw, some
    // names are still 0, which the delete calls ignore.
    if (m_Context == nullptr)
        return;
    MakeCurrent();
    glDeleteProgram(m_Program);
    glDeleteFramebuffers(1, &m_Framebuffer);
    glDeleteTextures(1, &m_Color);
    glDeleteTextures(1, &m_White);
    glDeleteRenderbuffers(1, &m_Depth);
    glDeleteBuffers(2, m_Buffers);
    glDeleteVertexArrays(1, &m_Vao);
    // The context is let go before it is destroyed, as EGL puts off destroying one that is
    // current.
    Restore();
    eglDestroyContext(m_Display, m_Context);
}

void BoxRenderer::MakeCurrent()
{
    // There is one set of saved values, so each call has to be paired with Restore: a second call
    // in between would save the renderer's own context over the caller's.
    m_Saved[0] = eglGetCurrentDisplay();
    m_Saved[1] = eglGetCurrentSurface(EGL_DRAW);
    m_Saved[2] = eglGetCurrentSurface(EGL_READ);
    m_Saved[3] = eglGetCurrentContext();
    eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context);
}

void BoxRenderer::Restore()
{
    // If nothing was current before, the saved display is not valid either, so the renderer's own
    // display is used to release the context.
    if (m_Saved[3] != EGL_NO_CONTEXT)
        eglMakeCurrent(m_Saved[0], m_Saved[1], m_Saved[2], m_Saved[3]);
    else
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

std::string FirstCoreProgram(const std::string& shaderText)
{
    const size_t sub = shaderText.find("SubProgram \"glcore \"");
    // A missing subprogram passes npos on, so one test below covers both searches.
    const size_t begin = sub == std::string::npos ? sub : shaderText.find("\"!!GL4x\n", sub);
    if (begin == std::string::npos)
        return std::string();
    // The marker is 8 characters long, quote and line break included: found at 100, the program
    // starts at 108. It runs to the next quote, or to the end of the text if there is none.
    const size_t start = begin + 8;
    const size_t end = shaderText.find('"', start);
    return shaderText.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
}  // namespace rawgl

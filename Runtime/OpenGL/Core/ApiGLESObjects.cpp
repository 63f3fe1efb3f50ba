// ApiGLES wrappers: drawing, shaders and programs, framebuffers and renderbuffers.

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/TranslateGLES.h"

namespace
{
    // Maps a completeness status to the text that ReportFramebufferStatus prints. A status of 0,
    // which GL returns when the completeness query itself raises an error, ends in the default
    // case.
    const char* FramebufferStatusText(GLenum status)
    {
        switch (status)
        {
        case glconst::FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
        case glconst::FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
        case glconst::FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "INCOMPLETE_DIMENSIONS";
        case glconst::FRAMEBUFFER_INCOMPLETE_FORMATS: return "INCOMPLETE_FORMATS";
        case glconst::FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "INCOMPLETE_DRAW_BUFFER";
        case glconst::FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "INCOMPLETE_READ_BUFFER";
        case glconst::FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
        default: return "unknown error";
        }
    }

    // Takes a GLint because GL returns the attachment type through an integer query; the casts
    // keep the comparisons signed on both sides.
    const char* AttachmentTypeText(GLint type)
    {
        if (type == static_cast<GLint>(glconst::RENDERBUFFER))
            return "GL_RENDERBUFFER";
        if (type == static_cast<GLint>(glconst::TEXTURE))
            return "GL_TEXTURE";
        return "GL_NONE";
    }
}

// ---- Drawing ----

GLenum ApiGLES::DrawMode(GfxPrimitiveType topology) const
{
    // While m_ProgramTessellation is set the topology is not translated at all, because GL accepts
    // nothing but patches with tessellation stages active. The flag comes from the last
    // BindProgram that was not skipped, so the program has to be bound before drawing.
    return m_ProgramTessellation ? glconst::PATCHES : TranslateGLES::Topology(topology);
}

void ApiGLES::DrawArrays(GfxPrimitiveType topology, GLint first, GLsizei count, GLsizei instanceCount)
{
    const GLenum mode = DrawMode(topology);
    if (mode == TranslateGLES::kInvalidEnum)
        return;
    // An instance count of 1 or less takes the plain call, as does a driver without instancing.
    if (gGraphicsCaps.supportsInstancing && instanceCount > 1)
        glDrawArraysInstanced(mode, first, count, instanceCount);
    else
        glDrawArrays(mode, first, count);
}

// Indices are 16-bit, so one draw addresses vertices 0 to 65535 relative to baseVertex.
// indexOffset is in bytes, not in indices: starting at index 6 means passing 12.
void ApiGLES::DrawElements(GfxPrimitiveType topology, uintptr_t indexOffset, GLsizei indexCount, GLint baseVertex, GLsizei instanceCount)
{
    const GLenum mode = DrawMode(topology);
    if (mode == TranslateGLES::kInvalidEnum)
        return;
    // GL takes the offset through a pointer parameter; with an element array buffer bound it is
    // read as a byte offset into that buffer and not as an address.
    const void* indices = reinterpret_cast<const void*>(indexOffset);
    const bool instanced = gGraphicsCaps.supportsInstancing && instanceCount > 1;
    if (gGraphicsCaps.gles.hasDrawBaseVertex && baseVertex != 0)
    {
        if (instanced)
            glDrawElementsInstancedBaseVertex(mode, indexCount, glconst::UNSIGNED_SHORT, indices, instanceCount, baseVertex);
        else
            glDrawElementsBaseVertex(mode, indexCount, glconst::UNSIGNED_SHORT, indices, baseVertex);
        return;
    }
    if (instanced)
        glDrawElementsInstanced(mode, indexCount, glconst::UNSIGNED_SHORT, indices, instanceCount);
    else
        glDrawElements(mode, indexCount, glconst::UNSIGNED_SHORT, indices);
}

void ApiGLES::DrawCapture(GfxPrimitiveType topology, GLsizei count)
{
    // Transform feedback records points, lines or triangles, never patches.
    const GLenum captured = TranslateGLES::Topology(topology);
    // Under tessellation this yields patches even for a topology that has no translation, which is
    // why the captured topology is tested separately. Both tests come before
    // glBeginTransformFeedback, so an early return cannot leave a capture open.
    const GLenum mode = DrawMode(topology);
    if (captured == TranslateGLES::kInvalidEnum || mode == TranslateGLES::kInvalidEnum)
        return;
    glBeginTransformFeedback(captured);
    glDrawArrays(mode, 0, count);
    glEndTransformFeedback();
}

void ApiGLES::DrawIndirect(GfxPrimitiveType topology, GLintptr offset)
{
    const GLenum mode = DrawMode(topology);
    if (mode == TranslateGLES::kInvalidEnum)
        return;
    // The vertex and instance counts come from a command in the bound indirect buffer, offset
    // bytes from its start.
    glDrawArraysIndirect(mode, reinterpret_cast<const void*>(offset));
}

void ApiGLES::Dispatch(GLuint x, GLuint y, GLuint z) { glDispatchCompute(x, y, z); }

// Sets the clear value of a buffer just when its bit is in flags, so the GL clear values of the
// other buffers stay as they were. glClear obeys the current write masks and scissor, which are
// not touched here; a caller that needs a full clear must set them first.
void ApiGLES::Clear(GLbitfield flags, const ColorRGBAf& color, float depth, int stencil)
{
    if (flags & glconst::COLOR_BUFFER_BIT)
        glClearColor(color.r, color.g, color.b, color.a);
    if (flags & glconst::DEPTH_BUFFER_BIT)
    {
        // The float entry point comes from ES, while glClearDepth takes a double and belongs to
        // desktop GL, so the capability decides which one may be called.
        if (gGraphicsCaps.gles.hasClearDepthf)
            glClearDepthf(depth);
        else
            glClearDepth(depth);
    }
    if (flags & glconst::STENCIL_BUFFER_BIT)
        glClearStencil(stencil);
    glClear(flags);
}

// ---- Shaders and programs ----

GLuint ApiGLES::CreateShader(gl::ShaderStage stage, const char* source)
{
    // Returns 0 for a stage without a GL equivalent. Otherwise the compile result is not read
    // here: the caller gets a name even for broken source and has to pass it to CheckShader.
    const GLenum glStage = TranslateGLES::GetShaderStage(stage);
    if (glStage == TranslateGLES::kInvalidEnum)
        return 0;
    const GLchar* text = source ? source : "";
    const GLuint shader = glCreateShader(glStage);
    // The null length array makes GL read the text up to its terminator. GL copies the source
    // during this call, so the caller may free its string afterwards.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// Returns true and leaves the shader alone when it compiled. On failure it logs the source, the
// stage and the driver's log, then deletes the shader and sets the caller's variable to
// kInvalidValue, which CreateGraphicsProgram and CreateComputeProgram skip when attaching.
bool ApiGLES::CheckShader(GLuint& shader)
{
    GLint compiled = 0;
    glGetShaderiv(shader, glconst::COMPILE_STATUS, &compiled);
    if (compiled)
        return true;

    GLint logLength = 0;
    glGetShaderiv(shader, glconst::INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        GLint sourceLength = 0;
        glGetShaderiv(shader, glconst::SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            // GL counts the terminator in the reported length. The extra zeroed byte keeps the
            // text terminated even if a driver leaves it out: a length of 40 gives a 41-byte
            // buffer of which GL may write 40.
            std::vector<GLchar> source(static_cast<size_t>(sourceLength) + 1, '\0');
            glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            glGetShaderiv(shader, glconst::SHADER_TYPE, &type);
            printf_console("-------- Shader compilation failed\n");
            DebugTextLineByLine(source.data());
            printf_console("-------- failed compiling:\n");
            // The stage is asked back from GL because only the shader name is passed in; the inner
            // call turns the GL enum into the engine's stage, the outer one turns that into a
            // title.
            DebugTextLineByLine(TranslateGLES::GetShaderTitle(TranslateGLES::GetShaderStage(static_cast<GLenum>(type))));
        }
        std::vector<GLchar> log(static_cast<size_t>(logLength) + 1, '\0');
        glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        printf_console("-------- GLSL error:\n\n");
        DebugTextLineByLine(log.data());
    }
    else
    {
        ErrorString("GLSL compilation failed, no infolog provided");
    }
    // Has to come after the queries above, since it destroys the shader they read and overwrites
    // its name.
    DeleteShader(shader);
    return false;
}

// Call this after linking. It follows the same contract as CheckShader: a program that failed to
// link is logged, deleted and replaced by kInvalidValue in the caller's variable.
bool ApiGLES::CheckProgram(GLuint& program)
{
    GLint linked = 0;
    glGetProgramiv(program, glconst::LINK_STATUS, &linked);
    if (linked)
        return true;

    GLint logLength = 0;
    glGetProgramiv(program, glconst::INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::vector<GLchar> log(static_cast<size_t>(logLength) + 1, '\0');
        glGetProgramInfoLog(program, logLength, nullptr, log.data());
        ErrorString(Format("-------- GLSL link error: %s\n\n", log.data()).c_str());
    }
    else
    {
        ErrorString("-------- GLSL link failed, no info log provided.");
    }
    DeleteProgram(program);
    return false;
}

// Takes the name by reference and overwrites it, so a second call with the same variable does
// nothing. GL keeps a shader that is still attached to a program alive until it is detached or the
// program is deleted.
void ApiGLES::DeleteShader(GLuint& shader)
{
    if (!IsDeletableName(shader))
        return;
    glDeleteShader(shader);
    shader = kInvalidValue;
}

GLuint ApiGLES::CreateProgram() { return glCreateProgram(); }

// Creates the program and attaches its stages but does not link, unlike CreateComputeProgram. The
// caller goes on with LinkProgram and then CheckProgram.
GLuint ApiGLES::CreateGraphicsProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry, GLuint fragment)
{
    const GLuint program = glCreateProgram();
    // The hint takes effect at the next link, so it must be set before LinkProgram for the binary
    // to be retrievable later.
    if (gGraphicsCaps.gles.hasProgramBinary)
        glProgramParameteri(program, glconst::PROGRAM_BINARY_RETRIEVABLE_HINT, 1);
    // A stage whose compilation failed holds kInvalidValue and is left out like an absent one.
    for (GLuint stage : {vertex, tessControl, tessEvaluation, geometry, fragment})
    {
        if (IsDeletableName(stage))
            glAttachShader(program, stage);
    }
    return program;
}

GLuint ApiGLES::CreateComputeProgram(GLuint compute)
{
    const GLuint program = glCreateProgram();
    if (IsDeletableName(compute))
        glAttachShader(program, compute);
    // Linking happens at once here, so the caller can go straight to CheckProgram.
    glLinkProgram(program);
    return program;
}

void ApiGLES::LinkProgram(GLuint program) { glLinkProgram(program); }

void ApiGLES::BindProgram(GLuint program, bool usesTessellation)
{
    // Skips the GL call when the program is already current. m_CacheValid guards against trusting
    // m_Program while the real GL state is not known. A skipped call also leaves
    // m_ProgramTessellation as it was, so a program has to be bound with the same flag each time.
    if (m_CacheValid && program == m_Program)
        return;
    m_Program = program;
    m_ProgramTessellation = usesTessellation;
    glUseProgram(program);
}

void ApiGLES::DeleteProgram(GLuint& program)
{
    if (!IsDeletableName(program))
        return;
    // GL puts off deleting a program that is in use, so it is unbound first. Clearing m_Program
    // matters too: GL may hand out the same name again, and BindProgram would then skip binding
    // the new program.
    if (program == m_Program)
    {
        m_Program = 0;
        m_ProgramTessellation = false;
        glUseProgram(0);
    }
    glDeleteProgram(program);
    program = kInvalidValue;
}

// ---- Framebuffers and renderbuffers ----

GLuint ApiGLES::CreateFramebuffer()
{
    GLuint framebuffer = 0;
    // This reserves a name; GL creates the framebuffer object itself when the name is first bound.
    glGenFramebuffers(1, &framebuffer);
    return framebuffer;
}

// Builds a framebuffer from attachment descriptions and returns kInvalidValue if it is incomplete.
// It works through the draw binding, which is put back on both the success and the failure path.
// The attached textures and renderbuffers are not owned by it, and deleting the framebuffer leaves
// them alive.
GLuint ApiGLES::CreateFramebuffer(int count, const AttachmentDescGLES* attachments)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    const GLuint previous = m_Framebuffers[gl::kDrawFramebuffer];
    GLuint framebuffer = CreateFramebuffer();
    // The attach and draw buffer calls below act on the bound framebuffer, and GL_FRAMEBUFFER
    // refers to the draw binding, so this has to come first.
    BindFramebuffer(gl::kDrawFramebuffer, framebuffer);

    int colorCount = 0;
    for (int i = 0; i < count && attachments; ++i)
    {
        const AttachmentDescGLES& desc = attachments[i];
        // A name of 0 detaches instead of attaching, so it does not count as a colour target.
        if (desc.attachment >= glconst::COLOR_ATTACHMENT0 && desc.attachment < glconst::COLOR_ATTACHMENT0 + 32 && desc.name != 0)
            ++colorCount;
        // ES 2.0 has no combined depth-stencil attachment point.
        const bool split = m_Level == kGfxLevelES2 && desc.attachment == glconst::DEPTH_STENCIL_ATTACHMENT;
        // In the split case the same object is attached twice, first as depth and then as stencil.
        // Otherwise the loop runs once and the second entry is unused.
        const GLenum points[2] = {split ? glconst::DEPTH_ATTACHMENT : desc.attachment, glconst::STENCIL_ATTACHMENT};
        for (int p = 0; p < (split ? 2 : 1); ++p)
        {
            if (desc.kind == glconst::RENDERBUFFER)
                glFramebufferRenderbuffer(glconst::FRAMEBUFFER, points[p], glconst::RENDERBUFFER, desc.name);
            else if (desc.samples > 1 && caps.hasMultiSampleAutoResolve && !split)
                glFramebufferTexture2DMultisample(glconst::FRAMEBUFFER, points[p], desc.kind, desc.name, desc.level, desc.samples);
            else
                glFramebufferTexture2D(glconst::FRAMEBUFFER, points[p], desc.kind, desc.name, desc.level);
        }
    }

    // The framebuffer is already the draw binding, so the rebinding inside CheckFramebuffer falls
    // through its cache test without a GL call.
    if (!CheckFramebuffer(framebuffer, true))
    {
        // Deleting the bound framebuffer switches the binding to 0, so the previous one is
        // restored after this and not before.
        DeleteFramebuffer(framebuffer);
        BindFramebuffer(gl::kDrawFramebuffer, previous);
        return kInvalidValue;
    }

    const bool core = IsGfxLevelCore(m_Level);
    // A new framebuffer writes to colour attachment 0 by default. With no colour target it is set
    // to NONE, so a depth-only pass has no colour output.
    if (colorCount == 0 && caps.gles.hasDrawBuffers)
    {
        const GLenum none = glconst::NONE;
        if (core)
            glDrawBuffer(none);
        else
            glDrawBuffers(1, &none);
    }
    else if (colorCount > 0 && caps.gles.hasDrawBuffers)
    {
        // The list names the first n colour points in order, so colour targets are expected to
        // fill the points from 0 without gaps. Three targets give points 0, 1 and 2; more than
        // eight are cut to eight. The selection is stored in the framebuffer, so it must be made
        // before the previous one is bound again.
        GLenum buffers[8];
        const int n = std::min(colorCount, 8);
        for (int i = 0; i < n; ++i)
            buffers[i] = glconst::COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        if (n > 1 || !core)
            glDrawBuffers(n, buffers);
        else
            glDrawBuffer(buffers[0]);
    }
    BindFramebuffer(gl::kDrawFramebuffer, previous);
    return framebuffer;
}

GLuint ApiGLES::GetFramebufferBinding(gl::FramebufferTarget target) const
{
    // Answers from the cache without asking GL, so it is right as long as framebuffer bindings go
    // through BindFramebuffer. A target out of range gives kInvalidValue.
    return target >= 0 && target < gl::kFramebufferTargetCount ? m_Framebuffers[target] : kInvalidValue;
}

void ApiGLES::BindFramebuffer(gl::FramebufferTarget target, GLuint framebuffer)
{
    if (target < 0 || target >= gl::kFramebufferTargetCount)
        return;
    // The cached binding is compared even before the first reset: a binding
    // of 0 made then is skipped, and the reset binds both targets anyway.
    if (m_Framebuffers[target] == framebuffer)
        return;
    const GLenum glTarget = translate.FramebufferTarget(target);
    // Binding GL_FRAMEBUFFER changes the draw and the read binding together, so both cache entries
    // must follow. Updating just one would make a later bind to the other target be skipped or
    // repeated wrongly.
    if (glTarget == glconst::FRAMEBUFFER)
    {
        m_Framebuffers[gl::kDrawFramebuffer] = framebuffer;
        m_Framebuffers[gl::kReadFramebuffer] = framebuffer;
    }
    else
    {
        m_Framebuffers[target] = framebuffer;
    }
    glBindFramebuffer(glTarget, framebuffer);
}

// Applies to the framebuffer currently bound for drawing, and the choice stays with that
// framebuffer. An empty or null list becomes a single NONE, which turns colour output off.
void ApiGLES::BindFramebufferDrawBuffers(GLsizei count, const GLenum* buffers)
{
    const GLenum none = glconst::NONE;
    if (count <= 0 || buffers == nullptr)
    {
        count = 1;
        buffers = &none;
    }
    // glDrawBuffer is a desktop function that ES lacks, so other levels pass even a single buffer
    // as a list.
    if (count > 1 || !IsGfxLevelCore(m_Level))
        glDrawBuffers(count, buffers);
    else
        glDrawBuffer(buffers[0]);
}

// Tells whether the framebuffer is complete and leaves the draw binding as it found it. With
// direct state access it asks by name; otherwise it binds the framebuffer for the length of the
// query.
bool ApiGLES::CheckFramebuffer(GLuint framebuffer, bool reportErrors)
{
    GLenum status;
    if (gGraphicsCaps.gles.directStateAccess > 0)
    {
        status = glCheckNamedFramebufferStatus(framebuffer, glconst::FRAMEBUFFER);
    }
    else
    {
        const GLuint previous = m_Framebuffers[gl::kDrawFramebuffer];
        BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
        status = glCheckFramebufferStatus(glconst::FRAMEBUFFER);
        BindFramebuffer(gl::kDrawFramebuffer, previous);
    }
    if (status == glconst::FRAMEBUFFER_COMPLETE)
        return true;
    if (reportErrors)
        ReportFramebufferStatus(framebuffer, status);
    return false;
}

// Logs the status together with what is attached at the colour, depth and stencil points. It
// changes nothing in the framebuffer and restores the draw binding if it had to change it.
void ApiGLES::ReportFramebufferStatus(GLuint framebuffer, GLenum status)
{
    const bool named = gGraphicsCaps.gles.directStateAccess > 0;
    const GLuint previous = m_Framebuffers[gl::kDrawFramebuffer];
    if (!named)
        BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    // Hides the two ways of asking: by name with direct state access, otherwise through the
    // binding made just above. value starts at 0, so a query that GL rejects reads as nothing
    // attached.
    auto query = [&](GLenum attachment, GLenum pname) {
        GLint value = 0;
        if (named)
            glGetNamedFramebufferAttachmentParameteriv(framebuffer, attachment, pname, &value);
        else
            glGetFramebufferAttachmentParameteriv(glconst::FRAMEBUFFER, attachment, pname, &value);
        return value;
    };

    std::string report = Format("OPENGL ERROR, framebuffer fail: %s\nDetailed description:\n", FramebufferStatusText(status));
    // Keeps the number of colour points between 1 and 8: a limit of 0 still looks at point 0, and
    // a limit of 16 stops after point 7.
    const int colorCount = std::max(1, std::min(gGraphicsCaps.maxMRTs, 8));
    for (int i = 0; i < colorCount; ++i)
    {
        const GLenum attachment = glconst::COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        // The name is asked first because 0 means that nothing is attached, and such points are
        // left out of the report.
        const GLint name = query(attachment, glconst::FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
        if (name != 0)
            report += Format("GL_COLOR_ATTACHMENT%d Type:%s Value:%d\n", i,
                             AttachmentTypeText(query(attachment, glconst::FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE)), name);
    }
    const struct
    {
        GLenum attachment;
        const char* format;
    } kOthers[] = {{glconst::DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT Type:%s Value:%d\n"},
                   {glconst::STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT Type:%s Value:%d\n"}};
    for (const auto& other : kOthers)
    {
        const GLint name = query(other.attachment, glconst::FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
        if (name != 0)
            report += Format(other.format, AttachmentTypeText(query(other.attachment, glconst::FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE)), name);
    }
    if (!named)
        BindFramebuffer(gl::kDrawFramebuffer, previous);
    ErrorString(report.c_str());
}

void ApiGLES::DeleteFramebuffer(GLuint& framebuffer)
{
    if (!IsDeletableName(framebuffer))
        return;
    // GL itself reverts a deleted framebuffer's bindings to 0, which would leave the cache holding
    // a dead name. If GL then reused that name, BindFramebuffer would skip a bind that is needed.
    // Where one target serves both bindings, the first call clears both entries and the second
    // test fails.
    if (m_Framebuffers[gl::kDrawFramebuffer] == framebuffer)
        BindFramebuffer(gl::kDrawFramebuffer, 0);
    if (m_Framebuffers[gl::kReadFramebuffer] == framebuffer)
        BindFramebuffer(gl::kReadFramebuffer, 0);
    glDeleteFramebuffers(1, &framebuffer);
    framebuffer = kInvalidValue;
}

// Copies a rectangle between framebuffers, resolving and scaling as needed. Rectangles arrive as
// origin and size and go to GL as corners: origin 10,20 with size 100 by 50 becomes 10,20 to
// 110,70. intermediate is used just for a scaled resolve in two steps; it must then be
// single-sampled and cover the source rectangle at the same coordinates.
void ApiGLES::BlitFramebuffer(GLuint source, gl::FramebufferRead read, GLuint destination, GLuint intermediate, GLint srcX, GLint srcY,
                              GLint srcWidth, GLint srcHeight, GLint dstX, GLint dstY, GLint dstWidth, GLint dstHeight, gl::FramebufferMask mask)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    const bool fullDSA = caps.gles.directStateAccess == 2;
    const GLbitfield glMask = TranslateGLES::FramebufferMask(mask);
    // Both bindings are saved before the sample query below, which already replaces the draw
    // binding when full direct state access is absent.
    const GLuint previousDraw = m_Framebuffers[gl::kDrawFramebuffer];
    const GLuint previousRead = m_Framebuffers[gl::kReadFramebuffer];

    // 1. Scaling and the source's sample count.
    const bool scaled = srcWidth != dstWidth || srcHeight != dstHeight;
    GLint samples = 0;
    if (fullDSA)
    {
        glGetNamedFramebufferParameteriv(source, glconst::SAMPLES, &samples);
    }
    else
    {
        // GL_SAMPLES describes the framebuffer bound for drawing, so the source is bound there for
        // a moment although it is about to be read.
        BindFramebuffer(gl::kDrawFramebuffer, source);
        glGetIntegerv(glconst::SAMPLES, &samples);
    }

    // 2. A scaled resolve needs two steps unless the driver scales while it resolves.
    const bool multisampled = samples > 1;
    // Core GL demands equal rectangle sizes when resolving. A 4-sample source of 100 by 50 going
    // to 50 by 25 is therefore resolved at 100 by 50 into intermediate and then scaled from there,
    // unless the driver can do both at once.
    const bool twoStep = scaled && multisampled && !caps.gles.hasScaledMultisampleBlit;
    GLenum filter = glconst::NEAREST;
    if (scaled && multisampled)
        filter = glconst::SCALED_RESOLVE_NICEST_EXT;
    else if (scaled)
        filter = glconst::LINEAR;
    // GL filters depth and stencil only by nearest sample.
    const bool depthOrStencil = (glMask & (glconst::DEPTH_BUFFER_BIT | glconst::STENCIL_BUFFER_BIT)) != 0;
    // Overrides the choice above, even if colour is in the mask too: GL rejects the whole blit
    // when depth or stencil is combined with another filter.
    if (depthOrStencil)
        filter = glconst::NEAREST;
    const GLenum secondFilter = depthOrStencil ? glconst::NEAREST : glconst::LINEAR;

    // 3. Colour is copied as stored: no sRGB conversion while blitting.
    const bool srgbOff = caps.gles.hasSRGBWriteControl && caps.hasSRGBReadWrite && IsEnabled(gl::kFramebufferSRGB) &&
                         (glMask & glconst::COLOR_BUFFER_BIT) != 0;
    if (srgbOff)
        Disable(gl::kFramebufferSRGB);

    // 4. The read buffer; the default framebuffer is always read from its back buffer.
    const bool setReadBuffer = read != gl::kReadKeep;
    // The default framebuffer has no colour attachment points, so the translated value would not
    // be valid for it. With kReadKeep this value is not used.
    const GLenum readBuffer = source == 0 ? glconst::BACK : TranslateGLES::FramebufferRead(read);

    // This path names its framebuffers directly and touches no binding, so it has nothing to
    // restore.
    if (fullDSA)
    {
        // 5.
        if (setReadBuffer)
            glNamedFramebufferReadBuffer(source, readBuffer);
        if (twoStep)
        {
            // The first step keeps the rectangle unchanged and just resolves the samples; with
            // equal sizes the filter makes no difference.
            glBlitNamedFramebuffer(source, intermediate, srcX, srcY, srcX + srcWidth, srcY + srcHeight, srcX, srcY, srcX + srcWidth,
                                   srcY + srcHeight, glMask, glconst::NEAREST);
            glBlitNamedFramebuffer(intermediate, destination, srcX, srcY, srcX + srcWidth, srcY + srcHeight, dstX, dstY, dstX + dstWidth,
                                   dstY + dstHeight, glMask, secondFilter);
        }
        else
        {
            glBlitNamedFramebuffer(source, destination, srcX, srcY, srcX + srcWidth, srcY + srcHeight, dstX, dstY, dstX + dstWidth,
                                   dstY + dstHeight, glMask, filter);
        }
    }
    else
    {
        // 6.
        GLint previousReadBuffer = 0;
        // The read buffer belongs to the framebuffer bound for reading, so with separate targets
        // it is asked before the source is bound and put back after previousRead is bound again.
        // Another order would read or write the setting of the wrong framebuffer.
        glGetIntegerv(glconst::READ_BUFFER, &previousReadBuffer);
        BindFramebuffer(gl::kReadFramebuffer, source);
        if (setReadBuffer)
            glReadBuffer(readBuffer);
        if (twoStep)
        {
            BindFramebuffer(gl::kDrawFramebuffer, intermediate);
            glBlitFramebuffer(srcX, srcY, srcX + srcWidth, srcY + srcHeight, srcX, srcY, srcX + srcWidth, srcY + srcHeight, glMask, glconst::NEAREST);
            // The result of the first step becomes the source of the second, so both bindings move
            // on before the scaling blit.
            BindFramebuffer(gl::kReadFramebuffer, intermediate);
            BindFramebuffer(gl::kDrawFramebuffer, destination);
            glBlitFramebuffer(srcX, srcY, srcX + srcWidth, srcY + srcHeight, dstX, dstY, dstX + dstWidth, dstY + dstHeight, glMask, secondFilter);
        }
        else
        {
            BindFramebuffer(gl::kDrawFramebuffer, destination);
            glBlitFramebuffer(srcX, srcY, srcX + srcWidth, srcY + srcHeight, dstX, dstY, dstX + dstWidth, dstY + dstHeight, glMask, filter);
        }
        BindFramebuffer(gl::kReadFramebuffer, previousRead);
        if (setReadBuffer)
            glReadBuffer(static_cast<GLenum>(previousReadBuffer));
        BindFramebuffer(gl::kDrawFramebuffer, previousDraw);
    }

    if (srgbOff)
        Enable(gl::kFramebufferSRGB);
}

// Copies a rectangle of equal size from origin to origin. Nothing is scaled, so the two-step path
// cannot be taken and 0 can stand in for the intermediate framebuffer. Without blit support the
// call does nothing; the longer overload makes no such check and expects the support to be there.
void ApiGLES::BlitFramebuffer(GLuint source, gl::FramebufferRead read, GLuint destination, GLint width, GLint height, gl::FramebufferMask mask)
{
    if (!gGraphicsCaps.gles.hasBlitFramebuffer)
        return;
    BlitFramebuffer(source, read, destination, 0, 0, 0, width, height, 0, 0, width, height, mask);
}

GLuint ApiGLES::CreateRenderbuffer(int samples, GLenum internalFormat, GLsizei width, GLsizei height)
{
    const GraphicsCaps& caps = gGraphicsCaps;
    const int dsa = caps.gles.directStateAccess;
    GLuint renderbuffer = 0;
    // glCreateRenderbuffers makes the object at once. A name from glGenRenderbuffers has no object
    // until it is first bound, so the bind is needed even at level 1, where storage is then set by
    // name.
    if (dsa == 2)
    {
        glCreateRenderbuffers(1, &renderbuffer);
    }
    else
    {
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(glconst::RENDERBUFFER, renderbuffer);
    }
    // A sample count of 0 or 1, or a driver without multisampling, gives ordinary single-sampled
    // storage.
    const bool multisampled = samples > 1 && caps.hasMultiSample;
    if (dsa > 0)
    {
        if (multisampled)
            glNamedRenderbufferStorageMultisample(renderbuffer, samples, internalFormat, width, height);
        else
            glNamedRenderbufferStorage(renderbuffer, internalFormat, width, height);
    }
    else
    {
        if (multisampled)
            glRenderbufferStorageMultisample(glconst::RENDERBUFFER, samples, internalFormat, width, height);
        else
            glRenderbufferStorage(glconst::RENDERBUFFER, internalFormat, width, height);
    }
    // Undoes the bind made above for levels below 2. The renderbuffer binding is not cached, so it
    // ends at 0 and not at its earlier value.
    if (dsa != 2)
        glBindRenderbuffer(glconst::RENDERBUFFER, 0);
    return renderbuffer;
}

void ApiGLES::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (!IsDeletableName(renderbuffer))
        return;
    glBindRenderbuffer(glconst::RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kInvalidValue;
}

// Tests by trial which render texture formats the driver can render to, and clears the flag of
// those that fail. A flag that is already false is skipped, so this can withdraw support but never
// add it.
void ApiGLES::CheckTextureRenderable()
{
    GraphicsCaps& caps = gGraphicsCaps;
    for (int i = 0; i < TranslateGLES::kRenderTextureFormatCount; ++i)
    {
        const GLenum internalFormat = translate.GetRenderFormat(static_cast<RenderTextureFormat>(i));
        if (!caps.supportsRenderTextureFormat[i] || internalFormat == 0 || internalFormat == TranslateGLES::kInvalidEnum)
            continue;
        // A small single-sampled renderbuffer is enough, as the question is just whether a
        // framebuffer with this format is complete. A failing format also logs an error, because
        // CreateFramebuffer reports incomplete framebuffers.
        GLuint renderbuffer = CreateRenderbuffer(1, internalFormat, 16, 16);
        const AttachmentDescGLES attachment = {glconst::COLOR_ATTACHMENT0, glconst::RENDERBUFFER, renderbuffer, 0, 1};
        GLuint framebuffer = CreateFramebuffer(1, &attachment);
        // Has to be noted before the delete call, which sets framebuffer to kInvalidValue in
        // either case.
        bool renderable = framebuffer != kInvalidValue;
        DeleteFramebuffer(framebuffer);
        DeleteRenderbuffer(renderbuffer);
        // The trial used a renderbuffer, while this asks about 2D textures of the same format. It
        // can turn a pass into a failure, but a format that failed the trial is not asked about
        // again. Support with caveats counts as renderable.
        if (renderable && caps.gles.hasInternalFormatQuery2)
        {
            GLint supported = 0;
            GLint framebufferRenderable = 0;
            glGetInternalformativ(glconst::TEXTURE_2D, internalFormat, glconst::INTERNALFORMAT_SUPPORTED, 1, &supported);
            glGetInternalformativ(glconst::TEXTURE_2D, internalFormat, glconst::FRAMEBUFFER_RENDERABLE, 1, &framebufferRenderable);
            renderable = supported != 0 && (framebufferRenderable == static_cast<GLint>(glconst::FULL_SUPPORT) ||
                                            framebufferRenderable == static_cast<GLint>(glconst::CAVEAT_SUPPORT));
        }
        caps.supportsRenderTextureFormat[i] = renderable;
    }
}

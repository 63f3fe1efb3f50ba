// The bundled demo's frame as users run it: the player started in this process
// the way the windowed player starts (its start-up, the window system on SDL's
// off-screen driver, the demo's data folder), then frames run one after another
// as the frame timer runs them when a frame takes longer than its tick.
//
// - BM_DemoFrames: a fixed count of frames per iteration; the time is the
//   process's CPU time per frame (every thread: main, device worker, job
//   workers, the mixer), and the counters split it by subsystem. The split
//   comes from samples of the process's CPU time (a profiling timer, a stack
//   per sample), each given to the innermost frame of its stack that belongs
//   to a subsystem: scripts, physics, audio, culling, shadows, drawing,
//   animation, particles, navigation, video, jobs waiting, other. The
//   device's worker and the software rasteriser's threads count as drawing
//   whatever they run (shadow maps included: their commands carry no label).
//   The CPU column is the main thread's over the whole iteration.
// - BM_DemoFrameDrawsThroughRawGL: the GL clears and draws one frame of the
//   demo issues, recorded as the device issues them and replayed through the
//   same GL calls with the same buffers, textures and programs, on the
//   device's own context; draws from process memory are left out (counted).
//   Before the timing, one replay's window pixels are compared with the
//   engine's frame (drawn_pixels_matching_percent, of the pixels the frame
//   drew on).
//
// The player runs until the process ends: the benchmarks run inside the
// windowed shell's start-up, and the process ends after them. Headless, the
// demo asks to quit once its checks are done (some seconds of audio in): the
// frames after that run on as before (the quit is left to the benchmark), and
// the counter quit_asked tells an iteration that ran such frames.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Linux/Player/PlayerMain.h"
#include "Platform/Linux/Window/PlayerApplication.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
// ---------------------------------------------------------------------------
// Samples of the process's CPU time

const int kDepth = 48;
const size_t kMaxSamples = 200000;

struct Sample
{
    pid_t thread;
    int depth;
    void* frames[kDepth];
};

std::unique_ptr<Sample[]> s_Samples;
std::atomic<size_t> s_SampleCount{0};
std::atomic<bool> s_Sampling{false};

void OnProfilingTick(int, siginfo_t*, void*)
{
    if (!s_Sampling.load(std::memory_order_relaxed))
        return;
    int saved = errno;
    size_t at = s_SampleCount.fetch_add(1, std::memory_order_relaxed);
    if (at < kMaxSamples)
    {
        s_Samples[at].thread = static_cast<pid_t>(syscall(SYS_gettid));
        s_Samples[at].depth = backtrace(s_Samples[at].frames, kDepth);
    }
    errno = saved;
}

// One sample a millisecond of CPU time, whichever thread spends it.
void InstallSampler()
{
    s_Samples.reset(new Sample[kMaxSamples]);
    // The first call loads the unwinder, which must not happen in the handler.
    void* warm[4];
    backtrace(warm, 4);
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = &OnProfilingTick;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, nullptr);
    itimerval every;
    every.it_interval.tv_sec = 0;
    every.it_interval.tv_usec = 1000;
    every.it_value = every.it_interval;
    setitimer(ITIMER_PROF, &every, nullptr);
}

enum Subsystem
{
    kScripts,
    kPhysics,
    kAudio,
    kCulling,
    kShadows,
    kDrawing,
    kAnimation,
    kParticles,
    kNavigation,
    kVideo,
    kJobsWaiting,
    kOther,
    kSubsystemCount
};

const char* const kSubsystemNames[kSubsystemCount] = {"scripts",    "physics", "audio",      "culling", "shadows",      "drawing",
                                                      "animation",  "particles", "navigation", "video", "jobs_waiting", "other"};

struct Rule
{
    const char* text;
    Subsystem subsystem;
};

// Checked in order against a frame's demangled name (or its library's file
// name): the first rule that matches names the frame's subsystem.
const Rule kRules[] = {
    {"Shadow", kShadows},
    {"Cull", kCulling},
    {"JobQueue::WorkAppearsSoon", kJobsWaiting},
    {"JobQueue::WaitForJobGroup", kJobsWaiting},
    {"MoviePlayback", kVideo},
    {"VideoTexture", kVideo},
    {"Physics2D", kPhysics},
    {"PhysicsManager", kPhysics},
    {"Rigidbody", kPhysics},
    {"Collider", kPhysics},
    {"btDiscreteDynamicsWorld", kPhysics},
    {"btCollisionWorld", kPhysics},
    {"b2World", kPhysics},
    {"NavMesh", kNavigation},
    {"Crowd", kNavigation},
    {"Animat", kAnimation},
    {"Particle", kParticles},
    {"AudioManager", kAudio},
    {"SoundManager", kAudio},
    {"AudioSource", kAudio},
    {"audio::mixer", kAudio},
    {"FMOD::", kAudio},
    {"SDL_RunAudio", kAudio},
    {"IAudio", kAudio},
    {"AudioModule", kAudio},
    {"RunUpdateManager", kScripts},
    {"ScriptingInvocation", kScripts},
    {"MonoBehaviour", kScripts},
    {"DelayedCallManager", kScripts},
    {"libmonosgen", kScripts},
    {"libmono", kScripts},
    {"mono_", kScripts},
    {"GfxDeviceWorker", kDrawing},
    {"PlayerRender", kDrawing},
    {"RenderManager", kDrawing},
    {"RenderLoop", kDrawing},
    {"Camera::Render", kDrawing},
    {"GfxDevice", kDrawing},
    {"swrast_dri", kDrawing},
    {"libLLVM", kDrawing},
    {"libGL", kDrawing},
};

const int kUnknown = -1;
const int kNoSubsystem = -2;

// The subsystem of one return address: kUnknown for code outside every loaded
// object (the script runtime's compiled methods), kNoSubsystem for engine code
// that belongs to none (helpers that every subsystem calls).
int SubsystemOf(void* address, std::unordered_map<void*, int>& cache)
{
    auto found = cache.find(address);
    if (found != cache.end())
        return found->second;
    int subsystem = kNoSubsystem;
    Dl_info info;
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        subsystem = kUnknown;
    else
    {
        std::string name;
        if (info.dli_sname != nullptr)
        {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            name = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
            free(demangled);
        }
        const char* file = strrchr(info.dli_fname, '/');
        name += " @";
        name += file != nullptr ? file + 1 : info.dli_fname;
        for (const Rule& rule : kRules)
            if (name.find(rule.text) != std::string::npos)
            {
                subsystem = rule.subsystem;
                break;
            }
    }
    cache.emplace(address, subsystem);
    return subsystem;
}

// A thread's name as the kernel keeps it (the threads outlive the frames).
std::string ThreadName(pid_t thread, std::map<pid_t, std::string>& names)
{
    auto found = names.find(thread);
    if (found != names.end())
        return found->second;
    std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
    std::string name;
    std::getline(comm, name);
    names.emplace(thread, name);
    return name;
}

// The device's worker and the software rasteriser's threads only draw (their
// shaders run as code compiled at run time, outside every object); the audio
// output thread only mixes. Elsewhere the innermost frame with a subsystem
// names the sample's, and a stack that ends in code outside every object
// before one is found is in a script's method (the unwinder cannot walk the
// script runtime's compiled code).
Subsystem Classify(const Sample& sample, std::unordered_map<void*, int>& cache, std::map<pid_t, std::string>& names)
{
    const std::string thread = ThreadName(sample.thread, names);
    if (thread.find("GfxDevice") != std::string::npos || thread.find("llvmpipe") != std::string::npos)
        return kDrawing;
    if (thread.find("SDLAudio") != std::string::npos)
        return kAudio;
    const bool mainThread = sample.thread == getpid();
    for (int i = 1; i < sample.depth; ++i)  // frame 0 is the handler
    {
        int subsystem = SubsystemOf(sample.frames[i], cache);
        if (subsystem == kUnknown)
            return mainThread ? kScripts : kOther;
        if (subsystem >= 0)
            return static_cast<Subsystem>(subsystem);
    }
    return kOther;
}

double ProcessCPUSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

double WallSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// ---------------------------------------------------------------------------
// The frame's draws through raw GL
//
// The device's two draw calls are this binary's own (it defines them, so the
// engine's calls bind here) and forward to the GL library's. While recording,
// each draw also takes down the GL state it draws with, read back from GL:
// the program and its uniform values, the vertex attributes and index buffer,
// the bound textures, the target and viewport, and the blend, depth and cull
// switches. Draws from process memory (client arrays) or without a program are
// counted and left out: their memory may be gone by the replay.

typedef void(GLAPIENTRY* DrawElementsFunction)(GLenum, GLsizei, GLenum, const void*);
typedef void(GLAPIENTRY* DrawArraysFunction)(GLenum, GLint, GLsizei);

DrawElementsFunction RealDrawElements()
{
    static DrawElementsFunction real = reinterpret_cast<DrawElementsFunction>(dlsym(RTLD_NEXT, "glDrawElements"));
    return real;
}

typedef void(GLAPIENTRY* ClearFunction)(GLbitfield);

ClearFunction RealClear()
{
    static ClearFunction real = reinterpret_cast<ClearFunction>(dlsym(RTLD_NEXT, "glClear"));
    return real;
}

DrawArraysFunction RealDrawArrays()
{
    static DrawArraysFunction real = reinterpret_cast<DrawArraysFunction>(dlsym(RTLD_NEXT, "glDrawArrays"));
    return real;
}

const int kAttributes = 16;
const int kTextureUnits = 8;

struct AttributeState
{
    GLint enabled = 0, buffer = 0, size = 0, type = 0, normalized = 0, stride = 0;
    void* pointer = nullptr;
};

// The fixed-function arrays the device also feeds (position, colour, normal
// and the texture coordinate sets), read back like the attributes.
struct ClientArrayState
{
    GLboolean enabled = 0;
    GLint buffer = 0, size = 0, type = 0, stride = 0;
    void* pointer = nullptr;
};

enum
{
    kClientPosition,
    kClientColor,
    kClientNormal,
    kClientTexCoord0,
    kClientArrays = kClientTexCoord0 + kTextureUnits
};

struct UniformInfo
{
    GLint location;
    GLenum type;
};

struct UniformValue
{
    GLint location;
    GLenum type;
    float f[16];
    GLint i[4];
};

struct RecordedDraw
{
    bool clear = false;
    GLbitfield clearMask = 0;
    GLfloat clearColor[4] = {};
    GLfloat clearDepth = 1;
    GLint clearStencil = 0;
    GLboolean scissorTest = 0;
    GLint scissor[4] = {};
    GLboolean colorMask[4] = {};
    GLfloat modelView[16] = {}, projection[16] = {};
    bool elements = false;
    GLenum mode = 0;
    GLsizei count = 0;
    GLenum indexType = 0;
    const void* indices = nullptr;
    GLint first = 0;
    GLint program = 0, elementBuffer = 0, framebuffer = 0;
    GLint viewport[4] = {};
    GLint textures2D[kTextureUnits] = {}, texturesCube[kTextureUnits] = {};
    AttributeState attributes[kAttributes];
    ClientArrayState clientArrays[kClientArrays];
    GLboolean blend = 0, depthTest = 0, cullFace = 0, depthMask = 0;
    GLint blendSource = 0, blendDestination = 0, depthFunction = 0, cullMode = 0;
    std::vector<UniformValue> uniforms;
};

std::atomic<bool> s_Recording{false};
std::vector<RecordedDraw> s_Draws;
int s_SkippedDraws = 0;
std::map<GLuint, std::vector<UniformInfo>> s_ProgramUniforms;

bool IsFloatType(GLenum type)
{
    return type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4 || type == GL_FLOAT_MAT2 || type == GL_FLOAT_MAT3 ||
           type == GL_FLOAT_MAT4;
}

const std::vector<UniformInfo>& UniformsOf(GLuint program)
{
    auto found = s_ProgramUniforms.find(program);
    if (found != s_ProgramUniforms.end())
        return found->second;
    std::vector<UniformInfo>& uniforms = s_ProgramUniforms[program];
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint u = 0; u < count; ++u)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(u), sizeof(name), &length, &size, &type, name);
        std::string base(name, size_t(length));
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
            base.resize(base.size() - 3);
        for (GLint element = 0; element < size; ++element)
        {
            std::string elementName = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
            GLint location = glGetUniformLocation(program, elementName.c_str());
            if (location >= 0)
                uniforms.push_back({location, type});
        }
    }
    return uniforms;
}

void RecordDraw(RecordedDraw draw)
{
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw.framebuffer);
    glGetIntegerv(GL_VIEWPORT, draw.viewport);
    draw.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, draw.scissor);
    glGetBooleanv(GL_COLOR_WRITEMASK, draw.colorMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &draw.depthMask);
    if (draw.clear)
    {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, draw.clearColor);
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &draw.clearDepth);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &draw.clearStencil);
        s_Draws.push_back(std::move(draw));
        return;
    }
    // The legacy device hands its matrices to the programs as the built-in
    // fixed-function ones.
    glGetFloatv(GL_MODELVIEW_MATRIX, draw.modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, draw.projection);
    glGetIntegerv(GL_CURRENT_PROGRAM, &draw.program);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &draw.elementBuffer);
    bool clientMemory = draw.program == 0 || (draw.elements && draw.elementBuffer == 0);
    struct ClientQuery
    {
        GLenum array, buffer, size, type, stride, pointer;
    };
    const ClientQuery queries[3] = {
        {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE, GL_VERTEX_ARRAY_POINTER},
        {GL_COLOR_ARRAY, GL_COLOR_ARRAY_BUFFER_BINDING, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_POINTER},
        {GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_BUFFER_BINDING, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_POINTER},
    };
    GLint clientUnit = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientUnit);
    for (int c = 0; c < kClientArrays && !clientMemory; ++c)
    {
        ClientArrayState& array = draw.clientArrays[c];
        const ClientQuery texCoords = {GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GL_TEXTURE_COORD_ARRAY_SIZE,
                                       GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_POINTER};
        const ClientQuery& query = c < kClientTexCoord0 ? queries[c] : texCoords;
        if (c >= kClientTexCoord0)
            glClientActiveTexture(GLenum(GL_TEXTURE0 + c - kClientTexCoord0));
        array.enabled = glIsEnabled(query.array);
        if (!array.enabled)
            continue;
        glGetIntegerv(query.buffer, &array.buffer);
        array.size = 3;
        if (query.size != 0)
            glGetIntegerv(query.size, &array.size);
        glGetIntegerv(query.type, &array.type);
        glGetIntegerv(query.stride, &array.stride);
        glGetPointerv(query.pointer, &array.pointer);
        clientMemory = array.buffer == 0;
    }
    glClientActiveTexture(GLenum(clientUnit));
    for (int a = 0; a < kAttributes && !clientMemory; ++a)
    {
        AttributeState& attribute = draw.attributes[a];
        glGetVertexAttribiv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribute.enabled);
        if (!attribute.enabled)
            continue;
        glGetVertexAttribiv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &attribute.buffer);
        glGetVertexAttribiv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_SIZE, &attribute.size);
        glGetVertexAttribiv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_TYPE, &attribute.type);
        glGetVertexAttribiv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &attribute.normalized);
        glGetVertexAttribiv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &attribute.stride);
        glGetVertexAttribPointerv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_POINTER, &attribute.pointer);
        clientMemory = attribute.buffer == 0;
    }
    if (clientMemory)
    {
        ++s_SkippedDraws;
        return;
    }
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < kTextureUnits; ++unit)
    {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &draw.textures2D[unit]);
        glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &draw.texturesCube[unit]);
    }
    glActiveTexture(GLenum(active));
    draw.blend = glIsEnabled(GL_BLEND);
    draw.depthTest = glIsEnabled(GL_DEPTH_TEST);
    draw.cullFace = glIsEnabled(GL_CULL_FACE);
    glGetIntegerv(GL_BLEND_SRC_RGB, &draw.blendSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &draw.blendDestination);
    glGetIntegerv(GL_DEPTH_FUNC, &draw.depthFunction);
    glGetIntegerv(GL_CULL_FACE_MODE, &draw.cullMode);
    for (const UniformInfo& info : UniformsOf(GLuint(draw.program)))
    {
        UniformValue value{info.location, info.type, {}, {}};
        if (IsFloatType(info.type))
            glGetUniformfv(GLuint(draw.program), info.location, value.f);
        else
            glGetUniformiv(GLuint(draw.program), info.location, value.i);
        draw.uniforms.push_back(value);
    }
    s_Draws.push_back(std::move(draw));
}

void ReplayUniform(const UniformValue& value)
{
    switch (value.type)
    {
        case GL_FLOAT: glUniform1fv(value.location, 1, value.f); break;
        case GL_FLOAT_VEC2: glUniform2fv(value.location, 1, value.f); break;
        case GL_FLOAT_VEC3: glUniform3fv(value.location, 1, value.f); break;
        case GL_FLOAT_VEC4: glUniform4fv(value.location, 1, value.f); break;
        case GL_FLOAT_MAT2: glUniformMatrix2fv(value.location, 1, GL_FALSE, value.f); break;
        case GL_FLOAT_MAT3: glUniformMatrix3fv(value.location, 1, GL_FALSE, value.f); break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(value.location, 1, GL_FALSE, value.f); break;
        case GL_INT_VEC2: case GL_BOOL_VEC2: glUniform2iv(value.location, 1, value.i); break;
        case GL_INT_VEC3: case GL_BOOL_VEC3: glUniform3iv(value.location, 1, value.i); break;
        case GL_INT_VEC4: case GL_BOOL_VEC4: glUniform4iv(value.location, 1, value.i); break;
        default: glUniform1iv(value.location, 1, value.i); break;
    }
}

void SetEnabled(GLenum what, GLboolean on)
{
    if (on)
        glEnable(what);
    else
        glDisable(what);
}

// The recorded draws, each with every piece of its state set plainly (no
// cache of what is already bound), as a renderer without an engine would.
void ReplayDraws()
{
    for (const RecordedDraw& draw : s_Draws)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw.framebuffer));
        glViewport(draw.viewport[0], draw.viewport[1], draw.viewport[2], draw.viewport[3]);
        SetEnabled(GL_SCISSOR_TEST, draw.scissorTest);
        glScissor(draw.scissor[0], draw.scissor[1], draw.scissor[2], draw.scissor[3]);
        glColorMask(draw.colorMask[0], draw.colorMask[1], draw.colorMask[2], draw.colorMask[3]);
        glDepthMask(draw.depthMask);
        if (draw.clear)
        {
            glClearColor(draw.clearColor[0], draw.clearColor[1], draw.clearColor[2], draw.clearColor[3]);
            glClearDepth(draw.clearDepth);
            glClearStencil(draw.clearStencil);
            RealClear()(draw.clearMask);
            continue;
        }
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(draw.projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(draw.modelView);
        SetEnabled(GL_BLEND, draw.blend);
        SetEnabled(GL_DEPTH_TEST, draw.depthTest);
        SetEnabled(GL_CULL_FACE, draw.cullFace);
        glBlendFunc(GLenum(draw.blendSource), GLenum(draw.blendDestination));
        glDepthFunc(GLenum(draw.depthFunction));
        glCullFace(GLenum(draw.cullMode));
        glUseProgram(GLuint(draw.program));
        for (const UniformValue& value : draw.uniforms)
            ReplayUniform(value);
        for (int unit = 0; unit < kTextureUnits; ++unit)
        {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, GLuint(draw.textures2D[unit]));
            glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(draw.texturesCube[unit]));
        }
        for (int c = 0; c < kClientArrays; ++c)
        {
            const ClientArrayState& array = draw.clientArrays[c];
            const GLenum which = c == kClientPosition ? GL_VERTEX_ARRAY
                                 : c == kClientColor  ? GL_COLOR_ARRAY
                                 : c == kClientNormal ? GL_NORMAL_ARRAY
                                                      : GL_TEXTURE_COORD_ARRAY;
            if (c >= kClientTexCoord0)
                glClientActiveTexture(GLenum(GL_TEXTURE0 + c - kClientTexCoord0));
            if (!array.enabled)
            {
                glDisableClientState(which);
                continue;
            }
            glBindBuffer(GL_ARRAY_BUFFER, GLuint(array.buffer));
            if (c == kClientPosition)
                glVertexPointer(array.size, GLenum(array.type), array.stride, array.pointer);
            else if (c == kClientColor)
                glColorPointer(array.size, GLenum(array.type), array.stride, array.pointer);
            else if (c == kClientNormal)
                glNormalPointer(GLenum(array.type), array.stride, array.pointer);
            else
                glTexCoordPointer(array.size, GLenum(array.type), array.stride, array.pointer);
            glEnableClientState(which);
        }
        for (int a = 0; a < kAttributes; ++a)
        {
            const AttributeState& attribute = draw.attributes[a];
            if (!attribute.enabled)
            {
                glDisableVertexAttribArray(GLuint(a));
                continue;
            }
            glBindBuffer(GL_ARRAY_BUFFER, GLuint(attribute.buffer));
            glVertexAttribPointer(GLuint(a), attribute.size, GLenum(attribute.type), GLboolean(attribute.normalized), attribute.stride, attribute.pointer);
            glEnableVertexAttribArray(GLuint(a));
        }
        if (draw.elements)
        {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(draw.elementBuffer));
            RealDrawElements()(draw.mode, draw.count, draw.indexType, draw.indices);
        }
        else
            RealDrawArrays()(draw.mode, draw.first, draw.count);
    }
}

void StartRecording(int)
{
    s_Draws.clear();
    s_SkippedDraws = 0;
    s_Recording.store(true);
}

// The window's pixels as the engine's frame left them, and as one replay of
// its draws leaves them: the replay must draw the same scene (less the draws
// it leaves out).
std::vector<uint8_t> s_EnginePixels;
GLint s_WindowSize[4] = {};
double s_MatchingPixels = 0, s_DrawnPixels = 0;

std::vector<uint8_t> ReadWindowPixels()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<uint8_t> pixels(size_t(s_WindowSize[2]) * size_t(s_WindowSize[3]) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s_WindowSize[2], s_WindowSize[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void StopRecording(int)
{
    s_Recording.store(false);
    for (const RecordedDraw& draw : s_Draws)
        if (draw.framebuffer == 0 && !draw.clear)
        {
            std::copy(draw.viewport, draw.viewport + 4, s_WindowSize);
            break;
        }
    s_EnginePixels = ReadWindowPixels();
}

void CheckReplay(int)
{
    ReplayDraws();
    glFinish();
    std::vector<uint8_t> replayed = ReadWindowPixels();
    // Only the pixels the frame drew on count: those that differ from the
    // window's clear colour.
    uint8_t clearColor[3] = {};
    for (const RecordedDraw& draw : s_Draws)
        if (draw.clear && draw.framebuffer == 0 && (draw.clearMask & GL_COLOR_BUFFER_BIT))
            for (int c = 0; c < 3; ++c)
                clearColor[c] = uint8_t(std::lround(std::min(1.0f, std::max(0.0f, draw.clearColor[c])) * 255.0f));
    size_t matching = 0, drawn = 0, count = replayed.size() / 4;
    for (size_t p = 0; p < count && replayed.size() == s_EnginePixels.size(); ++p)
    {
        bool same = true, cleared = true;
        for (int c = 0; c < 3; ++c)
        {
            same = same && std::abs(int(replayed[p * 4 + c]) - int(s_EnginePixels[p * 4 + c])) <= 2;
            cleared = cleared && std::abs(int(s_EnginePixels[p * 4 + c]) - int(clearColor[c])) <= 2;
        }
        drawn += cleared ? 0 : 1;
        matching += same && !cleared ? 1 : 0;
    }
    s_DrawnPixels = count > 0 ? 100.0 * double(drawn) / double(count) : 0.0;
    s_MatchingPixels = drawn > 0 ? 100.0 * double(matching) / double(drawn) : 0.0;
}

// The replay runs on the device's thread, where its context is current, while
// the main thread waits for the device to finish; its time is the CPU time of
// every thread but the main one (the rasteriser's threads included: it ends
// with glFinish).
bool s_Replayed = false;
double s_ReplayCPU = 0, s_ReplayWall = 0;
int s_ReplayFrames = 1;
clockid_t s_MainThreadClock;

double ProcessCPUSeconds();
double WallSeconds();

double SecondsOf(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

void ReplayOnDeviceThread(int)
{
    glFinish();
    double cpu = ProcessCPUSeconds() - SecondsOf(s_MainThreadClock), wall = WallSeconds();
    for (int frame = 0; frame < s_ReplayFrames; ++frame)
        ReplayDraws();
    glFinish();
    s_ReplayCPU = ProcessCPUSeconds() - SecondsOf(s_MainThreadClock) - cpu;
    s_ReplayWall = WallSeconds() - wall;
    s_Replayed = true;
}
}  // namespace

extern "C" void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    if (s_Recording.load(std::memory_order_relaxed))
    {
        RecordedDraw draw;
        draw.elements = true;
        draw.mode = mode;
        draw.count = count;
        draw.indexType = type;
        draw.indices = indices;
        RecordDraw(std::move(draw));
    }
    RealDrawElements()(mode, count, type, indices);
}

extern "C" void GLAPIENTRY glClear(GLbitfield mask)
{
    if (s_Recording.load(std::memory_order_relaxed))
    {
        RecordedDraw draw;
        draw.clear = true;
        draw.clearMask = mask;
        RecordDraw(std::move(draw));
    }
    RealClear()(mask);
}

extern "C" void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (s_Recording.load(std::memory_order_relaxed))
    {
        RecordedDraw draw;
        draw.mode = mode;
        draw.first = first;
        draw.count = count;
        RecordDraw(std::move(draw));
    }
    RealDrawArrays()(mode, first, count);
}

namespace
{

// Frames before the first measured one: start-up's first frames compile the
// scripts' methods and the device's programs.
const int kWarmUpFrames = 60;
const int kFramesPerIteration = 60;

void BM_DemoFrames(benchmark::State& state)
{
    static bool warm = false;
    if (!warm)
    {
        for (int frame = 0; frame < kWarmUpFrames; ++frame)
            RunWindowedPlayerFrame();
        warm = true;
    }
    std::unordered_map<void*, int> cache;
    std::map<pid_t, std::string> names;
    double perSubsystem[kSubsystemCount] = {};
    double cpuTotal = 0, wallTotal = 0;
    size_t samplesTotal = 0;
    int frames = 0;
    bool quitAsked = false;
    for (auto _ : state)
    {
        s_SampleCount.store(0);
        double cpu = ProcessCPUSeconds(), wall = WallSeconds();
        s_Sampling.store(true);
        for (int frame = 0; frame < kFramesPerIteration; ++frame)
            quitAsked = RunWindowedPlayerFrame() || quitAsked;
        s_Sampling.store(false);
        double cpuSpent = ProcessCPUSeconds() - cpu;
        wallTotal += WallSeconds() - wall;
        cpuTotal += cpuSpent;
        frames += kFramesPerIteration;
        state.SetIterationTime(cpuSpent / kFramesPerIteration);
        size_t count = std::min(s_SampleCount.load(), kMaxSamples);
        std::vector<size_t> tally(kSubsystemCount, 0);
        for (size_t i = 0; i < count; ++i)
            ++tally[Classify(s_Samples[i], cache, names)];
        // The samples share out this iteration's CPU time.
        for (int k = 0; k < kSubsystemCount; ++k)
            perSubsystem[k] += count > 0 ? cpuSpent * double(tally[k]) / double(count) : 0.0;
        samplesTotal += count;
    }
    if (frames == 0)
        return;
    for (int k = 0; k < kSubsystemCount; ++k)
        state.counters[std::string(kSubsystemNames[k]) + "_ms"] = 1e3 * perSubsystem[k] / frames;
    state.counters["cpu_ms"] = 1e3 * cpuTotal / frames;
    state.counters["wall_ms"] = 1e3 * wallTotal / frames;
    state.counters["samples"] = double(samplesTotal);
    state.counters["quit_asked"] = quitAsked ? 1 : 0;
}
BENCHMARK(BM_DemoFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One frame of the demo recorded, then its draws replayed through raw GL; the
// time is the process's CPU time per replayed frame, and the counters give the
// replay's wall time, the draws replayed and those left out.
void BM_DemoFrameDrawsThroughRawGL(benchmark::State& state)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || RealDrawElements() == nullptr || RealDrawArrays() == nullptr || RealClear() == nullptr)
    {
        state.SkipWithError("no device, or the GL library's draw calls were not found");
        return;
    }
    pthread_getcpuclockid(pthread_self(), &s_MainThreadClock);
    device->InsertCustomMarkerCallback(&StartRecording, 0);
    RunWindowedPlayerFrame();
    device->InsertCustomMarkerCallback(&StopRecording, 0);
    device->InsertCustomMarkerCallback(&CheckReplay, 0);
    device->FinishRendering();
    double cpuTotal = 0, wallTotal = 0;
    for (auto _ : state)
    {
        s_ReplayFrames = kFramesPerIteration;
        s_Replayed = false;
        device->InsertCustomMarkerCallback(&ReplayOnDeviceThread, 0);
        device->FinishRendering();
        if (!s_Replayed)
        {
            state.SkipWithError("the device did not run the replay");
            return;
        }
        cpuTotal += s_ReplayCPU;
        wallTotal += s_ReplayWall;
        state.SetIterationTime(s_ReplayCPU / kFramesPerIteration);
    }
    state.counters["wall_ms"] = 1e3 * wallTotal / (double(state.iterations()) * kFramesPerIteration);
    state.counters["cpu_ms"] = 1e3 * cpuTotal / (double(state.iterations()) * kFramesPerIteration);
    size_t clears = size_t(std::count_if(s_Draws.begin(), s_Draws.end(), [](const RecordedDraw& draw) { return draw.clear; }));
    state.counters["clears"] = double(clears);
    state.counters["drawn_pixels_percent"] = s_DrawnPixels;
    state.counters["drawn_pixels_matching_percent"] = s_MatchingPixels;
    state.counters["draws"] = double(s_Draws.size() - clears);
    state.counters["draws_left_out"] = double(s_SkippedDraws);
}
BENCHMARK(BM_DemoFrameDrawsThroughRawGL)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The console the benchmark started with: the player's log takes stdout.
int s_ReportFd = -1;

// The windowed shell's place in PlayerMain: start the player, run the
// benchmarks, end the process (the player's own quit would exit before the
// reporters finish).
int RunBenchmarksInPlayer(int argc, const char** argv)
{
    // The player finds its data folder from the bundle it runs in: this binary
    // runs in the demo's bundle as the player executable would.
    SetApplicationPath(VEZOD_DEMO_BUNDLE);
    int launched = LaunchWindowedPlayer(argc, argv);
    if (launched != 0)
    {
        fprintf(stderr, "the player could not open a window (%d)\n", launched);
        return launched;
    }
    InstallSampler();
    std::ofstream report("/dev/fd/" + std::to_string(s_ReportFd));
    benchmark::ConsoleReporter console(benchmark::ConsoleReporter::OO_Tabular);
    console.SetOutputStream(&report);
    console.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&console);
    report.flush();
    benchmark::Shutdown();
    fflush(stdout);
    fflush(stderr);
    _exit(0);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    s_ReportFd = dup(STDOUT_FILENO);
    // Off screen: SDL's off-screen driver, as the headless runs of the demo use.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    static std::string logFile = std::string("/tmp/vezod-demo-frame-") + std::to_string(getpid()) + ".log";
    static const char* playerArgv[] = {argv[0], "-logfile", logFile.c_str(), nullptr};
    fprintf(stderr, "the player's log: %s\n", logFile.c_str());
    SetWindowedApplicationMain(&RunBenchmarksInPlayer);
    return PlayerMain(3, playerArgv);
}

/*
 * Keeps a tally per GL function name while passing the calls on with their arguments unchanged.
 * Two kinds of wrapper feed one shared registry: template functions swapped into GLEW's pointers,
 * and extern "C" definitions for GL 1.1 that look up the next definition through dlsym. Each
 * wrapper caches a pointer to its counter, so counting is an atomic add without a map lookup,
 * while reading and resetting go through the registry under its lock. GLEW wrapping needs the
 * pointers to be loaded first; the GL 1.1 definitions need no setup call.
 */
#include "Tests/OpenGL/Support/GLCallCounter.h"

#include <dlfcn.h>

#include <atomic>
#include <map>
#include <mutex>
#include <type_traits>

#include <GL/glew.h>

namespace glcount
{
    namespace
    {
        struct Registry
        {
            // Guards the map's structure, not the counts: wrappers add to their counters without
            // taking it.
            std::mutex lock;
            // The counters are separate heap objects that are never deleted, so a pointer cached
            // by a wrapper stays valid for the life of the process.
            std::map<std::string, std::atomic<long>*> counters;
        };
        Registry& GetRegistry()
        {
            // Built on first use, so a GL call made during another file's static initialization
            // still finds a constructed registry.
            static Registry registry;
            return registry;
        }

        std::atomic<long>* Register(const char* name)
        {
            Registry& registry = GetRegistry();
            std::lock_guard<std::mutex> guard(registry.lock);
            // For a new name operator[] inserts a null pointer, and the reference lets the
            // allocation below fill that entry in place. Registering the same name again returns
            // the existing counter with its count intact.
            std::atomic<long>*& slot = registry.counters[name];
            if (!slot)
                slot = new std::atomic<long>(0);
            return slot;
        }

        void* Next(const char* name)
        {
            // RTLD_NEXT starts the search after the object containing this call. A default lookup
            // could return the wrapper itself, which would then call itself without end.
            return dlsym(RTLD_NEXT, name);
        }

        // Wraps one GLEW function pointer: the pointer is swapped for Call,
        // which counts and calls what GLEW had loaded.
        template<auto* Slot, typename F>
        struct GlewWrap;
        // Slot, the address of the GLEW pointer, is part of the type, so each pointer gets its own
        // real, counter and Call. With the signature alone as key, glUniform1fvARB and
        // glUniform2fvARB would share one set and forward to the same function.
        template<auto* Slot, typename R, typename... A>
        struct GlewWrap<Slot, R (*)(A...)>
        {
            static inline R (*real)(A...) = nullptr;
            static inline std::atomic<long>* counter = nullptr;
            static R Call(A... arguments)
            {
                // Relaxed order is enough because the count is only a tally and publishes no other
                // data. The counter is non-null here, since Install sets it before Call can be
                // reached through the slot.
                counter->fetch_add(1, std::memory_order_relaxed);
                return real(arguments...);
            }
            static void Install(const char* name)
            {
                if (!counter)
                    counter = Register(name);
                // A null slot is left null, so code that tests the pointer still sees the function
                // as absent, and its counter reads 0. A slot that already holds Call is skipped
                // too: saving Call as real would make it recurse forever. After GLEW reloads, the
                // slot differs from Call again and the new pointer is wrapped.
                if (*Slot && *Slot != &Call)
                {
                    // Saved before the slot is overwritten, as Call forwards through real.
                    real = *Slot;
                    *Slot = &Call;
                }
            }
        };
    }

    long Count(const std::string& name)
    {
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        // Uses find because operator[] would insert a null counter for an unknown name, which
        // Total and Reset would then dereference. A name that was never registered therefore reads
        // 0, just like one that was never called.
        auto found = registry.counters.find(name);
        return found == registry.counters.end() ? 0 : found->second->load();
    }

    long Total()
    {
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        long total = 0;
        // Calls on other threads can still add while this runs, so the sum is exact only when no
        // GL calls are in flight.
        for (auto& entry : registry.counters)
            total += entry.second->load();
        return total;
    }

    void Reset()
    {
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        // Zeroes the counters but keeps the entries, because wrappers hold pointers to them. After
        // three glEnable calls, a reset and one more, Count("glEnable") gives 1.
        for (auto& entry : registry.counters)
            entry.second->store(0);
    }

// Takes the function pointer type from the slot itself, so the signature is not repeated and
// matches the R (*)(A...) specialization.
#define GLCOUNT_GLEW(name, slot) GlewWrap<&slot, std::remove_reference_t<decltype(slot)>>::Install(name)

    void InstallLoadedEntryPointCounters()
    {
        GLCOUNT_GLEW("glActiveTextureARB", __glewActiveTextureARB);
        GLCOUNT_GLEW("glBindBufferARB", __glewBindBufferARB);
        GLCOUNT_GLEW("glBindFramebufferEXT", __glewBindFramebufferEXT);
        GLCOUNT_GLEW("glBlendEquation", __glewBlendEquation);
        GLCOUNT_GLEW("glBlitFramebufferEXT", __glewBlitFramebufferEXT);
        GLCOUNT_GLEW("glBlendEquationSeparateEXT", __glewBlendEquationSeparateEXT);
        GLCOUNT_GLEW("glBlendFuncSeparateEXT", __glewBlendFuncSeparateEXT);
        GLCOUNT_GLEW("glBufferDataARB", __glewBufferDataARB);
        GLCOUNT_GLEW("glClientActiveTextureARB", __glewClientActiveTextureARB);
        GLCOUNT_GLEW("glClientWaitSync", __glewClientWaitSync);
        GLCOUNT_GLEW("glDeleteSync", __glewDeleteSync);
        GLCOUNT_GLEW("glFenceSync", __glewFenceSync);
        GLCOUNT_GLEW("glDisableVertexAttribArrayARB", __glewDisableVertexAttribArrayARB);
        GLCOUNT_GLEW("glDrawBuffersARB", __glewDrawBuffersARB);
        GLCOUNT_GLEW("glEnableVertexAttribArrayARB", __glewEnableVertexAttribArrayARB);
        GLCOUNT_GLEW("glFlushMappedBufferRange", __glewFlushMappedBufferRange);
        GLCOUNT_GLEW("glFramebufferRenderbufferEXT", __glewFramebufferRenderbufferEXT);
        GLCOUNT_GLEW("glFramebufferTexture2DEXT", __glewFramebufferTexture2DEXT);
        GLCOUNT_GLEW("glGenBuffersARB", __glewGenBuffersARB);
        GLCOUNT_GLEW("glGenerateMipmapEXT", __glewGenerateMipmapEXT);
        GLCOUNT_GLEW("glMapBufferRange", __glewMapBufferRange);
        GLCOUNT_GLEW("glRenderbufferStorageEXT", __glewRenderbufferStorageEXT);
        GLCOUNT_GLEW("glRenderbufferStorageMultisampleEXT", __glewRenderbufferStorageMultisampleEXT);
        GLCOUNT_GLEW("glStencilFuncSeparate", __glewStencilFuncSeparate);
        GLCOUNT_GLEW("glStencilOpSeparate", __glewStencilOpSeparate);
        GLCOUNT_GLEW("glUnmapBufferARB", __glewUnmapBufferARB);
        // Counted apart from glUseProgramObjectARB below: each name has its own counter, so one
        // call through each gives 1 and 1, and adds 2 to the total.
        GLCOUNT_GLEW("glUseProgram", __glewUseProgram);
        GLCOUNT_GLEW("glCompressedTexImage2DARB", __glewCompressedTexImage2DARB);
        GLCOUNT_GLEW("glCompressedTexSubImage2DARB", __glewCompressedTexSubImage2DARB);
        GLCOUNT_GLEW("glTexImage3D", __glewTexImage3D);
        GLCOUNT_GLEW("glUniform1fvARB", __glewUniform1fvARB);
        GLCOUNT_GLEW("glUniform2fvARB", __glewUniform2fvARB);
        GLCOUNT_GLEW("glUniform3fvARB", __glewUniform3fvARB);
        GLCOUNT_GLEW("glUniform4fvARB", __glewUniform4fvARB);
        GLCOUNT_GLEW("glUniform1ivARB", __glewUniform1ivARB);
        GLCOUNT_GLEW("glUniform4ivARB", __glewUniform4ivARB);
        GLCOUNT_GLEW("glUniformMatrix4fvARB", __glewUniformMatrix4fvARB);
        GLCOUNT_GLEW("glUseProgramObjectARB", __glewUseProgramObjectARB);
        GLCOUNT_GLEW("glVertexAttribPointerARB", __glewVertexAttribPointerARB);
    }
}

// The GL 1.1 entry points: the definitions here take the engine's calls.
#define GLCOUNT_GL11(returnType, name, parameters, arguments)                                          \
    extern "C" returnType name parameters                                                               \
    {                                                                                                  \
        static std::atomic<long>* counter = glcount::Register(#name);                                   \
        typedef returnType(*Real) parameters;                                                            \
        static Real real = reinterpret_cast<Real>(glcount::Next(#name));                                 \
        counter->fetch_add(1, std::memory_order_relaxed);                                               \
        return real arguments;                                                                          \
    }

// The parameter lists are parenthesized so their commas do not split the macro's arguments, and
// the types must agree with the GL header's declarations of the same functions. The first
// glBindTexture call registers its counter and looks up the next definition; later calls reuse
// both statics.
GLCOUNT_GL11(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
GLCOUNT_GL11(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels), (target, level, internalFormat, width, height, border, format, type, pixels))
GLCOUNT_GL11(void, glTexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels), (target, level, x, y, width, height, format, type, pixels))
GLCOUNT_GL11(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
GLCOUNT_GL11(void, glClear, (GLbitfield mask), (mask))
GLCOUNT_GL11(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height))
GLCOUNT_GL11(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
GLCOUNT_GL11(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
GLCOUNT_GL11(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer))
GLCOUNT_GL11(void, glCullFace, (GLenum mode), (mode))
GLCOUNT_GL11(void, glDepthFunc, (GLenum function), (function))
GLCOUNT_GL11(void, glDepthMask, (GLboolean flag), (flag))
GLCOUNT_GL11(void, glDisable, (GLenum capability), (capability))
GLCOUNT_GL11(void, glDisableClientState, (GLenum array), (array))
GLCOUNT_GL11(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
GLCOUNT_GL11(void, glDrawBuffer, (GLenum buffer), (buffer))
GLCOUNT_GL11(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices))
GLCOUNT_GL11(void, glEnable, (GLenum capability), (capability))
GLCOUNT_GL11(void, glEnableClientState, (GLenum array), (array))
GLCOUNT_GL11(void, glFrontFace, (GLenum mode), (mode))
GLCOUNT_GL11(void, glLoadMatrixf, (const GLfloat* matrix), (matrix))
GLCOUNT_GL11(void, glMultMatrixf, (const GLfloat* matrix), (matrix))
GLCOUNT_GL11(void, glNormalPointer, (GLenum type, GLsizei stride, const void* pointer), (type, stride, pointer))
GLCOUNT_GL11(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
GLCOUNT_GL11(void, glReadBuffer, (GLenum buffer), (buffer))
GLCOUNT_GL11(void, glStencilMask, (GLuint mask), (mask))
GLCOUNT_GL11(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer))
GLCOUNT_GL11(void, glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))
GLCOUNT_GL11(void, glTexParameterf, (GLenum target, GLenum name, GLfloat value), (target, name, value))
GLCOUNT_GL11(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer), (size, type, stride, pointer))

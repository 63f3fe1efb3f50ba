/*
 * Counts the GL calls made through resolved entry points and lets tests answer some driver queries
 * themselves. CountingResolver, once installed, looks up the driver's address for a name, stores
 * it in the matching table row and hands back a counting function instead. That function raises
 * its own count and gTotal, then forwards to the stored address, unless a fake answers first.
 * Counters, fakes and stored addresses are plain globals without locking, so use them from one
 * thread at a time. Install has to run before the entry points are resolved, as addresses fetched
 * earlier lead straight to the driver.
 */
#include "Tests/OpenGL/Support/GLCoreCallCounter.h"

#include <cstring>
#include <deque>
#include <map>

#include "Runtime/OpenGL/Core/ApiFuncGLES.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"

namespace glcorecount
{
    namespace
    {
        // The GL enum values the fakes answer for (as in the GL API).
        constexpr GLenum kExtensions = 0x1F03;
        // Indexed listing takes two steps: the caller asks for this count, then passes each index
        // to glGetStringi with kExtensions. FakeGetIntegerv and FakeGetStringi answer from the
        // same vector, so the count and the names agree.
        constexpr GLenum kNumExtensions = 0x821D;
        constexpr GLenum kNoError = 0;

        // Raised by the thunks and the faked queries alike, so Total needs no walk over the
        // tables. A call answered by a fake counts too, although the driver never sees it.
        long gTotal = 0;
        // Mode of the latest call through a DrawThunk, and 0 after Reset. As GL_POINTS is also 0,
        // this value alone doesn't tell whether a draw took place; Count does.
        GLenum gLastDrawMode = 0;

        // Answers set by the test. A query looks here first and goes on to the driver when nothing
        // is set for its name, so a test can change one string or limit and leave the rest real. A
        // default-constructed Fakes fakes nothing, which ClearFakes relies on.
        struct Fakes
        {
            // FakeGetString returns pointers into these strings, as GL also returns a pointer and
            // not a copy. Such a pointer holds until its entry is overwritten or ClearFakes runs.
            // Adding other names doesn't disturb it, since std::map doesn't move its elements.
            std::map<GLenum, std::string> strings;
            std::map<GLenum, GLint> integers;
            // Kept apart from the vector so that an empty list can be faked. When true with no
            // names, the count is 0 and the extension string is empty; when false, the extension
            // list isn't used at all.
            bool hasExtensions = false;
            std::vector<std::string> extensions;
            // The same names joined by spaces, for callers that read the whole list through
            // glGetString. FakeExtensions builds it together with the vector, so both ways of
            // asking report the same set.
            std::string extensionString;
            // Errors still to be handed out, one per glGetError call, oldest first. The driver's
            // own error flags are not read until this is empty.
            std::deque<GLenum> errors;
        };
        Fakes gFakes;

        // One wrapper per entry point: Id keeps instances of the same signature apart.
        template<int Id, class F>
        struct Thunk;
        // This specialisation takes a function pointer type apart into its result R and arguments
        // A..., so that Call gets exactly the signature of the entry point it stands in for. The
        // primary template has no body, so a member of any other kind of type fails to compile
        // instead of getting a wrong wrapper.
        template<int Id, class R, class... A>
        struct Thunk<Id, R (*)(A...)>
        {
            // The driver's address, written by CountingResolver through Wrapper::real. It is null
            // until the name has been resolved. Call doesn't test it, because the resolver hands
            // Call out only after setting it.
            static R (*real)(A...);
            // One counter per Id, so glGenQueries and glGenQueriesEXT are counted apart even
            // though their wrappers have the same signature.
            static long count;
            // A GL entry point is a plain function with no object argument, so Call has to be
            // static and can find its state only in statics. That is why each entry point needs a
            // template instance of its own.
            static R Call(A... args)
            {
                ++count;
                ++gTotal;
                // When R is void this returns a void expression, which C++ allows, so one body
                // serves entry points with and without a result.
                return real(args...);
            }
        };
        // Static members of a class template need a definition outside the class. The null and the
        // 0 are constant initialisers, so they are in place before any start-up code runs,
        // including the code that fills the wrapper table.
        template<int Id, class R, class... A>
        R (*Thunk<Id, R (*)(A...)>::real)(A...) = nullptr;
        template<int Id, class R, class... A>
        long Thunk<Id, R (*)(A...)>::count = 0;

        // One row of the wrapper table. The typed pointers of a thunk are stored as void*, which
        // lets entry points of different signatures share one array. The compiler can't check the
        // types from here on: call is only usable once cast back to the type of the ApiFuncGLES
        // member that was given to Wrap.
        struct Wrapper
        {
            const char* name;
            void* call;
            // Points at the thunk's own real pointer, not at the driver's function. Writing
            // through it is how the resolver tells the thunk where to forward.
            void** real;
            long* count;
        };

        // The member pointer has no name because only its type matters: F is deduced from it and
        // selects the signature, and no ApiFuncGLES object is read. Id is written out by the table
        // as __LINE__, which gives each row its own thunk as long as a line holds one row. Two
        // rows of the same type on one line would share real and count, so the calls of one would
        // be forwarded to the other's function.
        template<int Id, class F>
        Wrapper Wrap(F ApiFuncGLES::*, const char* name)
        {
            using T = Thunk<Id, F>;
            // Taking the address of T::Call is what instantiates the thunk, so adding a table row
            // is all that a new entry point needs. The casts rely on a function pointer fitting
            // into a void*, as it does on platforms that look up GL functions by name.
            return Wrapper{name, reinterpret_cast<void*>(&T::Call), reinterpret_cast<void**>(&T::real), &T::count};
        }

        // Draw calls also record their mode.
        template<int Id, class F>
        struct DrawThunk;
        // The leading GLenum is split off from A..., so that Call can read the mode without
        // knowing the other arguments. For glDrawArrays, A... is the first vertex and the vertex
        // count. An entry point whose first parameter isn't a GLenum matches no specialisation and
        // fails to compile.
        template<int Id, class R, class... A>
        struct DrawThunk<Id, R (*)(GLenum, A...)>
        {
            static R (*real)(GLenum, A...);
            static long count;
            static R Call(GLenum mode, A... args)
            {
                ++count;
                ++gTotal;
                // Each draw overwrites the mode of the one before: a draw with mode 4 followed by
                // one with mode 1 leaves 1. A test that cares about several draws has to read the
                // mode after each of them.
                gLastDrawMode = mode;
                return real(mode, args...);
            }
        };
        // These statics are separate from those of Thunk even where an Id is equal, since the two
        // are different templates.
        template<int Id, class R, class... A>
        R (*DrawThunk<Id, R (*)(GLenum, A...)>::real)(GLenum, A...) = nullptr;
        template<int Id, class R, class... A>
        long DrawThunk<Id, R (*)(GLenum, A...)>::count = 0;

        // Works as Wrap does, but on DrawThunk. The row has the same Wrapper type, so the
        // resolver, FindCounter and Reset needn't know which kind of thunk is behind it.
        template<int Id, class F>
        Wrapper WrapDraw(F ApiFuncGLES::*, const char* name)
        {
            using T = DrawThunk<Id, F>;
            return Wrapper{name, reinterpret_cast<void*>(&T::Call), reinterpret_cast<void**>(&T::real), &T::count};
        }

        // The driver queries the fakes answer for.
        const GLubyte* (*gRealGetString)(GLenum) = nullptr;
        // These real pointers play the part of Thunk::real for the handwritten fakes.
        // CountingResolver fills each one through its kSpecials row when the name is resolved.
        const GLubyte* (*gRealGetStringi)(GLenum, GLuint) = nullptr;
        void (*gRealGetIntegerv)(GLenum, GLint*) = nullptr;
        GLenum (*gRealGetError)() = nullptr;
        // Counters in the same form as Thunk::count, so that FindCounter and Reset can treat the
        // faked queries and the generated wrappers alike.
        long gGetStringCount = 0;
        long gGetStringiCount = 0;
        long gGetIntegervCount = 0;
        long gGetErrorCount = 0;

        // Answers come in a fixed order: the faked extension list, then a string set with
        // FakeString, then the driver. If a test sets kExtensions both ways, the list from
        // FakeExtensions wins; without a list, the FakeString value is used.
        const GLubyte* FakeGetString(GLenum name)
        {
            // Counted before the fakes are consulted, so a query raises the numbers whether or not
            // it reaches the driver.
            ++gGetStringCount;
            ++gTotal;
            if (name == kExtensions && gFakes.hasExtensions)
                return reinterpret_cast<const GLubyte*>(gFakes.extensionString.c_str());
            auto found = gFakes.strings.find(name);
            if (found != gFakes.strings.end())
                return reinterpret_cast<const GLubyte*>(found->second.c_str());
            return gRealGetString(name);
        }

        // Only the extension list can be faked by index; strings set with FakeString are not
        // looked at here. With two names set, indices 0 and 1 return them and index 2 returns
        // null. GL also returns null for an index out of range, but it raises an error as well,
        // which this fake doesn't do.
        const GLubyte* FakeGetStringi(GLenum name, GLuint index)
        {
            ++gGetStringiCount;
            ++gTotal;
            // The index is unsigned, so the upper bound is the only check it needs.
            if (name == kExtensions && gFakes.hasExtensions)
                return index < gFakes.extensions.size() ? reinterpret_cast<const GLubyte*>(gFakes.extensions[index].c_str()) : nullptr;
            return gRealGetStringi(name, index);
        }

        // Takes the extension count from the list itself, then looks for a value set with
        // FakeInteger, then asks the driver. While a list is set, a FakeInteger for kNumExtensions
        // has no effect, so a caller looping up to the count meets only indices that
        // FakeGetStringi can answer.
        void FakeGetIntegerv(GLenum pname, GLint* value)
        {
            ++gGetIntegervCount;
            ++gTotal;
            if (pname == kNumExtensions && gFakes.hasExtensions)
            {
                *value = static_cast<GLint>(gFakes.extensions.size());
                // Leaves before the driver is asked, as its answer would overwrite the faked one.
                return;
            }
            // A fake holds a single GLint and writes just the first element of value, so it suits
            // queries that return one number.
            auto found = gFakes.integers.find(pname);
            if (found != gFakes.integers.end())
            {
                *value = found->second;
                return;
            }
            gRealGetIntegerv(pname, value);
        }

        // Hands out the queued errors before the driver's. After QueueErrors with 0x0502 and
        // 0x0501, the first call returns 0x0502, the second 0x0501, and the third whatever the
        // driver reports. A queued 0 is returned like any other entry, so a loop that stops at 0,
        // such as the fixture's TakeGLError, leaves the entries behind it in the queue.
        GLenum FakeGetError()
        {
            ++gGetErrorCount;
            ++gTotal;
            if (!gFakes.errors.empty())
            {
                // Copied out first, because pop_front destroys the element that front refers to.
                const GLenum error = gFakes.errors.front();
                gFakes.errors.pop_front();
                return error;
            }
            // The pointer is null as long as glGetError hasn't been resolved through this table;
            // the answer is then that there is no error.
            return gRealGetError ? gRealGetError() : kNoError;
        }

        // Has the same four fields as Wrapper, for functions that are written by hand because they
        // do more than count and forward. The resolver stores the driver's address through real in
        // the same way.
        struct Special
        {
            const char* name;
            void* call;
            void** real;
            long* count;
        };
        // The names here have no row in kWrappers, so each has exactly one counter. A function
        // that is moved from one table to the other should leave its old row behind it: this table
        // is searched first and would hide a second row for the same name.
        const Special kSpecials[] = {
            {"glGetString", reinterpret_cast<void*>(&FakeGetString), reinterpret_cast<void**>(&gRealGetString), &gGetStringCount},
            {"glGetStringi", reinterpret_cast<void*>(&FakeGetStringi), reinterpret_cast<void**>(&gRealGetStringi), &gGetStringiCount},
            {"glGetIntegerv", reinterpret_cast<void*>(&FakeGetIntegerv), reinterpret_cast<void**>(&gRealGetIntegerv), &gGetIntegervCount},
            {"glGetError", reinterpret_cast<void*>(&FakeGetError), reinterpret_cast<void**>(&gRealGetError), &gGetErrorCount},
        };

        // Every name ApiGLES::Load may ask for, with the entry whose type its wrapper takes.
        const Wrapper kWrappers[] = {
        WrapDraw<__LINE__>(&ApiFuncGLES::glDrawArrays, "glDrawArrays"),
        WrapDraw<__LINE__>(&ApiFuncGLES::glDrawElements, "glDrawElements"),
        WrapDraw<__LINE__>(&ApiFuncGLES::glDrawArraysInstanced, "glDrawArraysInstanced"),
        WrapDraw<__LINE__>(&ApiFuncGLES::glDrawElementsInstanced, "glDrawElementsInstanced"),
        WrapDraw<__LINE__>(&ApiFuncGLES::glDrawElementsBaseVertex, "glDrawElementsBaseVertex"),
        WrapDraw<__LINE__>(&ApiFuncGLES::glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertex"),
        WrapDraw<__LINE__>(&ApiFuncGLES::glDrawArraysIndirect, "glDrawArraysIndirect"),
        Wrap<__LINE__>(&ApiFuncGLES::glActiveTexture, "glActiveTexture"),
        Wrap<__LINE__>(&ApiFuncGLES::glAttachShader, "glAttachShader"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindAttribLocation, "glBindAttribLocation"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindBuffer, "glBindBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindFramebuffer, "glBindFramebuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindRenderbuffer, "glBindRenderbuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindTexture, "glBindTexture"),
        Wrap<__LINE__>(&ApiFuncGLES::glBlendEquation, "glBlendEquation"),
        Wrap<__LINE__>(&ApiFuncGLES::glBlendEquationSeparate, "glBlendEquationSeparate"),
        Wrap<__LINE__>(&ApiFuncGLES::glBlendFuncSeparate, "glBlendFuncSeparate"),
        Wrap<__LINE__>(&ApiFuncGLES::glBufferData, "glBufferData"),
        Wrap<__LINE__>(&ApiFuncGLES::glBufferSubData, "glBufferSubData"),
        Wrap<__LINE__>(&ApiFuncGLES::glCheckFramebufferStatus, "glCheckFramebufferStatus"),
        Wrap<__LINE__>(&ApiFuncGLES::glClear, "glClear"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearColor, "glClearColor"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearDepthf, "glClearDepthf"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearStencil, "glClearStencil"),
        Wrap<__LINE__>(&ApiFuncGLES::glColorMask, "glColorMask"),
        Wrap<__LINE__>(&ApiFuncGLES::glCompileShader, "glCompileShader"),
        Wrap<__LINE__>(&ApiFuncGLES::glCompressedTexImage2D, "glCompressedTexImage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glCompressedTexSubImage2D, "glCompressedTexSubImage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glCopyTexImage2D, "glCopyTexImage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glCopyTexSubImage2D, "glCopyTexSubImage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateProgram, "glCreateProgram"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateShader, "glCreateShader"),
        Wrap<__LINE__>(&ApiFuncGLES::glCullFace, "glCullFace"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteBuffers, "glDeleteBuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteFramebuffers, "glDeleteFramebuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteProgram, "glDeleteProgram"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteRenderbuffers, "glDeleteRenderbuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteShader, "glDeleteShader"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteTextures, "glDeleteTextures"),
        Wrap<__LINE__>(&ApiFuncGLES::glDepthFunc, "glDepthFunc"),
        Wrap<__LINE__>(&ApiFuncGLES::glDepthMask, "glDepthMask"),
        Wrap<__LINE__>(&ApiFuncGLES::glDisable, "glDisable"),
        Wrap<__LINE__>(&ApiFuncGLES::glDisableVertexAttribArray, "glDisableVertexAttribArray"),
        Wrap<__LINE__>(&ApiFuncGLES::glIsEnabled, "glIsEnabled"),
        Wrap<__LINE__>(&ApiFuncGLES::glEnable, "glEnable"),
        Wrap<__LINE__>(&ApiFuncGLES::glEnableVertexAttribArray, "glEnableVertexAttribArray"),
        Wrap<__LINE__>(&ApiFuncGLES::glFinish, "glFinish"),
        Wrap<__LINE__>(&ApiFuncGLES::glFlush, "glFlush"),
        Wrap<__LINE__>(&ApiFuncGLES::glFramebufferRenderbuffer, "glFramebufferRenderbuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glFramebufferTexture2D, "glFramebufferTexture2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glFrontFace, "glFrontFace"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenBuffers, "glGenBuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenerateMipmap, "glGenerateMipmap"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenFramebuffers, "glGenFramebuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenRenderbuffers, "glGenRenderbuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenTextures, "glGenTextures"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetActiveAttrib, "glGetActiveAttrib"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetActiveUniform, "glGetActiveUniform"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetAttribLocation, "glGetAttribLocation"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetProgramiv, "glGetProgramiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetProgramInfoLog, "glGetProgramInfoLog"),
        Wrap<__LINE__>(&ApiFuncGLES::glValidateProgram, "glValidateProgram"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetShaderiv, "glGetShaderiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetShaderSource, "glGetShaderSource"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetShaderInfoLog, "glGetShaderInfoLog"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTexParameteriv, "glGetTexParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetUniformiv, "glGetUniformiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetUniformLocation, "glGetUniformLocation"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetVertexAttribfv, "glGetVertexAttribfv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetVertexAttribiv, "glGetVertexAttribiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetVertexAttribPointerv, "glGetVertexAttribPointerv"),
        Wrap<__LINE__>(&ApiFuncGLES::glLinkProgram, "glLinkProgram"),
        Wrap<__LINE__>(&ApiFuncGLES::glPixelStorei, "glPixelStorei"),
        Wrap<__LINE__>(&ApiFuncGLES::glPolygonOffset, "glPolygonOffset"),
        Wrap<__LINE__>(&ApiFuncGLES::glReadPixels, "glReadPixels"),
        Wrap<__LINE__>(&ApiFuncGLES::glRenderbufferStorage, "glRenderbufferStorage"),
        Wrap<__LINE__>(&ApiFuncGLES::glScissor, "glScissor"),
        Wrap<__LINE__>(&ApiFuncGLES::glShaderSource, "glShaderSource"),
        Wrap<__LINE__>(&ApiFuncGLES::glStencilFunc, "glStencilFunc"),
        Wrap<__LINE__>(&ApiFuncGLES::glStencilFuncSeparate, "glStencilFuncSeparate"),
        Wrap<__LINE__>(&ApiFuncGLES::glStencilMask, "glStencilMask"),
        Wrap<__LINE__>(&ApiFuncGLES::glStencilOp, "glStencilOp"),
        Wrap<__LINE__>(&ApiFuncGLES::glStencilOpSeparate, "glStencilOpSeparate"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexImage2D, "glTexImage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexParameterf, "glTexParameterf"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexParameteri, "glTexParameteri"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexParameteriv, "glTexParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexSubImage2D, "glTexSubImage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniform1fv, "glUniform1fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniform1i, "glUniform1i"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniform1iv, "glUniform1iv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniform2fv, "glUniform2fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniform2iv, "glUniform2iv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniform3fv, "glUniform3fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniform3iv, "glUniform3iv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniform4fv, "glUniform4fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniform4iv, "glUniform4iv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniformMatrix3fv, "glUniformMatrix3fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniformMatrix4fv, "glUniformMatrix4fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glUseProgram, "glUseProgram"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexAttrib4f, "glVertexAttrib4f"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexAttribPointer, "glVertexAttribPointer"),
        Wrap<__LINE__>(&ApiFuncGLES::glViewport, "glViewport"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenQueries, "glGenQueries"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteQueries, "glDeleteQueries"),
        Wrap<__LINE__>(&ApiFuncGLES::glBeginQuery, "glBeginQuery"),
        Wrap<__LINE__>(&ApiFuncGLES::glEndQuery, "glEndQuery"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetQueryObjectuiv, "glGetQueryObjectuiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindVertexArray, "glBindVertexArray"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteVertexArrays, "glDeleteVertexArrays"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenVertexArrays, "glGenVertexArrays"),
        Wrap<__LINE__>(&ApiFuncGLES::glBeginTransformFeedback, "glBeginTransformFeedback"),
        Wrap<__LINE__>(&ApiFuncGLES::glEndTransformFeedback, "glEndTransformFeedback"),
        Wrap<__LINE__>(&ApiFuncGLES::glTransformFeedbackVaryings, "glTransformFeedbackVaryings"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindTransformFeedback, "glBindTransformFeedback"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteTransformFeedbacks, "glDeleteTransformFeedbacks"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenTransformFeedbacks, "glGenTransformFeedbacks"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexImage3D, "glTexImage3D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexSubImage3D, "glTexSubImage3D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexStorage2D, "glTexStorage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexStorage3D, "glTexStorage3D"),
        Wrap<__LINE__>(&ApiFuncGLES::glBlitFramebuffer, "glBlitFramebuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glRenderbufferStorageMultisample, "glRenderbufferStorageMultisample"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetIntegeri_v, "glGetIntegeri_v"),
        Wrap<__LINE__>(&ApiFuncGLES::glMapBufferRange, "glMapBufferRange"),
        Wrap<__LINE__>(&ApiFuncGLES::glUnmapBuffer, "glUnmapBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glFlushMappedBufferRange, "glFlushMappedBufferRange"),
        Wrap<__LINE__>(&ApiFuncGLES::glInvalidateFramebuffer, "glInvalidateFramebuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glCopyBufferSubData, "glCopyBufferSubData"),
        Wrap<__LINE__>(&ApiFuncGLES::glDrawBuffers, "glDrawBuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glReadBuffer, "glReadBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindBufferBase, "glBindBufferBase"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetActiveUniformsiv, "glGetActiveUniformsiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetUniformBlockIndex, "glGetUniformBlockIndex"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetActiveUniformBlockiv, "glGetActiveUniformBlockiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetActiveUniformBlockName, "glGetActiveUniformBlockName"),
        Wrap<__LINE__>(&ApiFuncGLES::glUniformBlockBinding, "glUniformBlockBinding"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexAttribIPointer, "glVertexAttribIPointer"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetProgramBinary, "glGetProgramBinary"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramBinary, "glProgramBinary"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramParameteri, "glProgramParameteri"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenSamplers, "glGenSamplers"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteSamplers, "glDeleteSamplers"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindSampler, "glBindSampler"),
        Wrap<__LINE__>(&ApiFuncGLES::glSamplerParameteri, "glSamplerParameteri"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetInternalformativ, "glGetInternalformativ"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform1fv, "glProgramUniform1fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform1iv, "glProgramUniform1iv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform2fv, "glProgramUniform2fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform2iv, "glProgramUniform2iv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform3fv, "glProgramUniform3fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform3iv, "glProgramUniform3iv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform4fv, "glProgramUniform4fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform4iv, "glProgramUniform4iv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniformMatrix2fv, "glProgramUniformMatrix2fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniformMatrix3fv, "glProgramUniformMatrix3fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniformMatrix4fv, "glProgramUniformMatrix4fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniformMatrix2x3fv, "glProgramUniformMatrix2x3fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniformMatrix3x2fv, "glProgramUniformMatrix3x2fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniformMatrix2x4fv, "glProgramUniformMatrix2x4fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniformMatrix4x2fv, "glProgramUniformMatrix4x2fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniformMatrix3x4fv, "glProgramUniformMatrix3x4fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniformMatrix4x3fv, "glProgramUniformMatrix4x3fv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform1uiv, "glProgramUniform1uiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform2uiv, "glProgramUniform2uiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform3uiv, "glProgramUniform3uiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramUniform4uiv, "glProgramUniform4uiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindImageTexture, "glBindImageTexture"),
        Wrap<__LINE__>(&ApiFuncGLES::glDispatchCompute, "glDispatchCompute"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetProgramInterfaceiv, "glGetProgramInterfaceiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetProgramResourceName, "glGetProgramResourceName"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetProgramResourceiv, "glGetProgramResourceiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glMemoryBarrier, "glMemoryBarrier"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexStorage2DMultisample, "glTexStorage2DMultisample"),
        Wrap<__LINE__>(&ApiFuncGLES::glPatchParameteri, "glPatchParameteri"),
        Wrap<__LINE__>(&ApiFuncGLES::glPatchParameterfv, "glPatchParameterfv"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateTextures, "glCreateTextures"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindTextureUnit, "glBindTextureUnit"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureStorage1D, "glTextureStorage1D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureStorage2D, "glTextureStorage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureStorage2DMultisample, "glTextureStorage2DMultisample"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureStorage3D, "glTextureStorage3D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureStorage3DMultisample, "glTextureStorage3DMultisample"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureSubImage1D, "glTextureSubImage1D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureSubImage2D, "glTextureSubImage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureSubImage3D, "glTextureSubImage3D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureBuffer, "glTextureBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureBufferRange, "glTextureBufferRange"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureParameteri, "glTextureParameteri"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureParameteriv, "glTextureParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureParameterIiv, "glTextureParameterIiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureParameterIuiv, "glTextureParameterIuiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureParameterf, "glTextureParameterf"),
        Wrap<__LINE__>(&ApiFuncGLES::glTextureParameterfv, "glTextureParameterfv"),
        Wrap<__LINE__>(&ApiFuncGLES::glCompressedTextureSubImage1D, "glCompressedTextureSubImage1D"),
        Wrap<__LINE__>(&ApiFuncGLES::glCompressedTextureSubImage2D, "glCompressedTextureSubImage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glCompressedTextureSubImage3D, "glCompressedTextureSubImage3D"),
        Wrap<__LINE__>(&ApiFuncGLES::glCopyTextureSubImage1D, "glCopyTextureSubImage1D"),
        Wrap<__LINE__>(&ApiFuncGLES::glCopyTextureSubImage2D, "glCopyTextureSubImage2D"),
        Wrap<__LINE__>(&ApiFuncGLES::glCopyTextureSubImage3D, "glCopyTextureSubImage3D"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenerateTextureMipmap, "glGenerateTextureMipmap"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetCompressedTextureImage, "glGetCompressedTextureImage"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTextureImage, "glGetTextureImage"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTextureLevelParameterfv, "glGetTextureLevelParameterfv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTextureLevelParameteriv, "glGetTextureLevelParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTextureParameterIiv, "glGetTextureParameterIiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTextureParameterIuiv, "glGetTextureParameterIuiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTextureParameterfv, "glGetTextureParameterfv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTextureParameteriv, "glGetTextureParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glBlitNamedFramebuffer, "glBlitNamedFramebuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearNamedFramebufferfi, "glClearNamedFramebufferfi"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearNamedFramebufferfv, "glClearNamedFramebufferfv"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearNamedFramebufferiv, "glClearNamedFramebufferiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearNamedFramebufferuiv, "glClearNamedFramebufferuiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glCheckNamedFramebufferStatus, "glCheckNamedFramebufferStatus"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetNamedFramebufferParameteriv, "glGetNamedFramebufferParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetNamedFramebufferAttachmentParameteriv, "glGetNamedFramebufferAttachmentParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glInvalidateNamedFramebufferData, "glInvalidateNamedFramebufferData"),
        Wrap<__LINE__>(&ApiFuncGLES::glInvalidateNamedFramebufferSubData, "glInvalidateNamedFramebufferSubData"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedFramebufferDrawBuffer, "glNamedFramebufferDrawBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedFramebufferDrawBuffers, "glNamedFramebufferDrawBuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedFramebufferParameteri, "glNamedFramebufferParameteri"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedFramebufferReadBuffer, "glNamedFramebufferReadBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedFramebufferRenderbuffer, "glNamedFramebufferRenderbuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedFramebufferTexture, "glNamedFramebufferTexture"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedFramebufferTextureLayer, "glNamedFramebufferTextureLayer"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateBuffers, "glCreateBuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearNamedBufferData, "glClearNamedBufferData"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearNamedBufferSubData, "glClearNamedBufferSubData"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedBufferStorage, "glNamedBufferStorage"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedBufferData, "glNamedBufferData"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedBufferSubData, "glNamedBufferSubData"),
        Wrap<__LINE__>(&ApiFuncGLES::glCopyNamedBufferSubData, "glCopyNamedBufferSubData"),
        Wrap<__LINE__>(&ApiFuncGLES::glFlushMappedNamedBufferRange, "glFlushMappedNamedBufferRange"),
        Wrap<__LINE__>(&ApiFuncGLES::glMapNamedBuffer, "glMapNamedBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glMapNamedBufferRange, "glMapNamedBufferRange"),
        Wrap<__LINE__>(&ApiFuncGLES::glUnmapNamedBuffer, "glUnmapNamedBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetNamedBufferSubData, "glGetNamedBufferSubData"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetNamedBufferParameteri64v, "glGetNamedBufferParameteri64v"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetNamedBufferParameteriv, "glGetNamedBufferParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetNamedBufferPointerv, "glGetNamedBufferPointerv"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateRenderbuffers, "glCreateRenderbuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedRenderbufferStorage, "glNamedRenderbufferStorage"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedRenderbufferStorageMultisample, "glNamedRenderbufferStorageMultisample"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetNamedRenderbufferParameteriv, "glGetNamedRenderbufferParameteriv"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateProgramPipelines, "glCreateProgramPipelines"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateQueries, "glCreateQueries"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateSamplers, "glCreateSamplers"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateTransformFeedbacks, "glCreateTransformFeedbacks"),
        Wrap<__LINE__>(&ApiFuncGLES::glTransformFeedbackBufferBase, "glTransformFeedbackBufferBase"),
        Wrap<__LINE__>(&ApiFuncGLES::glTransformFeedbackBufferRange, "glTransformFeedbackBufferRange"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTransformFeedbacki64_v, "glGetTransformFeedbacki64_v"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTransformFeedbacki_v, "glGetTransformFeedbacki_v"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetTransformFeedbackiv, "glGetTransformFeedbackiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glCreateVertexArrays, "glCreateVertexArrays"),
        Wrap<__LINE__>(&ApiFuncGLES::glDisableVertexArrayAttrib, "glDisableVertexArrayAttrib"),
        Wrap<__LINE__>(&ApiFuncGLES::glEnableVertexArrayAttrib, "glEnableVertexArrayAttrib"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetVertexArrayIndexed64iv, "glGetVertexArrayIndexed64iv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetVertexArrayIndexediv, "glGetVertexArrayIndexediv"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetVertexArrayiv, "glGetVertexArrayiv"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexArrayAttribBinding, "glVertexArrayAttribBinding"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexArrayAttribFormat, "glVertexArrayAttribFormat"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexArrayAttribIFormat, "glVertexArrayAttribIFormat"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexArrayAttribLFormat, "glVertexArrayAttribLFormat"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexArrayBindingDivisor, "glVertexArrayBindingDivisor"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexArrayElementBuffer, "glVertexArrayElementBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexArrayVertexBuffer, "glVertexArrayVertexBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexArrayVertexBuffers, "glVertexArrayVertexBuffers"),
        Wrap<__LINE__>(&ApiFuncGLES::glQueryCounter, "glQueryCounter"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetQueryObjectui64v, "glGetQueryObjectui64v"),
        Wrap<__LINE__>(&ApiFuncGLES::glDrawBuffer, "glDrawBuffer"),
        Wrap<__LINE__>(&ApiFuncGLES::glPolygonMode, "glPolygonMode"),
        Wrap<__LINE__>(&ApiFuncGLES::glClearDepth, "glClearDepth"),
        Wrap<__LINE__>(&ApiFuncGLES::glCompressedTexImage3D, "glCompressedTexImage3D"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexImage2DMultisample, "glTexImage2DMultisample"),
        Wrap<__LINE__>(&ApiFuncGLES::glVertexAttribLPointer, "glVertexAttribLPointer"),
        Wrap<__LINE__>(&ApiFuncGLES::glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisample"),
        Wrap<__LINE__>(&ApiFuncGLES::glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE"),
        Wrap<__LINE__>(&ApiFuncGLES::glAlphaFuncQCOM, "glAlphaFuncQCOM"),
        Wrap<__LINE__>(&ApiFuncGLES::glMapBufferOES, "glMapBufferOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glBlendBarrier, "glBlendBarrier"),
        Wrap<__LINE__>(&ApiFuncGLES::glDebugMessageControl, "glDebugMessageControl"),
        Wrap<__LINE__>(&ApiFuncGLES::glDebugMessageCallback, "glDebugMessageCallback"),
        Wrap<__LINE__>(&ApiFuncGLES::glDebugMessageInsert, "glDebugMessageInsert"),
        Wrap<__LINE__>(&ApiFuncGLES::glObjectLabel, "glObjectLabel"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetObjectLabel, "glGetObjectLabel"),
        Wrap<__LINE__>(&ApiFuncGLES::glPushDebugGroup, "glPushDebugGroup"),
        Wrap<__LINE__>(&ApiFuncGLES::glPopDebugGroup, "glPopDebugGroup"),
        Wrap<__LINE__>(&ApiFuncGLES::glPushGroupMarkerEXT, "glPushGroupMarkerEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glPopGroupMarkerEXT, "glPopGroupMarkerEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glLabelObjectEXT, "glLabelObjectEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetObjectLabelEXT, "glGetObjectLabelEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedBufferData, "glNamedBufferDataEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedBufferSubData, "glNamedBufferSubDataEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glFlushMappedNamedBufferRange, "glFlushMappedNamedBufferRangeEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glMapNamedBufferRange, "glMapNamedBufferRangeEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glUnmapNamedBuffer, "glUnmapNamedBufferEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glCheckNamedFramebufferStatus, "glCheckNamedFramebufferStatusEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetNamedFramebufferParameteriv, "glGetNamedFramebufferParameterivEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetNamedFramebufferAttachmentParameteriv, "glGetNamedFramebufferAttachmentParameterivEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedRenderbufferStorage, "glNamedRenderbufferStorageEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glNamedRenderbufferStorageMultisample, "glNamedRenderbufferStorageMultisampleEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glDebugMessageControl, "glDebugMessageControlKHR"),
        Wrap<__LINE__>(&ApiFuncGLES::glDebugMessageCallback, "glDebugMessageCallbackKHR"),
        Wrap<__LINE__>(&ApiFuncGLES::glDebugMessageInsert, "glDebugMessageInsertKHR"),
        Wrap<__LINE__>(&ApiFuncGLES::glObjectLabel, "glObjectLabelKHR"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetObjectLabel, "glGetObjectLabelKHR"),
        Wrap<__LINE__>(&ApiFuncGLES::glPushDebugGroup, "glPushDebugGroupKHR"),
        Wrap<__LINE__>(&ApiFuncGLES::glPopDebugGroup, "glPopDebugGroupKHR"),
        Wrap<__LINE__>(&ApiFuncGLES::glDebugMessageControl, "glDebugMessageControlARB"),
        Wrap<__LINE__>(&ApiFuncGLES::glDebugMessageCallback, "glDebugMessageCallbackARB"),
        Wrap<__LINE__>(&ApiFuncGLES::glDebugMessageInsert, "glDebugMessageInsertARB"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenQueries, "glGenQueriesEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteQueries, "glDeleteQueriesEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glBeginQuery, "glBeginQueryEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glEndQuery, "glEndQueryEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glQueryCounter, "glQueryCounterEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetQueryObjectuiv, "glGetQueryObjectuivEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexImage3D, "glTexImage3DOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexSubImage3D, "glTexSubImage3DOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glBindVertexArray, "glBindVertexArrayOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glDeleteVertexArrays, "glDeleteVertexArraysOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glGenVertexArrays, "glGenVertexArraysOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glDrawBuffers, "glDrawBuffersEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glDrawBuffers, "glDrawBuffersNV"),
        Wrap<__LINE__>(&ApiFuncGLES::glMapBufferRange, "glMapBufferRangeEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glUnmapBuffer, "glUnmapBufferOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glGetProgramBinary, "glGetProgramBinaryOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glProgramBinary, "glProgramBinaryOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES"),
        Wrap<__LINE__>(&ApiFuncGLES::glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexStorage2D, "glTexStorage2DEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glTexStorage3D, "glTexStorage3DEXT"),
        Wrap<__LINE__>(&ApiFuncGLES::glBlendBarrier, "glBlendBarrierKHR"),
        Wrap<__LINE__>(&ApiFuncGLES::glBlendBarrier, "glBlendBarrierNV"),
        };

        // Hands out a counting function in place of the driver's and keeps the driver's address
        // for forwarding. A name found in a table returns its wrapper, and any other name returns
        // the driver's address unchanged. Resolving a name again replaces the stored address. That
        // matters when a test moves to another context, because on some platforms, Windows among
        // them, the address of a GL function may depend on the context that was current at the
        // lookup.
        void* CountingResolver(const char* name)
        {
            void* driver = gles::GetDriverProcAddress(name);
            // A null from the driver has to stay null. Returning a wrapper would make a missing
            // entry point look present, and calling it would jump to a null address. The test on
            // name keeps a null away from strcmp below.
            if (name == nullptr || driver == nullptr)
                return driver;
            // Both searches are linear, which costs time only while entry points are being
            // resolved. A GL call afterwards goes straight to its thunk without any lookup.
            for (const Special& special : kSpecials)
            {
                if (strcmp(special.name, name) == 0)
                {
                    *special.real = driver;
                    return special.call;
                }
            }
            // Rows are matched on the full name, suffix included. glGenQueriesEXT therefore has
            // its own row, thunk and stored address, although its type is taken from the member
            // glGenQueries. If both names are resolved, neither overwrites the other's address.
            for (const Wrapper& wrapper : kWrappers)
            {
                if (strcmp(wrapper.name, name) == 0)
                {
                    *wrapper.real = driver;
                    // A wrapper handed out earlier for this name is the same function and reads
                    // real on every call, so it follows the new address too.
                    return wrapper.call;
                }
            }
            // A name without a row still works but goes uncounted: Count returns 0 for it and
            // Total leaves its calls out. To count a new entry point, add a row for it to
            // kWrappers.
            return driver;
        }

        // Searches the tables in the same order as the resolver, so a name leads to the very
        // counter that its wrapper raises. The result points to static storage and stays valid for
        // the whole run; it is null for a name in neither table.
        long* FindCounter(const std::string& name)
        {
            for (const Special& special : kSpecials)
            {
                // With a std::string on the left, == compares the characters and not the
                // addresses, so strcmp isn't needed here.
                if (name == special.name)
                    return special.count;
            }
            for (const Wrapper& wrapper : kWrappers)
            {
                if (name == wrapper.name)
                    return wrapper.count;
            }
            return nullptr;
        }
    }

    // Affects the names resolved from now on. Counters and fakes are left as they are. The fixture
    // clears the fakes around each test but not the counters, so counts carry over between tests
    // in one process until Reset is called.
    void Install() { gles::SetProcAddressResolver(&CountingResolver); }

    // Calls made under exactly this name since the last Reset. If the API resolved only
    // glBindVertexArrayOES, its calls show up under that name and glBindVertexArray stays at 0. An
    // unknown name also gives 0, so a misspelt one looks like a function that was not called;
    // check the spelling when a test expects no calls.
    long Count(const std::string& name)
    {
        const long* counter = FindCounter(name);
        return counter ? *counter : 0;
    }

    // Queries count as well as draws and state changes. The fixture's TakeGLError therefore adds
    // to it: 1 when no error is pending, and 2 when there is one, since a last call has to see the
    // 0.
    long Total() { return gTotal; }

    // Clears the numbers only. Fakes, queued errors and stored driver addresses stay, so wrappers
    // already handed out go on working. Called after the fixture's Start or Restart, it keeps
    // their own GL calls, such as the glGetError that drains the error flags, out of what the test
    // measures.
    void Reset()
    {
        // The rows are const, but their count pointers lead to plain longs, so the counters can be
        // written through them.
        for (const Special& special : kSpecials)
            *special.count = 0;
        for (const Wrapper& wrapper : kWrappers)
            *wrapper.count = 0;
        // The total is kept by itself and not summed from the rows, so it must be cleared together
        // with them or the two would no longer agree.
        gTotal = 0;
        gLastDrawMode = 0;
    }

    GLenum LastDrawMode() { return gLastDrawMode; }

    // Setting a name again replaces its value and ends the life of the text returned for it
    // before. The fake is seen when the string is next queried, so a value that the API has
    // already read during Init changes only after the fixture's Restart.
    void FakeString(GLenum name, const std::string& value) { gFakes.strings[name] = value; }

    // A faked 0 is an answer like any other. FakeGetIntegerv tests whether an entry exists and not
    // what it holds, so a limit can be faked as 0 without the driver being asked.
    void FakeInteger(GLenum pname, GLint value) { gFakes.integers[pname] = value; }

    // Replaces the whole list; the driver's own extensions are not merged in. With the names
    // "GL_A" and "GL_B", the count is 2, index 1 gives "GL_B" and the joined string is "GL_A
    // GL_B". An empty vector stands for a driver without extensions. ClearFakes is the way back to
    // the driver's real list.
    void FakeExtensions(const std::vector<std::string>& names)
    {
        gFakes.hasExtensions = true;
        gFakes.extensions = names;
        // Without this, a second call would append its names to those of the first, and the string
        // would no longer match the vector.
        gFakes.extensionString.clear();
        for (const std::string& name : names)
        {
            // The separator goes in before a name once there is text to separate it from, so a
            // list of non-empty names neither starts nor ends with a space.
            if (!gFakes.extensionString.empty())
                gFakes.extensionString += ' ';
            gFakes.extensionString += name;
        }
    }

    // Replaces what is left of an earlier queue instead of adding to it. Call it after the
    // fixture's Start or Restart: both end by draining glGetError, which would use up errors
    // queued before them.
    void QueueErrors(const std::vector<GLenum>& errors) { gFakes.errors.assign(errors.begin(), errors.end()); }

    // Assigning a new Fakes drops the strings, integers and queued errors and sets hasExtensions
    // back to false, so queries reach the driver again; the counters keep their values. Pointers
    // returned earlier from faked strings are invalid afterwards, so nothing may still read them.
    // The fixture's TearDown destroys the API and its context before it calls this.
    void ClearFakes() { gFakes = Fakes(); }
}

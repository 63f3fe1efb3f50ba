// ApiGLES::Load: the entry-point table, filled by name.
//
// A name is asked for only when the device's level or an extension the driver
// reports provides it; the resolvers of this platform answer a do-nothing stub
// for any GL-looking name, so whether an answer is null cannot decide anything.
// Fallback names (extension suffixes) fill an entry only when its core name was
// not provided at the level.
//
// Core names and the fallbacks of steps 2 to 6 read the driver's own extension
// list; only the extension-named fallbacks of the last step go through
// QueryExtension, which "no-extensions" silences.

#include <cstddef>
#include <cstring>

#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/PlatformGLES.h"

namespace
{
    // A core name: provided from the desktop level core or the ES level es (kGfxLevelNone:
    // never at that kind of level), or at any level by the extension.
    struct CoreEntry
    {
        // Passed to gles::GetProcAddress character for character. Because the resolver may answer
        // a stub for a name no driver exports, a misspelt name here would give a usable-looking
        // pointer that does nothing, and no null would reveal it.
        const char* name;
        // Byte position of the member inside ApiFuncGLES, taken with offsetof so that one loop can
        // write members of many different function pointer types. Nothing ties it to name: a row
        // that pairs the name of one function with the offset of another still compiles, and calls
        // through that entry then reach the wrong function with the wrong arguments.
        size_t offset;
        // Lowest desktop core level that has the function. It is compared only when the device
        // level is itself a core level. For example, glTexStorage2D has kGfxLevelCore42 here, so a
        // 3.3 core device does not get it by level and depends on the extension column.
        GfxDeviceLevelGL core;
        // Lowest ES level that has the function, compared only on an ES device. kGfxLevelNone
        // marks functions that no ES level brings by itself, such as glPolygonMode; with a null
        // extension as well, such an entry stays empty on ES unless LoadFallbackNames fills it.
        GfxDeviceLevelGL es;
        // Extension that brings the function under this same unsuffixed name, or nullptr when only
        // the level counts. An extension that exports a suffixed name does not belong here,
        // because the row's name is what gets looked up; those are handled in LoadFallbackNames.
        const char* extension;
    };

    // Some names in the original list are misspelt (no driver exports them):
    // the entries take the real names of those functions.
    const CoreEntry kCoreEntries[] = {
    {"glActiveTexture", offsetof(ApiFuncGLES, glActiveTexture), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glAttachShader", offsetof(ApiFuncGLES, glAttachShader), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBindAttribLocation", offsetof(ApiFuncGLES, glBindAttribLocation), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBindBuffer", offsetof(ApiFuncGLES, glBindBuffer), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBindFramebuffer", offsetof(ApiFuncGLES, glBindFramebuffer), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBindRenderbuffer", offsetof(ApiFuncGLES, glBindRenderbuffer), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBindTexture", offsetof(ApiFuncGLES, glBindTexture), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBlendEquation", offsetof(ApiFuncGLES, glBlendEquation), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBlendEquationSeparate", offsetof(ApiFuncGLES, glBlendEquationSeparate), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBlendFuncSeparate", offsetof(ApiFuncGLES, glBlendFuncSeparate), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBufferData", offsetof(ApiFuncGLES, glBufferData), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glBufferSubData", offsetof(ApiFuncGLES, glBufferSubData), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glCheckFramebufferStatus", offsetof(ApiFuncGLES, glCheckFramebufferStatus), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glClear", offsetof(ApiFuncGLES, glClear), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glClearColor", offsetof(ApiFuncGLES, glClearColor), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glClearDepthf", offsetof(ApiFuncGLES, glClearDepthf), kGfxLevelCore41, kGfxLevelES2, "GL_ARB_ES2_compatibility"},
    {"glClearStencil", offsetof(ApiFuncGLES, glClearStencil), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glColorMask", offsetof(ApiFuncGLES, glColorMask), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glCompileShader", offsetof(ApiFuncGLES, glCompileShader), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glCompressedTexImage2D", offsetof(ApiFuncGLES, glCompressedTexImage2D), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glCompressedTexSubImage2D", offsetof(ApiFuncGLES, glCompressedTexSubImage2D), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glCopyTexImage2D", offsetof(ApiFuncGLES, glCopyTexImage2D), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glCopyTexSubImage2D", offsetof(ApiFuncGLES, glCopyTexSubImage2D), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glCreateProgram", offsetof(ApiFuncGLES, glCreateProgram), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glCreateShader", offsetof(ApiFuncGLES, glCreateShader), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glCullFace", offsetof(ApiFuncGLES, glCullFace), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDeleteBuffers", offsetof(ApiFuncGLES, glDeleteBuffers), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDeleteFramebuffers", offsetof(ApiFuncGLES, glDeleteFramebuffers), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDeleteProgram", offsetof(ApiFuncGLES, glDeleteProgram), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDeleteRenderbuffers", offsetof(ApiFuncGLES, glDeleteRenderbuffers), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDeleteShader", offsetof(ApiFuncGLES, glDeleteShader), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDeleteTextures", offsetof(ApiFuncGLES, glDeleteTextures), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDepthFunc", offsetof(ApiFuncGLES, glDepthFunc), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDepthMask", offsetof(ApiFuncGLES, glDepthMask), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDisable", offsetof(ApiFuncGLES, glDisable), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDisableVertexAttribArray", offsetof(ApiFuncGLES, glDisableVertexAttribArray), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDrawArrays", offsetof(ApiFuncGLES, glDrawArrays), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glDrawElements", offsetof(ApiFuncGLES, glDrawElements), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glIsEnabled", offsetof(ApiFuncGLES, glIsEnabled), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glEnable", offsetof(ApiFuncGLES, glEnable), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glEnableVertexAttribArray", offsetof(ApiFuncGLES, glEnableVertexAttribArray), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glFinish", offsetof(ApiFuncGLES, glFinish), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glFlush", offsetof(ApiFuncGLES, glFlush), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glFramebufferRenderbuffer", offsetof(ApiFuncGLES, glFramebufferRenderbuffer), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glFramebufferTexture2D", offsetof(ApiFuncGLES, glFramebufferTexture2D), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glFrontFace", offsetof(ApiFuncGLES, glFrontFace), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGenBuffers", offsetof(ApiFuncGLES, glGenBuffers), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGenerateMipmap", offsetof(ApiFuncGLES, glGenerateMipmap), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGenFramebuffers", offsetof(ApiFuncGLES, glGenFramebuffers), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGenRenderbuffers", offsetof(ApiFuncGLES, glGenRenderbuffers), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGenTextures", offsetof(ApiFuncGLES, glGenTextures), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetActiveAttrib", offsetof(ApiFuncGLES, glGetActiveAttrib), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetActiveUniform", offsetof(ApiFuncGLES, glGetActiveUniform), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetAttribLocation", offsetof(ApiFuncGLES, glGetAttribLocation), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetError", offsetof(ApiFuncGLES, glGetError), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetFramebufferAttachmentParameteriv", offsetof(ApiFuncGLES, glGetFramebufferAttachmentParameteriv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetIntegerv", offsetof(ApiFuncGLES, glGetIntegerv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetProgramiv", offsetof(ApiFuncGLES, glGetProgramiv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetProgramInfoLog", offsetof(ApiFuncGLES, glGetProgramInfoLog), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glValidateProgram", offsetof(ApiFuncGLES, glValidateProgram), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetShaderiv", offsetof(ApiFuncGLES, glGetShaderiv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetShaderSource", offsetof(ApiFuncGLES, glGetShaderSource), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetShaderInfoLog", offsetof(ApiFuncGLES, glGetShaderInfoLog), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetString", offsetof(ApiFuncGLES, glGetString), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetTexParameteriv", offsetof(ApiFuncGLES, glGetTexParameteriv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetUniformiv", offsetof(ApiFuncGLES, glGetUniformiv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetUniformLocation", offsetof(ApiFuncGLES, glGetUniformLocation), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetVertexAttribfv", offsetof(ApiFuncGLES, glGetVertexAttribfv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetVertexAttribiv", offsetof(ApiFuncGLES, glGetVertexAttribiv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGetVertexAttribPointerv", offsetof(ApiFuncGLES, glGetVertexAttribPointerv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glLinkProgram", offsetof(ApiFuncGLES, glLinkProgram), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glPixelStorei", offsetof(ApiFuncGLES, glPixelStorei), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glPolygonOffset", offsetof(ApiFuncGLES, glPolygonOffset), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glReadPixels", offsetof(ApiFuncGLES, glReadPixels), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glRenderbufferStorage", offsetof(ApiFuncGLES, glRenderbufferStorage), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glScissor", offsetof(ApiFuncGLES, glScissor), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glShaderSource", offsetof(ApiFuncGLES, glShaderSource), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glStencilFunc", offsetof(ApiFuncGLES, glStencilFunc), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glStencilFuncSeparate", offsetof(ApiFuncGLES, glStencilFuncSeparate), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glStencilMask", offsetof(ApiFuncGLES, glStencilMask), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glStencilOp", offsetof(ApiFuncGLES, glStencilOp), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glStencilOpSeparate", offsetof(ApiFuncGLES, glStencilOpSeparate), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glTexImage2D", offsetof(ApiFuncGLES, glTexImage2D), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glTexParameterf", offsetof(ApiFuncGLES, glTexParameterf), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glTexParameteri", offsetof(ApiFuncGLES, glTexParameteri), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glTexParameteriv", offsetof(ApiFuncGLES, glTexParameteriv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glTexSubImage2D", offsetof(ApiFuncGLES, glTexSubImage2D), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniform1fv", offsetof(ApiFuncGLES, glUniform1fv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniform1i", offsetof(ApiFuncGLES, glUniform1i), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniform1iv", offsetof(ApiFuncGLES, glUniform1iv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniform2fv", offsetof(ApiFuncGLES, glUniform2fv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniform2iv", offsetof(ApiFuncGLES, glUniform2iv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniform3fv", offsetof(ApiFuncGLES, glUniform3fv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniform3iv", offsetof(ApiFuncGLES, glUniform3iv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniform4fv", offsetof(ApiFuncGLES, glUniform4fv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniform4iv", offsetof(ApiFuncGLES, glUniform4iv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniformMatrix3fv", offsetof(ApiFuncGLES, glUniformMatrix3fv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUniformMatrix4fv", offsetof(ApiFuncGLES, glUniformMatrix4fv), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glUseProgram", offsetof(ApiFuncGLES, glUseProgram), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glVertexAttrib4f", offsetof(ApiFuncGLES, glVertexAttrib4f), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glVertexAttribPointer", offsetof(ApiFuncGLES, glVertexAttribPointer), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glViewport", offsetof(ApiFuncGLES, glViewport), kGfxLevelCore32, kGfxLevelES2, nullptr},
    {"glGenQueries", offsetof(ApiFuncGLES, glGenQueries), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glDeleteQueries", offsetof(ApiFuncGLES, glDeleteQueries), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glBeginQuery", offsetof(ApiFuncGLES, glBeginQuery), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glEndQuery", offsetof(ApiFuncGLES, glEndQuery), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glGetQueryObjectuiv", offsetof(ApiFuncGLES, glGetQueryObjectuiv), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glBindVertexArray", offsetof(ApiFuncGLES, glBindVertexArray), kGfxLevelCore32, kGfxLevelES3, "GL_ARB_vertex_array_object"},
    {"glDeleteVertexArrays", offsetof(ApiFuncGLES, glDeleteVertexArrays), kGfxLevelCore32, kGfxLevelES3, "GL_ARB_vertex_array_object"},
    {"glGenVertexArrays", offsetof(ApiFuncGLES, glGenVertexArrays), kGfxLevelCore32, kGfxLevelES3, "GL_ARB_vertex_array_object"},
    {"glBeginTransformFeedback", offsetof(ApiFuncGLES, glBeginTransformFeedback), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glEndTransformFeedback", offsetof(ApiFuncGLES, glEndTransformFeedback), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glTransformFeedbackVaryings", offsetof(ApiFuncGLES, glTransformFeedbackVaryings), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glBindTransformFeedback", offsetof(ApiFuncGLES, glBindTransformFeedback), kGfxLevelCore40, kGfxLevelES3, "GL_ARB_transform_feedback2"},
    {"glDeleteTransformFeedbacks", offsetof(ApiFuncGLES, glDeleteTransformFeedbacks), kGfxLevelCore40, kGfxLevelES3, "GL_ARB_transform_feedback2"},
    {"glGenTransformFeedbacks", offsetof(ApiFuncGLES, glGenTransformFeedbacks), kGfxLevelCore40, kGfxLevelES3, "GL_ARB_transform_feedback2"},
    {"glTexImage3D", offsetof(ApiFuncGLES, glTexImage3D), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glTexSubImage3D", offsetof(ApiFuncGLES, glTexSubImage3D), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glTexStorage2D", offsetof(ApiFuncGLES, glTexStorage2D), kGfxLevelCore42, kGfxLevelES3, "GL_ARB_texture_storage"},
    {"glTexStorage3D", offsetof(ApiFuncGLES, glTexStorage3D), kGfxLevelCore42, kGfxLevelES3, "GL_ARB_texture_storage"},
    {"glBlitFramebuffer", offsetof(ApiFuncGLES, glBlitFramebuffer), kGfxLevelCore32, kGfxLevelES3, "GL_ARB_framebuffer_object"},
    {"glRenderbufferStorageMultisample", offsetof(ApiFuncGLES, glRenderbufferStorageMultisample), kGfxLevelCore32, kGfxLevelES3, "GL_ARB_framebuffer_object"},
    {"glGetStringi", offsetof(ApiFuncGLES, glGetStringi), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glGetIntegeri_v", offsetof(ApiFuncGLES, glGetIntegeri_v), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glMapBufferRange", offsetof(ApiFuncGLES, glMapBufferRange), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glUnmapBuffer", offsetof(ApiFuncGLES, glUnmapBuffer), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glFlushMappedBufferRange", offsetof(ApiFuncGLES, glFlushMappedBufferRange), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glInvalidateFramebuffer", offsetof(ApiFuncGLES, glInvalidateFramebuffer), kGfxLevelCore43, kGfxLevelES3, "GL_ARB_invalidate_subdata"},
    {"glDrawArraysInstanced", offsetof(ApiFuncGLES, glDrawArraysInstanced), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glDrawElementsInstanced", offsetof(ApiFuncGLES, glDrawElementsInstanced), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glCopyBufferSubData", offsetof(ApiFuncGLES, glCopyBufferSubData), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glDrawBuffers", offsetof(ApiFuncGLES, glDrawBuffers), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glReadBuffer", offsetof(ApiFuncGLES, glReadBuffer), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glBindBufferBase", offsetof(ApiFuncGLES, glBindBufferBase), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glGetActiveUniformsiv", offsetof(ApiFuncGLES, glGetActiveUniformsiv), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glGetUniformBlockIndex", offsetof(ApiFuncGLES, glGetUniformBlockIndex), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glGetActiveUniformBlockiv", offsetof(ApiFuncGLES, glGetActiveUniformBlockiv), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glGetActiveUniformBlockName", offsetof(ApiFuncGLES, glGetActiveUniformBlockName), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glUniformBlockBinding", offsetof(ApiFuncGLES, glUniformBlockBinding), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glVertexAttribIPointer", offsetof(ApiFuncGLES, glVertexAttribIPointer), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glGetProgramBinary", offsetof(ApiFuncGLES, glGetProgramBinary), kGfxLevelCore41, kGfxLevelES3, "GL_ARB_get_program_binary"},
    {"glProgramBinary", offsetof(ApiFuncGLES, glProgramBinary), kGfxLevelCore41, kGfxLevelES3, "GL_ARB_get_program_binary"},
    {"glProgramParameteri", offsetof(ApiFuncGLES, glProgramParameteri), kGfxLevelCore41, kGfxLevelES3, "GL_ARB_get_program_binary"},
    {"glGenSamplers", offsetof(ApiFuncGLES, glGenSamplers), kGfxLevelCore33, kGfxLevelES3, "GL_ARB_sampler_objects"},
    {"glDeleteSamplers", offsetof(ApiFuncGLES, glDeleteSamplers), kGfxLevelCore33, kGfxLevelES3, "GL_ARB_sampler_objects"},
    {"glBindSampler", offsetof(ApiFuncGLES, glBindSampler), kGfxLevelCore33, kGfxLevelES3, "GL_ARB_sampler_objects"},
    {"glSamplerParameteri", offsetof(ApiFuncGLES, glSamplerParameteri), kGfxLevelCore33, kGfxLevelES3, "GL_ARB_sampler_objects"},
    {"glGetInternalformativ", offsetof(ApiFuncGLES, glGetInternalformativ), kGfxLevelCore42, kGfxLevelES3, "GL_ARB_internalformat_query"},
    {"glProgramUniform1fv", offsetof(ApiFuncGLES, glProgramUniform1fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform1iv", offsetof(ApiFuncGLES, glProgramUniform1iv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform2fv", offsetof(ApiFuncGLES, glProgramUniform2fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform2iv", offsetof(ApiFuncGLES, glProgramUniform2iv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform3fv", offsetof(ApiFuncGLES, glProgramUniform3fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform3iv", offsetof(ApiFuncGLES, glProgramUniform3iv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform4fv", offsetof(ApiFuncGLES, glProgramUniform4fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform4iv", offsetof(ApiFuncGLES, glProgramUniform4iv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniformMatrix2fv", offsetof(ApiFuncGLES, glProgramUniformMatrix2fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniformMatrix3fv", offsetof(ApiFuncGLES, glProgramUniformMatrix3fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniformMatrix4fv", offsetof(ApiFuncGLES, glProgramUniformMatrix4fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniformMatrix2x3fv", offsetof(ApiFuncGLES, glProgramUniformMatrix2x3fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniformMatrix3x2fv", offsetof(ApiFuncGLES, glProgramUniformMatrix3x2fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniformMatrix2x4fv", offsetof(ApiFuncGLES, glProgramUniformMatrix2x4fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniformMatrix4x2fv", offsetof(ApiFuncGLES, glProgramUniformMatrix4x2fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniformMatrix3x4fv", offsetof(ApiFuncGLES, glProgramUniformMatrix3x4fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniformMatrix4x3fv", offsetof(ApiFuncGLES, glProgramUniformMatrix4x3fv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform1uiv", offsetof(ApiFuncGLES, glProgramUniform1uiv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform2uiv", offsetof(ApiFuncGLES, glProgramUniform2uiv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform3uiv", offsetof(ApiFuncGLES, glProgramUniform3uiv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glProgramUniform4uiv", offsetof(ApiFuncGLES, glProgramUniform4uiv), kGfxLevelCore41, kGfxLevelES31, "GL_ARB_separate_shader_objects"},
    {"glBindImageTexture", offsetof(ApiFuncGLES, glBindImageTexture), kGfxLevelCore42, kGfxLevelES31, "GL_ARB_shader_image_load_store"},
    {"glDispatchCompute", offsetof(ApiFuncGLES, glDispatchCompute), kGfxLevelCore43, kGfxLevelES31, "GL_ARB_compute_shader"},
    {"glGetProgramInterfaceiv", offsetof(ApiFuncGLES, glGetProgramInterfaceiv), kGfxLevelCore43, kGfxLevelES31, "GL_ARB_program_interface_query"},
    {"glGetProgramResourceName", offsetof(ApiFuncGLES, glGetProgramResourceName), kGfxLevelCore43, kGfxLevelES31, "GL_ARB_program_interface_query"},
    {"glGetProgramResourceiv", offsetof(ApiFuncGLES, glGetProgramResourceiv), kGfxLevelCore43, kGfxLevelES31, "GL_ARB_program_interface_query"},
    {"glDrawArraysIndirect", offsetof(ApiFuncGLES, glDrawArraysIndirect), kGfxLevelCore40, kGfxLevelES31, "GL_ARB_draw_indirect"},
    {"glMemoryBarrier", offsetof(ApiFuncGLES, glMemoryBarrier), kGfxLevelCore42, kGfxLevelES31, "GL_ARB_shader_image_load_store"},
    {"glTexStorage2DMultisample", offsetof(ApiFuncGLES, glTexStorage2DMultisample), kGfxLevelCore43, kGfxLevelES31, "GL_ARB_texture_storage_multisample"},
    {"glPatchParameteri", offsetof(ApiFuncGLES, glPatchParameteri), kGfxLevelCore40, kGfxLevelNone, "GL_ARB_tessellation_shader"},
    {"glPatchParameterfv", offsetof(ApiFuncGLES, glPatchParameterfv), kGfxLevelCore40, kGfxLevelNone, "GL_ARB_tessellation_shader"},
    {"glCreateTextures", offsetof(ApiFuncGLES, glCreateTextures), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glBindTextureUnit", offsetof(ApiFuncGLES, glBindTextureUnit), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureStorage1D", offsetof(ApiFuncGLES, glTextureStorage1D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureStorage2D", offsetof(ApiFuncGLES, glTextureStorage2D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureStorage2DMultisample", offsetof(ApiFuncGLES, glTextureStorage2DMultisample), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureStorage3D", offsetof(ApiFuncGLES, glTextureStorage3D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureStorage3DMultisample", offsetof(ApiFuncGLES, glTextureStorage3DMultisample), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureSubImage1D", offsetof(ApiFuncGLES, glTextureSubImage1D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureSubImage2D", offsetof(ApiFuncGLES, glTextureSubImage2D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureSubImage3D", offsetof(ApiFuncGLES, glTextureSubImage3D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureBuffer", offsetof(ApiFuncGLES, glTextureBuffer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureBufferRange", offsetof(ApiFuncGLES, glTextureBufferRange), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureParameteri", offsetof(ApiFuncGLES, glTextureParameteri), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureParameteriv", offsetof(ApiFuncGLES, glTextureParameteriv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureParameterIiv", offsetof(ApiFuncGLES, glTextureParameterIiv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureParameterIuiv", offsetof(ApiFuncGLES, glTextureParameterIuiv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureParameterf", offsetof(ApiFuncGLES, glTextureParameterf), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTextureParameterfv", offsetof(ApiFuncGLES, glTextureParameterfv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCompressedTextureSubImage1D", offsetof(ApiFuncGLES, glCompressedTextureSubImage1D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCompressedTextureSubImage2D", offsetof(ApiFuncGLES, glCompressedTextureSubImage2D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCompressedTextureSubImage3D", offsetof(ApiFuncGLES, glCompressedTextureSubImage3D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCopyTextureSubImage1D", offsetof(ApiFuncGLES, glCopyTextureSubImage1D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCopyTextureSubImage2D", offsetof(ApiFuncGLES, glCopyTextureSubImage2D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCopyTextureSubImage3D", offsetof(ApiFuncGLES, glCopyTextureSubImage3D), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGenerateTextureMipmap", offsetof(ApiFuncGLES, glGenerateTextureMipmap), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetCompressedTextureImage", offsetof(ApiFuncGLES, glGetCompressedTextureImage), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTextureImage", offsetof(ApiFuncGLES, glGetTextureImage), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTextureLevelParameterfv", offsetof(ApiFuncGLES, glGetTextureLevelParameterfv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTextureLevelParameteriv", offsetof(ApiFuncGLES, glGetTextureLevelParameteriv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTextureParameterIiv", offsetof(ApiFuncGLES, glGetTextureParameterIiv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTextureParameterIuiv", offsetof(ApiFuncGLES, glGetTextureParameterIuiv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTextureParameterfv", offsetof(ApiFuncGLES, glGetTextureParameterfv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTextureParameteriv", offsetof(ApiFuncGLES, glGetTextureParameteriv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glBlitNamedFramebuffer", offsetof(ApiFuncGLES, glBlitNamedFramebuffer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glClearNamedFramebufferfi", offsetof(ApiFuncGLES, glClearNamedFramebufferfi), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glClearNamedFramebufferfv", offsetof(ApiFuncGLES, glClearNamedFramebufferfv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glClearNamedFramebufferiv", offsetof(ApiFuncGLES, glClearNamedFramebufferiv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glClearNamedFramebufferuiv", offsetof(ApiFuncGLES, glClearNamedFramebufferuiv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCheckNamedFramebufferStatus", offsetof(ApiFuncGLES, glCheckNamedFramebufferStatus), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetNamedFramebufferParameteriv", offsetof(ApiFuncGLES, glGetNamedFramebufferParameteriv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetNamedFramebufferAttachmentParameteriv", offsetof(ApiFuncGLES, glGetNamedFramebufferAttachmentParameteriv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glInvalidateNamedFramebufferData", offsetof(ApiFuncGLES, glInvalidateNamedFramebufferData), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glInvalidateNamedFramebufferSubData", offsetof(ApiFuncGLES, glInvalidateNamedFramebufferSubData), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedFramebufferDrawBuffer", offsetof(ApiFuncGLES, glNamedFramebufferDrawBuffer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedFramebufferDrawBuffers", offsetof(ApiFuncGLES, glNamedFramebufferDrawBuffers), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedFramebufferParameteri", offsetof(ApiFuncGLES, glNamedFramebufferParameteri), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedFramebufferReadBuffer", offsetof(ApiFuncGLES, glNamedFramebufferReadBuffer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedFramebufferRenderbuffer", offsetof(ApiFuncGLES, glNamedFramebufferRenderbuffer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedFramebufferTexture", offsetof(ApiFuncGLES, glNamedFramebufferTexture), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedFramebufferTextureLayer", offsetof(ApiFuncGLES, glNamedFramebufferTextureLayer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCreateBuffers", offsetof(ApiFuncGLES, glCreateBuffers), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glClearNamedBufferData", offsetof(ApiFuncGLES, glClearNamedBufferData), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glClearNamedBufferSubData", offsetof(ApiFuncGLES, glClearNamedBufferSubData), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedBufferStorage", offsetof(ApiFuncGLES, glNamedBufferStorage), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedBufferData", offsetof(ApiFuncGLES, glNamedBufferData), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedBufferSubData", offsetof(ApiFuncGLES, glNamedBufferSubData), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCopyNamedBufferSubData", offsetof(ApiFuncGLES, glCopyNamedBufferSubData), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glFlushMappedNamedBufferRange", offsetof(ApiFuncGLES, glFlushMappedNamedBufferRange), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glMapNamedBuffer", offsetof(ApiFuncGLES, glMapNamedBuffer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glMapNamedBufferRange", offsetof(ApiFuncGLES, glMapNamedBufferRange), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glUnmapNamedBuffer", offsetof(ApiFuncGLES, glUnmapNamedBuffer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetNamedBufferSubData", offsetof(ApiFuncGLES, glGetNamedBufferSubData), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetNamedBufferParameteri64v", offsetof(ApiFuncGLES, glGetNamedBufferParameteri64v), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetNamedBufferParameteriv", offsetof(ApiFuncGLES, glGetNamedBufferParameteriv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetNamedBufferPointerv", offsetof(ApiFuncGLES, glGetNamedBufferPointerv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCreateRenderbuffers", offsetof(ApiFuncGLES, glCreateRenderbuffers), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedRenderbufferStorage", offsetof(ApiFuncGLES, glNamedRenderbufferStorage), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glNamedRenderbufferStorageMultisample", offsetof(ApiFuncGLES, glNamedRenderbufferStorageMultisample), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetNamedRenderbufferParameteriv", offsetof(ApiFuncGLES, glGetNamedRenderbufferParameteriv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCreateProgramPipelines", offsetof(ApiFuncGLES, glCreateProgramPipelines), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCreateQueries", offsetof(ApiFuncGLES, glCreateQueries), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCreateSamplers", offsetof(ApiFuncGLES, glCreateSamplers), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCreateTransformFeedbacks", offsetof(ApiFuncGLES, glCreateTransformFeedbacks), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTransformFeedbackBufferBase", offsetof(ApiFuncGLES, glTransformFeedbackBufferBase), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glTransformFeedbackBufferRange", offsetof(ApiFuncGLES, glTransformFeedbackBufferRange), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTransformFeedbacki64_v", offsetof(ApiFuncGLES, glGetTransformFeedbacki64_v), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTransformFeedbacki_v", offsetof(ApiFuncGLES, glGetTransformFeedbacki_v), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetTransformFeedbackiv", offsetof(ApiFuncGLES, glGetTransformFeedbackiv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glCreateVertexArrays", offsetof(ApiFuncGLES, glCreateVertexArrays), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glDisableVertexArrayAttrib", offsetof(ApiFuncGLES, glDisableVertexArrayAttrib), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glEnableVertexArrayAttrib", offsetof(ApiFuncGLES, glEnableVertexArrayAttrib), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetVertexArrayIndexed64iv", offsetof(ApiFuncGLES, glGetVertexArrayIndexed64iv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetVertexArrayIndexediv", offsetof(ApiFuncGLES, glGetVertexArrayIndexediv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glGetVertexArrayiv", offsetof(ApiFuncGLES, glGetVertexArrayiv), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glVertexArrayAttribBinding", offsetof(ApiFuncGLES, glVertexArrayAttribBinding), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glVertexArrayAttribFormat", offsetof(ApiFuncGLES, glVertexArrayAttribFormat), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glVertexArrayAttribIFormat", offsetof(ApiFuncGLES, glVertexArrayAttribIFormat), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glVertexArrayAttribLFormat", offsetof(ApiFuncGLES, glVertexArrayAttribLFormat), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glVertexArrayBindingDivisor", offsetof(ApiFuncGLES, glVertexArrayBindingDivisor), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glVertexArrayElementBuffer", offsetof(ApiFuncGLES, glVertexArrayElementBuffer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glVertexArrayVertexBuffer", offsetof(ApiFuncGLES, glVertexArrayVertexBuffer), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glVertexArrayVertexBuffers", offsetof(ApiFuncGLES, glVertexArrayVertexBuffers), kGfxLevelCore45, kGfxLevelNone, "GL_ARB_direct_state_access"},
    {"glQueryCounter", offsetof(ApiFuncGLES, glQueryCounter), kGfxLevelCore33, kGfxLevelNone, "GL_ARB_timer_query"},
    {"glGetQueryObjectui64v", offsetof(ApiFuncGLES, glGetQueryObjectui64v), kGfxLevelCore33, kGfxLevelNone, "GL_ARB_timer_query"},
    {"glDrawBuffer", offsetof(ApiFuncGLES, glDrawBuffer), kGfxLevelCore32, kGfxLevelNone, nullptr},
    {"glPolygonMode", offsetof(ApiFuncGLES, glPolygonMode), kGfxLevelCore32, kGfxLevelNone, nullptr},
    {"glClearDepth", offsetof(ApiFuncGLES, glClearDepth), kGfxLevelCore32, kGfxLevelNone, nullptr},
    {"glDrawElementsBaseVertex", offsetof(ApiFuncGLES, glDrawElementsBaseVertex), kGfxLevelCore32, kGfxLevelNone, "GL_ARB_draw_elements_base_vertex"},
    {"glDrawElementsInstancedBaseVertex", offsetof(ApiFuncGLES, glDrawElementsInstancedBaseVertex), kGfxLevelCore32, kGfxLevelNone, "GL_ARB_draw_elements_base_vertex"},
    {"glCompressedTexImage3D", offsetof(ApiFuncGLES, glCompressedTexImage3D), kGfxLevelCore32, kGfxLevelES3, nullptr},
    {"glTexImage2DMultisample", offsetof(ApiFuncGLES, glTexImage2DMultisample), kGfxLevelCore32, kGfxLevelNone, "GL_ARB_texture_multisample"},
    {"glVertexAttribLPointer", offsetof(ApiFuncGLES, glVertexAttribLPointer), kGfxLevelCore41, kGfxLevelNone, "GL_ARB_vertex_attrib_64bit"},
    };

    // Turns a row's offset into a reference to the pointer stored there, so assigning to the
    // result writes the table entry itself. The offset must come from offsetof on a function
    // pointer member of ApiFuncGLES; there is no range check. It treats the entry as a void*,
    // which relies on data and function pointers having the same size.
    void*& Slot(ApiFuncGLES& table, size_t offset) { return *reinterpret_cast<void**>(reinterpret_cast<char*>(&table) + offset); }

    // Typed counterpart of Slot for code that names the member directly. F is deduced from the
    // entry, so the untyped address takes on whatever signature the member declares; the compiler
    // cannot tell whether the looked-up function really has that signature. Unlike Fill it
    // overwrites what is there, null included.
    template<class F>
    void Store(F& entry, void* address)
    {
        entry = reinterpret_cast<F>(address);
    }

    // Loads name into entry when entry is still empty and the condition holds.
    template<class F>
    void Fill(F& entry, bool condition, const char* name)
    {
        // The null test is what gives the fallbacks their priority: the first call that stores a
        // non-null address wins, and later calls for the same entry do nothing. If the lookup
        // itself answers null the entry stays empty and the next candidate gets its turn. The
        // condition is an argument, so the extension query behind it runs even when the entry is
        // already filled.
        if (entry == nullptr && condition)
            Store(entry, gles::GetProcAddress(name));
    }
}

// Builds the whole table for one device level in a fixed order: clear, load the few functions that
// extension queries depend on, then core names, then fallbacks. The fallbacks must come last,
// since they recognise a function the level lacks by its entry being null.
void ApiGLES::Load(GfxDeviceLevelGL level)
{
    m_Level = level;
    // Null is the mark for "not provided" throughout, and Fill acts only on null entries, so the
    // table has to start out empty. Entries without a row in kCoreEntries, such as glBlendBarrier
    // or glObjectLabel, are not written by LoadCoreNames at all and would otherwise keep old
    // contents. The cast limits the clearing to the function table, leaving the other members of
    // ApiGLES alone.
    memset(static_cast<ApiFuncGLES*>(this), 0, sizeof(ApiFuncGLES));
    // The extension queries below need these three first.
    Store(glGetString, gles::GetProcAddress("glGetString"));
    // The conditional operator binds weaker than ||, so the whole test chooses between lookup and
    // null. Indexed strings arrived with ES 3.0 and are in every desktop core level used here. On
    // an ES2 device the entry must stay null rather than be looked up, because the resolver could
    // hand back a stub that looks like a real function.
    Store(glGetStringi, IsGfxLevelCore(level) || level >= kGfxLevelES3 ? gles::GetProcAddress("glGetStringi") : nullptr);
    // Not conditional, as every supported level has this function. It belongs with the string
    // functions because GL reports the number of indexed extension strings through an integer
    // query.
    Store(glGetIntegerv, gles::GetProcAddress("glGetIntegerv"));
    // Visits the rows of the three entries loaded above as well. For a core or ES level their rows
    // apply the same level conditions, so they are looked up again with the same outcome and
    // extension queries keep working while the loop runs.
    LoadCoreNames(level);
    // Has to follow LoadCoreNames, for two reasons: that loop assigns its entries unconditionally
    // and would wipe out any fallback stored earlier, and Fill needs the nulls it leaves to know
    // which functions are still missing.
    LoadFallbackNames(level);
}

// Decides each row of kCoreEntries by level first and by extension second, then writes the entry
// either way. On ES2, for instance, glTexStorage2D asks for ES3 and fails by level; without
// GL_ARB_texture_storage it ends up null, which leaves room for glTexStorage2DEXT in
// LoadFallbackNames.
void ApiGLES::LoadCoreNames(GfxDeviceLevelGL level)
{
    // The kind of level is settled before any comparison, since a core level and an ES level are
    // values of the same enum and ordering one against the other would say nothing about which
    // functions exist.
    const bool core = IsGfxLevelCore(level);
    const bool es = IsGfxLevelES(level);
    // Row order does not affect the result, as each row is decided on its own and writes its own
    // entry. A new core function needs its member in ApiFuncGLES and one row here; no other code
    // in this loop changes.
    for (const CoreEntry& entry : kCoreEntries)
    {
        // Stays false for a level that is neither core nor ES, so on such a level a row can be
        // provided only through its extension.
        bool provided = false;
        // The test against kGfxLevelNone comes before the comparison because "never" is not a
        // position in the level order; without it, a None that sorts below the device level would
        // count as provided. Example for the desktop branch: glDispatchCompute needs 4.3, so a 4.5
        // device passes and a 4.1 device goes on to the extension test.
        if (core)
            provided = entry.core != kGfxLevelNone && level >= entry.core;
        else if (es)
            provided = entry.es != kGfxLevelNone && level >= entry.es;
        // Asked only when the level did not settle the matter, which saves queries and means that
        // a level which includes the function does not also need the driver to list the extension.
        // It applies to both kinds of level. On a 3.3 core device glClearDepthf fails the 4.1
        // test, but GL_ARB_ES2_compatibility still provides it.
        if (!provided && entry.extension)
            provided = HasDriverExtension(entry.extension);
        // The name is looked up only when provided; otherwise null is stored without asking.
        // Testing the returned address instead would not work, because a stub for an absent
        // function is non-null too and would also keep Fill from trying the suffixed name later.
        Slot(*this, entry.offset) = provided ? gles::GetProcAddress(entry.name) : nullptr;
    }
}

// Offers replacements for entries that are still empty, and fills entries that have no core row.
// The order of the Fill calls is the order of preference, so moving a line can change which
// function a driver with several extensions ends up using. Replacements must match the member's
// parameters, as the cast in Store hides any difference.
void ApiGLES::LoadFallbackNames(GfxDeviceLevelGL level)
{
    // Needed where one extension exports different names on ES and on the desktop, or where a
    // suffixed name exists on ES only.
    const bool es = IsGfxLevelES(level);
    // Shorthand for the driver's own list, used by steps 2 to 6. Swapping it for the later lambda
    // would make debug output, queries and multisampling follow the "no-extensions" setting as
    // well.
    auto driverHas = [this](const char* extension) { return HasDriverExtension(extension); };

    // 2. Tessellation patch size.
    Fill(glPatchParameteri, es && driverHas("GL_OES_tessellation_shader"), "glPatchParameteriOES");
    // Tried second, so a driver that lists both tessellation extensions keeps the OES function.
    // Only the integer form has fallbacks: glPatchParameterfv stays null on ES unless its core row
    // provided it, so one being present does not promise the other.
    Fill(glPatchParameteri, driverHas("GL_EXT_tessellation_shader"), "glPatchParameteriEXT");

    // 3. The extension form of direct state access, for buffers, framebuffers and
    // renderbuffers. Its texture functions take a target as well and do not fit
    // the core entries, so textures use the bound calls with that form.
    const bool dsaExtension = driverHas("GL_EXT_direct_state_access");
    // These fallbacks cover ten entries, not the whole direct state access family. With only the
    // extension form, entries such as glCreateBuffers, glMapNamedBuffer and
    // glNamedFramebufferTexture stay null, so a caller must test the entry it is about to use and
    // not conclude from glNamedBufferData that the rest is there. On a 4.5 device every one of
    // these calls finds its entry already looked up by level.
    Fill(glNamedBufferData, dsaExtension, "glNamedBufferDataEXT");
    Fill(glNamedBufferSubData, dsaExtension, "glNamedBufferSubDataEXT");
    // Belongs with the range mapping and the unmap that follow: flushing applies to a range mapped
    // for explicit flushing, so the three are taken under the same condition and come from the
    // same extension when the core row gave none.
    Fill(glFlushMappedNamedBufferRange, dsaExtension, "glFlushMappedNamedBufferRangeEXT");
    Fill(glMapNamedBufferRange, dsaExtension, "glMapNamedBufferRangeEXT");
    Fill(glUnmapNamedBuffer, dsaExtension, "glUnmapNamedBufferEXT");
    // The framebuffer group offers status and parameter queries only. Attaching textures or
    // renderbuffers by name is not filled from the extension form here, so setting up a
    // framebuffer still needs the bound calls unless the core entries are present.
    Fill(glCheckNamedFramebufferStatus, dsaExtension, "glCheckNamedFramebufferStatusEXT");
    Fill(glGetNamedFramebufferParameteriv, dsaExtension, "glGetNamedFramebufferParameterivEXT");
    Fill(glGetNamedFramebufferAttachmentParameteriv, dsaExtension, "glGetNamedFramebufferAttachmentParameterivEXT");
    // Both renderbuffer storage forms are filled together, so with this extension the
    // single-sample and multisample paths can use the named calls alike.
    Fill(glNamedRenderbufferStorage, dsaExtension, "glNamedRenderbufferStorageEXT");
    Fill(glNamedRenderbufferStorageMultisample, dsaExtension, "glNamedRenderbufferStorageMultisampleEXT");

    // 4. Multisampling.
    Fill(glRenderbufferStorageMultisample, driverHas("GL_EXT_multisampled_render_to_texture") || driverHas("GL_EXT_framebuffer_multisample"),
         "glRenderbufferStorageMultisampleEXT");
    // Reached with an empty entry only when neither EXT extension above supplied a function. A
    // driver that lists both the EXT and the IMG form of render-to-texture therefore gets the EXT
    // name, here and in the matching glFramebufferTexture2DMultisample entry, which keeps the two
    // from the same family.
    Fill(glRenderbufferStorageMultisample, driverHas("GL_IMG_multisampled_render_to_texture"), "glRenderbufferStorageMultisampleIMG");
    // From ES3 on the core row has already filled this entry, so this and the other suffixed
    // storage functions matter on ES2. There, storage from this extension is resolved with
    // glResolveMultisampleFramebufferAPPLE, filled below.
    Fill(glRenderbufferStorageMultisample, driverHas("GL_APPLE_framebuffer_multisample"), "glRenderbufferStorageMultisampleAPPLE");
    // The last candidate. When no extension of this group is listed and the level has no core
    // function, the entry remains null, and null is how a caller learns that multisampled
    // renderbuffers are not available.
    Fill(glRenderbufferStorageMultisample, driverHas("GL_NV_framebuffer_multisample"), "glRenderbufferStorageMultisampleNV");
    // Has no core row, so it can be filled at any level, ES3 included. It attaches an ordinary
    // texture that the driver renders to with several samples and resolves by itself. That is why
    // GL_EXT_framebuffer_multisample, which only adds multisampled renderbuffers, is accepted for
    // the storage function above but not for this one.
    Fill(glFramebufferTexture2DMultisample, driverHas("GL_EXT_multisampled_render_to_texture"), "glFramebufferTexture2DMultisampleEXT");
    Fill(glFramebufferTexture2DMultisample, driverHas("GL_IMG_multisampled_render_to_texture"), "glFramebufferTexture2DMultisampleIMG");
    // The resolve step of the APPLE extension. It has an entry of its own instead of filling
    // glBlitFramebuffer, because it takes no rectangles, mask or filter: source and destination
    // are whatever is bound as read and draw framebuffer.
    Fill(glResolveMultisampleFramebufferAPPLE, driverHas("GL_APPLE_framebuffer_multisample"), "glResolveMultisampleFramebufferAPPLE");
    // Alpha testing is not part of ES2 and later, so this vendor function has no core equivalent
    // to fall back on. A null entry means the test has to be done in the shader.
    Fill(glAlphaFuncQCOM, driverHas("GL_QCOM_alpha_test"), "glAlphaFuncQCOM");

    // 5. Debug output, markers and labels.
    const bool khrDebug = driverHas("GL_KHR_debug");
    // GL_KHR_debug exports its functions with a KHR suffix on ES and without one on the desktop,
    // so the same extension needs two sets of names. Asking for the wrong set could return stubs,
    // which would fill the entries and silently drop every message.
    if (es)
    {
        // None of the seven debug entries has a row in kCoreEntries, so on ES they are null here
        // and depend on the extension being listed, whatever the ES level.
        Fill(glDebugMessageControl, khrDebug, "glDebugMessageControlKHR");
        Fill(glDebugMessageCallback, khrDebug, "glDebugMessageCallbackKHR");
        Fill(glDebugMessageInsert, khrDebug, "glDebugMessageInsertKHR");
        Fill(glObjectLabel, khrDebug, "glObjectLabelKHR");
        Fill(glGetObjectLabel, khrDebug, "glGetObjectLabelKHR");
        Fill(glPushDebugGroup, khrDebug, "glPushDebugGroupKHR");
        Fill(glPopDebugGroup, khrDebug, "glPopDebugGroupKHR");
    }
    else if (IsGfxLevelCore(level))
    {
        // These functions became core in 4.3, and the extension offers the same unsuffixed names
        // to older contexts. A 4.5 device passes by level even if the driver no longer lists
        // GL_KHR_debug; a 3.3 device passes only through the extension.
        const bool coreDebug = level >= kGfxLevelCore43 || khrDebug;
        Fill(glDebugMessageControl, coreDebug, "glDebugMessageControl");
        Fill(glDebugMessageCallback, coreDebug, "glDebugMessageCallback");
        Fill(glDebugMessageInsert, coreDebug, "glDebugMessageInsert");
        Fill(glObjectLabel, coreDebug, "glObjectLabel");
        Fill(glGetObjectLabel, coreDebug, "glGetObjectLabel");
        Fill(glPushDebugGroup, coreDebug, "glPushDebugGroup");
        Fill(glPopDebugGroup, coreDebug, "glPopDebugGroup");
    }
    const bool arbDebug = driverHas("GL_ARB_debug_output");
    // The older desktop extension covers messages only, with no labels and no groups. On a 3.3
    // device that lists it but not GL_KHR_debug, glDebugMessageCallback is filled while
    // glObjectLabel and glPushDebugGroup stay null, so each feature needs its own null test.
    Fill(glDebugMessageControl, arbDebug, "glDebugMessageControlARB");
    Fill(glDebugMessageCallback, arbDebug, "glDebugMessageCallbackARB");
    Fill(glDebugMessageInsert, arbDebug, "glDebugMessageInsertARB");
    const bool markers = driverHas("GL_EXT_debug_marker");
    // Kept in separate entries rather than used as a fallback for glPushDebugGroup, because the
    // parameters differ: the marker form takes a length and a string, while the debug group form
    // also takes a source and an id. Push and pop share one condition, so they are requested as a
    // pair.
    Fill(glPushGroupMarkerEXT, markers, "glPushGroupMarkerEXT");
    Fill(glPopGroupMarkerEXT, markers, "glPopGroupMarkerEXT");
    const bool labels = driverHas("GL_EXT_debug_label");
    // Also separate from glObjectLabel. The parameter lists look alike, but this extension has its
    // own enum values for some object types, so a caller has to know which of the two functions it
    // is calling.
    Fill(glLabelObjectEXT, labels, "glLabelObjectEXT");
    Fill(glGetObjectLabelEXT, labels, "glGetObjectLabelEXT");

    // 6. Queries.
    const bool timerQuery = driverHas("GL_EXT_disjoint_timer_query");
    // Either extension defines the basic query object functions with the same EXT names, so one is
    // enough. The core rows need ES3 or desktop 3.2, which makes this the way to get queries on
    // ES2.
    const bool queries = timerQuery || driverHas("GL_EXT_occlusion_query_boolean");
    Fill(glGenQueries, queries, "glGenQueriesEXT");
    Fill(glDeleteQueries, queries, "glDeleteQueriesEXT");
    Fill(glBeginQuery, queries, "glBeginQueryEXT");
    Fill(glEndQuery, queries, "glEndQueryEXT");
    // No ES level has this function in its core row, so ES3 devices come here too. The result is a
    // mix that is meant to work together: on ES3, glGenQueries is the core function and
    // glQueryCounter is the EXT one, both acting on the same query objects.
    Fill(glQueryCounter, timerQuery, "glQueryCounterEXT");
    // Accepts one extension more than glQueryCounter. GL_EXT_timer_query offers 64-bit results for
    // elapsed time but no timestamp function, so this entry can be filled while glQueryCounter is
    // null; the presence of one must not be taken for the other.
    Fill(glGetQueryObjectui64v, timerQuery || driverHas("GL_EXT_timer_query"), "glGetQueryObjectui64vEXT");
    // The 32-bit result has no tie to timing, so it follows the wider condition. Without it, a
    // device with only boolean occlusion queries could begin and end a query but not read the
    // answer.
    Fill(glGetQueryObjectuiv, queries, "glGetQueryObjectuivEXT");

    // 7. Extension-named functions, each only where the extension is reported.
    auto reported = [this](const char* extension) { return QueryExtension(extension); };
    if (reported("GL_OES_texture_3D"))
    {
        // The extension's internal format parameter is a GLenum where the core
        // function has a GLint: the same 32-bit argument in the calling convention.
        Fill(glTexImage3D, true, "glTexImage3DOES");
        // Fills the pair under one condition, so a 3D texture can be both created and updated.
        // Compressed 3D upload has no fallback in this group: on ES2, glCompressedTexImage3D stays
        // null even when these two are filled.
        Fill(glTexSubImage3D, true, "glTexSubImage3DOES");
    }
    if (reported("GL_OES_vertex_array_object"))
    {
        // The three core rows share the same levels and extension, so these entries are either all
        // provided by then or all skipped. Taking them together here keeps creation, binding and
        // deletion in one family.
        Fill(glBindVertexArray, true, "glBindVertexArrayOES");
        Fill(glDeleteVertexArrays, true, "glDeleteVertexArraysOES");
        Fill(glGenVertexArrays, true, "glGenVertexArraysOES");
    }
    Fill(glGenQueries, reported("GL_EXT_disjoint_timer_query"), "glGenQueriesEXT");
    // The EXT form is preferred, and the else means that the NV name is considered only when
    // GL_EXT_draw_buffers is not reported. Both have the parameters of the core function, which is
    // why they can share its entry.
    if (reported("GL_EXT_draw_buffers"))
        Fill(glDrawBuffers, true, "glDrawBuffersEXT");
    else if (reported("GL_NV_draw_buffers"))
        Fill(glDrawBuffers, true, "glDrawBuffersNV");
    // Needed below ES3 only, where core ES has no choice of read buffer. It is independent of the
    // draw buffer extensions above, so several draw buffers can be available while glReadBuffer is
    // null.
    Fill(glReadBuffer, reported("GL_NV_read_buffer"), "glReadBufferNV");
    // The core row already covers ES3, desktop 3.2 and GL_ARB_framebuffer_object, so this is for
    // ES2 devices. The parameters are those of the core blit.
    Fill(glBlitFramebuffer, reported("GL_NV_framebuffer_blit"), "glBlitFramebufferNV");
    // A function with a different name stands in here, which works because it takes the same three
    // arguments: target, count and attachment list. The extension accepts GL_FRAMEBUFFER as its
    // only target, so code that may run on this fallback must not pass the separate read or draw
    // targets.
    Fill(glInvalidateFramebuffer, reported("GL_EXT_discard_framebuffer"), "glDiscardFramebufferEXT");
    if (reported("GL_EXT_map_buffer_range"))
    {
        // Filled whenever the extension is reported and the level gave no core function. Mapping,
        // flushing and unmapping are handled in one block because a mapped range is of no use
        // without a way to unmap it.
        Fill(glMapBufferRange, true, "glMapBufferRangeEXT");
        Fill(glFlushMappedBufferRange, true, "glFlushMappedBufferRangeEXT");
        // The suffix differs on purpose: GL_EXT_map_buffer_range defines no unmap function of its
        // own and relies on the one from GL_OES_mapbuffer.
        Fill(glUnmapBuffer, true, "glUnmapBufferOES");
    }
    if (reported("GL_OES_mapbuffer"))
    {
        // Has its own entry because it is not interchangeable with glMapBufferRange: it maps the
        // entire buffer and takes an access enum, where the range form takes an offset, a length
        // and access bits. There is no core row for it, so it is filled on any level that reports
        // the extension.
        Fill(glMapBufferOES, true, "glMapBufferOES");
        // Does nothing when the block above has already stored the same function. It is needed for
        // drivers that report GL_OES_mapbuffer alone, where the whole-buffer mapping would
        // otherwise have no matching unmap.
        Fill(glUnmapBuffer, true, "glUnmapBufferOES");
    }
    if (reported("GL_OES_get_program_binary"))
    {
        // Saving and loading binaries are filled as a pair. The extension has no counterpart for
        // glProgramParameteri, so on ES2 that entry can be null while these two are set, and the
        // hint that a program's binary will be retrieved must be skipped there.
        Fill(glGetProgramBinary, true, "glGetProgramBinaryOES");
        Fill(glProgramBinary, true, "glProgramBinaryOES");
    }
    // The core rows give kGfxLevelNone for ES, so ES devices of every level that reach these
    // entries do so through one of the two extensions. The else keeps both functions in one
    // family: if OES is reported, the EXT names are not tried.
    if (reported("GL_OES_draw_elements_base_vertex"))
    {
        Fill(glDrawElementsBaseVertex, true, "glDrawElementsBaseVertexOES");
        Fill(glDrawElementsInstancedBaseVertex, true, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (reported("GL_EXT_draw_elements_base_vertex"))
    {
        Fill(glDrawElementsBaseVertex, true, "glDrawElementsBaseVertexEXT");
        Fill(glDrawElementsInstancedBaseVertex, true, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (reported("GL_EXT_texture_storage"))
    {
        // Example of the full path on ES2: the core row needs ES3 and fails,
        // GL_ARB_texture_storage is not listed, so the entry is null, and this call then stores
        // the EXT function. On ES3 the entry is already set and the lookup is skipped.
        Fill(glTexStorage2D, true, "glTexStorage2DEXT");
        Fill(glTexStorage3D, true, "glTexStorage3DEXT");
    }
    // glBlendBarrier has no core row, so these two extensions are its only sources and null means
    // neither is reported. Advanced blend equations need the barrier between overlapping draws
    // unless the driver also offers the coherent variant. KHR is preferred over the vendor form
    // when both are reported; the function takes no arguments, so either fits the entry.
    if (reported("GL_KHR_blend_equation_advanced"))
        Fill(glBlendBarrier, true, "glBlendBarrierKHR");
    else if (reported("GL_NV_blend_equation_advanced"))
        Fill(glBlendBarrier, true, "glBlendBarrierNV");
}

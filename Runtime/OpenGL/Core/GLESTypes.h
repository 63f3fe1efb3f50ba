// The scalar types of the GL API, for the GL core / ES device's own headers.
//
// The system GL headers stay in the files that need them (tests compare
// against them); these typedefs name exactly the same types as the system's,
// so a file may include both in either order.
#pragma once

#include <cstddef>
#include <cstdint>

typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef void GLvoid;
typedef signed char GLbyte;
typedef unsigned char GLubyte;
typedef short GLshort;
typedef unsigned short GLushort;
typedef int GLint;
typedef unsigned int GLuint;
typedef int GLsizei;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef char GLchar;
typedef long GLintptr;
typedef long GLsizeiptr;
typedef int64_t GLint64;
typedef uint64_t GLuint64;
typedef void (*GLDEBUGPROC)(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* message,
                            const void* userParam);

static_assert(sizeof(GLintptr) == sizeof(void*), "GL offsets are pointer-sized");

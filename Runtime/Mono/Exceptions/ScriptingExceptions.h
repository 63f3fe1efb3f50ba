// Managed exceptions thrown from native code into the calling script.
//
// Two styles. A raiser builds the exception and hands it to the runtime, which
// unwinds straight into managed code: it never returns, and nothing after the
// call in any native frame runs, so destructors of C++ locals and lock guards
// are skipped. Call a raiser only from a frame that holds none. The pending
// style sets the exception and returns normally; the runtime throws it when the
// internal call returns, after every native frame has run its clean-up. Use it
// wherever C++ objects with destructors or held locks are on the stack.
//
// Messages are formatted into a 5,120-byte buffer: text beyond 5,119 bytes is cut.
#pragma once

#include <cstdarg>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

#define VEZOD_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))

namespace Scripting
{
constexpr int kExceptionMessageBufferSize = 5120;

// Builds an exception of a corlib class. A class the runtime does not have
// becomes a System.Exception with the same message (the runtime would abort the
// process for a missing class).
MonoException* CreateManagedExceptionV(const char* nameSpace, const char* className, const char* format, va_list args);
MonoException* CreateManagedException(const char* nameSpace, const char* className, const char* format, ...) VEZOD_PRINTF_FORMAT(3, 4);
// VezodEngine.VezodException from the engine assembly (System.Exception when the
// engine assembly is not loaded).
MonoException* CreateMonoExceptionV(const char* format, va_list args);

[[noreturn]] void RaiseDotNetExceptionImpl(const char* nameSpace, const char* className, const char* format, va_list args);
[[noreturn]] void RaiseSystemExceptionImpl(const char* className, const char* format, va_list args);
[[noreturn]] void RaiseNullException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseArgumentException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseNotImplementedException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseSecurityException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...) VEZOD_PRINTF_FORMAT(3, 4);
[[noreturn]] void RaiseMonoException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
// A NullReferenceException with an empty message; the argument (the wrapper
// whose native object is gone) is not used.
[[noreturn]] void RaiseNullExceptionObject(MonoObject* object);
// RaiseNullException("(null)") for a null argument; nothing otherwise.
void RaiseIfNull(MonoObject* object);
void RaiseIfNull(const void* pointer);

// The pending style: the exception is thrown when the internal call returns.
void SetPendingException(MonoException* exception);
void SetPendingManagedException(const char* nameSpace, const char* className, const char* format, ...) VEZOD_PRINTF_FORMAT(3, 4);
void SetPendingNullException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
void SetPendingArgumentException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
void SetPendingOutOfRangeException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
void SetPendingInvalidOperationException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
void SetPendingMonoException(const char* format, ...) VEZOD_PRINTF_FORMAT(1, 2);
}  // namespace Scripting

// Throws an exception the caller built; does not return.
[[noreturn]] void scripting_raise_exception(MonoException* exception);

#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"

#include <cstdio>

#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace Scripting
{
namespace
{
MonoException* CreateInImage(MonoImage* image, const char* nameSpace, const char* className, const char* message)
{
    if (image == nullptr || mono_class_from_name(image, nameSpace, className) == nullptr)
        return mono_exception_from_name_msg(mono_get_corlib(), "System", "Exception", message);
    return mono_exception_from_name_msg(image, nameSpace, className, message);
}

MonoImage* EngineImage()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->GetEngineImage() : nullptr;
}
}  // namespace

MonoException* CreateManagedExceptionV(const char* nameSpace, const char* className, const char* format, va_list args)
{
    char message[kExceptionMessageBufferSize];
    vsnprintf(message, sizeof(message), format, args);
    return CreateInImage(mono_get_corlib(), nameSpace, className, message);
}

MonoException* CreateManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MonoException* exception = CreateManagedExceptionV(nameSpace, className, format, args);
    va_end(args);
    return exception;
}

MonoException* CreateMonoExceptionV(const char* format, va_list args)
{
    char message[kExceptionMessageBufferSize];
    vsnprintf(message, sizeof(message), format, args);
    return CreateInImage(EngineImage(), "VezodEngine", "VezodException", message);
}

void RaiseDotNetExceptionImpl(const char* nameSpace, const char* className, const char* format, va_list args)
{
    scripting_raise_exception(CreateManagedExceptionV(nameSpace, className, format, args));
}

void RaiseSystemExceptionImpl(const char* className, const char* format, va_list args)
{
    RaiseDotNetExceptionImpl("System", className, format, args);
}

#define VEZOD_DEFINE_SYSTEM_RAISER(function, className) \
    void function(const char* format, ...)              \
    {                                                    \
        va_list args;                                    \
        va_start(args, format);                          \
        RaiseSystemExceptionImpl(className, format, args); \
    }

VEZOD_DEFINE_SYSTEM_RAISER(RaiseNullException, "NullReferenceException")
VEZOD_DEFINE_SYSTEM_RAISER(RaiseArgumentException, "ArgumentException")
VEZOD_DEFINE_SYSTEM_RAISER(RaiseOutOfRangeException, "IndexOutOfRangeException")
VEZOD_DEFINE_SYSTEM_RAISER(RaiseInvalidOperationException, "InvalidOperationException")
VEZOD_DEFINE_SYSTEM_RAISER(RaiseNotImplementedException, "NotImplementedException")
#undef VEZOD_DEFINE_SYSTEM_RAISER

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseDotNetExceptionImpl("System.Security", "SecurityException", format, args);
}

void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseDotNetExceptionImpl(nameSpace, className, format, args);
}

void RaiseMonoException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    scripting_raise_exception(CreateMonoExceptionV(format, args));
}

void RaiseNullExceptionObject(MonoObject*)
{
    scripting_raise_exception(mono_exception_from_name_msg(mono_get_corlib(), "System", "NullReferenceException", ""));
}

void RaiseIfNull(MonoObject* object)
{
    if (object == nullptr)
        RaiseNullException("(null)");
}

void RaiseIfNull(const void* pointer)
{
    if (pointer == nullptr)
        RaiseNullException("(null)");
}

void SetPendingException(MonoException* exception)
{
    mono_runtime_set_pending_exception(exception, 1);
}

void SetPendingManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetPendingException(CreateManagedExceptionV(nameSpace, className, format, args));
    va_end(args);
}

#define VEZOD_DEFINE_PENDING_SYSTEM_EXCEPTION(function, className)                 \
    void function(const char* format, ...)                                         \
    {                                                                              \
        va_list args;                                                              \
        va_start(args, format);                                                    \
        SetPendingException(CreateManagedExceptionV("System", className, format, args)); \
        va_end(args);                                                              \
    }

VEZOD_DEFINE_PENDING_SYSTEM_EXCEPTION(SetPendingNullException, "NullReferenceException")
VEZOD_DEFINE_PENDING_SYSTEM_EXCEPTION(SetPendingArgumentException, "ArgumentException")
VEZOD_DEFINE_PENDING_SYSTEM_EXCEPTION(SetPendingOutOfRangeException, "IndexOutOfRangeException")
VEZOD_DEFINE_PENDING_SYSTEM_EXCEPTION(SetPendingInvalidOperationException, "InvalidOperationException")
#undef VEZOD_DEFINE_PENDING_SYSTEM_EXCEPTION

void SetPendingMonoException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetPendingException(CreateMonoExceptionV(format, args));
    va_end(args);
}
}  // namespace Scripting

void scripting_raise_exception(MonoException* exception)
{
    mono_raise_exception(exception);
    // The runtime unwinds into managed code; reaching this line would mean it
    // had no managed caller to unwind into.
    __builtin_trap();
}

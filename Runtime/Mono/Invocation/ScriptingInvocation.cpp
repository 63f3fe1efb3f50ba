/*
 * Runs managed methods through mono_runtime_invoke with an exception slot, so that a throw comes
 * back as a stored exception and an empty result. Invocation objects hold a method, a target and,
 * in the derived class, arguments; their Invoke overloads converge on InvokeWithArguments, while
 * Check is a separate step that InvokeChecked puts in front of the call. The static helpers do
 * without those objects: they test that the thread is attached, look the method up and share
 * CallFoundStatic. Constructor runs walk the class's method list instead.
 */
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace
{
constexpr int kThreadNotAttachedLogMode = 0x40001;

void LogErrorWithContext(const std::string& message, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, instanceID);
}
}  // namespace

void LogThreadNotAttached()
{
    DebugStringToFile("Thread is not attached to scripting runtime", 0, __FILE__, __LINE__, kThreadNotAttachedLogMode);
}

MonoObject* scripting_method_invoke(ScriptingMethodMono method, MonoObject* target, ScriptingArguments& arguments,
                                    MonoException** exception)
{
    // The runtime types its exception slot as MonoObject**; a managed exception is an object too,
    // so the cast only renames the pointer type. The method is not tested here, so it must be
    // non-null by now.
    return mono_runtime_invoke(method.method, target, arguments.InMonoFormat(), reinterpret_cast<MonoObject**>(exception));
}

// ---------------------------------------------------------------------------
// Invocations

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs()
{
    SetDefaults();
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingMethodMono invokedMethod)
{
    SetDefaults();
    method = invokedMethod;
}

// Resets the base fields only. A ScriptingInvocation that is reset for reuse keeps the arguments
// it has already collected.
void ScriptingInvocationNoArgs::SetDefaults()
{
    method = ScriptingMethodMono::Null;
    object = nullptr;
    objectInstanceIDContextForException = 0;
    classContextForProfiler = nullptr;
    callerFlag = true;
    logException = true;
    lastException = nullptr;
}

// The slot is cleared first, so a refused overflow returns null with no exception set, the same
// answer as a void method; only the log tells them apart. With logException off, a throw is still
// kept in lastException and in the caller's slot. lastException is not cleared by a later
// successful call, so read it only after a failure.
MonoObject* ScriptingInvocationNoArgs::InvokeWithArguments(ScriptingArguments& arguments, MonoException** exception)
{
    *exception = nullptr;
    if (arguments.HasOverflowed())
    {
        LogErrorWithContext("Failed to call function because it was given more than 10 arguments", objectInstanceIDContextForException);
        return nullptr;
    }
    MonoObject* result = scripting_method_invoke(method, object, arguments, exception);
    if (*exception == nullptr)
        return result;
    lastException = *exception;
    if (logException)
        Scripting::LogException(*exception, objectInstanceIDContextForException, std::string());
    return nullptr;
}

MonoObject* ScriptingInvocationNoArgs::Invoke(MonoException** exception)
{
    ScriptingArguments none;
    return InvokeWithArguments(none, exception);
}

// The inner call is virtual, so on a ScriptingInvocation it reaches the override and passes the
// collected arguments. The exception itself is dropped here, but lastException still has it.
MonoObject* ScriptingInvocationNoArgs::Invoke()
{
    MonoException* exception = nullptr;
    return Invoke(&exception);
}

MonoObject* ScriptingInvocationNoArgs::InvokeChecked()
{
    if (!Check())
        return nullptr;
    MonoException* exception = nullptr;
    return Invoke(&exception);
}

// The null test has to come first, because the later messages ask the runtime for the method's
// name. Plain Invoke does not come through here, so its callers must already know that method and
// target fit together.
bool ScriptingInvocationNoArgs::Check()
{
    if (method.IsNull())
    {
        LogErrorWithContext("Failed to call function because it was null", objectInstanceIDContextForException);
        return false;
    }
    if (method.hasThis && object == nullptr)
    {
        LogErrorWithContext(Format("Failed to call instance function %s because the no object was provided", mono_method_get_name(method.method)),
                            objectInstanceIDContextForException);
        return false;
    }
    if (!method.hasThis && object != nullptr)
    {
        LogErrorWithContext(Format("Failed to call static function %s because an object was provided", mono_method_get_name(method.method)),
                            objectInstanceIDContextForException);
        return false;
    }
    return true;
}

ScriptingInvocation::ScriptingInvocation() {}

ScriptingInvocation::ScriptingInvocation(ScriptingMethodMono invokedMethod) : ScriptingInvocationNoArgs(invokedMethod) {}

// A null target leaves the method at the Null set by the base constructor, so a later Check
// reports a null function instead of asking the runtime for the class of nothing.
ScriptingInvocation::ScriptingInvocation(MonoObject* target, const char* methodName)
{
    object = target;
    if (target != nullptr)
        method = scripting_class_get_method_from_name(mono_object_get_class(target), methodName, -1);
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
{
    method = Scripting::GetMethod(assemblyName, nameSpace, className, methodName);
}

ScriptingInvocation::ScriptingInvocation(MonoClass* klass, const char* methodName)
{
    method = scripting_class_get_method_from_name(klass, methodName, -1);
}

ScriptingInvocation::ScriptingInvocation(MonoMethod* invokedMethod)
{
    method = scripting_produce_method_from_backend(invokedMethod);
}

MonoObject* ScriptingInvocation::Invoke(MonoException** exception)
{
    return InvokeWithArguments(arguments, exception);
}

bool ScriptingInvocation::Check()
{
    // The base test guarantees a non-null method for the name in the message below. An overflowed
    // argument list also ends in that message, since the argument check refuses it.
    if (!ScriptingInvocationNoArgs::Check())
        return false;
    if (!arguments.CheckArgumentsAgainstMethod(method))
    {
        LogErrorWithContext(Format("Failed to call function %s because its arguments do not match its parameters", mono_method_get_name(method.method)),
                            objectInstanceIDContextForException);
        return false;
    }
    return true;
}

template<>
bool ScriptingInvocation::Invoke<bool>(MonoException** exception)
{
    // T cannot be deduced from the argument, so this resolves to the virtual non-template Invoke
    // and not to this specialization again. The slot is read right after, so exception must not be
    // null. A void method gives a null result, which has nothing to unbox and answers false.
    MonoObject* result = Invoke(exception);
    if (*exception != nullptr || result == nullptr)
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(result)) != 0;
}

template<>
int ScriptingInvocation::Invoke<int>(MonoException** exception)
{
    MonoObject* result = Invoke(exception);
    if (*exception != nullptr || result == nullptr)
        return 0;
    return *static_cast<const int32_t*>(mono_object_unbox(result));
}

template<>
MonoObject* ScriptingInvocation::Invoke<MonoObject*>(MonoException** exception)
{
    return Invoke(exception);
}

// ---------------------------------------------------------------------------
// One-call forms

namespace Scripting
{
// The invocation's target stays null and the wrapper travels as argument 0. The local exception is
// not examined because InvokeWithArguments has already logged it.
void CallVoidInstanceMethod(ScriptingMethodMono method, Object& object)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ScriptingWrapperFor(&object));
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
}

void RuntimeObjectInitLogException(MonoObject* object)
{
    mono_runtime_object_init_log_exception(object);
}
}  // namespace Scripting

namespace
{
// Stock 6.8 aborts the process on any runtime call from a thread that is not
// attached, the method lookup included, so attachment is asked before anything.
bool RequireAttachedThread()
{
    if (scripting_thread_current() != nullptr)
        return true;
    LogThreadNotAttached();
    return false;
}

// Shared tail of the static calls. The format must take two strings, method name first and class
// name second. A caller's slot is written only once a method was found, so callers initialise it
// themselves before they test it.
MonoObject* CallFoundStatic(MonoMethod* method, const char* methodName, const char* className, const char* missingFormat,
                            void** arguments, MonoException** exception)
{
    if (method == nullptr)
    {
        ErrorString(Format(missingFormat, methodName, className).c_str());
        return nullptr;
    }
    MonoException* local = nullptr;
    // The runtime catches a managed exception only when it is given a slot, so a local one stands
    // in when the caller passes none. The exception is logged below in either case; a caller that
    // receives it need not log it again.
    MonoException** slot = exception != nullptr ? exception : &local;
    *slot = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, reinterpret_cast<MonoObject**>(slot));
    if (*slot == nullptr)
        return result;
    Scripting::LogException(*slot, 0, std::string());
    return nullptr;
}
}  // namespace

MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments, MonoException** exception)
{
    if (!RequireAttachedThread())
        return nullptr;
    // A parameter count of -1 matches any number of parameters, so a class with overloads of this
    // name gives no control over which one is called. A null class falls through to the not-found
    // message with an empty class name.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    return CallFoundStatic(method, methodName, klass != nullptr ? mono_class_get_name(klass) : "",
                           "Couldn't call method %s in class %s because it wasn't found.", arguments, exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments, MonoException** exception)
{
    if (!RequireAttachedThread())
        return nullptr;
    return CallFoundStatic(FindStaticMonoMethod(className, methodName), methodName, className,
                           "Couldn't call method %s because the class %s or method couldn't be found.", arguments, exception);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName, void** arguments)
{
    if (!RequireAttachedThread())
        return nullptr;
    // The parameters here put the class before the namespace, while the lookup takes the namespace
    // first. All of them are plain strings, so the compiler will not notice a swap.
    return CallFoundStatic(FindStaticMonoMethod(nameSpace, className, methodName), methodName, className,
                           "Couldn't call method %s because the class %s or method couldn't be found.", arguments, nullptr);
}

MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName, void** arguments,
                                 MonoException** exception)
{
    if (!RequireAttachedThread())
        return nullptr;
    return CallFoundStatic(FindStaticMonoMethod(nameSpace, className, methodName), methodName, className,
                           "Couldn't call method %s because the class %s couldn't be found.", arguments, exception);
}

// The object must not be null, as its class is read at once. Mono's method iteration covers only
// methods the class itself declares, so an inherited constructor is not run. A method without a
// signature is logged and passed over, and the search goes on.
void mono_runtime_object_init_exception(MonoObject* object, MonoException** exception)
{
    if (!RequireAttachedThread())
        return;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        MonoMethodSignature* signature = mono_method_signature(method);
        if (signature == nullptr)
        {
            ErrorString(Format("Error looking up signature for method %s.%s", mono_class_get_name(klass), mono_method_get_name(method)).c_str());
            continue;
        }
        // Instance constructors are named ".ctor" and the static one ".cctor", so the name test
        // leaves out the static one. The parameter count then picks the overload that can be
        // invoked with a null argument array.
        if (strcmp(mono_method_get_name(method), ".ctor") != 0 || mono_signature_get_param_count(signature) != 0)
            continue;
        mono_runtime_invoke(method, object, nullptr, reinterpret_cast<MonoObject**>(exception));
        return;
    }
    *exception = nullptr;
}

void mono_runtime_object_init_log_exception(MonoObject* object)
{
    if (object == nullptr)
        return;
    // Must start as null: on an unattached thread the call below returns without writing the slot,
    // and the test after it would read garbage.
    MonoException* exception = nullptr;
    mono_runtime_object_init_exception(object, &exception);
    if (exception != nullptr)
        Scripting::LogException(exception, 0, std::string());
}

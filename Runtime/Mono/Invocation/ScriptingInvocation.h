// Calls from native code into managed code.
//
// No managed exception ever crosses into native code: every call passes an
// exception slot to the runtime, logs what comes back (unless the invocation's
// logging flag is off) and answers null, false or 0.
#pragma once

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Invocation/ScriptingArguments.h"

class Object;

// "Thread is not attached to scripting runtime" as an error (mode 0x40001).
void LogThreadNotAttached();

// The result object (boxed for value types, null for void); the runtime writes
// the exception slot.
MonoObject* scripting_method_invoke(ScriptingMethodMono method, MonoObject* target, ScriptingArguments& arguments,
                                    MonoException** exception);

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs();
    explicit ScriptingInvocationNoArgs(ScriptingMethodMono method);
    virtual ~ScriptingInvocationNoArgs() {}

    virtual MonoObject* Invoke(MonoException** exception);
    // A method, a target exactly for instance methods; each failure is logged
    // as an error carrying the context instance ID.
    virtual bool Check();

    MonoObject* Invoke();
    // Check, then the call; null without a call when the check fails.
    MonoObject* InvokeChecked();
    void SetDefaults();

    ScriptingMethodMono method;
    MonoObject* object;
    // The engine object the call is made for; its log entries carry this ID.
    int objectInstanceIDContextForException;
    MonoClass* classContextForProfiler;
    // Set by callers (script serialization sets it from its command); not read here.
    bool callerFlag;
    bool logException;
    MonoException* lastException;

protected:
    MonoObject* InvokeWithArguments(ScriptingArguments& arguments, MonoException** exception);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation();
    explicit ScriptingInvocation(ScriptingMethodMono method);
    // The method of that name on the target's class (bases searched); the target
    // becomes the invocation's target.
    ScriptingInvocation(MonoObject* target, const char* methodName);
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
    ScriptingInvocation(MonoClass* klass, const char* methodName);
    explicit ScriptingInvocation(MonoMethod* method);

    MonoObject* Invoke(MonoException** exception) override;
    bool Check() override;
    using ScriptingInvocationNoArgs::Invoke;

    // The method must return that type; false or 0 when it throws.
    template<class T>
    T Invoke(MonoException** exception);

    int AdjustArgumentsToMatchMethod() { return arguments.AdjustArgumentsToMatchMethod(method); }

    ScriptingArguments arguments;
};

template<>
bool ScriptingInvocation::Invoke<bool>(MonoException** exception);
template<>
int ScriptingInvocation::Invoke<int>(MonoException** exception);
template<>
MonoObject* ScriptingInvocation::Invoke<MonoObject*>(MonoException** exception);

namespace Scripting
{
// Calls a static method with the engine object's wrapper as its one argument;
// an exception is logged with instance ID 0.
void CallVoidInstanceMethod(ScriptingMethodMono method, Object& object);
// Runs the parameterless constructor and logs an exception; null is ignored.
void RuntimeObjectInitLogException(MonoObject* object);
}  // namespace Scripting

// Static calls with the arguments as the runtime's pointer array. A missing
// method or an unattached thread is logged and answers null; an exception is
// logged (instance ID 0) and answers null.
MonoObject* CallStaticMonoMethod(MonoClass* klass, const char* methodName, void** arguments = nullptr, MonoException** exception = nullptr);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments = nullptr, MonoException** exception = nullptr);
MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName, void** arguments);
MonoObject* CallStaticMonoMethod(const char* className, const char* nameSpace, const char* methodName, void** arguments, MonoException** exception);

// Runs the class's own parameterless constructor when it declares one (the slot
// is cleared when it does not); from an unattached thread it logs instead.
void mono_runtime_object_init_exception(MonoObject* object, MonoException** exception);
void mono_runtime_object_init_log_exception(MonoObject* object);

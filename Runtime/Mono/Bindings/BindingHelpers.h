// What the hand-written natives share: the receiver checks and conversions that
// raise into the calling script. Every raiser here uses the pending style (the
// exception is thrown when the internal call returns), so C++ locals and locks
// of the binding are released normally; the binding returns a neutral value
// right after.
//
// The thread state of a native. Internal calls are registered raw, so a
// native runs in the runtime's running state, as the script that called it:
// a collection started by any other thread waits until the native returns.
// Hence the rule for every native:
//   - Whatever may block or run long (a lock, a semaphore, a wait for another
//     thread such as the loading thread or the render thread, a sleep, a system
//     call, a library's wait, a slow write) runs inside a ScopedBlockingRegion
//     (Runtime/Core/Threads/BlockingRegion.h). The engine's own waits open one
//     themselves: Mutex and AutoLock, PlatformSemaphore, Thread::WaitForExit,
//     Thread::Sleep and the console's writes; so does every runtime function
//     that expects the running state (External/MonoVezod/RunningStateFunctions.txt)
//     switch to it. Any other wait is wrapped by hand.
//   - Inside the region managed objects may still be read and written, and
//     managed code called: under the runtime's hybrid suspension, which the
//     player runs with, the collector stops such a thread from outside and
//     scans its whole stack conservatively, as it does for the main thread's
//     engine code.
// A native that waits in the running state freezes the player at the first
// collection another thread starts while it waits for that thread
// (BlockingRegionTests and the player's collector test show it).
#pragma once

#include <string>

#include "Runtime/Mono/Bindings/BindingTypes.h"

namespace Vezod
{
class GameObject;
class Component;
}  // namespace Vezod
class AsyncOperation;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;

namespace Bindings
{
// A managed object of the given class (AsyncOperation or a class derived from
// it) that takes over the caller's reference to the operation through its
// pointer field; null for a null operation, and when no wrapper can be made the
// reference is released.
MonoObject* WrapAsyncOperation(AsyncOperation* operation, MonoClass* klass);

// System.NullReferenceException with an empty message: a null reference or a
// wrapper whose native object is gone.
void SetPendingNullExceptionObject();

// The receiver's native object, or null after setting the null-object exception.
template<class T>
T* Resolve(const ReadOnlyScriptingObjectOfType<T>& holder)
{
    T* object = holder.GetPtr();
    if (object == nullptr)
        SetPendingNullExceptionObject();
    return object;
}

// The native object of a managed object that owns one through its pointer
// field, or null after raising System.NullReferenceException "GetRef" for a null
// managed object or an empty field.
void SetPendingGetRefException();

template<class T>
T* Resolve(const ScriptingObjectWithIntPtrField<T>& holder)
{
    T* object = holder.GetPtr();
    if (object == nullptr)
        SetPendingGetRefException();
    return object;
}

// A component's game object; a null or destroyed component raises the
// null-object exception, one without a game object "The component is not
// attached to any game object!".
Vezod::GameObject* GameObjectOfComponent(const ReadOnlyScriptingObjectOfType<Vezod::Component>& component);

// The tag number of a tag name; false after raising for a null name ("Tag: tag
// name is null.") or an unknown one ("Tag: %s is not defined.").
bool ExtractTag(ICallString tag, uint32_t& result);

// A managed boolean result.
inline ScriptingBool ToScripting(bool value)
{
    return value ? 1 : 0;
}
}  // namespace Bindings

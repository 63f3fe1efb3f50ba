#include "Runtime/Mono/Bindings/BindingTypes.h"

#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"

namespace Bindings
{
Object* CachedPtrOf(MonoObject* wrapper)
{
    return Scripting::GetCachedPtrFromScriptingWrapper(wrapper);
}

void* IntPtrFieldOf(MonoObject* object)
{
    if (object == nullptr)
        return nullptr;
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + GetScriptingLayout().objectHeaderSize);
}

void SetIntPtrFieldOf(MonoObject* object, void* pointer)
{
    // A native address, not a managed reference: no write barrier.
    if (object != nullptr)
        *reinterpret_cast<void**>(reinterpret_cast<char*>(object) + GetScriptingLayout().objectHeaderSize) = pointer;
}
}  // namespace Bindings

void RaiseInternalCallNotImplemented(const char* name)
{
    Scripting::SetPendingManagedException("System", "NotImplementedException", "%s is not implemented in this player", name);
}

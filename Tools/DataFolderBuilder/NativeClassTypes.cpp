/*
 * Hands out the addresses of static table slots as opaque managed class and type pointers. Each
 * slot holds its own class ID, so a pointer leads back to its class and the engine's own class IDs
 * answer the questions about types.
 */
#include "Tools/DataFolderBuilder/NativeClassTypes.h"

#include "Runtime/Objects/Object.h"

namespace
{
// One handle per engine class ID for classes and for type objects.
struct NativeClassHandle
{
    int classID;
};
const int kHandleCount = 1024;
NativeClassHandle s_Classes[kHandleCount];
NativeClassHandle s_Types[kHandleCount];

MonoClass* ClassHandle(int classID)
{
    if (classID < 0 || classID >= kHandleCount)
        return nullptr;
    // Written on each request, so a slot needs no set-up before its address goes out.
    s_Classes[classID].classID = classID;
    return reinterpret_cast<MonoClass*>(&s_Classes[classID]);
}

int ClassIDOf(const void* handle)
{
    return static_cast<const NativeClassHandle*>(handle)->classID;
}
}  // namespace

MonoObject* NativeClassTypeServices::TypeOf(int classID)
{
    if (classID < 0 || classID >= kHandleCount)
        return nullptr;
    s_Types[classID].classID = classID;
    return reinterpret_cast<MonoObject*>(&s_Types[classID]);
}

MonoClass* NativeClassTypeServices::ClassFromSystemTypeInstance(MonoObject* type)
{
    return type != nullptr ? ClassHandle(ClassIDOf(type)) : nullptr;
}

MonoClass* NativeClassTypeServices::GetWrapperClass(Object& object)
{
    return object.GetClassID() == m_WithoutWrapper ? nullptr : ClassHandle(object.GetClassID());
}

bool NativeClassTypeServices::IsSubclassOf(MonoClass* klass, MonoClass* parent)
{
    // Both handles are read through, so neither may be null.
    return Object::IsDerivedFromClassID(ClassIDOf(klass), ClassIDOf(parent));
}

// The process-wide cache that resolves a clip's GenericBinding on a concrete
// Transform into a BoundCurve: a float or bool field of a native component
// (found through its type tree), a field of a script instance (floats, bools
// and object references), the game object's active flag, or a target of a
// custom binding that another module registered for a class.
//
// Field layouts are computed once per native class and once per script class
// and kept sorted by the CRC-32 of the field's property path, so that binding
// one value is a binary search. Script layouts are dropped when the scripting
// domain reloads (managed layouts may change). Main thread only, no lock.
//
// A field of a script instance is bound as an offset into the managed
// instance (targetPtr holds the offset, targetObject the script component):
// the writers resolve the instance at each write, so a moving collector or a
// recreated instance never leaves a stale address behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/GenericBinding.h"

class Transform;
class MonoScript;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
namespace Vezod
{
class Component;
}

namespace VezodEngine
{
namespace Animation
{
// Custom types that the cache holds slots for (type 8 is the muscle type,
// which no binding serves).
constexpr int kMaxCustomBindingType = 25;
// Class IDs of the classes whose layouts the cache keeps.
constexpr int kMaxBindingClassID = 321;

struct CachedBinding
{
    uint32_t attributeHash;
    int offset;
    int bindType;   // kBindFloat, kBindFloatToBool or kBindScriptObjectReference
    int classID;    // the referenced engine class of an object reference; else -1
};
inline bool operator<(const CachedBinding& lhs, const CachedBinding& rhs)
{
    return lhs.attributeHash < rhs.attributeHash;
}

// One block: the header followed by the sorted entries.
struct CachedComponentBindings
{
    MonoClass* scriptClass;   // null for a native class
    int classID;
    int count;
    CachedBinding* bindings;
};

class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();

    // Float and bool values (and the active flag): a type id (kBindBoolValue,
    // kBindFloatValue, a custom binding's own id) or kBindFailed.
    int BindGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    // Object-reference values: the referenced class ID, a custom binding's id,
    // or kBindFailed.
    int BindPPtrGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound);

    int BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    int BindGenericComponent(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    // A failed custom bind leaves the output as it was.
    int BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& bound);

    // Installs binding for curves of customType on objects of classID (or
    // derived). A type past the slots is a programming error.
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int customType) const;
    // Registrations go with the module interface they came through: the
    // registrants free their bindings at their own clean-up.
    void ClearCustomBindings();

    // Tools: a binding from a path and attribute name.
    void CreateGenericBinding(const std::string& path, int classID, const PPtr<Object>& script, const std::string& attribute, bool isPPtr,
                              GenericBinding& out) const;

    // Managed layouts may change when the scripts reload: script entries go.
    void DidReloadDomain();
    size_t GetScriptClassEntryCount() const { return m_ScriptBindings.size(); }
    // A native class's sorted entries once something of the class was bound; else null.
    const CachedComponentBindings* GetClassBindings(int classID) const
    {
        return classID >= 0 && classID < kMaxBindingClassID ? m_ClassBindings[classID] : nullptr;
    }

private:
    const CachedComponentBindings* GetNativeBindings(int classID, Object& component);
    const CachedComponentBindings* GetScriptBindings(MonoClass* klass, MonoObject* instance, Object& component);
    static int Resolve(const CachedComponentBindings& cache, const GenericBinding& binding, Object& component, void* base, BoundCurve& bound);

    struct Registration
    {
        int classID;
        int customType;
    };
    std::vector<Registration> m_Registrations;
    IAnimationBinding* m_CustomBindings[kMaxCustomBindingType] = {};
    CachedComponentBindings* m_ClassBindings[kMaxBindingClassID] = {};
    std::vector<CachedComponentBindings*> m_ScriptBindings;
    uint32_t m_IsActiveHash;
};

// Null outside InitializeGenericAnimationBindingCache and its cleanup; a tool
// or test that did not run the start-up gets one made on first use.
GenericAnimationBindingCache& GetGenericAnimationBindingCache();
void InitializeGenericAnimationBindingCache();
void CleanupGenericAnimationBindingCache();

// CRC-32 of a text, and of a property path's names joined by '.'.
uint32_t ComputeBindingHash(const char* text);

// A Transform binding: path hashed, attribute the kind (1 position,
// 2 rotation, 3 scale).
void CreateTransformBinding(const std::string& path, int kind, GenericBinding& out);

// Single values of a bound curve. Set reports whether the stored value
// changed (custom targets, the active flag: never).
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value);
float GetBoundCurveFloatValue(const BoundCurve& bound);
bool SetBoundCurveIntValue(const BoundCurve& bound, int instanceID);
int GetBoundCurveIntValue(const BoundCurve& bound);
// The awake an Animator's write ends with on a changed component.
void BoundCurveValueAwakeGeneric(Object& target);
}  // namespace Animation
}  // namespace VezodEngine

/*
 * Turns animation bindings, which name a target by hashes and a class ID, into bound curves that
 * can be read and written directly. For a component class or script class, the type tree is walked
 * once into a table of attribute hashes and field offsets, sorted for binary search and kept in
 * one shared cache. Binding goes to a custom handler, a script table or a native table, depending
 * on the binding. The free functions at the end then move values through the bound curve, and they
 * find a script's instance anew on each access. Script tables are dropped when the script domain
 * reloads.
 */
#include "Runtime/Animator/GenericAnimationBindingCache.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>

#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

#include "Runtime/AnimationRuntime/Clips/MuscleClipTables.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectFind.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transform.h"

namespace VezodEngine
{
namespace Animation
{
namespace
{
// Marks a type-tree offset as counted from the managed instance and not from the native object. It
// has to be masked off before the number is used: 0x80000018 stands for byte 24 of the instance.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;
// Type-tree meta flags: an integer field read as a bool, a field kept out of
// animation.
constexpr uint32_t kTreatIntegerValueAsBoolean = 1u << 8;
// This flag is tested before the type, so even a float field that carries it gets no binding.
constexpr uint32_t kDontAnimate = 1u << 23;
// The awake a written component gets: its animation-applied slot runs.
constexpr AwakeFromLoadMode kAnimationAwakeFromLoad = static_cast<AwakeFromLoadMode>(16);

GenericAnimationBindingCache* s_Cache = nullptr;

// The terminator is not fed, so feeding "a", "." and "b" in turn gives the same hash as feeding
// "a.b" at once. The recursive walk depends on this to match hashes made from a whole attribute
// string.
uint32_t Feed(uint32_t crc, const char* text)
{
    return CRCFeed(crc, text, std::strlen(text));
}

int GetTypeTreeBindType(const TypeTreeIterator& node)
{
    const uint32_t meta = node.GetNode()->m_MetaFlag;
    if ((meta & kDontAnimate) != 0)
        return kBindTypeUnbound;
    const char* type = node.Type();
    if (type == nullptr)
        return kBindTypeUnbound;
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBindFloatToBool;
    // A plain UInt8 is a number, and the bool writer would reduce it to 0 or 1; only the meta flag
    // makes it a bool here.
    if (std::strcmp(type, "UInt8") == 0 && (meta & kTreatIntegerValueAsBoolean) != 0)
        return kBindFloatToBool;
    return kBindTypeUnbound;
}

// The engine class a managed field's type stands for, or 0 when it stands for
// none that an object-reference curve can drive.
int ReferencedClassID(MonoClass* scriptClass, const char* fieldName, int* offset)
{
    // Mono searches the parent classes too, so a field inherited by the script is found as well.
    MonoClassField* field = mono_class_get_field_from_name(scriptClass, fieldName);
    if (field == nullptr)
        return 0;
    MonoType* type = mono_field_get_type(field);
    // Strings, arrays, generic instances and value types carry other Mono type codes and drop out
    // here.
    if (type == nullptr || mono_type_get_type(type) != MONO_TYPE_CLASS)
        return 0;
    MonoClass* fieldClass = mono_class_from_mono_type(type);
    const int classID = fieldClass != nullptr ? Scripting::GetClassIDFromScriptingClass(fieldClass) : -1;
    // Object itself (0) and script classes (114) are no single engine type.
    if (classID == 0 || classID == kMonoBehaviourClassID || classID == -1)
        return 0;
    *offset = static_cast<int>(mono_field_get_offset(field));
    // The offset is written only on this path, and Mono counts it from the start of the object,
    // header included, so it can be added straight to the instance pointer.
    return classID;
}

// Visits a node and its children depth first, carrying the running CRC of the path. A field "a"
// with a child "b" produces entries for "a" and "a.b", as far as each has a bindable type. A null
// script class selects native fields, a non-null one selects managed fields.
void GenerateBindingRecurse(const TypeTreeIterator& node, MonoClass* scriptClass, bool topLevel, uint32_t parentRegister,
                            std::vector<CachedBinding>& out)
{
    uint32_t reg = parentRegister;
    // The untouched start value means nothing has been fed yet, so a top-level name gets no
    // leading dot.
    if (reg != CRCBegin())
        reg = Feed(reg, ".");
    const char* name = node.Name();
    reg = Feed(reg, name != nullptr ? name : "");
    // The finished hash serves this node alone; the children continue from the unfinished
    // register.
    const uint32_t hash = CRCDone(reg);
    const uint32_t offset = node.ByteOffset();
    // The "no offset" marker is ruled out first, so it cannot be mistaken for a managed offset.
    const bool managed = offset != TypeTreeNode::kNoByteOffset && (offset & kManagedOffsetBit) != 0;
    if (scriptClass == nullptr)
    {
        if (offset != TypeTreeNode::kNoByteOffset && !managed)
        {
            const int bindType = GetTypeTreeBindType(node);
            if (bindType != kBindTypeUnbound)
                out.push_back({hash, static_cast<int>(offset), bindType, -1});
        }
    }
    else
    {
        const int bindType = managed ? GetTypeTreeBindType(node) : kBindTypeUnbound;
        // The managed bit is stripped here, so tables hold plain byte offsets whichever kind of
        // field they describe.
        if (bindType != kBindTypeUnbound)
            out.push_back({hash, static_cast<int>(offset & ~kManagedOffsetBit), bindType, -1});
        else if (topLevel && name != nullptr)
        {
            // Object references are looked up by name in the script's own class. That works for
            // top-level fields only: a nested name belongs to another class and could hit an
            // unrelated field.
            int fieldOffset = 0;
            const int classID = ReferencedClassID(scriptClass, name, &fieldOffset);
            if (classID != 0)
                out.push_back({hash, fieldOffset, kBindScriptObjectReference, classID});
        }
    }
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        GenerateBindingRecurse(child, scriptClass, false, reg, out);
}

CachedComponentBindings* GenerateComponentBinding(int classID, MonoClass* scriptClass, Object& component)
{
    TypeTree tree;
    GenerateTypeTree(component, tree);
    std::vector<CachedBinding> entries;
    // The walk starts at the root's children, which keeps the root's own name out of the hashed
    // paths.
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        GenerateBindingRecurse(field, scriptClass, true, CRCBegin(), entries);
    // Resolve searches with lower_bound, which needs this order.
    std::sort(entries.begin(), entries.end());

    // Header and entries share one block, with the header size rounded up to a multiple of 16 so
    // the entries start aligned: 40 bytes become 48, while 48 stay 48.
    const size_t header = (sizeof(CachedComponentBindings) + 15) & ~size_t(15);
    void* block = VEZOD_MALLOC_ALIGNED(kMemAnimation, header + entries.size() * sizeof(CachedBinding), 16);
    CachedComponentBindings* result = new (block) CachedComponentBindings();
    result->scriptClass = scriptClass;
    result->classID = classID;
    result->count = static_cast<int>(entries.size());
    result->bindings = reinterpret_cast<CachedBinding*>(static_cast<char*>(block) + header);
    if (!entries.empty())
        std::memcpy(result->bindings, entries.data(), entries.size() * sizeof(CachedBinding));
    return result;
}

void FreeComponentBinding(CachedComponentBindings* bindings)
{
    // The entries lie in the same block as the header, so this one call releases both.
    if (bindings != nullptr)
        VEZOD_FREE(kMemAnimation, bindings);
}

Vezod::Component* FindComponentOfClass(Transform& transform, int classID)
{
    Vezod::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // The transform is already in hand, so it is returned without a component query.
    if (classID == kTransformClassID)
        return &transform;
    return gameObject->QueryComponentImplementation(classID);
}

// The script component of the binding's script, or null (no script, or the
// reference is not a MonoScript).
MonoBehaviour* FindScriptComponent(const GenericBinding& binding, Transform& transform)
{
    Object* script = binding.script;
    if (script == nullptr || !script->IsDerivedFrom(kMonoScriptClassID))
        return nullptr;
    Vezod::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<MonoBehaviour*>(GetComponentWithScript(*gameObject, kMonoBehaviourClassID, script));
}

void Unbind(BoundCurve& bound)
{
    // All four fields are reset together, so no stale pointer or handler outlives a failed bind.
    bound.targetPtr = nullptr;
    bound.targetType = kBindTypeUnbound;
    bound.customBinding = nullptr;
    bound.targetObject = nullptr;
}

void InitializeCacheCallback(void*)
{
    InitializeGenericAnimationBindingCache();
}

void CleanupCacheCallback(void*)
{
    CleanupGenericAnimationBindingCache();
}

void DidReloadDomainCallback()
{
    // A reload may be reported while no cache exists; there is nothing to drop then.
    if (s_Cache != nullptr)
        s_Cache->DidReloadDomain();
}

RegisterRuntimeInitializeAndCleanup s_CacheInitialization(&InitializeCacheCallback, &CleanupCacheCallback, 0);

// A script's type tree records where each managed field lies only when it is
// told which instance the fields are read from: without this, no float or
// bool field of a script has an offset, and neither this cache nor the legacy
// binder could bind one.
class ScriptInstancesForTypeTree : public ITypeTreeScriptingInstances
{
public:
    void GetScriptingInstance(Object& behaviour, void*& instanceBase, size_t& instanceSize) override
    {
        MonoObject* instance = static_cast<MonoBehaviour&>(behaviour).GetInstance();
        instanceBase = instance;
        // A behaviour without an instance reports a null base and size 0.
        instanceSize = instance != nullptr ? mono_class_instance_size(mono_object_get_class(instance)) : 0;
    }
};
ScriptInstancesForTypeTree s_ScriptInstancesForTypeTree;

// A managed instance's field, or null when the script has no instance now.
void* ScriptFieldAddress(const BoundCurve& bound)
{
    MonoObject* instance = bound.targetObject != nullptr ? static_cast<MonoBehaviour*>(bound.targetObject)->GetInstance() : nullptr;
    if (instance == nullptr)
        return nullptr;
    // For a script target, targetPtr holds a byte offset and no address. The sum is made at each
    // access, so a replaced instance is picked up.
    return reinterpret_cast<char*>(instance) + reinterpret_cast<uintptr_t>(bound.targetPtr);
}

bool IsScriptTarget(const BoundCurve& bound)
{
    return bound.targetObject != nullptr && bound.targetObject->GetClassID() == kMonoBehaviourClassID;
}

void* FieldAddress(const BoundCurve& bound)
{
    // Readers and writers of plain fields go through here because targetPtr has two meanings: an
    // offset for scripts, a real address for native components. The result can be null and is
    // checked by each caller.
    return IsScriptTarget(bound) ? ScriptFieldAddress(bound) : bound.targetPtr;
}

bool IsBoolTrue(float value)
{
    // Values from -0.001 to 0.001 count as false, so rounding noise around zero does not switch a
    // flag on; 0.5 and -1 are true. NaN fails both comparisons and is false.
    return value > 0.001f || value < -0.001f;
}
}  // namespace

uint32_t ComputeBindingHash(const char* text)
{
    return CRCDone(Feed(CRCBegin(), text));
}

GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_IsActiveHash(ComputeBindingHash("m_IsActive"))
{
}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    // Native tables live as long as the cache, while script tables also go at each domain reload.
    for (CachedComponentBindings*& entry : m_ClassBindings)
    {
        FreeComponentBinding(entry);
        entry = nullptr;
    }
    DidReloadDomain();
}

void GenericAnimationBindingCache::DidReloadDomain()
{
    // Script tables are keyed by MonoClass pointers, which do not outlive their domain. Native
    // tables hold no such pointer and stay.
    for (CachedComponentBindings* entry : m_ScriptBindings)
        FreeComponentBinding(entry);
    m_ScriptBindings.clear();
}

void GenericAnimationBindingCache::RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding)
{
    assert(customType >= 0 && customType < kMaxCustomBindingType && "custom binding type past the cache's slots");
    if (customType < 0 || customType >= kMaxCustomBindingType)
        return;
    // Registrations keep their order, which decides who is asked first in CreateGenericBinding.
    // The slot holds one handler per custom type, so a later registration for the same type
    // replaces the earlier handler.
    m_Registrations.push_back({classID, customType});
    m_CustomBindings[customType] = binding;
}

void GenericAnimationBindingCache::ClearCustomBindings()
{
    m_Registrations.clear();
    // The handlers are only forgotten, not deleted: the cache does not own them.
    for (IAnimationBinding*& binding : m_CustomBindings)
        binding = nullptr;
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int customType) const
{
    return customType >= 0 && customType < kMaxCustomBindingType ? m_CustomBindings[customType] : nullptr;
}

const CachedComponentBindings* GenericAnimationBindingCache::GetNativeBindings(int classID, Object& component)
{
    // The class ID indexes a fixed array, so an ID outside it gets no table and the bind fails.
    if (classID < 0 || classID >= kMaxBindingClassID)
        return nullptr;
    // The first component of a class serves as the sample for the whole class; later components
    // reuse its offsets.
    if (m_ClassBindings[classID] == nullptr)
        m_ClassBindings[classID] = GenerateComponentBinding(classID, nullptr, component);
    return m_ClassBindings[classID];
}

const CachedComponentBindings* GenericAnimationBindingCache::GetScriptBindings(MonoClass* klass, MonoObject* instance, Object& component)
{
    (void)instance;
    // A linear search by class pointer; a class not met since the last reload gets its table
    // below, built from this component.
    for (CachedComponentBindings* entry : m_ScriptBindings)
        if (entry->scriptClass == klass)
            return entry;
    CachedComponentBindings* made = GenerateComponentBinding(kMonoBehaviourClassID, klass, component);
    m_ScriptBindings.push_back(made);
    return made;
}

int GenericAnimationBindingCache::Resolve(const CachedComponentBindings& cache, const GenericBinding& binding, Object& component, void* base,
                                          BoundCurve& bound)
{
    // Only the hash matters in this key; the other fields are fillers.
    const CachedBinding key{binding.attribute, 0, 0, -1};
    const CachedBinding* begin = cache.bindings;
    const CachedBinding* end = begin + cache.count;
    const CachedBinding* found = std::lower_bound(begin, end, key);
    // lower_bound gives the first entry not below the key, which may be a different hash, so
    // equality is checked as well. An empty table ends here too.
    if (found == end || found->attributeHash != binding.attribute)
    {
        Unbind(bound);
        return kBindFailed;
    }
    bound.customBinding = nullptr;
    bound.targetObject = &component;
    // With a component as base this is a real address; with a null base it is the bare offset.
    bound.targetPtr = static_cast<char*>(base) + found->offset;
    bound.targetType = found->bindType;
    if (binding.isPPtrCurve == 0 && found->bindType == kBindFloatToBool)
        return kBindBoolValue;
    if (binding.isPPtrCurve == 0 && found->bindType == kBindFloat)
        return kBindFloatValue;
    // The success value depends on the field: a marker for float or bool, but the class ID of the
    // referenced type for an object reference.
    if (binding.isPPtrCurve != 0 && found->bindType == kBindScriptObjectReference)
        return found->classID;
    // The field exists but its kind does not fit the curve, such as an object curve on a float, so
    // the values filled in above are taken back.
    Unbind(bound);
    return kBindFailed;
}

int GenericAnimationBindingCache::BindGenericComponent(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    Vezod::Component* component = FindComponentOfClass(transform, binding.classID);
    const CachedComponentBindings* cache = component != nullptr ? GetNativeBindings(binding.classID, *component) : nullptr;
    if (cache == nullptr)
    {
        Unbind(bound);
        return kBindFailed;
    }
    return Resolve(*cache, binding, *component, component, bound);
}

int GenericAnimationBindingCache::BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    MonoBehaviour* behaviour = FindScriptComponent(binding, transform);
    MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    MonoClass* klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    // The offset table is built from a live instance, so a script without one cannot be bound.
    if (instance == nullptr || klass == nullptr)
    {
        Unbind(bound);
        return kBindFailed;
    }
    const CachedComponentBindings* cache = GetScriptBindings(klass, instance, *behaviour);
    // The offset alone is kept: the writers add the instance they find then.
    return Resolve(*cache, binding, *behaviour, nullptr, bound);
}

int GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    Object* component = nullptr;
    if (binding.classID == kMonoBehaviourClassID)
        component = FindScriptComponent(binding, transform);
    else
        component = FindComponentOfClass(transform, binding.classID);
    IAnimationBinding* custom = GetCustomBinding(binding.customType);
    if (custom == nullptr || component == nullptr)
        return kBindFailed;
    // The handler works on a copy, and the caller's curve is replaced only on success. Unlike the
    // script and native paths, a failure here leaves that curve as it was.
    BoundCurve candidate;
    // Set before the handler runs, so BindValue receives a complete curve and may still change it.
    candidate.targetType = binding.customType;
    candidate.customBinding = custom;
    candidate.targetObject = component;
    const int result = custom->BindValue(*component, binding, candidate);
    if (result == kBindFailed)
        return kBindFailed;
    bound = candidate;
    return result;
}

int GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    // The custom type is tested first because it overrides the class: a script or Animator binding
    // with a custom type goes to its handler.
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    if (binding.classID == kMonoBehaviourClassID)
        return BindScript(binding, transform, bound);
    // Animator floats are controller parameters: the runtime takes them.
    if (binding.classID == kAnimatorClassID)
        return kBindFloatValue;
    if (binding.classID == kGameObjectClassID)
    {
        // The animated root's own active flag is never bound: deactivating
        // it would stop the animation that is to switch it back on.
        if (binding.attribute != m_IsActiveHash || binding.path == 0 || transform.GetGameObjectPtr() == nullptr)
            return kBindFailed;
        bound.targetPtr = nullptr;
        bound.targetType = kBindGameObjectActive;
        bound.customBinding = nullptr;
        bound.targetObject = transform.GetGameObjectPtr();
        return kBindBoolValue;
    }
    return BindGenericComponent(binding, transform, bound);
}

int GenericAnimationBindingCache::BindPPtrGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    if (binding.classID == kMonoBehaviourClassID)
        return BindScript(binding, transform, bound);
    // Object curves on native components work only through a custom handler; no native table holds
    // object references.
    return kBindFailed;
}

void GenericAnimationBindingCache::CreateGenericBinding(const std::string& path, int classID, const PPtr<Object>& script,
                                                        const std::string& attribute, bool isPPtr, GenericBinding& out) const
{
    out = GenericBinding();
    out.path = ComputeBindingHash(path.c_str());
    out.attribute = ComputeBindingHash(attribute.c_str());
    out.classID = static_cast<uint16_t>(classID);
    out.script = script;
    out.isPPtrCurve = isPPtr ? 1 : 0;
    if (classID == kAnimatorClassID && !isPPtr)
    {
        // A known muscle name trades its hash for the muscle index, and the custom type tells
        // readers which of the two the attribute holds. An unknown name keeps its hash and is
        // later taken as a controller parameter.
        const int muscle = kinetra::animation::FindMuscleIndex(out.attribute);
        if (muscle != -1)
        {
            out.attribute = static_cast<uint32_t>(muscle);
            out.customType = kBindMuscle;
        }
        return;
    }
    for (const Registration& registration : m_Registrations)
    {
        // A handler registered for a base class also serves classes derived from it.
        if (classID != registration.classID && !Object::IsDerivedFromClassID(classID, registration.classID))
            continue;
        IAnimationBinding* custom = m_CustomBindings[registration.customType];
        // The first handler that accepts the attribute wins, and it may rewrite the binding it is
        // given. If none accepts, the binding keeps the plain attribute hash.
        if (custom != nullptr && custom->GenerateBinding(attribute, isPPtr, out))
        {
            out.customType = static_cast<uint8_t>(registration.customType);
            return;
        }
    }
}

GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    // Created on first use, so a caller that comes before the registered startup step still gets a
    // cache.
    if (s_Cache == nullptr)
        InitializeGenericAnimationBindingCache();
    return *s_Cache;
}

void InitializeGenericAnimationBindingCache()
{
    // Makes a second call harmless, whether startup or the getter came first; the reload callback
    // is registered once.
    if (s_Cache != nullptr)
        return;
    void* block = VEZOD_MALLOC_ALIGNED(kMemAnimation, sizeof(GenericAnimationBindingCache), 16);
    s_Cache = new (block) GenericAnimationBindingCache();
    GlobalCallbacks::Get().scriptDomainReloaded.Register(&DidReloadDomainCallback);
    SetTypeTreeScriptingInstances(&s_ScriptInstancesForTypeTree);
}

void CleanupGenericAnimationBindingCache()
{
    if (s_Cache == nullptr)
        return;
    // The callback and the instance provider are detached before the cache is destroyed, so
    // neither is still registered during teardown.
    GlobalCallbacks::Get().scriptDomainReloaded.Unregister(&DidReloadDomainCallback);
    SetTypeTreeScriptingInstances(nullptr);
    // The cache was built by placement new in a raw block, so the destructor is called by hand
    // before the block is freed.
    s_Cache->~GenericAnimationBindingCache();
    VEZOD_FREE(kMemAnimation, s_Cache);
    s_Cache = nullptr;
}

void CreateTransformBinding(const std::string& path, int kind, GenericBinding& out)
{
    out = GenericBinding();
    out.path = ComputeBindingHash(path.c_str());
    // The attribute carries the kind number itself and not a hash, unlike bindings made from an
    // attribute name.
    out.attribute = static_cast<uint32_t>(kind);
    out.classID = kTransformClassID;
}

// The result is true only when a float or bool field was written in place and its stored value
// differs. Active flags and custom handlers apply the value themselves and report false.
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.targetType)
    {
        case kBindTypeUnbound:
            return false;
        case kBindGameObjectActive:
            static_cast<Vezod::GameObject*>(bound.targetObject)->SetSelfActive(IsBoolTrue(value));
            return false;
        case kBindFloatToBool:
        {
            uint8_t* address = static_cast<uint8_t*>(FieldAddress(bound));
            if (address == nullptr)
                return false;
            const uint8_t stored = IsBoolTrue(value) ? 1 : 0;
            // Raw bytes are compared: a stored 2 written as true becomes 1 and counts as changed.
            const bool changed = *address != stored;
            *address = stored;
            return changed;
        }
        case kBindFloat:
        {
            float* address = static_cast<float*>(FieldAddress(bound));
            if (address == nullptr)
                return false;
            // NaN differs from everything, itself included: it counts as a change.
            const bool changed = !(*address == value);
            *address = value;
            return changed;
        }
        default:
            // Custom types land here, and so does an object reference bound to a script field;
            // that one has no handler, so a float is ignored.
            if (bound.customBinding != nullptr)
                bound.customBinding->SetFloatValue(bound, value);
            return false;
    }
}

float GetBoundCurveFloatValue(const BoundCurve& bound)
{
    switch (bound.targetType)
    {
        case kBindTypeUnbound:
            return 0.0f;
        case kBindGameObjectActive:
            return static_cast<Vezod::GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        case kBindFloatToBool:
        {
            const uint8_t* address = static_cast<const uint8_t*>(FieldAddress(bound));
            // Any nonzero byte reads back as 1, so bools come out as exactly 0 or 1.
            return address != nullptr && *address != 0 ? 1.0f : 0.0f;
        }
        case kBindFloat:
        {
            const float* address = static_cast<const float*>(FieldAddress(bound));
            return address != nullptr ? *address : 0.0f;
        }
        default:
            return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

bool SetBoundCurveIntValue(const BoundCurve& bound, int instanceID)
{
    if (bound.targetType == kBindTypeUnbound)
        return false;
    // Anything but a script field belongs to a custom handler, which gets the instance ID
    // unresolved.
    if (bound.targetType != kBindScriptObjectReference)
    {
        if (bound.customBinding != nullptr)
            bound.customBinding->SetPPtrValue(bound, instanceID);
        return false;
    }
    MonoObject* instance = bound.targetObject != nullptr ? static_cast<MonoBehaviour*>(bound.targetObject)->GetInstance() : nullptr;
    if (instance == nullptr)
        return false;
    MonoObject** field = reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(instance) + reinterpret_cast<uintptr_t>(bound.targetPtr));
    // ID 0 and an ID that finds no object both lead to a null reference being stored in the field.
    Object* object = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    MonoObject* wrapper = nullptr;
    // A script object is represented by its own managed instance; other engine objects use their
    // wrapper.
    if (object != nullptr)
        wrapper = object->GetClassID() == kMonoBehaviourClassID ? static_cast<MonoBehaviour*>(object)->GetInstance() : Scripting::ScriptingWrapperFor(object);
    // Compared before the store, since afterwards the old reference is gone.
    const bool changed = *field != wrapper;
    // The collector must see the new reference from the instance.
    mono_gc_wbarrier_set_field(instance, field, wrapper);
    return changed;
}

int GetBoundCurveIntValue(const BoundCurve& bound)
{
    if (bound.targetType == kBindTypeUnbound)
        return 0;
    if (bound.targetType != kBindScriptObjectReference)
        return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : 0;
    MonoObject* instance = bound.targetObject != nullptr ? static_cast<MonoBehaviour*>(bound.targetObject)->GetInstance() : nullptr;
    // Without an instance the answer is 0, the same value that stands for no object when writing.
    if (instance == nullptr)
        return 0;
    MonoObject* wrapper = *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(instance) + reinterpret_cast<uintptr_t>(bound.targetPtr));
    return Scripting::GetInstanceIDFromScriptingWrapper(wrapper);
}

void BoundCurveValueAwakeGeneric(Object& target)
{
    // The value setters do not call this themselves, so a caller can write several curves of one
    // component and awake it once afterwards.
    target.AwakeFromLoad(kAnimationAwakeFromLoad);
}
}  // namespace Animation
}  // namespace VezodEngine

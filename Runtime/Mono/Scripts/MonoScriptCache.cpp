/*
 * Turns a managed script class into a shared record that tells the engine which of its methods to
 * call for which event. A lookup by class identifier either finds the existing record or
 * classifies the class, collects its methods from the most derived class down, checks their
 * signatures slot by slot and adds direct call entries. Fixed event slots come first in the table
 * and the message handler's messages follow, so a caller needs only an index. Records are counted,
 * with one share belonging to the scripting manager's registry, and counting, look-up and building
 * all run under the registry's mutex. The last part lets animation curves drive a script
 * component's enabled flag.
 */
#include "Runtime/Mono/Scripts/MonoScriptCache.h"

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Modules/AnimationBindingInterface.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/ScriptFieldTransfer.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"

// Indexed by slot number, so the order must match the kSlot constants. "Start" and "Main" stand
// here twice because each has two slots: one that may hold a coroutine and one that takes only a
// plain method. A gap would leave a null name, which the look-up in BuildMethodTable would pass to
// strcmp.
const char* const kMethodNames[kMessageSlotBase] = {
    "Update",        "LateUpdate",   "FixedUpdate",        "Awake",                  "Start",
    "Main",          "OnRenderObject", "OnEnable",         "OnDisable",              "OnDisableINTERNAL",
    "Start",         "Main",         "OnRenderImage",      "OnDrawGizmos",           "OnGUI",
    "OnValidate",    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties", "OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
    "OnStateIK",     "OnStateMachineEnter", "OnStateMachineExit",
};

// The listener is optional: while none is set, ReportRPCMethods returns at once.
VEZOD_INTERFACE_SLOT(IScriptRPCNameListener, s_RPCListener, GetIScriptRPCNameListener, SetIScriptRPCNameListener);

namespace
{
// Atomic because GetLiveCount reads it without taking the registry's mutex.
std::atomic<int> s_LiveCaches(0);

// Build-time errors: logged once per class, as errors belonging to the context
// object, grouped under the scripting manager so a reload can remove them.
constexpr int kScriptErrorMode = 2052;

void LogScriptError(const std::string& message, Object* context)
{
    // Both IDs fall back to 0, so an error can be logged without a context object or before a
    // scripting manager exists.
    ScriptingManager* manager = GetScriptingManagerPtr();
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kScriptErrorMode, context != nullptr ? context->GetInstanceID() : 0,
                      manager != nullptr ? manager->GetInstanceID() : 0);
}

const char* ClassNameOrEmpty(MonoClass* klass)
{
    // Guards both the class and its name, since the result is appended to std::string and
    // formatted with %s, neither of which may receive null. Expected classes in particular can be
    // null when a common class is not known.
    const char* name = klass != nullptr ? scripting_class_get_name(klass) : nullptr;
    return name != nullptr ? name : "";
}

MonoClass* ReturnClass(ScriptingMethodMono method)
{
    // Null means the return type could not be had; CheckDefaultSlot then does not take the method
    // for a coroutine.
    MonoType* type = scripting_method_get_returntype(method);
    return type != nullptr ? scripting_class_from_type(type) : nullptr;
}

bool ReturnsVoid(ScriptingMethodMono method)
{
    MonoType* type = scripting_method_get_returntype(method);
    // An unknown return type counts as not void, so MakeThunks gives such a method no direct
    // entry.
    return type != nullptr && scripting_type_get_type(type) == MONO_TYPE_VOID;
}

MonoClass* ParameterClass(ScriptingMethodMono method, int index)
{
    MonoType* type = scripting_method_get_nth_argumenttype(method, index);
    if (type == nullptr)
        return nullptr;
    // An array parameter is its array class (float[] against Single[]), not
    // the class of its elements.
    int kind = scripting_type_get_type(type);
    if (kind == MONO_TYPE_SZARRAY || kind == MONO_TYPE_ARRAY)
        return scripting_class_from_type(type);
    return scripting_type_get_class_or_element_class(type);
}

struct MethodNameLess
{
    // Compares the text, not the addresses: the map is filled with names from the scripting
    // runtime and searched with literals and message names. The map stores the bare pointers, so
    // the names must outlive it.
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
typedef std::map<const char*, ScriptingMethodMono, MethodNameLess> MethodMap;

// The class's own methods, then each base's, up to and including the engine's
// Object: the most derived class comes first.
void CollectMethods(MonoClass* klass, MonoClass* stop, std::vector<ScriptingMethodMono>& methods)
{
    // The stop class is tested after its methods are added, which makes it inclusive. If it is
    // null or not among the bases, the walk ends at the root class instead.
    for (MonoClass* current = klass; current != nullptr; current = scripting_class_get_parent(current))
    {
        scripting_class_get_methods(current, methods);
        if (current == stop)
            break;
    }
}

bool CheckMethodParameters(ScriptingMethodMono method, MonoClass* klass, MonoClass* const* expected, int count, Object* context,
                           MonoClass* systemObject)
{
    const char* methodName = scripting_method_get_name(method);
    // The count is checked first, so the loop below reads only parameters that exist. The caller's
    // expected array must hold at least count entries; extra ones are ignored, which lets one
    // array serve a long and a short signature.
    if (scripting_method_get_argument_count(method) != count)
    {
        std::string prefix = Format("Script error (%s): %s.\n", ClassNameOrEmpty(klass), methodName);
        LogScriptError(Format("%sThe function must have exactly %i parameters.\n%s", prefix.c_str(), count, "The function will be ignored."),
                       context);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        MonoClass* parameter = ParameterClass(method, i);
        // The test runs from the expected class to the declared one: a parameter may be the
        // expected class or a base of it, because the value passed still fits. For OnRenderImage a
        // parameter typed as a base of the render texture class passes, while a class derived from
        // it is refused. When the expected class is null, only System.Object is accepted.
        bool accepted = parameter != nullptr &&
                        (parameter == systemObject || (expected[i] != nullptr && scripting_class_is_subclass_of(expected[i], parameter)));
        if (accepted)
            continue;
        std::string message = Format("Script error(%s): %s.\n", ClassNameOrEmpty(klass), methodName);
        message += "The function parameters have to be of type: ";
        // Lists the whole expected signature, not just the parameter that failed: two entries A
        // and B give "A and B.".
        for (int k = 0; k < count; ++k)
        {
            message += ClassNameOrEmpty(expected[k]);
            message += k + 1 < count ? " and " : ".";
        }
        message += "\nThe function will be ignored.";
        LogScriptError(message, context);
        return false;
    }
    return true;
}

// The default rule of the event slots: no parameters and, except where a
// coroutine is allowed, no coroutine.
ScriptingMethodMono CheckDefaultSlot(int slot, ScriptingMethodMono method, MonoClass* klass, MonoClass* iEnumerator, Object* context)
{
    if (scripting_method_get_argument_count(method) > 0)
    {
        LogScriptError(std::string("Script error (") + ClassNameOrEmpty(klass) + "): " + kMethodNames[slot] + "() can not take parameters.",
                       context);
        return ScriptingMethodMono::Null;
    }
    // The comparison is exact: only a method declared to return this very class is treated as a
    // coroutine. Without a known enumerator class the test is skipped.
    if (iEnumerator == nullptr || ReturnClass(method) != iEnumerator)
        return method;
    // Start and Main are checked once for each of their two slots. A Start that returns the
    // enumerator is kept here and dropped from the plain slot below; a void Start has already been
    // returned above and so fills both.
    if (slot == kSlotStart || slot == kSlotMain)
        return method;
    // No error is logged, because the same method is valid in the coroutine slot.
    if (slot == kSlotStartPlain || slot == kSlotMainPlain)
        return ScriptingMethodMono::Null;
    LogScriptError(std::string("Script error (") + ClassNameOrEmpty(klass) + "): " + kMethodNames[slot] + "() can not be a coroutine.",
                   context);
    return ScriptingMethodMono::Null;
}

ScriptingMethodMono CheckStateMachineSlot(int slot, MonoClass* klass, const CommonScriptingClasses& common, Object* context)
{
    if (common.stateMachineBehaviour == nullptr)
        return ScriptingMethodMono::Null;
    // The search is made afresh instead of using the method map, since the base class declares
    // these methods itself. Only an override counts, otherwise each state machine script would
    // seem to implement every callback.
    ScriptingMethodMono method = Scripting::GetOverrideMethodOnly(kMethodNames[slot], klass, common.stateMachineBehaviour);
    if (method.IsNull())
        return method;
    int count = scripting_method_get_argument_count(method);
    bool machine = slot == kSlotStateMachineEnter || slot == kSlotStateMachineExit;
    if (!machine && (count == 4 || count == 3))
    {
        // The controller playable is the optional last parameter. With a count of 3 only the first
        // three entries are compared, so both forms share this array.
        MonoClass* expected[] = {common.animator, common.animatorStateInfo, common.int32, common.animatorControllerPlayable};
        return CheckMethodParameters(method, klass, expected, count, context, common.systemObject) ? method : ScriptingMethodMono::Null;
    }
    if (machine && (count == 3 || count == 2))
    {
        // The machine callbacks carry no state info: the short form is animator and int, the long
        // form adds the playable.
        MonoClass* expected[] = {common.animator, common.int32, common.animatorControllerPlayable};
        return CheckMethodParameters(method, klass, expected, count, context, common.systemObject) ? method : ScriptingMethodMono::Null;
    }
    return method;
}

ScriptingMethodMono CheckSlot(int slot, ScriptingMethodMono method, MonoClass* klass, const CommonScriptingClasses& common,
                              Object* context)
{
    // The method is non-null in all cases but the state machine range, which BuildMethodTable also
    // passes on when the map has no entry. The result is the method to store, or Null to leave the
    // event unhandled.
    switch (slot)
    {
        case kSlotRenderImage:
        {
            MonoClass* expected[] = {common.renderTexture, common.renderTexture};
            return CheckMethodParameters(method, klass, expected, 2, context, common.systemObject) ? method : ScriptingMethodMono::Null;
        }
        case kSlotSerializeNetworkView:
        {
            MonoClass* expected[] = {common.bitStream, common.networkMessageInfo};
            // The second parameter is optional. Any count other than 1 is checked against 2, so a
            // method with 0 or 3 parameters is refused with a message that asks for two.
            int count = scripting_method_get_argument_count(method) == 1 ? 1 : 2;
            return CheckMethodParameters(method, klass, expected, count, context, common.systemObject) ? method : ScriptingMethodMono::Null;
        }
        case kSlotNetworkInstantiate:
        {
            MonoClass* expected[] = {common.networkMessageInfo};
            return CheckMethodParameters(method, klass, expected, 1, context, common.systemObject) ? method : ScriptingMethodMono::Null;
        }
        case kSlotAudioFilterRead:
        {
            // Matches float[] only because ParameterClass returns the array class for array
            // parameters rather than the class of the elements.
            MonoClass* expected[] = {common.floatArray, common.int32};
            return CheckMethodParameters(method, klass, expected, 2, context, common.systemObject) ? method : ScriptingMethodMono::Null;
        }
        default:
            // Relies on the state machine slots being consecutive, as they are at the end of
            // kMethodNames. A new slot placed between these two bounds would be checked as a state
            // machine callback.
            if (slot >= kSlotStateEnter && slot <= kSlotStateMachineExit)
                return CheckStateMachineSlot(slot, klass, common, context);
            return CheckDefaultSlot(slot, method, klass, common.iEnumerator, context);
    }
}

// Whether a one-parameter message method accepts the message's data.
bool MessageParameterAccepted(MonoClass* parameter, const MessageIdentifier& identifier, const CommonScriptingClasses& common)
{
    // One number serves two purposes: from 0 up to ms_MaxClassID it is an engine class ID,
    // otherwise one of the kMessageParameter values. The tests below sort out which.
    int type = identifier.parameterClassId;
    if (identifier.scriptParameterName != nullptr && common.engineImage != nullptr &&
        parameter == scripting_class_from_name(common.engineImage, "VezodEngine", identifier.scriptParameterName))
        return true;
    if (parameter == common.systemObject)
        return true;
    // The null test matters when the collision class is unknown: a parameter whose class could not
    // be had would otherwise equal it.
    if (type == kMessageParameterCollision2D)
        return parameter == common.collision2D && parameter != nullptr;
    if (type == kMessageParameterCollision)
        return parameter == common.collision && parameter != nullptr;
    // The range test keeps the special values away from the class hierarchy query. A negative ID
    // for the parameter's class is refused before that query as well.
    if (type >= 0 && type < Object::ms_MaxClassID)
    {
        int classID = Scripting::GetClassIDFromScriptingClass(parameter);
        return classID >= 0 && Object::IsDerivedFromClassID(classID, type);
    }
    if (type == kMessageParameterScriptingObject)
        return true;
    // Simple values must match exactly, with no widening: a method taking a float is refused for a
    // message that carries an int.
    return (parameter == common.boolean && type == kMessageParameterBool) || (parameter == common.int32 && type == kMessageParameterInt) ||
           (parameter == common.floatSingle && type == kMessageParameterFloat);
}

std::string ExpectedMessageParameterName(const MessageIdentifier& identifier)
{
    int type = identifier.parameterClassId;
    if (type == kMessageParameterCollision2D)
        return "Collision2D";
    if (type == kMessageParameterCollision)
        return "Collision";
    if (type >= 0 && type < Object::ms_MaxClassID)
        return Object::ClassIDToString(type) != nullptr ? Object::ClassIDToString(type) : "";
    // Reached for the simple value kinds too; the error then shows a type name only if the
    // identifier supplies one.
    return identifier.scriptParameterName != nullptr ? identifier.scriptParameterName : "";
}

void FillMessageSlots(MonoScriptCache& cache, const MethodMap& map, const CommonScriptingClasses& common, Object* context)
{
    if (!Vezod::GameObject::HasMessageHandler())
        return;
    MessageHandler& handler = Vezod::GameObject::GetMessageHandler();
    int count = handler.GetMessageCount();
    // Message number m always belongs to slot kMessageSlotBase + m. The second condition keeps the
    // writes inside the table, whose size was fixed from an earlier reading of the message count.
    for (int m = 0; m < count && static_cast<size_t>(kMessageSlotBase + m) < cache.methods.size(); ++m)
    {
        MessageIdentifier identifier = handler.MessageIDToMessageIdentifier(m);
        // Messages not meant for scripts keep their Null slot even when the script has a method of
        // that name.
        if (!identifier.HasOption(MessageIdentifier::kOptionToScripts))
            continue;
        MethodMap::const_iterator found = map.find(identifier.messageName);
        if (found == map.end())
            continue;
        ScriptingMethodMono method = found->second;
        std::string prefix = std::string("Script error: ") + identifier.messageName + "\n";
        const char* suffix = "The message will be ignored.";
        int parameters = scripting_method_get_argument_count(method);
        // Each refusal below only logs and continues, so the slot stays Null and the remaining
        // messages are still examined.
        if (parameters >= 2)
        {
            LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + suffix, context);
            continue;
        }
        // A method without parameters is accepted for any message, with or without data; only a
        // declared parameter has to be matched.
        if (parameters == 1 && identifier.parameterClassId == kMessageParameterNone)
        {
            LogScriptError(prefix + "The message may not have any parameters.\n" + suffix, context);
            continue;
        }
        if (parameters == 1 && !MessageParameterAccepted(ParameterClass(method, 0), identifier, common))
        {
            LogScriptError(prefix + "This message parameter has to be of type: " + ExpectedMessageParameterName(identifier) + "\n" + suffix,
                           context);
            continue;
        }
        // With the 28 names above as the fixed part, message 3 lands in slot 31.
        cache.methods[kMessageSlotBase + m] = method;
    }
}

int Classify(MonoClass* klass, const CommonScriptingClasses& common)
{
    // The order decides which error a user sees: an abstract or generic class is reported as such
    // even when it derives from MonoBehaviour. The null test must come first, as the queries after
    // it need a class.
    if (klass == nullptr)
        return kScriptTypeScriptMissing;
    if (scripting_class_is_abstract(klass))
        return kScriptTypeClassIsAbstract;
    if (scripting_class_is_inflated(klass) || scripting_class_is_generic(klass))
        return kScriptTypeClassIsGeneric;
    if (common.monoBehaviour != nullptr && scripting_class_is_subclass_of(klass, common.monoBehaviour))
        return kScriptTypeMonoBehaviourDerived;
    if (common.scriptableObject != nullptr && scripting_class_is_subclass_of(klass, common.scriptableObject))
        return kScriptTypeScriptableObjectDerived;
    return kScriptTypeNothingDerived;
}

void ReportRPCMethods(MonoClass* klass, const CommonScriptingClasses& common)
{
    if (s_RPCListener == nullptr || common.rpc == nullptr)
        return;
    std::vector<ScriptingMethodMono> methods;
    // Runs only when a cache is built, so a class found in the registry is not reported again.
    // Base classes are included, and a name marked at two levels of the hierarchy is reported
    // twice.
    CollectMethods(klass, common.engineObject, methods);
    for (ScriptingMethodMono method : methods)
    {
        if (scripting_method_is_instance(method) && scripting_method_has_attribute(method, common.rpc))
            s_RPCListener->ScriptRPCMethodFound(scripting_method_get_name(method));
    }
}

// A direct entry only where the call needs no argument marshalling and returns
// nothing: calling a value-returning method through a void entry would leave
// its result (possibly returned through memory) unhandled.
void MakeThunks(MonoScriptCache& cache)
{
    // Kept parallel to the method table, so one slot number indexes both. A null entry means the
    // slot has no direct call and the method must be invoked the ordinary way.
    cache.thunks.resize_initialized(cache.methods.size(), nullptr);
    for (size_t i = 0; i < cache.methods.size(); ++i)
    {
        ScriptingMethodMono method = cache.methods[i];
        // A Start that returns an enumerator fails the void test and gets no entry, while a plain
        // void Start gets one.
        if (method.IsNull() || !method.hasThis || scripting_method_get_argument_count(method) != 0 || !ReturnsVoid(method))
            continue;
        cache.thunks[i] = reinterpret_cast<ScriptingMethodThunk>(mono_method_get_unmanaged_thunk(method.method));
    }
}

void BuildMethodTable(MonoScriptCache& cache, const CommonScriptingClasses& common, Object* context)
{
    MonoClass* klass = cache.klass;
    // Fixes the table size for the life of the cache. A message registered later has no slot here;
    // MonoBehaviour::GetMethod compares the slot with the table size and answers Null.
    int messageCount = Vezod::GameObject::HasMessageHandler() ? Vezod::GameObject::GetMessageHandler().GetMessageCount() : 0;
    cache.methods.resize_initialized(static_cast<size_t>(kMessageSlotBase + messageCount), ScriptingMethodMono::Null);

    std::vector<ScriptingMethodMono> methods;
    CollectMethods(klass, common.engineObject, methods);
    MethodMap map;
    // The list runs from the most derived class to the base, so walking it backwards lets the
    // derived method overwrite the base one. For B.Update at 0 and A.Update at 1, A's is stored
    // first and B's replaces it. The decrement inside the condition keeps the unsigned index from
    // wrapping and handles an empty list.
    for (size_t i = methods.size(); i-- > 0;)
    {
        // Static methods are left out: a static Update is never taken for the event, nor does it
        // hide an instance method of a base.
        if (scripting_method_is_instance(methods[i]))
            map[scripting_method_get_name(methods[i])] = methods[i];
    }
    for (int slot = 0; slot < kMessageSlotBase; ++slot)
    {
        MethodMap::const_iterator found = map.find(kMethodNames[slot]);
        bool stateMachine = slot >= kSlotStateEnter && slot <= kSlotStateMachineExit;
        // State machine slots go on without a map entry, since their check does its own search for
        // an override.
        if (found == map.end() && !stateMachine)
            continue;
        cache.methods[slot] = CheckSlot(slot, found != map.end() ? found->second : ScriptingMethodMono::Null, klass, common, context);
    }
    FillMessageSlots(cache, map, common, context);
}
}  // namespace

MonoScriptCache::MonoScriptCache(MonoClass* klass_, const std::string& classIdentifier)
    : klass(klass_), methods(kMemScriptManager), thunks(kMemScriptManager), scriptType(kScriptTypeNotInitialized),
      hash(GenerateMonoScriptCacheHash(classIdentifier)), isStateMachineBehaviour(false), sharedBetweenAnimators(false),
      serializationData(nullptr), m_RefCount(1), m_ClassIdentifier(classIdentifier)
{
    ++s_LiveCaches;
}

MonoScriptCache::~MonoScriptCache()
{
    // The cache owns this data, which is shared by every instance of the class and therefore goes
    // only with the last share.
    if (serializationData != nullptr)
        DeleteCachedSerializationData(serializationData);
    --s_LiveCaches;
}

int MonoScriptCache::GetLiveCount()
{
    return s_LiveCaches.load();
}

void MonoScriptCache::Retain()
{
    // FindOrCreateMonoScriptCache calls this with the mutex already held, so the mutex has to
    // allow the same thread to enter again.
    AutoLock lock(GetScriptCacheRegistryMutex());
    m_RefCount.fetch_add(1, std::memory_order_seq_cst);
    // Called on each retain, not just the first, so the manager must accept a cache it already
    // holds.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScriptCache(this);
}

void MonoScriptCache::Release()
{
    // The decrement and the registry's drop of its share are one step: two
    // holders releasing at once would otherwise both see a count of 1 left,
    // and the second would hand the registry a cache the first had freed.
    AutoLock lock(GetScriptCacheRegistryMutex());
    // fetch_sub returns the value before the subtraction, hence the further - 1. A cache with one
    // user stands at 2, the user and the registry; that user's release leaves 1 and goes on to the
    // notification below.
    int count = m_RefCount.fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (count == 0)
    {
        // The mutex is not a member of the cache, so the lock can still be released after this
        // delete. No member may be touched from here on.
        delete this;
        return;
    }
    // The registry may drop its own share in this call and thereby free the cache, so it must
    // remain the last statement.
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->NotifyScriptCacheRelease(this);
}

std::string BuildScriptClassIdForCache(MonoClass* klass)
{
    // All missing classes share one identifier and thus one cache, whose type is
    // kScriptTypeScriptMissing. Components without a class therefore still get a non-null cache to
    // read their type from.
    return klass != nullptr ? BuildScriptClassId(klass) : std::string("ClassNotFound");
}

MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, Object* context)
{
    // Scripts read on the loading thread find or build their caches there while
    // the main thread may do the same, or release the last holder of the very
    // cache being looked up: look-up, build, entry and the caller's retain are
    // one step under the registry's lock, so one class never gets two caches
    // and a cache found is never one a concurrent release is freeing.
    AutoLock lock(GetScriptCacheRegistryMutex());
    std::string identifier = BuildScriptClassIdForCache(klass);
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager != nullptr)
    {
        // On a hit the context object plays no part: signature errors are logged only at the
        // build, against the object that caused it.
        if (ScriptCacheRegistryEntry* found = manager->GetMonoScriptCache(identifier))
        {
            MonoScriptCache* cache = static_cast<MonoScriptCache*>(found);
            cache->Retain();
            return cache;
        }
    }

    MonoScriptCache* cache = new MonoScriptCache(klass, identifier);
    // Without a manager a cleared set of classes stands in, so Classify cannot recognise a script
    // base class and the method table stays empty.
    CommonScriptingClasses empty;
    ClearCommonScriptingClasses(empty);
    const CommonScriptingClasses& common = manager != nullptr ? manager->GetCommonClasses() : empty;
    cache->scriptType = Classify(klass, common);
    // A class of an invalid type keeps its cache, with the type as the reason, but gets no table.
    // BindInstanceToScriptCache tests the type before it uses the table.
    if (IsValidScriptType(cache->scriptType))
    {
        BuildMethodTable(*cache, common, context);
        ReportRPCMethods(klass, common);
        cache->isStateMachineBehaviour = common.stateMachineBehaviour != nullptr && scripting_class_is_subclass_of(klass, common.stateMachineBehaviour);
        cache->sharedBetweenAnimators =
            common.sharedBetweenAnimatorsAttribute != nullptr && scripting_class_has_attribute(klass, common.sharedBetweenAnimatorsAttribute);
        // Must follow BuildMethodTable, because the entries are made from the final, checked
        // methods.
        MakeThunks(*cache);
    }
    // Entered at once, holding the count the cache was born with: a cache that
    // is built and never retained again is found instead of being built anew,
    // and freed with the registry rather than leaked. The retain is the caller's.
    cache->Retain();
    return cache;
}

bool IsValidScriptType(int scriptType)
{
    // The cast folds both bounds into one test: 0, 1 and 2 pass, and a negative value such as -1
    // becomes a huge unsigned number and fails.
    return static_cast<unsigned>(scriptType) < 3u;
}

std::string FormatScriptTypeError(int scriptType, const std::string& className)
{
    const char* name = className.empty() ? "Unknown" : className.c_str();
    switch (scriptType)
    {
        case kScriptTypeNotInitialized:
            return Format("The class named '%s' is not yet initialized!", name);
        case kScriptTypeNothingDerived:
            return Format("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
        case kScriptTypeClassNotFound:
            return Format("The class named '%s' does not exist!", name);
        case kScriptTypeClassIsAbstract:
            return Format("The class named '%s' is abstract. The script class can't be abstract!", name);
        case kScriptTypeClassIsInterface:
            return Format("The class named '%s' is an interface. The script can't be an interface!", name);
        case kScriptTypeClassIsGeneric:
            return Format("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
        case kScriptTypeScriptMissing:
            return "The referenced script on this Behaviour is missing!";
        // Valid types have no error and give an empty string.
        default:
            return std::string();
    }
}


// Curves on a script component's "m_Enabled": a custom binding, since the
// flag is the component's own byte rather than a field of the script.
namespace
{
// The target of each bound curve is cast to Behaviour unchecked, which holds because the binding
// is registered for the script component's class ID.
class MonoBehaviourPropertyBinding : public VezodEngine::Animation::IAnimationBinding
{
public:
    float GetFloatValue(const VezodEngine::Animation::BoundCurve& bind) const override
    {
        const Behaviour* behaviour = static_cast<const Behaviour*>(bind.targetObject);
        return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
    }
    void SetFloatValue(const VezodEngine::Animation::BoundCurve& bind, float value) const override
    {
        // Any value further than 0.001 from zero enables: 0.5 and -1 do, 0.0005 does not. The
        // change goes through SetEnabled, not straight into the flag.
        if (Behaviour* behaviour = static_cast<Behaviour*>(bind.targetObject))
            behaviour->SetEnabled(value > 0.001f || value < -0.001f);
    }
    // Object reference curves are refused in GenerateBinding, so the two reference accessors have
    // nothing to do.
    void SetPPtrValue(const VezodEngine::Animation::BoundCurve&, int) const override {}
    int GetPPtrValue(const VezodEngine::Animation::BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, VezodEngine::Animation::GenericBinding&) const override
    {
        return attribute == "m_Enabled" && !isObjectReferenceCurve;
    }
    int BindValue(Object&, const VezodEngine::Animation::GenericBinding&, VezodEngine::Animation::BoundCurve&) const override
    {
        // The bound curve is left untouched, as the accessors need only its target object; the
        // result just states that the value is a bool.
        return VezodEngine::Animation::kBindBoolValue;
    }
};

MonoBehaviourPropertyBinding* s_PropertyBinding = nullptr;
}  // namespace

void InitializeMonoBehaviourAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation module nothing is created, and a repeated call neither allocates nor
    // registers a second binding.
    if (animation == nullptr || s_PropertyBinding != nullptr)
        return;
    s_PropertyBinding = VEZOD_NEW(MonoBehaviourPropertyBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(kMonoBehaviourClassID, kMonoBehaviourPropertyBindingType, s_PropertyBinding);
}

void CleanupMonoBehaviourAnimationBindingInterface()
{
    // Freed under the same memory label it was allocated with; nothing happens when initialisation
    // never created the binding.
    if (s_PropertyBinding != nullptr)
        VEZOD_DELETE(s_PropertyBinding, kMemAnimation);
}

const VezodEngine::Animation::IAnimationBinding* GetMonoBehaviourPropertyBinding()
{
    // Null until initialisation has run with an animation module present, so callers have to test
    // it.
    return s_PropertyBinding;
}

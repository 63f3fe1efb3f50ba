// The per-class method cache of a script class: its classification and a flat
// table of the engine events and messages the engine calls on its instances.
//
// Built once per class, with every signature check (and its error message) done
// at build time, so a dispatch is an array load and a null test. Script assets
// and script behaviours of one class share one cache; the scripting manager's
// registry finds it by the class's script class identifier.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Objects/ComponentScriptingInterface.h"

class Object;

// The event slots of the method table; message m lives in slot kMessageSlotBase + m.
enum MonoScriptCacheSlot
{
    kSlotUpdate = 0,
    kSlotLateUpdate = 1,
    kSlotFixedUpdate = 2,
    kSlotAwake = 3,
    // A plain Start / Main only; a coroutine one is dropped here.
    kSlotStartPlain = 4,
    kSlotMainPlain = 5,
    kSlotRenderObject = 6,
    kSlotOnEnable = 7,
    kSlotOnDisable = 8,
    kSlotOnDisableInternal = 9,
    // The Start / Main that is called; may be a coroutine.
    kSlotStart = 10,
    kSlotMain = 11,
    kSlotRenderImage = 12,
    kSlotDrawGizmos = 13,
    kSlotGUI = 14,
    kSlotValidate = 15,
    kSlotSerializeNetworkView = 16,
    kSlotNetworkInstantiate = 17,
    kSlotOnDestroy = 18,
    kSlotAudioFilterRead = 19,
    kSlotDidApplyAnimationProperties = 20,
    kSlotStateEnter = 21,
    kSlotStateExit = 22,
    kSlotStateUpdate = 23,
    kSlotStateMove = 24,
    kSlotStateIK = 25,
    kSlotStateMachineEnter = 26,
    kSlotStateMachineExit = 27,
    kMessageSlotBase = 28
};

extern const char* const kMethodNames[kMessageSlotBase];

// Called for one event or message method: the method and, for parameterless
// methods that return nothing, a direct native entry that skips the runtime's
// generic invoke (null otherwise). The entry takes the instance and an
// exception out-slot.
typedef void (*ScriptingMethodThunk)(MonoObject* instance, MonoException** exception);

class MonoScriptCache : public ScriptCacheRegistryEntry
{
public:
    // Count 1: the registry's share.
    MonoScriptCache(MonoClass* klass, const std::string& classIdentifier);
    ~MonoScriptCache() override;
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    void Retain();
    // Frees the cache when the count reaches zero; with only the registry's share
    // left the registry drops its entry and releases it.
    void Release() override;
    int RefCount() const override { return m_RefCount.load(); }
    uint32_t GetRegistryHash() const override { return hash; }
    const std::string& GetClassIdentifier() const override { return m_ClassIdentifier; }

    ScriptingMethodMono GetMethod(int slot) const
    {
        return static_cast<size_t>(slot) < methods.size() ? methods[slot] : ScriptingMethodMono::Null;
    }

    MonoClass* klass;
    dynamic_array<ScriptingMethodMono> methods;
    // Parallel to methods.
    dynamic_array<ScriptingMethodThunk> thunks;
    int scriptType;
    uint32_t hash;
    bool isStateMachineBehaviour;
    bool sharedBetweenAnimators;
    // Owned; filled lazily by script serialization (ScriptFieldTransfer.h).
    void* serializationData;

    // Caches alive in the process (tests and leak reports).
    static int GetLiveCount();

private:
    std::atomic<int> m_RefCount;
    std::string m_ClassIdentifier;
};

// The class's cache, built and entered in the registry when there is none,
// retained for the caller, who releases it when done. Once every holder has
// released it the registry drops it; a cache only the registry holds stays
// there (later look-ups reuse it) until the registry goes. The context object names
// the object of build-time error messages (null: none). A null class gives the
// cache of the missing script (script type -7).
MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, Object* context);

// "Assembly:Namespace:Outer+Inner", the assembly as the runtime names its image;
// "ClassNotFound" for a null class.
std::string BuildScriptClassIdForCache(MonoClass* klass);

// 0, 1 and 2.
bool IsValidScriptType(int scriptType);
// The text for an invalid type (an empty class name reads "Unknown"); empty for a valid one.
std::string FormatScriptTypeError(int scriptType, const std::string& className);

// Told the names of a script class's remote procedures when its cache is
// built. Legacy networking sets it while its class is initialised; null: the
// methods are not looked at.
class IScriptRPCNameListener
{
public:
    virtual ~IScriptRPCNameListener() {}
    virtual void ScriptRPCMethodFound(const char* methodName) = 0;
};
IScriptRPCNameListener* GetIScriptRPCNameListener();
void SetIScriptRPCNameListener(IScriptRPCNameListener* listener);

// The enabled-flag binding of animation curves; installed through the animation
// module's interface when the module exists.
// The enabled flag's curve binding (custom type 24 on script components),
// registered with the animation module when it exists.
constexpr int kMonoBehaviourPropertyBindingType = 24;
void InitializeMonoBehaviourAnimationBindingInterface();
void CleanupMonoBehaviourAnimationBindingInterface();
namespace VezodEngine { namespace Animation { class IAnimationBinding; } }
// Null unless registered.
const VezodEngine::Animation::IAnimationBinding* GetMonoBehaviourPropertyBinding();

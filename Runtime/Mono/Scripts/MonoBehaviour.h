// The script component (class 114): a behaviour that carries a user script. It
// references its script asset, shares the script class's method cache, owns the
// managed instance of the script class, and turns engine events into calls of
// the script's methods: Awake, OnEnable, Start, the update passes, messages,
// OnDisable and OnDestroy. It also holds scriptable objects (script instances
// without a game object) and state machine behaviours.
//
// A script may destroy its own object from any call. Every sequence of script
// calls therefore holds the instance in a local and, after each call, tests that
// its wrapper still points at a native object before it touches this object
// again (IsInstanceValid).
#pragma once

#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Scripts/Coroutine.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class MonoScript;
class AudioCustomFilter;
class ScriptingArguments;
class ObjectGUIState;

class MonoBehaviour : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    enum GUILayoutType
    {
        kNoLayout = 0,
        kGameLayout = 1,
        kEditorLayout = 2
    };

    MonoBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~MonoBehaviour() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A script component made from code (AddComponent, a scriptable object)
    // starts enabled; a stored one reads its flag afterwards.
    void Reset() override;
    void SmartReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    uint32_t CalculateSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(Vezod::DeactivateOperation operation) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // False without an instance, OnGUI or GUI module; the module runs the
    // method and answers whether the event ended used.
    virtual bool DoGUI(GUILayoutType layoutType, int skin);
    // The control IDs of this script's OnGUI, made by the GUI module on first
    // use; null while no GUI module is registered.
    ObjectGUIState* GetObjectGUIState();

    // --- Instance and script (binding, rebuilding, releasing) ---
    MonoObject* GetInstance() const { return GetCachedScriptingObject(); }
    // The instance exists and its wrapper still points at a native object.
    static bool IsInstanceValid(MonoObject* instance);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    // Binds the script (rebuilding the instance) unless it is already the one.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance = nullptr);
    void SetClass(MonoClass* klass, MonoObject* instance = nullptr);
    void SetScriptingDataFrom(MonoBehaviour& other);
    void RebuildMonoInstanceFromScriptChange(MonoClass* klass, MonoObject* instance);
    void RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script);
    void RebuildMonoInstance();
    // Binds the scripts of every behaviour read on the loading thread and not
    // bound yet (main thread).
    static void BindPendingScripts();
    void SetupScriptingCache(MonoClass* klass, MonoScript* script);
    void ReleaseMonoInstance();
    void SetInstanceNULLAndCreateBackup();
    void ReleaseScriptCache();
    void DoScriptRebuildWarning();
    // Stores the reference without rebuilding anything (tools that write data).
    void SetScriptReferenceInternal(const PPtr<MonoScript>& script) { m_Script = script; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    // --- Predicates ---
    bool IsStateMachineBehaviour() const { return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour; }
    bool IsSharedBetweenAnimators() const { return m_ScriptCache != nullptr && m_ScriptCache->sharedBetweenAnimators; }
    bool IsPersistentStateMachineBehaviour() const { return IsStateMachineBehaviour() && IsPersistent(); }
    bool ShouldRunBehaviour() const;
    bool IsScriptableObject() const;
    bool ShouldRunScriptableObject() const;
    int GetScriptType() const { return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized; }
    MonoClass* GetClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr; }
    bool HaveAudioCallback() const { return GetMethod(kSlotAudioFilterRead).method != nullptr; }
    bool GetDidAwake() const { return m_DidAwake; }
    bool GetDidStart() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    // Runs Start first when it is still due: a message sent from outside the
    // script managers (a camera's image filter) calls it before the message.
    void RunStartStep(MonoObject* instance);
    // The slot's method; null without a method table.
    ScriptingMethodMono GetMethod(int slot) const
    {
        return m_Methods != nullptr && static_cast<size_t>(slot) < m_MethodCount ? m_Methods[slot] : ScriptingMethodMono::Null;
    }

    // --- Event dispatch ---
    void SetupAwake();
    void CallAwake();
    void CallUpdateMethod(int slot);
    static void DelayedStartCall(Object* object, void* userData);
    void InvokeOnRenderObject();
    // The render manager's "OnRenderObject" list, which behaviours implementing
    // it join when they are added to the managers (null: none joins).
    static void SetRenderObjectList(List<ListNode<MonoBehaviour> >* list);
    static void HandleNotifications(void* receiver, int messageID, MessageData& data);
    static bool CanHandleNotifications(void* receiver, int messageID, MessageData& data);
    // Calls a method whether or not the behaviour is enabled or its game object
    // active; true when nothing was thrown (by name: false when there is no
    // parameterless method of that name).
    bool CallMethodInactive(ScriptingMethodMono method);
    bool CallMethodInactive(const char* methodName);
    // With an instance, the instance method of that name (bases searched).
    ScriptingMethodMono FindMethod(const char* name) const;
    // True when the instance is still valid afterwards.
    bool WillUnloadScriptableObject();
    void ResetAndApplyDefaultReferencesOnNewMonoBehaviour();

    // --- Coroutines and delayed invokes ---
    // Null when the coroutine finished (or failed) in its first step.
    Coroutine* CreateCoroutine(MonoObject* enumerator, ScriptingMethodMono method);
    Coroutine* StartCoroutine(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineManaged2(MonoObject* enumerator);
    Coroutine* HandleCoroutineReturnValue(ScriptingMethodMono method, MonoObject* returned);
    // Calls a method that may be a coroutine, with the argument (may be null)
    // as its one parameter: exceptions are logged, and a returned enumerator
    // runs as a coroutine (its record when it goes on after its first step).
    Coroutine* InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument);
    // The call alone: its result, the exception in the out-slot (not logged).
    MonoObject* InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument, MonoException** exception);
    void StopCoroutine(const char* name);
    void StopCoroutineFromEnumeratorManaged(MonoObject* enumerator);
    void StopCoroutineManaged(Coroutine* coroutine);
    void StopAllCoroutines();
    CoroutineList& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // --- Audio filter ---
    void* GetOrCreateDSP();
    void* GetDSP() const;
    void SetByPassOnDSP(bool bypass);

    // --- Names and queries ---
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    std::string GetDebugDescription() const;
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    // The managed array of types the script class requires by attribute (null on failure).
    static MonoArray* RequiredComponentsOf(MonoClass* klass);
    static MonoArray* RequiredComponentsOf(MonoBehaviour& behaviour);

    static void InitializeClass();
    static void CleanupClass();

    // The calling thread's count of script constructors running (raised by one
    // around a new instance's constructor).
    static int GetMonoBehaviourInConstructor();

protected:
    void ThreadedCleanup();

private:
    friend class Coroutine;
    template<class TransferFunction>
    void TransferEngineData(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferEngineAndInstance(TransferFunction& transfer);

    // Calls a slot's parameterless method on the instance; exceptions are logged
    // with this object's instance ID. Answers whether it threw.
    bool CallSlot(MonoObject* instance, int slot);
    // Calls a slot's method while the game object is active.
    void CallSlotWhileActive(MonoObject* instance, int slot);
    void AddBehaviourCallbacksToManagers();
    void AddExternalDependencyCallbacksToManagers();
    void UnlinkAllNodes();
    bool IsGameObjectActiveForScripts() const;
    void StopCoroutineRecord(Coroutine& coroutine);
    // Binding once the cache is set and retained: the method table, then the
    // given instance or a new one with its constructor run.
    void BindInstanceToScriptCache(MonoObject* instance);
    // Binds to a script asset that is loaded and holds its class's cache, on
    // the reading thread (attached through attachedThread when it is not the
    // main one); false when the script is not loaded or the thread cannot attach.
    bool BindToLoadedScript(const PPtr<MonoScript>& script, MonoThread*& attachedThread);

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    MonoScriptCache* m_ScriptCache;
    const ScriptingMethodMono* m_Methods;
    const ScriptingMethodThunk* m_Thunks;
    size_t m_MethodCount;
    CoroutineList m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ListNode<MonoBehaviour> m_GUINode;
    ListNode<MonoBehaviour> m_RenderObjectNode;
    ObjectGUIState* m_GUIState;
    AudioCustomFilter* m_AudioCustomFilter;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
};

// The engine's MonoBehaviour of a managed script instance or wrapper; null when
// the wrapper's native object is gone or is no script component.
MonoBehaviour* GetMonoBehaviourFromScriptingWrapper(MonoObject* wrapper);

// How a behaviour with "OnRenderImage" joins and leaves the image filters of the
// camera on its game object. The camera registers it with its class
// initialisation; without one no behaviour joins.
class IScriptImageFilterHost
{
public:
    virtual ~IScriptImageFilterHost() {}
    virtual void AddImageFilter(MonoBehaviour& behaviour, bool transformsToLDR, bool afterOpaque) = 0;
    virtual void RemoveImageFilter(MonoBehaviour& behaviour) = 0;
};
IScriptImageFilterHost* GetScriptImageFilterHost();
void SetScriptImageFilterHost(IScriptImageFilterHost* host);

// Conversions of serialized object references for script serialization:
// without the threaded-load flag the wrapper of the instance ID; on the loading
// thread only objects that exist or can be preallocated there.
MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass* klass, void* nullWrapperData, int flags);
MonoObject* TransferPPtrToMonoObjectUnChecked(int instanceID, int flags);

// Delayed invokes (Invoke, InvokeRepeating, CancelInvoke, IsInvoking). A repeat
// rate that is neither 0 nor above 0.00001 schedules nothing and leaves a
// pending managed exception for the calling script (false).
bool InvokeDelayed(MonoBehaviour& behaviour, MonoString* methodName, float delay, float repeatRate);
void CancelInvoke(MonoBehaviour& behaviour, const char* methodName);
void CancelInvoke(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour, const char* methodName);

// Binding a script component to its script: the class's cache, the managed
// instance and its constructor, and the component's stored form (the engine
// part, then the managed fields through script serialization).
#include <set>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/ScriptFieldTransfer.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/Remapper.h"

namespace
{
thread_local int t_MonoBehaviourInConstructor = 0;

constexpr int kWarningMode = 512;
const TransferMetaFlags kHideInEditorMask = static_cast<TransferMetaFlags>(1);

// Behaviours read on the loading thread, whose scripts are bound on the main
// thread. The whole batch is bound before the first of them awakes, so a
// script's Awake finds every other script of the scene with its instance.
Mutex& PendingBindingMutex()
{
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}
std::vector<int>& PendingBindings()
{
    static std::vector<int>* s_Pending = new std::vector<int>();
    return *s_Pending;
}

// Whether the stored form goes on after the engine part (a streamed read
// knows; a tolerant read is assumed to).
template<class TransferFunction>
bool MayHoldScriptFields(TransferFunction& transfer)
{
    if constexpr (std::is_same<TransferFunction, StreamedBinaryRead<false>>::value ||
                  std::is_same<TransferFunction, StreamedBinaryRead<true>>::value)
        return transfer.GetCachedReader().GetPosition() < transfer.GetCachedReader().GetEndPosition();
    else
        return true;
}

void WarnMissingScript(int instanceID)
{
    DebugStringToFile("The referenced script on this Behaviour is missing!", 0, __FILE__, __LINE__, kWarningMode, instanceID);
}

// A script asset that holds its class's cache, else null: a loaded one, or one
// read in the batch being read and not integrated yet (its threaded awake has
// found its cache).
MonoScript* FindAwakeScript(int instanceID)
{
    Object* found;
    {
        AutoLockObjectCreation lock;
        found = Object::IDToPointer(instanceID);
    }
    if (found == nullptr && instanceID != 0)
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            found = manager->GetPartiallyLoadedObject(instanceID);
    }
    if (found == nullptr || !found->IsDerivedFrom(kMonoScriptClassID))
        return nullptr;
    MonoScriptCache* cache = static_cast<MonoScript*>(found)->GetScriptCache();
    return cache != nullptr && cache->klass != nullptr ? static_cast<MonoScript*>(found) : nullptr;
}

// The loaded object with a lasting file identity that stands for the same
// stored object as the given ID (one of a scene's fresh block), or 0.
int FindStoredOriginalOfSceneCopy(int instanceID)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || instanceID == 0)
        return 0;
    // The remapper belongs to the persistent manager's lock (the loading thread
    // holds it already while it reads a scene; it may be taken again).
    struct Held
    {
        PersistentManager& manager;
        explicit Held(PersistentManager& held) : manager(held) { manager.Lock(); }
        ~Held() { manager.Unlock(); }
    } held(*manager);
    Remapper& remapper = manager->GetRemapper();
    SerializedObjectIdentifier identifier;
    if (!remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return 0;
    std::set<int> loaded;
    remapper.GetAllLoadedObjectsAtPath(identifier.serializedFileIndex, loaded);
    for (int candidate : loaded)
    {
        SerializedObjectIdentifier other;
        if (candidate != instanceID && remapper.InstanceIDToSerializedObjectIdentifier(candidate, other) && other == identifier)
            return candidate;
    }
    return 0;
}

}  // namespace

int MonoBehaviour::GetMonoBehaviourInConstructor()
{
    return t_MonoBehaviourInConstructor;
}

void MonoBehaviour::DoScriptRebuildWarning()
{
    if (GetClass() == nullptr && IsWorldPlaying())
        WarnMissingScript(GetInstanceID());
}

void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    if (script == m_Script)
    {
        DoScriptRebuildWarning();
        return;
    }
    m_Script = script;
    MonoScript* resolved = m_Script;
    RebuildMonoInstanceFromScriptChange(resolved != nullptr ? resolved->GetClass() : nullptr, instance);
}

void MonoBehaviour::SetClass(MonoClass* klass, MonoObject* instance)
{
    if (klass == nullptr)
    {
        if (IsWorldPlaying())
            WarnMissingScript(GetInstanceID());
    }
    else if (ScriptingManager* manager = GetScriptingManagerPtr())
    {
        Object* found = manager->GetScriptManager().FindRuntimeScript(klass);
        if (found != nullptr && found->IsDerivedFrom(kMonoScriptClassID))
        {
            MonoScript* script = static_cast<MonoScript*>(found);
            const char* className = scripting_class_get_name(klass);
            if (!IsValidScriptType(script->GetScriptType()))
                ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", className).c_str());
            if (script->GetClass() != nullptr)
            {
                SetScript(PPtr<MonoScript>(script), instance);
                return;
            }
            ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", className).c_str());
        }
    }
    RebuildMonoInstanceFromScriptChange(klass, instance);
}

void MonoBehaviour::SetScriptingDataFrom(MonoBehaviour& other)
{
    MonoScript* script = other.m_Script;
    if (script != nullptr)
        SetScript(PPtr<MonoScript>(script), nullptr);
    else
        SetClass(other.GetClass(), nullptr);
}

void MonoBehaviour::RebuildMonoInstanceFromScriptChange(MonoClass* klass, MonoObject* instance)
{
    if (IsAddedToManager())
        RemoveFromManager();
    MonoScript* script = m_Script;
    RebuildMonoInstance(klass, instance, script);
    if (IsAddedToManager())
        AddToManager();
}

void MonoBehaviour::BindPendingScripts()
{
    std::vector<int> pending;
    {
        AutoLock lock(PendingBindingMutex());
        pending.swap(PendingBindings());
    }
    for (int instanceID : pending)
    {
        Object* object;
        {
            AutoLockObjectCreation lock;
            object = Object::IDToPointer(instanceID);
        }
        if (object == nullptr || object->GetClassID() != kMonoBehaviourClassID)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
        if (behaviour.m_ScriptCache == nullptr && behaviour.m_Script.GetInstanceID() != 0)
            behaviour.RebuildMonoInstance();
    }
}

void MonoBehaviour::RebuildMonoInstance()
{
    MonoScript* script = m_Script;
    RebuildMonoInstance(nullptr, nullptr, script);
}

void MonoBehaviour::RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script)
{
    if (GetInstance() != nullptr)
        SetCachedScriptingObject(nullptr);
    ReleaseScriptCache();

    m_ScriptCache = FindOrCreateMonoScriptCache(script != nullptr ? script->GetClass() : klass, this);
    BindInstanceToScriptCache(instance);
}

void MonoBehaviour::BindInstanceToScriptCache(MonoObject* instance)
{
    int type = m_ScriptCache->scriptType;
    if (!IsValidScriptType(type))
    {
        if (IsWorldPlaying())
            DebugStringToFile(FormatScriptTypeError(type, GetScriptFullClassName()).c_str(), 0, __FILE__, __LINE__, kWarningMode,
                              GetInstanceID());
        return;
    }
    m_Methods = m_ScriptCache->methods.data();
    m_Thunks = m_ScriptCache->thunks.data();
    m_MethodCount = m_ScriptCache->methods.size();

    if (instance != nullptr)
    {
        Scripting::ConnectScriptingWrapperToObject(instance, this);
        return;
    }
    MonoObject* created = scripting_object_new(m_ScriptCache->klass);
    if (created == nullptr)
    {
        if (IsWorldPlaying())
            DebugStringToFile(Format("The script behaviour '%s' could not be instantiated!", GetScriptFullClassName().c_str()).c_str(), 0,
                              __FILE__, __LINE__, kWarningMode, GetInstanceID());
        return;
    }
    Scripting::ConnectScriptingWrapperToObject(created, this);
    int previous = t_MonoBehaviourInConstructor;
    t_MonoBehaviourInConstructor = previous + 1;
    MonoException* exception = nullptr;
    scripting_object_invoke_default_constructor(created, &exception);
    t_MonoBehaviourInConstructor = previous;
    if (exception != nullptr)
        Scripting::LogException(exception, Scripting::GetInstanceIDFromScriptingWrapper(created), std::string());
}

bool MonoBehaviour::BindToLoadedScript(const PPtr<MonoScript>& storedScript, MonoThread*& attachedThread)
{
    // Only a script asset that is loaded and holds its class's cache: the
    // cache registry is not consulted (its caches are found and built on the
    // main thread), and nothing is loaded in the middle of this read.
    PPtr<MonoScript> script = storedScript;
    MonoScript* found = FindAwakeScript(script.GetInstanceID());
    if (found == nullptr)
    {
        // A scene read under a fresh block of instance IDs names the block's
        // copy of a script stored in its own file (the first scene shares
        // "mainData" with the script manager's scripts). The copy is read in
        // this batch and awakes only after it; the file's own script, awoken
        // when the script manager loaded its scripts, is the same stored object.
        int original = FindStoredOriginalOfSceneCopy(script.GetInstanceID());
        found = original != 0 ? FindAwakeScript(original) : nullptr;
        if (found == nullptr)
            return false;
        script = PPtr<MonoScript>(original);
    }
    MonoScriptCache* cache = found->GetScriptCache();
    if (!CurrentThread::IsMainThread())
    {
        attachedThread = AttachScriptingThread(mono_get_root_domain());
        if (attachedThread == nullptr)
            return false;
    }
    // Read again into a behaviour bound to this script: its instance stays.
    if (script == m_Script && m_ScriptCache == cache && GetInstance() != nullptr)
        return true;
    ReleaseMonoInstance();
    m_Script = script;
    m_ScriptCache = cache;
    m_ScriptCache->Retain();
    BindInstanceToScriptCache(nullptr);
    return true;
}

void MonoBehaviour::SetupScriptingCache(MonoClass* klass, MonoScript* script)
{
    if (m_ScriptCache != nullptr)
        return;
    m_ScriptCache = FindOrCreateMonoScriptCache(script != nullptr ? script->GetClass() : klass, this);
}

void MonoBehaviour::ReleaseMonoInstance()
{
    if (GetInstance() != nullptr)
        SetCachedScriptingObject(nullptr);
    ReleaseScriptCache();
}

void MonoBehaviour::SetInstanceNULLAndCreateBackup()
{
    if (GetInstance() == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelAllCallDelayed(PPtr<Object>(this));
    ReleaseMonoInstance();
}

void MonoBehaviour::ReleaseScriptCache()
{
    // The table lives in the cache: it goes with it.
    m_Methods = nullptr;
    m_Thunks = nullptr;
    m_MethodCount = 0;
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    m_ScriptCache = nullptr;
    cache->Release();
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    MonoThread* attachedThread = nullptr;
    // Read into a copy: binding compares the stored reference with the new one.
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script", kHideInEditorMask);
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
    transfer.Align();

    if (transfer.IsReading())
    {
        // Read by the persistent manager (on the loading thread, or on demand on
        // the main thread): the stored fields are in these bytes and nowhere
        // else, so the script is bound here, with the thread attached, when its
        // asset is loaded or was read earlier in this batch (a bulk load reads
        // a batch's scripts first) and holds its cache. A script of neither
        // kind would have to be read in the middle of this read: then the
        // reference is only stored, AwakeFromLoad binds it on the main thread,
        // and the stored fields are lost, which the warning says.
        if (HasFlag(transfer.GetFlags(), kTransferOnLoadingThread))
        {
            if (script.GetInstanceID() == 0 || !BindToLoadedScript(script, attachedThread))
            {
                m_Script = script;
                if (script.GetInstanceID() != 0 && MayHoldScriptFields(transfer))
                    DebugStringToFile("The script of this Behaviour was not loaded when the Behaviour was read; its stored fields were not read.",
                                      0, __FILE__, __LINE__, kWarningMode, GetInstanceID());
                AutoLock lock(PendingBindingMutex());
                PendingBindings().push_back(GetInstanceID());
            }
        }
        else
            SetScript(script, nullptr);
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        {
            if (GetInstance() != nullptr && GetClass() != nullptr)
                transfer.OverrideRootTypeName(scripting_class_get_name(GetClass()));
        }
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (transfer.IsReadingPPtr())
            SetScript(script, nullptr);
    }

    // Stored data that ends with the engine part holds no fields (a file whose
    // stored layout of the component is the engine part alone is read
    // streamed): reading on would run past the object's bytes and overwrite
    // the script's defaults, so they are kept.
    bool transferFields = m_ScriptCache != nullptr && GetInstance() != nullptr;
    if (transfer.IsReading())
        transferFields = transferFields && MayHoldScriptFields(transfer);
    if (transferFields)
        TransferScriptingObject(transfer, GetInstance(), GetClass(), *m_ScriptCache);
    if (attachedThread != nullptr)
        DetachScriptingThread(attachedThread);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

// ---------------------------------------------------------------------------
// References for script serialization

MonoObject* TransferPPtrToMonoObject(int instanceID, MonoClass*, void*, int flags)
{
    return TransferPPtrToMonoObjectUnChecked(instanceID, flags);
}

MonoObject* TransferPPtrToMonoObjectUnChecked(int instanceID, int flags)
{
    if ((flags & kTransferOnLoadingThread) == 0)
        return Scripting::GetScriptingWrapperForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object;
    {
        AutoLockObjectCreation lock;
        object = Object::IDToPointer(instanceID);
    }
    if (object == nullptr)
        object = PreallocateObjectFromPersistentManager(instanceID, true);
    return Scripting::ScriptingWrapperFor(object);
}

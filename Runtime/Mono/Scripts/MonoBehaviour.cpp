// Script behaviours: class registration, the awake and manager rules, the update
// passes, messages, disabling and destruction.
#include "Runtime/Mono/Scripts/MonoBehaviour.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Services/ScriptingHost.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"

// Drives a script object through numbered method slots, from awake and enable through start,
// update passes and messages to disable and destroy. AddToManager queues the start, links the
// behaviour's list nodes into the managers and then calls awake and enable; RemoveFromManager
// undoes this. The delayed call, the update passes, the render callback and the GUI share one
// start step, so whichever comes first runs it. m_DidAwake and m_DidStart are set before the
// script is entered, so a nested call does not repeat the step. A script call may destroy the
// behaviour, so its instance is kept in a local and tested with IsInstanceValid before members are
// used again.
VEZOD_IMPLEMENT_OBJECT_CLASS(MonoBehaviour, kObjectClassSealed)

namespace
{
// All three pass bits are set so that whichever pass comes first takes the start. A script with a
// start method but no update method depends on this call, since no update pass would visit it.
constexpr int kDelayedStartMode = DelayedCallManager::kDelayedCallFixedStep | DelayedCallManager::kDelayedCallFrame |
                                  DelayedCallManager::kDelayedCallFrameStart;
// Always due: the start runs in the first pass of mask 1, 2 or 4 that comes.
constexpr float kDelayedStartDelay = -10.0f;

// Compares the declared return type, not the object returned, and wants exactly the IEnumerator
// class. A handler declared to return object does not match, even if it hands back an enumerator.
// Without the manager or the class the answer is false and no coroutine is made.
bool IsIEnumeratorReturn(ScriptingMethodMono method)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || manager->GetCommonClasses().iEnumerator == nullptr)
        return false;
    MonoType* type = scripting_method_get_returntype(method);
    return type != nullptr && scripting_class_from_type(type) == manager->GetCommonClasses().iEnumerator;
}
}  // namespace

// Each node is built with its owner, so code walking a manager's list can get from the node to the
// behaviour. The nodes are linked into lists later, by AddBehaviourCallbacksToManagers, and only
// for slots the class fills.
MonoBehaviour::MonoBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ScriptCache(nullptr), m_Methods(nullptr), m_Thunks(nullptr), m_MethodCount(0), m_UpdateNode(this),
      m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this), m_RenderObjectNode(this), m_GUIState(nullptr),
      m_AudioCustomFilter(nullptr), m_DidAwake(false), m_DidStart(false), m_UseGUILayout(true), m_IsDestroying(false)
{
}

MonoBehaviour::~MonoBehaviour()
{
    ThreadedCleanup();
}

void MonoBehaviour::ThreadedCleanup()
{
    // Only the GUI made a state, and the player destroys its objects before
    // the modules are cleaned up, so the GUI is there to release it.
    if (m_GUIState != nullptr)
    {
        if (IIMGUI* gui = GetIIMGUI())
            gui->DestroyObjectGUIState(m_GUIState);
    }
    // Cleared even when no GUI module was there, so a second run, such as the destructor's after
    // an earlier clean-up, finds nothing to release.
    m_GUIState = nullptr;
}

// The state is made on first request and kept until ThreadedCleanup. The answer is null while
// there is no GUI module, so a caller has to know the module exists before using the result; DoGUI
// checks it first.
ObjectGUIState* MonoBehaviour::GetObjectGUIState()
{
    if (m_GUIState == nullptr)
    {
        if (IIMGUI* gui = GetIIMGUI())
            m_GUIState = gui->CreateObjectGUIState();
    }
    return m_GUIState;
}

// A destroyed object leaves its managed wrapper behind with an empty native pointer, and that
// pointer is what is tested. Being static and working on the wrapper alone, the test can be made
// after the behaviour itself has been freed.
bool MonoBehaviour::IsInstanceValid(MonoObject* instance)
{
    return instance != nullptr && Scripting::GetCachedPtrFromScriptingWrapper(instance) != nullptr;
}

// False for one combination only: a state machine behaviour that is persistent and not shared
// between animators. A shared one runs even when persistent, a non-persistent one runs whether
// shared or not, and an ordinary script gives true at the first test.
bool MonoBehaviour::ShouldRunBehaviour() const
{
    return !(IsStateMachineBehaviour() && !IsSharedBetweenAnimators() && IsPersistent());
}

bool MonoBehaviour::IsScriptableObject() const
{
    int type = GetScriptType();
    return m_ScriptCache != nullptr && (type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived);
}

// For a state machine behaviour this is the rule of ShouldRunBehaviour turned round: shared, or
// not persistent. Everything else must be of a scriptable object type, so an ordinary component
// gets false here although ShouldRunBehaviour gives true for it.
bool MonoBehaviour::ShouldRunScriptableObject() const
{
    if (m_ScriptCache == nullptr)
        return false;
    if (IsStateMachineBehaviour())
        return IsSharedBetweenAnimators() || !IsPersistent();
    return IsScriptableObject();
}

bool MonoBehaviour::IsGameObjectActiveForScripts() const
{
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

// The answer is true only when the script threw, not when the method ran: an empty slot, a null
// instance and a normal return all give false. Callers use it to disable a behaviour whose awake
// failed.
bool MonoBehaviour::CallSlot(MonoObject* instance, int slot)
{
    ScriptingMethodMono method = GetMethod(slot);
    if (method.IsNull() || instance == nullptr)
        return false;
    // Taken before the call: the script may destroy this object.
    int instanceID = GetInstanceID();
    MonoException* exception = nullptr;
    // The thunk is the direct way into the method; the general invocation serves slots without
    // one. Its own exception logging is turned off because both ways share the logging below, and
    // the exception would otherwise be reported twice.
    if (ScriptingMethodThunk thunk = m_Thunks != nullptr ? m_Thunks[slot] : nullptr)
    {
        thunk(instance, &exception);
    }
    else
    {
        ScriptingInvocation invocation(method);
        invocation.object = instance;
        invocation.objectInstanceIDContextForException = instanceID;
        invocation.logException = false;
        invocation.AdjustArgumentsToMatchMethod();
        invocation.Invoke(&exception);
    }
    if (exception == nullptr)
        return false;
    Scripting::LogException(exception, instanceID, std::string());
    return true;
}

// Needs an active game object, so it does nothing for scriptable objects, which have none. The
// exception answer of CallSlot is dropped: a script that throws here is logged but stays enabled.
void MonoBehaviour::CallSlotWhileActive(MonoObject* instance, int slot)
{
    if (!GetMethod(slot).IsNull() && IsGameObjectActiveForScripts())
        CallSlot(instance, slot);
}

void MonoBehaviour::RunStartStep(MonoObject* instance)
{
    if (m_DidStart)
        return;
    // Set before the calls, so a start that throws, or that leads back here through another pass,
    // is not run a second time.
    m_DidStart = true;
    if (!GetMethod(kSlotMain).IsNull())
    {
        InvokeMethodOrCoroutineChecked(GetMethod(kSlotMain), nullptr);
        // Main may have destroyed the behaviour, and the slot lookup that follows would then read
        // a freed object. No such test is needed after Start, because nothing touches the members
        // after it.
        if (!IsInstanceValid(instance))
            return;
    }
    if (!GetMethod(kSlotStart).IsNull())
        InvokeMethodOrCoroutineChecked(GetMethod(kSlotStart), nullptr);
}

// ---------------------------------------------------------------------------
// Awake

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // The supported-message mask depends on which slots the script fills, so the game object has
    // to work it out again once a script is bound.
    if (Vezod::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetSupportedMessagesDirty();
    // Behaviours read on the loading thread bind their scripts here, on the main
    // thread, all of the batch before the first awakes.
    BindPendingScripts();
    if (m_ScriptCache == nullptr && m_Script.GetInstanceID() != 0)
        RebuildMonoInstance();

    MonoObject* instance = GetInstance();
    if (instance != nullptr)
    {
        bool active = IsGameObjectActiveForScripts();
        bool run = ShouldRunBehaviour();
        if ((mode & 16) != 0 && active && run)
        {
            CallSlotWhileActive(instance, kSlotDidApplyAnimationProperties);
            if (!IsInstanceValid(instance))
                return;
        }
        // An enabled behaviour on an active object leaves without awake being called here. That is
        // left to AddToManager, which must queue the start and link the nodes before awake runs.
        if (run && GetEnabled() && active)
        {
            Behaviour::AwakeFromLoad(mode);
            return;
        }
        if (!m_DidAwake)
        {
            // Two kinds still need their awake here. A disabled component on an active object has
            // run and active true, so it gets awake but no enable. A scriptable object has no game
            // object, so active is false, but scriptable is true and it gets awake followed by
            // enable. A component on an inactive object gets neither and waits until it is
            // activated.
            bool awakeOnGameObject = run && active;
            int type = GetScriptType();
            bool scriptable = (IsStateMachineBehaviour() && (IsSharedBetweenAnimators() || !IsPersistent())) ||
                              type == kScriptTypeScriptableObjectDerived || type == kScriptTypeEditorScriptableObjectDerived;
            if (awakeOnGameObject || scriptable)
            {
                m_DidAwake = true;
                if (CallSlot(instance, kSlotAwake))
                    SetEnabled(false);
                if (!IsInstanceValid(instance))
                    return;
                if (scriptable)
                {
                    CallSlot(instance, kSlotOnEnable);
                    if (!IsInstanceValid(instance))
                        return;
                }
            }
        }
    }
    Behaviour::AwakeFromLoad(mode);
}

void MonoBehaviour::SetupAwake()
{
    MonoObject* instance = GetInstance();
    // Awakes at most once and only on an active game object, so it may be called repeatedly.
    // Unlike CallAwake, it does not disable the behaviour when the script throws.
    if (!ShouldRunBehaviour() || m_DidAwake || instance == nullptr || !IsGameObjectActiveForScripts())
        return;
    m_DidAwake = true;
    CallSlotWhileActive(instance, kSlotAwake);
}

void MonoBehaviour::CallAwake()
{
    // There is no test for an earlier awake or for ShouldRunBehaviour, so the caller has to make
    // sure that awake is due. The flag is set even when there is no instance to call.
    m_DidAwake = true;
    MonoObject* instance = GetInstance();
    if (instance != nullptr && CallSlot(instance, kSlotAwake))
        SetEnabled(false);
}

// ---------------------------------------------------------------------------
// Managers

void MonoBehaviour::AddToManager()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || !ShouldRunBehaviour())
        return;
    // Queued before awake and enable, so if either of them disables the behaviour,
    // RemoveFromManager finds the call and can cancel it. Enabling a behaviour again after its
    // start queues another call, which RunStartStep ends at once through m_DidStart.
    if (!GetMethod(kSlotStart).IsNull() || !GetMethod(kSlotMain).IsNull())
        CallDelayed(&MonoBehaviour::DelayedStartCall, PPtr<Object>(this), kDelayedStartDelay, nullptr, 0.0f, nullptr, kDelayedStartMode);
    AddBehaviourCallbacksToManagers();

    if (!m_DidAwake)
    {
        m_DidAwake = true;
        if (CallSlot(instance, kSlotAwake))
            SetEnabled(false);
        // Awake may have destroyed or disabled the behaviour, or thrown and so been disabled just
        // above. Going on would call enable on a script that is already off and attach its filters
        // after they were removed.
        if (!IsInstanceValid(instance) || !GetEnabled())
            return;
    }
    if (!GetMethod(kSlotOnEnable).IsNull())
    {
        CallSlotWhileActive(instance, kSlotOnEnable);
        if (!IsInstanceValid(instance) || !GetEnabled())
            return;
    }
    AddExternalDependencyCallbacksToManagers();
}

namespace
{
// Borrowed from whoever calls SetRenderObjectList. While it is null, behaviours with a render
// callback are not linked, and setting it later does not add those that were enabled before.
List<ListNode<MonoBehaviour> >* s_RenderObjectList = nullptr;
}

void MonoBehaviour::AddBehaviourCallbacksToManagers()
{
    // The script's execution order places the behaviour within each update pass, with 0 when the
    // script is not found. Only filled slots are linked, so a script with just an update method
    // costs nothing in the fixed and late passes. The render and GUI lists are given no order.
    MonoScript* script = m_Script;
    int order = script != nullptr ? script->GetExecutionOrder() : 0;
    if (!GetMethod(kSlotUpdate).IsNull() && s_instanceBehaviourManager != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (!GetMethod(kSlotFixedUpdate).IsNull() && s_instanceFixedBehaviourManager != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (!GetMethod(kSlotLateUpdate).IsNull() && s_instanceLateBehaviourManager != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (!GetMethod(kSlotRenderObject).IsNull() && s_RenderObjectList != nullptr)
        s_RenderObjectList->push_back(m_RenderObjectNode);
    if (!GetMethod(kSlotGUI).IsNull())
        if (IIMGUI* gui = GetIIMGUI())
            gui->AddGUIScript(m_GUINode);
}

void MonoBehaviour::SetRenderObjectList(List<ListNode<MonoBehaviour> >* list)
{
    s_RenderObjectList = list;
}

VEZOD_INTERFACE_SLOT(IScriptImageFilterHost, s_ImageFilterHost, GetScriptImageFilterHost, SetScriptImageFilterHost);

void MonoBehaviour::AddExternalDependencyCallbacksToManagers()
{
    ScriptingMethodMono renderImage = GetMethod(kSlotRenderImage);
    if (!renderImage.IsNull() && s_ImageFilterHost != nullptr)
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        const CommonScriptingClasses* common = manager != nullptr ? &manager->GetCommonClasses() : nullptr;
        // Both flags come from attributes on the render method itself. If the attribute class is
        // not known the flag is false and the filter is added as an ordinary one.
        const bool toLDR = common != nullptr && common->imageEffectTransformsToLDR != nullptr &&
                           scripting_method_has_attribute(renderImage, common->imageEffectTransformsToLDR);
        const bool opaque =
            common != nullptr && common->imageEffectOpaque != nullptr && scripting_method_has_attribute(renderImage, common->imageEffectOpaque);
        s_ImageFilterHost->AddImageFilter(*this, toLDR, opaque);
    }
    // Lifts the bypass that RemoveFromManager sets. It goes through GetOrCreateDSP, so for a
    // script with an audio callback this is also where the filter is first created.
    SetByPassOnDSP(false);
}

void MonoBehaviour::UnlinkAllNodes()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
}

void MonoBehaviour::RemoveFromManager()
{
    // Done before any early return, so that no manager keeps visiting the behaviour even when it
    // has no instance or its script is not to run.
    UnlinkAllNodes();
    if (s_ImageFilterHost != nullptr && !GetMethod(kSlotRenderImage).IsNull())
        s_ImageFilterHost->RemoveImageFilter(*this);
    MonoObject* instance = GetInstance();
    if (!ShouldRunBehaviour() || instance == nullptr || !IsInstanceValid(instance))
        return;
    if (m_DidAwake)
    {
        // Uses CallSlot rather than the form that asks for an active game object, because the
        // script must hear of the disable also when its object is no longer active. A behaviour
        // that never awoke gets no disable call.
        CallSlot(instance, kSlotOnDisable);
        if (!IsInstanceValid(instance))
            return;
        CallSlot(instance, kSlotOnDisableInternal);
        if (!IsInstanceValid(instance))
            return;
    }
    // The same condition as in AddToManager, so a call is cancelled only where one could have been
    // queued. If the start had not run yet, m_DidStart is still false and the next enabling queues
    // it again.
    if (!GetMethod(kSlotStart).IsNull() || !GetMethod(kSlotMain).IsNull())
    {
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->CancelCallDelayed(PPtr<Object>(this), &MonoBehaviour::DelayedStartCall, nullptr, nullptr);
    }
    if (IsInstanceValid(instance))
        SetByPassOnDSP(true);
}

void MonoBehaviour::Deactivate(Vezod::DeactivateOperation operation)
{
    // Coroutines stop when the game object is deactivated. RemoveFromManager does not stop them,
    // so disabling the behaviour alone leaves them running.
    StopAllCoroutines();
    Behaviour::Deactivate(operation);
}

void MonoBehaviour::DelayedStartCall(Object* object, void*)
{
    // The cast is unchecked: this callback may only be queued with a MonoBehaviour as its object,
    // as AddToManager does.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (MonoObject* instance = behaviour->GetInstance())
        behaviour->RunStartStep(instance);
}

// ---------------------------------------------------------------------------
// Update passes and render callbacks

void MonoBehaviour::Update()
{
    CallUpdateMethod(kSlotUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kSlotFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kSlotLateUpdate);
}

void MonoBehaviour::CallUpdateMethod(int slot)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || !ShouldRunBehaviour())
        return;
    // The queued start may not have come yet when the first pass reaches the behaviour. Running it
    // here guarantees that start comes before the first update of any kind; the delayed call then
    // finds m_DidStart set and does nothing.
    if (!m_DidStart)
    {
        RunStartStep(instance);
        if (!IsInstanceValid(instance))
            return;
    }
    // Asked after the start step, because start may have deactivated the game object, and the
    // update must then be left out.
    if (!GetMethod(slot).IsNull() && IsGameObjectActiveForScripts())
        CallSlot(instance, slot);
}

void MonoBehaviour::InvokeOnRenderObject()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    RunStartStep(instance);
    if (IsInstanceValid(instance))
        CallSlotWhileActive(instance, kSlotRenderObject);
}

bool MonoBehaviour::DoGUI(GUILayoutType layoutType, int skin)
{
    MonoObject* instance = GetInstance();
    const ScriptingMethodMono method = GetMethod(kSlotGUI);
    if (instance == nullptr || method.IsNull())
        return false;
    RunStartStep(instance);
    IIMGUI* gui = GetIIMGUI();
    if (gui == nullptr)
        return false;
    return gui->MonoBehaviourDoGUI(*GetObjectGUIState(), layoutType, skin, method, PPtr<MonoBehaviour>(this));
}

// ---------------------------------------------------------------------------
// Messages

uint32_t MonoBehaviour::CalculateSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    auto handles = [this](const MessageIdentifier& identifier) {
        // A negative ID would index below the message slots: with -1, kMessageSlotBase - 1 names a
        // slot of another kind, and a filled one would wrongly count as a handler.
        return identifier.messageID >= 0 && !GetMethod(kMessageSlotBase + identifier.messageID).IsNull();
    };
    // Each bit stands for a group of messages, so enter and exit contacts share bit 2. A script
    // handling contact enter and trigger stay gives 2 | 0x200 = 0x202. Without an instance the
    // mask is 0.
    uint32_t mask = 0;
    if (handles(kStayContact))
        mask |= 1;
    if (handles(kEnterContact) || handles(kExitContact))
        mask |= 2;
    if (handles(kStayTrigger))
        mask |= 0x200;
    if (handles(kOnWillRenderObject))
        mask |= 0x10;
    if (handles(kAnimatorMove))
        mask |= 0x40;
    if (handles(kAnimatorIK))
        mask |= 0x80;
    if (handles(kCollisionEnter2D) || handles(kCollisionExit2D) || handles(kCollisionStay2D))
        mask |= 0x100;
    return mask;
}

bool MonoBehaviour::CanHandleNotifications(void* receiver, int messageID, MessageData&)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    // Tells only whether the slot is filled. Whether the behaviour may run, or is skipped for
    // being disabled, is decided in HandleNotifications at delivery.
    return behaviour.GetInstance() != nullptr && !behaviour.GetMethod(kMessageSlotBase + messageID).IsNull();
}

void MonoBehaviour::HandleNotifications(void* receiver, int messageID, MessageData& data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour.GetInstance();
    if (!behaviour.ShouldRunBehaviour() || instance == nullptr)
        return;
    ScriptingMethodMono method = behaviour.GetMethod(kMessageSlotBase + messageID);
    if (method.IsNull())
        return;
    // Disabled scripts do receive messages, except those whose identifier carries the skip option.
    // The lookup is made only for disabled behaviours, so enabled ones do not pay for it.
    if (!behaviour.GetEnabled() && Vezod::GameObject::HasMessageHandler())
    {
        MessageIdentifier identifier = Vezod::GameObject::GetMessageHandler().MessageIDToMessageIdentifier(messageID);
        if (identifier.HasOption(MessageIdentifier::kOptionSkipDisabledScripts))
            return;
    }

    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    switch (data.type)
    {
        case kMessageParameterNone:
            break;
        case kMessageParameterInt:
            invocation.arguments.AddInt(data.GetInt());
            break;
        case kMessageParameterBool:
            invocation.arguments.AddBoolean(data.GetBool());
            break;
        case kMessageParameterFloat:
            invocation.arguments.AddFloat(data.GetFloat());
            break;
        case kMessageParameterScriptingObject:
        {
            MonoObject* object = data.scriptingObject;
            // The type is compared only when there is exactly one parameter and an object to pass;
            // null fits any class. A mismatch is logged with both class names and the call
            // dropped, rather than handing the script an object of the wrong class.
            if (object != nullptr && scripting_method_get_argument_count(method) == 1)
            {
                MonoClass* expected = scripting_type_get_class_or_element_class(scripting_method_get_nth_argumenttype(method, 0));
                MonoClass* actual = scripting_object_get_class(object);
                if (expected != nullptr && !scripting_class_is_subclass_of(actual, expected))
                {
                    DebugStringToFile(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                             scripting_method_get_name(method), scripting_class_get_name(expected),
                                             scripting_class_get_name(actual))
                                          .c_str(),
                                      0, __FILE__, __LINE__, kError, behaviour.GetInstanceID());
                    return;
                }
            }
            invocation.arguments.AddObject(object);
            break;
        }
        // Each handler gets a collision of its own, converted by the physics
        // module from the record's receiving side.
        case kMessageParameterCollision:
        {
            IPhysics* physics = GetIPhysics();
            const Collision* collision = data.GetPointer<Collision>();
            invocation.arguments.AddObject(physics != nullptr && collision != nullptr ? physics->ConvertContactToMono(*collision) : nullptr);
            break;
        }
        case kMessageParameterCollision2D:
        {
            IPhysics2D* physics = GetIPhysics2D();
            const Collision2D* collision = data.GetPointer<Collision2D>();
            invocation.arguments.AddObject(physics != nullptr && collision != nullptr ? physics->ConvertCollision2DToScripting(collision) : nullptr);
            break;
        }
        // Any type without a case above is taken to be a pointer to an engine Object and passed as
        // its wrapper. A new message type carrying other data needs its own case, or its pointer
        // would be misread here.
        default:
            invocation.arguments.AddObject(Scripting::ScriptingWrapperFor(data.GetPointer<Object>()));
            break;
    }
    invocation.AdjustArgumentsToMatchMethod();
    MonoException* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    // A handler declared to return IEnumerator becomes a coroutine of this behaviour. The instance
    // is tested before CreateCoroutine because the handler may have destroyed the behaviour that
    // would own it.
    if (result != nullptr && exception == nullptr && IsIEnumeratorReturn(method) && IsInstanceValid(instance))
        behaviour.CreateCoroutine(result, method);
}

// ---------------------------------------------------------------------------
// Destruction and clean-up

void MonoBehaviour::WillDestroyComponent()
{
    // Reached a second time when a script destroys the object again from its disable or destroy
    // method. The flag stays set, so the nested request is logged and the script's methods are not
    // called twice.
    if (m_IsDestroying)
    {
        DebugStringToFile("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", 0, __FILE__,
                          __LINE__, kError, GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    MonoObject* instance = GetInstance();
    if (instance == nullptr || !m_DidAwake)
        return;
    // A component gets its disable calls from RemoveFromManager. A scriptable object has them made
    // here, just before destroy, and each may free the object, hence the test after each one.
    if (IsScriptableObject())
    {
        CallSlot(instance, kSlotOnDisable);
        if (!IsInstanceValid(instance))
            return;
        CallSlot(instance, kSlotOnDisableInternal);
        if (!IsInstanceValid(instance))
            return;
    }
    else if (!IsInstanceValid(instance))
        return;
    CallSlot(instance, kSlotOnDestroy);
}

void MonoBehaviour::MainThreadCleanup()
{
    UnlinkAllNodes();
    if (IAudio* audio = GetIAudio())
    {
        if (m_AudioCustomFilter != nullptr)
            audio->DeleteAudioCustomFilter(m_AudioCustomFilter);
    }
    // Cleared whether or not the audio module was there, so GetDSP and GetOrCreateDSP cannot pass
    // on a deleted filter.
    m_AudioCustomFilter = nullptr;
    // Coroutines end with their behaviour: nothing may resume on a freed object.
    StopAllCoroutines();
    ReleaseScriptCache();
    Behaviour::MainThreadCleanup();
}

// True means the object is still there for the caller to unload, which includes objects with no
// script or no instance. False means the script destroyed it during its disable calls, and the
// caller must not touch it again.
bool MonoBehaviour::WillUnloadScriptableObject()
{
    if (m_Script.GetInstanceID() == 0)
        return true;
    MonoScript* script = m_Script;
    MonoObject* instance = GetInstance();
    if (instance == nullptr || script == nullptr)
        return true;
    if (ShouldRunScriptableObject())
    {
        CallSlot(instance, kSlotOnDisable);
        if (IsInstanceValid(instance))
            CallSlot(instance, kSlotOnDisableInternal);
    }
    return IsInstanceValid(instance);
}

// ---------------------------------------------------------------------------
// Calls by method or name

bool MonoBehaviour::CallMethodInactive(ScriptingMethodMono method)
{
    // Neither the active nor the enabled state is asked, so this reaches scripts that the slot
    // calls would skip. True means the method ran without throwing.
    MonoObject* instance = GetInstance();
    if (instance == nullptr || method.IsNull())
        return false;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.objectInstanceIDContextForException = GetInstanceID();
    invocation.AdjustArgumentsToMatchMethod();
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
}

bool MonoBehaviour::CallMethodInactive(const char* methodName)
{
    MonoClass* klass = GetClass();
    if (klass == nullptr || GetInstance() == nullptr)
        return false;
    ScriptingMethodMono method = Scripting::GetMethodWithSearchOptions(
        klass, methodName, ScriptingMethodFiltering::kInstanceOnly | ScriptingMethodFiltering::kWithoutArguments);
    if (method.IsNull())
        return false;
    // The result is dropped on purpose of the different answer: this overload tells whether the
    // method was found. If Reset exists but throws, the overload taking a method gives false and
    // this one true.
    CallMethodInactive(method);
    return true;
}

ScriptingMethodMono MonoBehaviour::FindMethod(const char* name) const
{
    MonoClass* klass = GetClass();
    if (GetInstance() == nullptr || klass == nullptr)
        return ScriptingMethodMono::Null;
    // Methods with parameters are found too, unlike in CallMethodInactive by name, which accepts
    // only those without. The caller has to supply fitting arguments.
    return Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kInstanceOnly);
}

void MonoBehaviour::Reset()
{
    Behaviour::Reset();
    SetEnabled(true);
}

void MonoBehaviour::SmartReset()
{
    Behaviour::SmartReset();
    if (GetInstance() != nullptr && !IsWorldPlaying())
        CallMethodInactive("Reset");
}

void MonoBehaviour::ResetAndApplyDefaultReferencesOnNewMonoBehaviour()
{
    // The order matters: defaults and the enabled flag first, then the script's own Reset method
    // (outside play only), and last the awake, which may run script code that reads those values.
    Reset();
    SmartReset();
    AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// ---------------------------------------------------------------------------
// Audio filter

void* MonoBehaviour::GetOrCreateDSP()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    if (m_AudioCustomFilter == nullptr)
    {
        // These conditions guard only the creation. An existing filter is still returned when the
        // game object is inactive, which lets RemoveFromManager bypass it, while an inactive
        // object without a filter does not get one.
        if (!HaveAudioCallback() || !IsGameObjectActiveForScripts())
            return nullptr;
        m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
    }
    return audio->GetOrCreateDSPFromCustomFilter(m_AudioCustomFilter);
}

void* MonoBehaviour::GetDSP() const
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetDSPFromAudioCustomFilter(m_AudioCustomFilter) : nullptr;
}

void MonoBehaviour::SetByPassOnDSP(bool bypass)
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return;
    void* dsp = GetOrCreateDSP();
    if (dsp != nullptr)
        audio->SetBypassOnDSP(static_cast<FMOD::DSP*>(dsp), bypass);
}

// ---------------------------------------------------------------------------
// Names

const char* MonoBehaviour::GetName() const
{
    // A component has no name of its own and shares that of its game object, so SetName renames
    // the object too. m_Name is used only without a game object, as for scriptable objects.
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (Vezod::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

std::string MonoBehaviour::GetScriptClassName() const
{
    Object* script;
    {
        // The lock is held for the lookup only. If no script object is found under the ID, the
        // bound class supplies the name, and without a class the name is empty.
        AutoLockObjectCreation lock;
        script = Object::IDToPointer(m_Script.GetInstanceID());
    }
    if (script != nullptr && script->IsDerivedFrom(kMonoScriptClassID))
        return static_cast<MonoScript*>(script)->GetScriptClassName();
    if (MonoClass* klass = GetClass())
        return scripting_class_get_name(klass);
    return std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    Object* script;
    {
        AutoLockObjectCreation lock;
        script = Object::IDToPointer(m_Script.GetInstanceID());
    }
    if (script != nullptr && script->IsDerivedFrom(kMonoScriptClassID))
        return static_cast<MonoScript*>(script)->GetScriptFullClassName();
    if (MonoClass* klass = GetClass())
    {
        const char* nameSpace = scripting_class_get_namespace(klass);
        std::string name = scripting_class_get_name(klass);
        // Namespace Game and class Door give Game.Door; with no namespace the result is plain
        // Door, without a leading dot.
        return nameSpace == nullptr || nameSpace[0] == '\0' ? name : std::string(nameSpace) + "." + name;
    }
    return std::string();
}

std::string MonoBehaviour::GetDebugDescription() const
{
    return Format("id:%d, script:%s", GetInstanceID(), GetScriptClassName().c_str());
}

MonoArray* MonoBehaviour::RequiredComponentsOf(MonoClass* klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Null stands for a missing class, a missing managed helper and a helper that threw alike, so
    // callers cannot tell a failure from having no answer.
    if (manager == nullptr || klass == nullptr || manager->GetCommonClasses().getRequiredComponents.IsNull())
        return nullptr;
    ScriptingInvocation invocation(manager->GetCommonClasses().getRequiredComponents);
    invocation.arguments.AddObject(scripting_class_get_object(klass));
    MonoException* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    return exception == nullptr ? reinterpret_cast<MonoArray*>(result) : nullptr;
}

MonoArray* MonoBehaviour::RequiredComponentsOf(MonoBehaviour& behaviour)
{
    return RequiredComponentsOf(behaviour.GetClass());
}

MonoBehaviour* GetMonoBehaviourFromScriptingWrapper(MonoObject* wrapper)
{
    Object* object = Scripting::GetCachedPtrFromScriptingWrapper(wrapper);
    // Comparing the class ID for equality is enough, since the class is registered as sealed and
    // no engine class derives from it.
    return object != nullptr && object->GetClassID() == kMonoBehaviourClassID ? static_cast<MonoBehaviour*>(object) : nullptr;
}

// ---------------------------------------------------------------------------
// Class

void MonoBehaviour::InitializeClass()
{
    // One pair of functions is registered for all messages, since which ones a script handles is
    // known only from its slots. CanHandleNotifications answers that for each behaviour.
    Vezod::GameObject::RegisterAllMessagesHandler(kMonoBehaviourClassID, &MonoBehaviour::HandleNotifications,
                                                 &MonoBehaviour::CanHandleNotifications);
    RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowNameConversion("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    InitializeMonoBehaviourAnimationBindingInterface();
    RegisterScriptingHost();
}

void MonoBehaviour::CleanupClass()
{
    // Taken down in the reverse of the order in which InitializeClass set them up.
    UnregisterScriptingHost();
    CleanupMonoBehaviourAnimationBindingInterface();
}

void RegisterClass_MonoBehaviour()
{
    RegisterInitializeClassCallback(kMonoBehaviourClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass, nullptr,
                                    &MonoBehaviour::CleanupClass);
}

static CoreClassRegistration s_MonoBehaviourRegistration(kMonoBehaviourClassID, RegisterClass_MonoBehaviour);

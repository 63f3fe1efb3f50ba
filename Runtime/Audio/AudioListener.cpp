/*
 * Feeds the sound layer with the listener's position and motion and hangs the game object's
 * filters on the effect group. AddToManager registers the listener, applies the filters and sends
 * a first update; from then on the manager calls Update and FixedUpdate, and the velocity update
 * mode decides which of the two reaches DoUpdate. DoUpdate derives the velocity from the last
 * position, so that field has to be set before the first call. ApplyFilters can run again at any
 * time, such as when a component is added or the sound system restarts.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioUtility.h"
#include "Runtime/Audio/Filters/AudioFilter.h"
#include "Runtime/Audio/Scripting/AudioCustomFilter.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AudioBehaviour, kObjectClassAbstract)
VEZOD_IMPLEMENT_OBJECT_CLASS(AudioListener, kObjectClassFlagsNone)

namespace
{
const char* const kListenerFile = "Runtime/Audio/AudioListener";

// Runs the whole filter pass again rather than adding one unit, so the order of the units keeps
// following the order of the components.
void OnListenerDidAddComponent(void* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(static_cast<Object*>(receiver))->ApplyFilters();
}
}

void RegisterClass_AudioListener()
{
    RegisterInitializeClassCallback(kAudioListenerClassID, &AudioListener::RegisterClass, &AudioListener::InitializeClass,
                                    &AudioListener::CleanupClass, nullptr);
}

AudioBehaviour::AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

AudioBehaviour::~AudioBehaviour() {}

template<class TransferFunction>
void AudioBehaviour::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioBehaviour)

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_Node(this), m_LastPosition(0.0f, 0.0f, 0.0f), m_VelocityUpdateMode(0)
{
    m_ListenerMatrix.SetIdentity();
}

AudioListener::~AudioListener()
{
    // The node is a member, so it has to leave the manager's list before its memory goes away.
    m_Node.RemoveFromList();
}

template<class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    AudioBehaviour::Transfer(transfer);
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AudioListener)

void AudioListener::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kAudioListenerClassID, kDidAddComponent, OnListenerDidAddComponent, kDidAddComponent.parameterClassId);
}

Transform& AudioListener::GetCurrentTransform() const
{
    return *static_cast<Transform*>(GetGameObject().QueryComponentTransform());
}

void AudioListener::SetAlternativeTransform(Transform* transform)
{
    m_AlternativeTransform = PPtr<Transform>(transform ? transform->GetInstanceID() : 0);
}

void AudioListener::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    // The first velocity is zero: the last position is where the listener is.
    m_LastPosition = GetCurrentTransform().GetPosition();
    // Registered first, so a later restart of the sound system finds this listener in its list and
    // applies the filters again.
    manager->AddAudioListener(this);
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
}

void AudioListener::Update()
{
    // Mode 0 means undecided. The manager picks 1 (fixed step) or 2 (frame) once, and the choice
    // stays until the mode is set back to 0, even if a rigidbody is added later.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = GetAudioManager().GetAutomaticUpdateMode(&GetGameObject());
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = GetAudioManager().GetAutomaticUpdateMode(&GetGameObject());
    // Update tests for 2 and this for 1, so one of them at most moves the listener. Running both
    // would measure a movement over the wrong time span.
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    Transform& transform = GetCurrentTransform();
    Vector3f position = transform.GetPosition();
    m_ListenerMatrix = transform.GetWorldToLocalMatrix();
    // Over the fixed step in fixed mode, over the frame in dynamic mode.
    Vector3f velocity = (position - m_LastPosition) * AudioInverseDeltaTime();
    Vector3f up = NormalizeSafe(transform.TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    Vector3f forward = NormalizeSafe(transform.TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    manager->UpdateListener(position, velocity, up, forward);
    // Stored after the velocity is computed from the old value. Moving 0.1 units in a 0.02 second
    // step gives a velocity of 5 units per second.
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without the group the sound system is not up; ShutdownReinitializeAndReload calls this again
    // for registered listeners once the groups exist.
    if (!manager || !manager->GetChannelGroup_FX_IgnoreVolume())
        return;
    Vezod::GameObject& gameObject = GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vezod::Component* component = gameObject.GetComponentPtrAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (component->IsDerivedFrom(kAudioFilterClassID))
            dsp = static_cast<AudioFilter*>(component)->GetDSP();
        else if (component->GetClassID() == kMonoBehaviourClassID)
            dsp = static_cast<FMOD::DSP*>(static_cast<MonoBehaviour*>(component)->GetOrCreateDSP());
        if (!dsp)
            continue;
        void* userData = nullptr;
        dsp->getUserData(&userData);
        // Non-null user data is taken to be an AudioCustomFilter without a check, so a filter unit
        // of another kind must leave its user data null.
        if (AudioCustomFilter* custom = static_cast<AudioCustomFilter*>(userData))
        {
            // A script filter a source plays as its generator stays with it.
            if (custom->m_PlayingSource)
                continue;
            custom->m_Listener = this;
        }
        // Taken out of its present chain first, which lets this method run repeatedly on the same
        // units.
        FMOD_CHECKED(kListenerFile, dsp->remove());
        FMOD_CHECKED(kListenerFile, GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}

void AudioListener::Cleanup()
{
    // The pointer form is used because CloseFMOD reaches every loaded listener, including one
    // without a game object.
    Vezod::GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Vezod::Component* component = gameObject->GetComponentPtrAtIndex(i);
        if (component->IsDerivedFrom(kAudioFilterClassID))
            static_cast<AudioFilter*>(component)->Cleanup();
    }
}

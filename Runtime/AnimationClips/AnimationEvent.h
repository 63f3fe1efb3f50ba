// One event of a clip: a script function called when playback passes its
// time, with at most one argument taken from the event. A clip keeps its
// events in ascending time order.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class AnimationState;
namespace Vezod
{
class Component;
}

// The Animator's state and clip information that an event it fires carries
// to the script (nine 32-bit fields; a clip by instance ID and its weight).
struct AnimatorStateInfo
{
    int32_t nameHash = 0;
    int32_t pathHash = 0;
    int32_t fullPathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 0.0f;
    float speedMultiplier = 0.0f;
    int32_t tagHash = 0;
    int32_t loop = 0;
};
static_assert(sizeof(AnimatorStateInfo) == 36, "the state information is nine 32-bit fields");

struct AnimatorClipInfo
{
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
};

// The managed clip information: the clip's instance ID and the weight.
struct MonoAnimatorClipInfo
{
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
};
// The instance ID only when the clip is in memory or can be loaded, else 0.
void AnimatorClipInfoToMono(const AnimatorClipInfo& info, MonoAnimatorClipInfo& out);

struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set only while the event is dispatched: who fires it.
    AnimationState* firingState = nullptr;
    AnimatorStateInfo* firingStateInfo = nullptr;
    AnimatorClipInfo* firingClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    // The stored fields; who fires the event is not stored.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Orders events by time alone.
struct EventSorter
{
    bool operator()(const AnimationEvent& a, const AnimationEvent& b) const { return a.time < b.time; }
};

// The managed event's fields as native values, in the managed class's field
// order. The references are only held here between a conversion and the write
// into (or after the read from) a managed event object, on the main thread.
struct MonoAnimationEvent
{
    float time = 0.0f;
    MonoString* functionName = nullptr;
    MonoString* data = nullptr;
    MonoObject* objectReferenceParameter = nullptr;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // 1 fired by a legacy state, 2 by an Animator, 0 by nobody.
    int32_t firedBy = 0;
    MonoObject* sourceState = nullptr;
    AnimatorStateInfo sourceStateInfo;
    MonoAnimatorClipInfo sourceClipInfo;
};

void AnimationEventToMono(const AnimationEvent& event, MonoAnimationEvent& out);
void AnimationEventFromMono(const MonoAnimationEvent& event, AnimationEvent& out);
// A managed event object's fields, read or written by field name through the
// runtime (offsets as the runtime laid them out, references stored with its
// write barrier). False when the object is null or not of the event class.
bool ReadMonoAnimationEvent(MonoObject* object, MonoAnimationEvent& out);
bool WriteMonoAnimationEvent(const MonoAnimationEvent& event, MonoObject* object);
// A new managed event object (no constructor runs) holding the record; null
// when the engine assembly has no event class.
MonoObject* NewMonoAnimationEvent(const MonoAnimationEvent& event);

// Calls the event's function on the scripts of the source's game object: every
// script behaviour, enabled or not, whose class has a method of that name,
// with the argument the method's one parameter asks for. False only when the
// game object is not active (then nothing is called).
bool FireEvent(AnimationEvent& event, Vezod::Component& source, AnimationState* state, AnimatorStateInfo* stateInfo,
               AnimatorClipInfo* clipInfo);

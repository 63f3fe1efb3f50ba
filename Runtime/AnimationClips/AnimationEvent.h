// One event of a clip: a script function called when playback passes its
// time, with at most one argument taken from the event. A clip keeps its
// events in ascending time order.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Objects/PPtr.h"

class AnimationState;
struct AnimatorStateInfo;
struct AnimatorClipInfo;
namespace Vezod
{
class Component;
}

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
};

// Calls the event's function on the scripts of the owner's game object. Events
// are not dispatched to scripts yet: playback computes its event windows and
// calls this for each event it passes, and nothing is called.
void FireEvent(AnimationEvent& event, Vezod::Component& owner, AnimationState* state, AnimatorStateInfo* stateInfo,
               AnimatorClipInfo* clipInfo);

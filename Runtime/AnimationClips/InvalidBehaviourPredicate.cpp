/*
 * Decides whether a reference to a script behaviour is unusable, testing for a null id first so
 * that nothing is resolved or loaded for a null reference.
 */
#include "Runtime/AnimationClips/InvalidBehaviourPredicate.h"

#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"

bool HasInvalidBehaviourPredicate::operator()(const PPtr<MonoBehaviour>& reference) const
{
    if (reference.GetInstanceID() == 0)
        return true;
    MonoBehaviour* behaviour = reference;
    if (behaviour == nullptr)
        return true;
    const PPtr<MonoScript> script = behaviour->GetScript();
    return script.GetInstanceID() == 0 || static_cast<MonoScript*>(script) == nullptr;
}

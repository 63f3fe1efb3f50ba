// A test on references to script behaviours, kept with the human description
// conversions: whether such a reference can no longer be used.
#pragma once

#include "Runtime/Objects/PPtr.h"

class MonoBehaviour;

// True for a null reference, a behaviour neither in memory nor loadable, and
// a behaviour whose script reference is null or whose script asset is gone.
// Loads from their files the objects that are not in memory; a null
// reference loads nothing.
struct HasInvalidBehaviourPredicate
{
    bool operator()(const PPtr<MonoBehaviour>& reference) const;
};

// The override controller's stored fields after its name (the base controller
// and the override pairs, no alignment after them), and the walk along a
// chain of override controllers. Templated on the record so that the asset
// and the fuzzer run the same code.
//
// A stored file can make two override controllers each other's base. Every
// walk along bases therefore keeps the controllers it has met and stops at
// the first one met twice: a chain is at most as long as the controllers it
// holds, whatever the files say.
#pragma once

#include <algorithm>
#include <vector>

namespace OverrideControllerStoredForm
{
// The record has m_Controller (a reference) and m_Clips (an array of pairs
// "m_OriginalClip", "m_OverrideClip").
template<class TransferFunction, class Record>
void TransferOverrideFields(TransferFunction& transfer, Record& controller)
{
    transfer.Transfer(controller.m_Controller, "m_Controller");
    transfer.Transfer(controller.m_Clips, "m_Clips");
}

// Follows baseOf (the base of an override controller, null for any other
// controller or a missing base) from start. The last controller reached,
// or null when the chain ends in a missing base; looped is set when the chain
// comes back to a controller it has passed (and null is answered then).
template<class T, class BaseOf>
T* FollowBases(T* start, BaseOf baseOf, bool& looped)
{
    looped = false;
    std::vector<const T*> met;
    T* current = start;
    while (current != nullptr)
    {
        if (std::find(met.begin(), met.end(), current) != met.end())
        {
            looped = true;
            return nullptr;
        }
        met.push_back(current);
        bool isOverride = false;
        T* next = baseOf(current, isOverride);
        if (!isOverride)
            return current;
        current = next;
    }
    return nullptr;
}
}  // namespace OverrideControllerStoredForm

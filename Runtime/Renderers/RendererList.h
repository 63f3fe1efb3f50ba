// The frame's renderer lists use the intrusive lists of the behaviour
// managers: a node inside each renderer, linking and unlinking in constant
// time without allocation.
#pragma once

#include "Runtime/Objects/BehaviourManager.h"

// Links an unlinked node at the front of the list.
template<class Node>
void PushFront(List<Node>& list, Node& node)
{
    node.InsertBefore(*list.front());
}

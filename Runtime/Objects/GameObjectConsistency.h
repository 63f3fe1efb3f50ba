// The single-transform rule's merge step, shared by the game object's repair
// after loading and by adding a transform component.
#pragma once

#include "Runtime/Objects/Transform.h"

// Moves the source's place in the hierarchy and its children to the destination;
// with copyValues the destination also takes the source's local position,
// rotation and scale. Sends no messages: the changes are recorded in the
// destination's pending change mask.
void MergeTransformComponents(Transform& source, Transform& destination, bool copyValues);

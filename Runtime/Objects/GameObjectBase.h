// The base class of game objects and components: EditorExtension (class 18),
// which adds nothing at run time.
#pragma once

#include "Runtime/Objects/EditorExtension.h"

typedef EditorExtension GameObjectBaseClass;

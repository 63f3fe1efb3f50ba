// Texture and image operations report problems as errors naming the texture.
#pragma once

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"

// The instance ID an error names: 0 without an object. A function rather than
// a test in the macro, since callers pass `this`, which may not be compared
// with null.
inline int32_t ErrorObjectInstanceID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

#define ErrorStringObject(message, object) DebugStringToFile((message), 0, __FILE__, __LINE__, kError, ErrorObjectInstanceID(object))

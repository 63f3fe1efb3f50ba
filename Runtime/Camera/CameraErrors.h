// Camera messages name the camera (or the object at fault) as their context.
#pragma once

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"

inline int CameraMessageContext(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

#define CameraErrorObject(message, object) DebugStringToFile((message), 0, __FILE__, __LINE__, kError, CameraMessageContext(object))
#define CameraWarningObject(message, object) DebugStringToFile((message), 0, __FILE__, __LINE__, kWarning, CameraMessageContext(object))

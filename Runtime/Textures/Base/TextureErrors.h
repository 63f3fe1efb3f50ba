// Texture and image operations report problems as errors naming the texture.
#pragma once

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"

#define ErrorStringObject(message, object) \
    DebugStringToFile((message), 0, __FILE__, __LINE__, kError, (object) != nullptr ? (object)->GetInstanceID() : 0)

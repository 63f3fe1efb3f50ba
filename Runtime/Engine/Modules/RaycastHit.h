// The result of a 3D ray test, as the physics module's queries hand it over:
// it lives here, beside the raycast interface, so that callers below physics
// (flares, particles) can hold one without the collider's class.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"

class Collider;

// A ray test's result; the collider is the native component.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t triangleIndex = 0xFFFFFFFF;
    float distance = 0.0f;
    float barycentric[2] = {0.0f, 0.0f};
    Collider* collider = nullptr;
};

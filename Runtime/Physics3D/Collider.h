// The base of every collider component. The rigid body asks its colliders to
// take their shapes off its actor (Cleanup), to attach again to the nearest
// other body (RecreateCollider) and to rebuild their shape (ReCreate); the
// collider classes fill these in.
#pragma once

#include "Runtime/Objects/Component.h"

class Rigidbody;

class Collider : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(Collider, Vezod::Component)

public:
    Collider(MemLabelId label, ObjectCreationMode mode);
    ~Collider() override;

    // Takes the collider's shape off its actor.
    virtual void Cleanup() {}
    // Attaches again, to the nearest active body other than ignoreBody (or a
    // static actor of its own), when the game object is active and the collider enabled.
    virtual void RecreateCollider(const Rigidbody* ignoreBody) { (void)ignoreBody; }
    // Rebuilds the shape of a collider that has one.
    virtual void ReCreate() {}
};

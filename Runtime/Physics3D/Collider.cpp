#include "Runtime/Physics3D/Collider.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Collider, kObjectClassAbstract)

Collider::Collider(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}

Collider::~Collider() = default;

void RegisterClass_Collider()
{
    RegisterInitializeClassCallback(kColliderClassID, &Collider::RegisterClass, nullptr, nullptr, nullptr);
}

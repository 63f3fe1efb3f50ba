// The natives of "VezodEngine.CharacterController": each resolves the managed
// wrapper (a null or destroyed one raises the null-object exception) and
// forwards to the component.
#include "Runtime/Physics3D/Generated/ExportDynamicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics3D/CharacterController.h"

using Bindings::Resolve;
using Bindings::ToScripting;

ScriptingBool CharacterController_CUSTOM_INTERNAL_CALL_SimpleMove(ReadOnlyScriptingObjectOfType<CharacterController> self, Vector3f& speed)
{
    // If Resolve yields null, the function still has to return something; 0 reads as false.
    CharacterController* controller = Resolve(self);
    return controller != nullptr ? ToScripting(controller->SimpleMove(speed)) : 0;
}

int CharacterController_CUSTOM_INTERNAL_CALL_Move(ReadOnlyScriptingObjectOfType<CharacterController> self, Vector3f& motion)
{
    CharacterController* controller = Resolve(self);
    // The component's result is passed on unchanged. A 0 can thus come from the component itself
    // or from a wrapper that did not resolve.
    return controller != nullptr ? controller->Move(motion) : 0;
}

ScriptingBool CharacterController_Get_Custom_PropIsGrounded(ReadOnlyScriptingObjectOfType<CharacterController> self)
{
    CharacterController* controller = Resolve(self);
    return controller != nullptr ? ToScripting(controller->IsGrounded()) : 0;
}

// The vector is returned through the reference. If the wrapper does not resolve, the caller's
// storage keeps its previous contents.
void CharacterController_CUSTOM_INTERNAL_get_velocity(ReadOnlyScriptingObjectOfType<CharacterController> self, Vector3f& value)
{
    if (CharacterController* controller = Resolve(self))
        value = controller->GetVelocity();
}

int CharacterController_Get_Custom_PropCollisionFlags(ReadOnlyScriptingObjectOfType<CharacterController> self)
{
    CharacterController* controller = Resolve(self);
    return controller != nullptr ? controller->GetCollisionFlags() : 0;
}

// Defines a getter and a setter for one float property. Name is pasted into both function names:
// Radius yields CharacterController_Get_Custom_PropRadius and
// CharacterController_Set_Custom_PropRadius, so a search for the full names does not lead here. An
// unresolved wrapper reads as 0 and ignores writes. Each line except the last must end in its
// backslash, or the macro breaks off early.
#define CONTROLLER_FLOAT(Name, Getter, Setter)                                                                   \
    float CharacterController_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<CharacterController> self)    \
    {                                                                                                            \
        CharacterController* controller = Resolve(self);                                                         \
        return controller != nullptr ? controller->Getter() : 0.0f;                                              \
    }                                                                                                            \
    void CharacterController_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<CharacterController> self, float value) \
    {                                                                                                            \
        if (CharacterController* controller = Resolve(self))                                                     \
            controller->Setter(value);                                                                           \
    }

// No semicolons follow, because each use expands to two complete function definitions. Values
// reach the setters as the script gave them, with no range check at this level.
CONTROLLER_FLOAT(Radius, GetRadius, SetRadius)
CONTROLLER_FLOAT(Height, GetHeight, SetHeight)
CONTROLLER_FLOAT(SlopeLimit, GetSlopeLimit, SetSlopeLimit)
CONTROLLER_FLOAT(StepOffset, GetStepOffset, SetStepOffset)
CONTROLLER_FLOAT(SkinWidth, GetSkinWidth, SetSkinWidth)

void CharacterController_CUSTOM_INTERNAL_get_center(ReadOnlyScriptingObjectOfType<CharacterController> self, Vector3f& value)
{
    if (CharacterController* controller = Resolve(self))
        value = controller->GetCenter();
}

void CharacterController_CUSTOM_INTERNAL_set_center(ReadOnlyScriptingObjectOfType<CharacterController> self, Vector3f& value)
{
    // The component receives the vector as given; an unresolved wrapper leaves everything
    // unchanged.
    if (CharacterController* controller = Resolve(self))
        controller->SetCenter(value);
}

ScriptingBool CharacterController_Get_Custom_PropDetectCollisions(ReadOnlyScriptingObjectOfType<CharacterController> self)
{
    CharacterController* controller = Resolve(self);
    // ToScripting converts the C++ bool to the script side's boolean type, and the comparison in
    // the setter below does the reverse.
    return controller != nullptr ? ToScripting(controller->GetDetectCollisions()) : 0;
}

void CharacterController_Set_Custom_PropDetectCollisions(ReadOnlyScriptingObjectOfType<CharacterController> self, ScriptingBool value)
{
    // Comparing with 0 makes every non-zero script value count as true.
    if (CharacterController* controller = Resolve(self))
        controller->SetDetectCollisions(value != 0);
}

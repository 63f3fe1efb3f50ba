/*
 * Guards a parameter record's defaults by type and passes real changes on to its controller. A
 * default accessor first tests m_Type. A setter then compares old and new, stores, and calls
 * InvalidateController, which resolves m_Controller and notifies it. The two conversion functions
 * at the end copy fields straight to and from the managed struct, so neither the type test nor the
 * notification runs there.
 */
#include "Runtime/Animator/Animator/AnimatorControllerParameter.h"

#include "Runtime/Animator/Assets/AnimatorController.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"

namespace
{
const char* const kGetFloatError = "Can't get DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat";
const char* const kSetFloatError = "Can't set DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat";
const char* const kGetIntError = "Can't get DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt";
const char* const kSetIntError = "Can't set DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt";
const char* const kGetBoolError =
    "Can't get DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool or AnimatorControllerParameterTypeTrigger";
const char* const kSetBoolError =
    "Can't set DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool or AnimatorControllerParameterTypeTrigger";

// Triggers have no default field of their own: they share m_DefaultBool with Bool, so both types
// pass here.
bool IsBoolType(int32_t type)
{
    return type == kParameterTypeBool || type == kParameterTypeTrigger;
}
}  // namespace

// Const because only the controller is acted on, not the record. When the reference resolves to
// null, the change stays local and nothing is reported.
void AnimatorControllerParameter::InvalidateController() const
{
    if (AnimatorController* controller = GetController())
        controller->OnInvalidateAnimatorController();
}

void AnimatorControllerParameter::SetName(const std::string& name)
{
    if (name == m_Name)
        return;
    // Stored before the notification, so code run by it that reads this record finds the new name.
    m_Name = name;
    InvalidateController();
}

void AnimatorControllerParameter::SetType(int32_t type)
{
    if (type == m_Type)
        return;
    // The three defaults are not converted or reset. A Float record with default 0.5 switched to
    // Int answers GetDefaultInt from m_DefaultInt, and 0.5 is readable again once the type goes
    // back to Float.
    m_Type = type;
    InvalidateController();
}

float AnimatorControllerParameter::GetDefaultFloat() const
{
    if (m_Type == kParameterTypeFloat)
        return m_DefaultFloat;
    ErrorString(kGetFloatError);
    return 0.0f;
}

int32_t AnimatorControllerParameter::GetDefaultInt() const
{
    if (m_Type == kParameterTypeInt)
        return m_DefaultInt;
    ErrorString(kGetIntError);
    return 0;
}

bool AnimatorControllerParameter::GetDefaultBool() const
{
    if (IsBoolType(m_Type))
        return m_DefaultBool;
    ErrorString(kGetBoolError);
    return false;
}

void AnimatorControllerParameter::SetDefaultFloat(float value)
{
    if (m_Type != kParameterTypeFloat)
    {
        ErrorString(kSetFloatError);
        return;
    }
    // Equality, not identity: a NaN never compares equal and is always stored.
    if (value == m_DefaultFloat)
        return;
    m_DefaultFloat = value;
    InvalidateController();
}

void AnimatorControllerParameter::SetDefaultInt(int32_t value)
{
    if (m_Type != kParameterTypeInt)
    {
        ErrorString(kSetIntError);
        return;
    }
    if (value == m_DefaultInt)
        return;
    m_DefaultInt = value;
    InvalidateController();
}

void AnimatorControllerParameter::SetDefaultBool(bool value)
{
    if (!IsBoolType(m_Type))
    {
        ErrorString(kSetBoolError);
        return;
    }
    if (value == m_DefaultBool)
        return;
    m_DefaultBool = value;
    InvalidateController();
}

AnimatorController* AnimatorControllerParameter::GetController() const
{
    return m_Controller;
}

void AnimatorControllerParameter::SetController(AnimatorController* controller)
{
    // Later setter calls notify this controller; the previous one hears no more from the record.
    m_Controller = PPtr<AnimatorController>(controller);
}

void AnimatorControllerParameterToMono(const AnimatorControllerParameter& parameter, MonoAnimatorControllerParameter& managed)
{
    // The length is passed along with the data, and the three defaults below are copied whatever
    // the type is.
    managed.name = scripting_string_new(parameter.m_Name.data(), static_cast<unsigned>(parameter.m_Name.size()));
    managed.type = parameter.m_Type;
    managed.defaultFloat = parameter.m_DefaultFloat;
    managed.defaultInt = parameter.m_DefaultInt;
    managed.defaultBool = parameter.m_DefaultBool;
}

void AnimatorControllerParameterToCpp(const MonoAnimatorControllerParameter& managed, AnimatorControllerParameter& parameter)
{
    // Fields are written directly, so all three defaults arrive whatever managed.type says, and no
    // controller is notified even if they differ.
    parameter.m_Name = scripting_cpp_string_for(managed.name);
    parameter.m_Type = managed.type;
    parameter.m_DefaultFloat = managed.defaultFloat;
    parameter.m_DefaultInt = managed.defaultInt;
    parameter.m_DefaultBool = managed.defaultBool;
}

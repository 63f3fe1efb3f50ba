// What scripts receive for each parameter of a controller: its name, type,
// default values and the controller it belongs to, with the managed mirror of
// the record, and the clip information of a playing state. A record is a
// copy: changing it does not write into the controller's own parameters, but
// changing its name, type or a default tells the controller's users (every
// Animator playing it) to rebuild.
//
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/AnimationClips/AnimationEvent.h"
#include "Runtime/Animator/Animator/AnimatorControllerParameterStoredForm.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class AnimatorController;

class AnimatorControllerParameter
{
public:
    static const char* GetTypeString() { return "AnimatorControllerParameter"; }

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name);
    int32_t GetType() const { return m_Type; }
    void SetType(int32_t type);

    // The default of the record's own type; the others log an error and
    // answer 0 or false.
    float GetDefaultFloat() const;
    int32_t GetDefaultInt() const;
    bool GetDefaultBool() const;
    // Store the default of the record's own type (a changed value tells the
    // controller); the others log an error and change nothing.
    void SetDefaultFloat(float value);
    void SetDefaultInt(int32_t value);
    void SetDefaultBool(bool value);

    AnimatorController* GetController() const;
    // Stores the reference only: nothing is told.
    void SetController(AnimatorController* controller);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAnimatorControllerParameterFields(transfer, m_Name, m_Type, m_DefaultFloat, m_DefaultInt, m_DefaultBool, m_Controller);
    }

    std::string m_Name;
    int32_t m_Type = kParameterTypeFloat;
    float m_DefaultFloat = 0.0f;
    int32_t m_DefaultInt = 0;
    bool m_DefaultBool = false;
    PPtr<AnimatorController> m_Controller;

private:
    void InvalidateController() const;
};

// The managed parameter: name, type and the three defaults, in that order.
struct MonoAnimatorControllerParameter
{
    MonoString* name = nullptr;
    int32_t type = kParameterTypeFloat;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

void AnimatorControllerParameterToMono(const AnimatorControllerParameter& parameter, MonoAnimatorControllerParameter& managed);
// The controller reference is left as it is.
void AnimatorControllerParameterToCpp(const MonoAnimatorControllerParameter& managed, AnimatorControllerParameter& parameter);

// A controller parameter's types and its stored fields: one template over
// the reference type, shared by the parameter record and its fuzz target, so
// both read exactly the same way.
#pragma once

#include <cstdint>
#include <string>

enum AnimatorControllerParameterType
{
    kParameterTypeFloat = 1,
    kParameterTypeInt = 3,
    kParameterTypeBool = 4,
    kParameterTypeTrigger = 9
};

// "m_Name", "m_Type", "m_DefaultFloat", "m_DefaultInt", "m_DefaultBool" (then
// aligned), "m_Controller": one field list for every transfer kind, no
// version.
template<class TransferFunction, class ControllerReference>
void TransferAnimatorControllerParameterFields(TransferFunction& transfer, std::string& name, int32_t& type, float& defaultFloat,
                                               int32_t& defaultInt, bool& defaultBool, ControllerReference& controller)
{
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(defaultFloat, "m_DefaultFloat");
    transfer.Transfer(defaultInt, "m_DefaultInt");
    transfer.Transfer(defaultBool, "m_DefaultBool");
    transfer.Align();
    transfer.Transfer(controller, "m_Controller");
}

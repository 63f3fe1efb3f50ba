// An object reference held by a script field: an instance ID whose type name
// comes from the managed class of the field ("PPtr<$Name>").
//
// Its stored form is every reference's ({"m_FileID" int32, "m_PathID" int64});
// the transfer kinds read and write it through TransferPPtr.
#pragma once

#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

class MonoPPtr
{
public:
    MonoPPtr() : m_InstanceID(0), m_Class(nullptr) {}
    explicit MonoPPtr(int instanceID, MonoClass* klass = nullptr) : m_InstanceID(instanceID), m_Class(klass) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    MonoClass* GetClass() const { return m_Class; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }

    // "PPtr<$" + the class name + ">" ("PPtr<$>" without a class). Built at its
    // full length: class names are not limited to what a fixed buffer holds.
    std::string GetTypeString() const;

private:
    int m_InstanceID;
    MonoClass* m_Class;
};

// The type name of a reference to objects of the class (null: "PPtr<$>").
std::string CalculateMonoPPtrTypeString(MonoClass* klass);

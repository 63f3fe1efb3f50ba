// A reference to a material, stored as "PPtr<Material>".
//
// Renderers keep their materials by reference only: an instance ID that
// resolves to the loaded object of the material class (21), or to nothing. The
// renderer code never looks inside a material.
#pragma once

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"

class MaterialReference
{
public:
    MaterialReference() : m_InstanceID(0) {}
    explicit MaterialReference(int instanceID) : m_InstanceID(instanceID) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    bool operator==(const MaterialReference& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const MaterialReference& other) const { return m_InstanceID != other.m_InstanceID; }

    // The material when it is loaded (loading it from its file when needed),
    // else null; an object of another class is null too.
    Object* Resolve() const;
    bool IsNull() const { return Resolve() == nullptr; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }
    static const char* GetTypeString() { return "PPtr<Material>"; }

private:
    int m_InstanceID;
};

// Persistent pointers: references between objects that survive serialization.
//
// A PPtr holds only the target's instance ID. Dereferencing looks the ID up in
// the instance-ID map and, for a positive ID not in memory, asks the persistent
// manager to load the object from its file. A typed pointer answers null when the
// object found is not of its class, so a reference of the wrong class in a file
// cannot turn into a bad cast.
//
// In a file a reference is stored as {"m_FileID" int32, "m_PathID" int64}; the
// transfer kinds do that conversion in TransferPPtr, which every pointer's
// Transfer calls with itself.
#pragma once

#include <string>
#include <type_traits>

#include "Runtime/Objects/Object.h"

template<class T>
const char* PPtrTypeString()
{
    static const std::string s_TypeString = std::string("PPtr<") + T::GetClassStringStatic() + ">";
    return s_TypeString.c_str();
}

template<class T>
class PPtr
{
public:
    typedef T ObjectType;

    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    template<class U>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID()) { static_assert(IsConvertible<U>(), "PPtr of an unrelated class"); }

    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : 0;
        return *this;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    // May load the object from its file.
    operator T*() const { return Resolve(InstanceIDToObject(m_InstanceID)); }
    T* operator->() const { return *this; }
    T& operator*() const { return *static_cast<T*>(*this); }
    // The object when it is in memory; never loads.
    T* GetIfLoaded() const { return Resolve(Object::IDToPointer(m_InstanceID)); }
    bool IsNull() const { return static_cast<T*>(*this) == nullptr; }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }

    // The type name in type trees: "PPtr<" + the target's class name + ">".
    static const char* GetTypeString() { return PPtrTypeString<T>(); }

private:
    template<class U>
    static constexpr bool IsConvertible() { return std::is_base_of<T, U>::value; }

    static T* Resolve(Object* object)
    {
        if (object == nullptr)
            return nullptr;
        if (T::GetClassIDStatic() != kObjectClassID && !object->IsDerivedFrom(T::GetClassIDStatic()))
            return nullptr;
        return static_cast<T*>(object);
    }

    int m_InstanceID;
};

// A reference whose target is resolved as soon as its owner is loaded (components
// of a game object, a transform's parent): in memory it is the same instance ID,
// and its transfer preallocates the target on the loading thread.
template<class T>
class ImmediatePtr
{
public:
    typedef T ObjectType;

    ImmediatePtr() : m_InstanceID(0) {}
    explicit ImmediatePtr(int instanceID) : m_InstanceID(instanceID) {}
    ImmediatePtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    ImmediatePtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : 0;
        return *this;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    operator T*() const { return static_cast<T*>(PPtr<T>(m_InstanceID)); }
    T* operator->() const { return *this; }
    T& operator*() const { return *static_cast<T*>(*this); }
    bool IsNull() const { return static_cast<T*>(*this) == nullptr; }

    bool operator==(const ImmediatePtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const ImmediatePtr& other) const { return m_InstanceID != other.m_InstanceID; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*this); }

    // Stored exactly like a PPtr.
    static const char* GetTypeString() { return PPtrTypeString<T>(); }

private:
    int m_InstanceID;
};

// What the object model asks of the persistent manager.
//
// The object model sits below the persistent manager, so it reaches it through
// this interface. The manager installs itself with SetPersistentManagerInterface;
// until one is installed, every question is answered as for an ID without a file
// identity (nothing is loaded, nothing is available).
#pragma once

#include "Runtime/Objects/LocalSerializedObjectIdentifier.h"
#include "Runtime/Objects/ObjectDefines.h"

class Object;

class IPersistentManager
{
public:
    virtual ~IPersistentManager() {}

    // Reads the object of a positive instance ID from its file (integrating it when
    // the loading thread already read it); null when it has no file identity or the
    // read fails.
    virtual Object* ReadObject(int instanceID, AwakeFromLoadMode awakeMode) = 0;
    // On the loading thread: the object of the ID, produced without its data when
    // it is not in memory.
    virtual Object* PreallocateObjectThreaded(int instanceID) = 0;
    // The object the loading thread produced for the ID and has not integrated yet,
    // or null; never loads.
    virtual Object* GetPartiallyLoadedObject(int instanceID) = 0;
    // Whether the ID names an object stored in an open or openable file.
    virtual bool IsObjectAvailable(int instanceID) = 0;
    // Forgets the ID's file identity and clears the object's persistent bit.
    virtual void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) = 0;
    // Conversions between an instance ID and a reference relative to the file
    // currently being read or written.
    virtual void InstanceIDToLocalSerializedObjectIdentifier(int instanceID, LocalSerializedObjectIdentifier& identifier) = 0;
    virtual void LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int& instanceID) = 0;
};

// Null until the persistent manager exists. Setting null uninstalls it.
IPersistentManager* GetPersistentManagerInterface();
void SetPersistentManagerInterface(IPersistentManager* manager);

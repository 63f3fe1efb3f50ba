// Small enumerations shared by the object model and the serialization layer.
#pragma once

#include <cstdint>

// How Object::Produce enters a new object into the instance-ID map.
enum ObjectCreationMode : int32_t
{
    // Entered in the map under the object-creation lock.
    kCreateObjectDefault = 0,
    // Made on the loading thread: an object given an instance ID is not entered;
    // the main thread registers it when it integrates the object.
    kCreateObjectFromNonMainThread = 1,
    // Entered in the map without locking: the caller already holds the lock.
    kCreateObjectDefaultNoLock = 2
};

// The reason an object is awoken. The values are bits: 3 is a load from disk on
// the loading thread.
enum AwakeFromLoadMode : int32_t
{
    kAwakeFromLoadInvalid = -1,
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 1,
    kDidLoadThreaded = 2,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8
};

// What the persistent manager forgets of a destroyed object's file identity.
enum UnpersistMode : int32_t
{
    // Destroying without loading: the file's object table keeps the object.
    kDontDestroyFromFile = 0,
    // Destroying a loaded persistent object: it also leaves its file's object table.
    kDestroyFromFile = 1
};

// Event types passed to Object event callbacks.
enum ObjectEventType : int32_t
{
    kBecameVisibleEvent = 0,
    kBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2,
    kAnimatorClearedEvent = 3
};

// The class registry: run-time type records by class ID, class IDs by name, the
// registration callback table, the derivation bit table, production by class ID
// and the searches over loaded objects.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistryInternal.h"
#include "Runtime/Objects/DynamicBitset.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/LabelAllocator.h"
#include "Runtime/Objects/Object.h"

namespace
{
// Names are ordered by their bytes, not by pointer.
struct smaller_cstring
{
    // Gives std::map its order; two names are the same key when their characters match, wherever
    // they are stored. strcmp does not accept null, so a name passed to RegisterClass must not be
    // null.
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

// Records live in map nodes, so pointers to them (base links, ClassIDToRTTI
// results) stay valid for the life of the process.
typedef std::map<int, Object::RTTI, std::less<int>, LabelAllocator<std::pair<const int, Object::RTTI>, kMemPermanentId> > RTTIMap;
// The key is the registered pointer, not a copy of the text, so a class name must stay in memory
// as long as the map does. String literals do.
typedef std::map<const char*, int, smaller_cstring, LabelAllocator<std::pair<const char* const, int>, kMemBaseObjectId> > StringToClassIDMap;
// Indexed by class ID, so unused IDs below the largest one hold slots with four null callbacks.
typedef dynamic_array<RegisterClassCallbackStruct> RegisterClassCallbacks;

RTTIMap* gRTTI = nullptr;
StringToClassIDMap* gStringToClassID = nullptr;
dynamic_bitset* gRegisteredClassIDs = nullptr;
// A square of bits, one row per derived class and one column per base, laid end to end.
// Object::ms_IsDerivedFromBitMap points into its storage, so whoever resizes it must set that
// pointer again.
dynamic_bitset* gIsDerivedFromBitMap = nullptr;
// Made by the first RegisterInitializeClassCallback, not by CreateClassRegistryContainers, so
// callbacks can be entered before the other containers exist.
RegisterClassCallbacks* gRegisterClassCallbacks = nullptr;
}

const uint32_t* Object::ms_IsDerivedFromBitMap = nullptr;
int Object::ms_MaxClassID = 0;

// Makes a container only while its pointer is null, so a repeated call keeps what is already
// registered. RegisterClass and InitializeAllClasses both rely on this.
void CreateClassRegistryContainers()
{
    if (gRTTI == nullptr)
        gRTTI = VEZOD_NEW(RTTIMap, kMemBaseObject)();
    if (gStringToClassID == nullptr)
        gStringToClassID = VEZOD_NEW(StringToClassIDMap, kMemBaseObject)();
    if (gRegisteredClassIDs == nullptr)
        gRegisteredClassIDs = VEZOD_NEW(dynamic_bitset, kMemBaseObject)(kMemBaseObject);
    if (gIsDerivedFromBitMap == nullptr)
        gIsDerivedFromBitMap = VEZOD_NEW(dynamic_bitset, kMemBaseObject)(kMemBaseObject);
}

// Clears the published pointer and size along with the bits they describe. Record pointers
// obtained from ClassIDToRTTI dangle after this call. The callback table is not touched;
// CleanupAllClasses frees that one.
void DestroyClassRegistryContainers()
{
    Object::ms_IsDerivedFromBitMap = nullptr;
    Object::ms_MaxClassID = 0;
    VEZOD_DELETE(gRTTI, kMemBaseObject);
    VEZOD_DELETE(gStringToClassID, kMemBaseObject);
    VEZOD_DELETE(gRegisteredClassIDs, kMemBaseObject);
    VEZOD_DELETE(gIsDerivedFromBitMap, kMemBaseObject);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterInitializeClassCallback(int classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                                     ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup)
{
    // A negative ID would index before the table.
    if (classID < 0)
        return;
    if (gRegisterClassCallbacks == nullptr)
        gRegisterClassCallbacks = VEZOD_NEW(RegisterClassCallbacks, kMemPermanent)(kMemPermanent);
    // Grows the table just far enough for this ID and fills the gap with empty slots. With 3
    // slots, ID 7 makes it 8 long, and slots 3 to 6 stay null.
    if (gRegisterClassCallbacks->size() <= static_cast<size_t>(classID))
        gRegisterClassCallbacks->resize_initialized(static_cast<size_t>(classID) + 1, RegisterClassCallbackStruct{nullptr, nullptr, nullptr, nullptr});

    RegisterClassCallbackStruct& slot = (*gRegisterClassCallbacks)[classID];
    // One non-null callback marks the slot as taken. The clash is logged, but the new callbacks
    // still replace the old ones, unlike in RegisterClass, where the first registration stays.
    if (slot.registerClass != nullptr || slot.initialize != nullptr || slot.postInitialize != nullptr || slot.cleanup != nullptr)
        DebugStringToFile(Format("ClassID: %d is already registered. ClassID's have to be unique", classID).c_str(), 0, __FILE__, __LINE__, 0x8011);
    slot = RegisterClassCallbackStruct{registerClass, initialize, postInitialize, cleanup};
}

// Gives null for an ID outside the table but a slot of null callbacks for an unused ID inside it,
// so test the callback as well as the pointer. A later registration with a higher ID may move the
// table and leave the pointer stale.
const RegisterClassCallbackStruct* GetRegisterClassCallbacks(int classID)
{
    if (gRegisterClassCallbacks == nullptr || classID < 0 || static_cast<size_t>(classID) >= gRegisterClassCallbacks->size())
        return nullptr;
    return &(*gRegisterClassCallbacks)[classID];
}

void ValidateRegisteredClassID(ClassRegistrationContext&, int, const char*)
{
}

void Object::RegisterClass(int classID, int baseClassID, const char* name, int size, FactoryFunction* factory, bool isAbstract, bool isSealed)
{
    CreateClassRegistryContainers();
    // The first registration stays; a class also registered as someone's base is
    // entered once.
    if (gRTTI->find(classID) != gRTTI->end())
        return;

    // The base is looked up once and never patched later, so a base has to be registered before
    // the classes derived from it. Otherwise the link stays null and the chain ends at this class.
    RTTIMap::iterator base = gRTTI->find(baseClassID);
    RTTI record;
    record.base = base != gRTTI->end() ? &base->second : nullptr;
    record.factory = factory;
    record.classID = classID;
    record.className = name;
    record.size = size;
    record.isAbstract = isAbstract;
    record.isSealed = isSealed;
    record.isDeprecated = false;
    (*gRTTI)[classID] = record;
    (*gStringToClassID)[name] = classID;
}

// Registers the root of the base chains. It is abstract and has no factory, so Produce returns
// null for it. A second call changes nothing, because RegisterClass skips a known ID.
void Object::RegisterClass()
{
    RegisterClass(kObjectClassID, kUndefinedClassID, "Object", static_cast<int>(sizeof(Object)), nullptr, true, false);
}

// Has an effect only after the class is registered: an unknown ID is ignored, and RegisterClass
// starts the flag as false.
void Object::MarkDeprecated(int classID)
{
    RTTI* rtti = ClassIDToRTTI(classID);
    if (rtti != nullptr)
        rtti->isDeprecated = true;
}

// ---------------------------------------------------------------------------
// Building and running the tables

static void BuildDerivedFromTable()
{
    // Both sides of the table have this fixed length, so it covers IDs from 0 to kLargestClassID -
    // 1. The bit of a pair is derived * side + base: with a side of 100, derived 4 and base 2 use
    // bit 402.
    const int maxClassID = kLargestClassID;
    Object::ms_MaxClassID = maxClassID;
    gIsDerivedFromBitMap->resize(static_cast<size_t>(maxClassID) * maxClassID, false);
    gRegisteredClassIDs->resize(maxClassID, false);
    // Taken after the resize, since growing may move the storage.
    Object::ms_IsDerivedFromBitMap = gIsDerivedFromBitMap->data();

    for (int derived = 0; derived < maxClassID; ++derived)
    {
        const Object::RTTI* derivedRTTI = Object::ClassIDToRTTI(derived);
        gRegisteredClassIDs->set(derived, derivedRTTI != nullptr);
        if (derivedRTTI == nullptr)
            continue;
        for (int base = 0; base < maxClassID; ++base)
        {
            const Object::RTTI* baseRTTI = Object::ClassIDToRTTI(base);
            if (baseRTTI == nullptr)
                continue;
            bool derives = false;
            // The walk starts at the class itself, so a class counts as derived from itself.
            // Comparing addresses is enough because an ID has a single map node. If C derives from
            // B and B from A, row C gets the bits of C, B and A.
            for (const Object::RTTI* walk = derivedRTTI; walk != nullptr; walk = walk->base)
            {
                if (walk == baseRTTI)
                {
                    derives = true;
                    break;
                }
            }
            gIsDerivedFromBitMap->set(static_cast<size_t>(derived) * maxClassID + base, derives);
        }
    }
}

// Runs the register callbacks first and builds the bit table from the finished set. A class
// registered afterwards has a record but no bits until the table is built again.
void Object::InitializeAllClasses()
{
    if (gRegisterClassCallbacks == nullptr)
        return;
    CreateClassRegistryContainers();
    // A register function may register further classes: the size is re-read.
    for (size_t i = 0; i < gRegisterClassCallbacks->size(); ++i)
    {
        // Copied out of the slot before the call, because the callback may add slots and so move
        // the table.
        ClassCallbackFunction registerClass = (*gRegisterClassCallbacks)[i].registerClass;
        if (registerClass != nullptr)
            registerClass();
    }
    BuildDerivedFromTable();
}

// Goes up by class ID, so an initialize callback cannot count on a class with a higher ID being
// initialized already.
void Object::CallInitializeClass()
{
    for (size_t i = 0; gRegisterClassCallbacks != nullptr && i < gRegisterClassCallbacks->size(); ++i)
    {
        ClassCallbackFunction initialize = (*gRegisterClassCallbacks)[i].initialize;
        if (initialize != nullptr)
            initialize();
    }
}

// A separate pass, so a callback here can rely on the initialize callbacks of all classes,
// provided the caller ran CallInitializeClass first.
void Object::CallPostInitializeClass()
{
    for (size_t i = 0; gRegisterClassCallbacks != nullptr && i < gRegisterClassCallbacks->size(); ++i)
    {
        ClassCallbackFunction postInitialize = (*gRegisterClassCallbacks)[i].postInitialize;
        if (postInitialize != nullptr)
            postInitialize();
    }
}

// Cleans up in ascending ID, the same direction as initialization, and then frees the callback
// table. The record and name maps are left to DestroyClassRegistryContainers.
void Object::CleanupAllClasses()
{
    if (gRegisterClassCallbacks == nullptr)
        return;
    for (size_t i = 0; i < gRegisterClassCallbacks->size(); ++i)
    {
        ClassCallbackFunction cleanup = (*gRegisterClassCallbacks)[i].cleanup;
        if (cleanup != nullptr)
            cleanup();
    }
    VEZOD_DELETE(gRegisterClassCallbacks, kMemPermanent);
}

// ---------------------------------------------------------------------------
// Queries

Object::RTTI* Object::ClassIDToRTTI(int classID)
{
    // Before the containers exist no class is known, and the queries built on this method then
    // answer not registered, not sealed and not producible.
    if (gRTTI == nullptr)
        return nullptr;
    RTTIMap::iterator found = gRTTI->find(classID);
    return found != gRTTI->end() ? &found->second : nullptr;
}

const char* Object::ClassIDToString(int classID)
{
    const RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr ? rtti->className : "";
}

int Object::StringToClassID(const char* name)
{
    if (gStringToClassID == nullptr || name == nullptr)
        return kUndefinedClassID;
    StringToClassIDMap::const_iterator found = gStringToClassID->find(name);
    return found != gStringToClassID->end() ? found->second : kUndefinedClassID;
}

static char ToLowerASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

static bool EqualsIgnoringASCIICase(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
    {
        if (ToLowerASCII(*a) != ToLowerASCII(*b))
            return false;
    }
    // At least one string has ended here, so the bytes are equal only if both have. For "Mesh" and
    // "MeshFilter" the loop stops after four characters, 0 is compared with 'F' and the answer is
    // false.
    return *a == *b;
}

// The map is ordered by exact bytes, so find cannot ignore case and the entries are walked one by
// one. If two names differ only in case, the one earlier in byte order wins.
int Object::StringToClassIDCaseInsensitive(const char* name)
{
    if (gStringToClassID == nullptr || name == nullptr)
        return kUndefinedClassID;
    for (StringToClassIDMap::const_iterator it = gStringToClassID->begin(); it != gStringToClassID->end(); ++it)
    {
        if (EqualsIgnoringASCIICase(it->first, name))
            return it->second;
    }
    return kUndefinedClassID;
}

// Answers kObjectClassID for an unknown class and for Object itself, so a loop climbing with it
// must stop at kObjectClassID; it never reaches an undefined ID by climbing from Object.
int Object::GetSuperClassID(int classID)
{
    const RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->base != nullptr ? rtti->base->classID : kObjectClassID;
}

bool Object::IsClassIDSealed(int classID)
{
    const RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->isSealed;
}

bool Object::IsClassIDDeprecated(int classID)
{
    const RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->isDeprecated;
}

bool Object::IsClassIDRegistered(int classID)
{
    return ClassIDToRTTI(classID) != nullptr;
}

// A class known only by ID, name and base passes IsClassIDRegistered but fails here for want of a
// factory.
bool Object::IsClassIDProducible(int classID)
{
    const RTTI* rtti = ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->factory != nullptr && !rtti->isAbstract;
}

// Follows the base links instead of the bit table, so it also works before that table is built.
// The class itself is included unless onlyNonAbstract drops it. IDs are appended in ascending
// order, and result is not cleared.
void Object::FindAllDerivedClasses(int classID, dynamic_array<int>& result, bool onlyNonAbstract)
{
    if (gRTTI == nullptr)
        return;
    const RTTI* baseRTTI = ClassIDToRTTI(classID);
    if (baseRTTI == nullptr)
        return;
    for (RTTIMap::const_iterator it = gRTTI->begin(); it != gRTTI->end(); ++it)
    {
        if (onlyNonAbstract && it->second.isAbstract)
            continue;
        for (const RTTI* walk = &it->second; walk != nullptr; walk = walk->base)
        {
            if (walk == baseRTTI)
            {
                result.push_back(it->first);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Searches over the loaded objects

static bool CompareInstanceID(const Object* a, const Object* b)
{
    return a->GetInstanceID() < b->GetInstanceID();
}

// Appends to result without clearing it; sorted then orders the whole array, including entries
// from before the call. Unsorted results come in map order, which callers should not depend on.
void Object::FindObjectsOfType(int classID, dynamic_array<Object*>& result, bool sorted)
{
    if (ms_IDToPointer == nullptr)
        return;
    for (InstanceIdToObjectPtrHashMap::const_iterator it = ms_IDToPointer->begin(); it != ms_IDToPointer->end(); ++it)
    {
        if (it->second != nullptr && it->second->IsDerivedFrom(classID))
            result.push_back(it->second);
    }
    if (sorted)
        std::sort(result.begin(), result.end(), CompareInstanceID);
}

void Object::FindInstanceIDsOfType(int classID, dynamic_array<int>& result, bool sorted)
{
    if (ms_IDToPointer == nullptr)
        return;
    for (InstanceIdToObjectPtrHashMap::const_iterator it = ms_IDToPointer->begin(); it != ms_IDToPointer->end(); ++it)
    {
        if (it->second != nullptr && it->second->IsDerivedFrom(classID))
            result.push_back(it->first);
    }
    if (sorted)
        std::sort(result.begin(), result.end());
}

bool Object::FindAnyObjectOfType(int classID)
{
    if (ms_IDToPointer == nullptr)
        return false;
    for (InstanceIdToObjectPtrHashMap::const_iterator it = ms_IDToPointer->begin(); it != ms_IDToPointer->end(); ++it)
    {
        if (it->second != nullptr && it->second->IsDerivedFrom(classID))
            return true;
    }
    return false;
}

void Object::FindObjectsOfTypes(dynamic_array<Object*>& result, int classID, ...)
{
    // The arguments must end with kUndefinedClassID, or va_arg reads past them. They are gathered
    // first because the list has to be tested again for each object.
    dynamic_array<int> classIDs(kMemTempAlloc);
    va_list arguments;
    va_start(arguments, classID);
    for (int id = classID; id != kUndefinedClassID; id = va_arg(arguments, int))
        classIDs.push_back(id);
    va_end(arguments);

    if (ms_IDToPointer == nullptr)
        return;
    for (InstanceIdToObjectPtrHashMap::const_iterator it = ms_IDToPointer->begin(); it != ms_IDToPointer->end(); ++it)
    {
        Object* object = it->second;
        if (object == nullptr)
            continue;
        for (size_t i = 0; i < classIDs.size(); ++i)
        {
            if (object->IsDerivedFrom(classIDs[i]))
            {
                result.push_back(object);
                // An object that fits two of the IDs, say a class and its base, is still appended
                // once.
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Creation

Object* Object::Produce(int classID, int instanceID, MemLabelId label, ObjectCreationMode mode)
{
    const RTTI* rtti = ClassIDToRTTI(classID);
    if (rtti == nullptr)
        return nullptr;
    // A class whose code is not in this player yet is known by ID, name and base
    // but cannot be made. No word is said here: callers that must report it (the
    // file loader, the component layer) do so in their own terms.
    if (rtti->factory == nullptr)
        return nullptr;

    Object* object = rtti->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        // Done before the insertion, so an object found through the map already has its instance
        // ID and cached class ID.
        CalculateCachedClassID(object);
        // The lock covers only the insertion. With the NoLock mode the caller must already hold
        // it. In any other mode the object is returned with its ID but is not entered in the map
        // here.
        if (mode == kCreateObjectDefault)
        {
            AutoLockObjectCreation lock;
            InsertObjectInMap(object);
        }
        else if (mode == kCreateObjectDefaultNoLock)
        {
            InsertObjectInMap(object);
        }
        return object;
    }

    // An instance ID of 0 asks for a new one. ProduceClone comes this way in the NoLock mode,
    // under the lock its caller holds.
    if (mode == kCreateObjectDefaultNoLock)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);
    return object;
}

// Adding components to game objects at run time.
//
// Adding is two-phase: first every component that has to be added (the requested
// one and, recursively, what it requires) is collected and every rule is checked
// without touching the game object; only when all checks pass are the collected
// components created and attached, required ones first. A refusal hands one exact
// message back through the caller's error string (null: no message, same result)
// and is not logged: the caller decides. A refused collection leaves the game
// object untouched; during the adding phase a failed entry does not undo the
// entries added before it.
//
// Main thread only.
#pragma once

#include <cstdarg>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameObject.h"

typedef struct _MonoClass MonoClass;

// One component to add: an engine class, or class 114 with a script class.
struct AddComponentData
{
    int classID;
    MonoClass* scriptClass;
};
typedef dynamic_array<AddComponentData> AddComponentList;

// Checks every rule and fills addList (creation order, requirements first) and
// pendingList (everything accepted so far, which later checks count as present).
bool CollectComponentsWithoutAdding(Vezod::GameObject& gameObject, int classID, MonoClass* scriptClass, AddComponentList& addList,
                                    AddComponentList& pendingList, std::string* error);

// Collects, then creates and attaches; the component created for the requested
// class, or null.
Vezod::Component* AddComponent(Vezod::GameObject& gameObject, int classID, MonoClass* scriptClass, std::string* error);
// By engine class name (an optional "VezodEngine." prefix is dropped) or by
// script class name.
Vezod::Component* AddComponent(Vezod::GameObject& gameObject, const char* name, std::string* error);
// Adds each name in turn, up to a null name; a failure is logged and the next
// name is still tried.
void AddComponents(Vezod::GameObject& gameObject, const char* firstName, ...);
void AddComponentsFromVAList(Vezod::GameObject& gameObject, const char* firstName, va_list names);

// Creates and attaches exactly one component, with no rule checks. script is the
// script asset of a script behaviour, or null.
Vezod::Component* AddComponentUnchecked(Vezod::GameObject& gameObject, int classID, MonoClass* scriptClass, Object* script,
                                        std::string* error);
Vezod::Component* AddComponentUnchecked(Vezod::GameObject& gameObject, Object& script, std::string* error);
Vezod::Component* AddComponentUnchecked(Vezod::GameObject& gameObject, MonoClass* scriptClass, std::string* error);

// A standalone object of the class, made like an added component but with no
// game object.
Object* CreateScriptableObjectUnchecked(int classID, Object* script, std::string* error);

// Neither a component derived from the class that forbids a second one, nor a
// conflicting component.
bool CanAddComponent(const Vezod::GameObject& gameObject, int classID);
// False when the script class, or a base of it, forbids a second instance and a
// script behaviour of that kind is present; disallowing and existing then name
// the forbidding class and the class of the behaviour found.
bool CanAddScript(const Vezod::GameObject& gameObject, MonoClass* scriptClass, MonoClass*& disallowing, MonoClass*& existing);
// True for a concrete class; for an abstract one the error lists the concrete
// classes derived from it.
bool CheckForAbstractClass(const Vezod::GameObject& gameObject, int classID, std::string* error);
// Whether adding the class would add a Transform or a RectTransform.
bool WillAddComponentChangeTransform(Vezod::GameObject& gameObject, int classID, MonoClass* scriptClass);
// The component's managed class is the given class or derives from it.
bool IsComponentSubclassOfMonoClass(Vezod::Component& component, MonoClass* scriptClass);

class IComponentScriptingHost;
// The managed class a component stands for: a script behaviour's script class,
// else the class the engine registered for its class ID.
MonoClass* ManagedClassOf(IComponentScriptingHost& host, Vezod::Component& component);

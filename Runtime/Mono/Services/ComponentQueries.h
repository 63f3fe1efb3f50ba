// The scripting API's component queries (GetComponent, GetComponents,
// GetComponentInChildren, GetComponentsInParent and their list forms) and its
// message functions (SendMessage, BroadcastMessage, SendMessageUpwards).
//
// A query turns the managed System.Type into one of three comparisons: an
// engine class and its subclasses, exactly one (sealed) engine class, or a
// script class (interfaces included), then walks the game object, its children
// or its parents. Main thread only.
#pragma once

#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

namespace Vezod
{
class GameObject;
class Component;
}

struct ScriptingGetComponentsArgs
{
    Vezod::GameObject* gameObject = nullptr;
    // The System.Type searched for; a null type raises an argument exception.
    MonoObject* systemType = nullptr;
    // A managed List<T> to fill, or null for a new array.
    MonoObject* resultList = nullptr;
    bool recursive = false;
    bool singleResult = false;
    bool includeInactive = false;
    // 0 the children (depth first), 1 the parents.
    int direction = 0;
    // The result array's element class is the searched class, else Component.
    bool typedResult = false;
};

// The comparison a walk applies.
struct CompareParameters
{
    enum Kind
    {
        kDerivedEngineClass = 0,
        kExactEngineClass = 1,
        kScriptClass = 2
    };
    Kind kind;
    int classID;
    MonoClass* scriptClass;
};
bool ComponentMatches(const CompareParameters& compare, int componentClassID, Vezod::Component* component);

// A single result's wrapper, a new array, or null (a list was filled, nothing
// found in single mode, or the type was null: then an ArgumentException
// "Type cannot be null." is pending for the calling script).
MonoObject* ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args);
// GetComponent on one game object: engine classes through the game object's
// own query, everything else through the general query.
MonoObject* ScriptingGetComponentsOfTypeFromGameObjectFastPath(Vezod::GameObject& gameObject, MonoObject* systemType);

namespace Scripting
{
// GetComponent by name: an engine component class, else a script class (a
// runtime script of that name, or the game object's script whose full class
// name it is).
MonoObject* GetScriptingWrapperOfComponentOfGameObject(Vezod::GameObject& gameObject, const std::string& name);

// True when at least one script received the message.
bool SendScriptingMessage(Vezod::GameObject& gameObject, const char* name, MonoObject* argument);
bool SendScriptingMessage(Vezod::GameObject& gameObject, const std::string& name, MonoObject* argument, int);
bool BroadcastScriptingMessage(Vezod::GameObject& gameObject, const char* name, MonoObject* argument);
bool BroadcastScriptingMessage(Vezod::GameObject& gameObject, const std::string& name, MonoObject* argument, int);
bool SendScriptingMessageUpwards(Vezod::GameObject& gameObject, const char* name, MonoObject* argument);
bool SendScriptingMessageUpwards(Vezod::GameObject& gameObject, const std::string& name, MonoObject* argument, int);
}  // namespace Scripting

// What the object model asks of the scripting host about script behaviours:
// adding components (IComponentScriptingHost), and the awake order and the
// destruction state of loaded behaviours and the script of a cloned one
// (IScriptBehaviourHost).
//
// The object model sits below the scripting host, so it reaches scripts, their
// managed classes and the attributes on them through these interfaces. The host
// registers them at start-up and clears them at shutdown; until it does there
// are no scripts: no class has a script, no managed class names an engine class,
// no script declares requirements or forbids duplicates, every behaviour awakes
// with execution order 0 and none is being destroyed.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
typedef struct _MonoClass MonoClass;

namespace Vezod
{
class Component;
}

// The script types a script reports; only 0 may be added to a game object.
enum MonoScriptType : int
{
    kScriptTypeOK = 0,
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    // Valid and handled as a scriptable object; nothing in the player assigns it.
    kScriptTypeEditorScriptableObjectDerived = 2,
    kScriptTypeNotCompiled = -1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeNothingDerived = -2,
    kScriptTypeClassNameDoesNotMatchFileName = -3,
    kScriptTypeClassNotFound = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7
};

class IComponentScriptingHost
{
public:
    virtual ~IComponentScriptingHost() {}

    // The script asset (a MonoScript) whose class this is, or null.
    virtual Object* FindRuntimeScript(MonoClass* scriptClass) = 0;
    // The script asset whose class has this name, or null.
    virtual Object* FindRuntimeScriptByName(const char* className) = 0;
    virtual MonoClass* GetScriptClass(Object& script) = 0;
    virtual int GetScriptType(Object& script) = 0;
    virtual bool IsEditorScript(Object& script) = 0;
    virtual const char* GetScriptName(Object& script) = 0;

    virtual const char* GetClassName(MonoClass* scriptClass) = 0;
    virtual const char* GetClassNamespace(MonoClass* scriptClass) = 0;
    // The class is the parent or derives from it.
    virtual bool IsSubclassOrSame(MonoClass* scriptClass, MonoClass* parent) = 0;
    // The managed class registered for an engine class ID, or null.
    virtual MonoClass* ClassIDToScriptingClass(int classID) = 0;
    // The class of a script behaviour's script, or null.
    virtual MonoClass* GetBehaviourClass(Vezod::Component& behaviour) = 0;

    // The class that forbids a second instance of itself or its subclasses on one
    // game object, asked of the engine's managed attribute helper; null for none.
    virtual MonoClass* GetParentTypeDisallowingMultipleInclusion(MonoClass* scriptClass) = 0;
    // The classes the class requires by attribute, in the attribute's array
    // order; an element that names no class is null.
    virtual void RequiredComponentsOf(MonoClass* scriptClass, dynamic_array<MonoClass*>& result) = 0;

    // May run script code, which may destroy the behaviour.
    virtual void SetScript(Object& behaviour, Object& script) = 0;
    virtual void SetClass(Object& behaviour, MonoClass* scriptClass) = 0;
};

class IScriptBehaviourHost
{
public:
    virtual ~IScriptBehaviourHost() {}

    // The execution order of the behaviour's script (loaded when it is not in
    // memory); 0 without a script.
    virtual int GetExecutionOrder(Vezod::Component& behaviour) = 0;
    // The behaviour was already told it will be destroyed.
    virtual bool IsBeingDestroyed(Vezod::Component& behaviour) = 0;
    // A cloned behaviour, before its data is copied, gets the source's script
    // (or, without one, its managed class).
    virtual void SetScriptingDataFrom(Vezod::Component& clone, Vezod::Component& source) = 0;
};

// Null until the scripting host exists. Setting null removes it.
IComponentScriptingHost* GetComponentScriptingHost();
void SetComponentScriptingHost(IComponentScriptingHost* host);
IScriptBehaviourHost* GetScriptBehaviourHost();
void SetScriptBehaviourHost(IScriptBehaviourHost* host);

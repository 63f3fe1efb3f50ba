// Text forms of objects for messages and for scripts: an object's description,
// a game object's path in the scene hierarchy and a component's display name;
// the native side of turning a script string into a shader property name; and
// the start-up pause that lets a developer attach a debugger.
#pragma once

#include <cstdint>
#include <string>

class Object;
namespace Vezod
{
class Component;
}

// "<name> (<type>)": the type is a script behaviour's full script class name,
// else "VezodEngine." and the registered class name. Null gives "null".
std::string VezodObjectToString(Object* object);

// The names from the root down to the object's game object, joined with "/". A
// component stands for its game object; anything else, null, or a game object
// without a transform gives "".
std::string GetSceneHierarchyPath(Object* object);
// Empty for an empty path, else the path in double quotes after
// "Scene hierarchy path ".
std::string GetSceneHierarchyPathDescriptive(Object* object);

// A script behaviour's script class name followed by " (Script)"; for every
// other component its registered class name.
std::string GetComponentOrScriptName(Vezod::Component& component);

// The property name of a managed string, given as its UTF-16 characters; -1 for a
// null string. Short pure-ASCII strings are narrowed on the stack; anything else
// goes through UTF-8 first. Both paths give the same name for the same text.
typedef int PropertyNameFromString(const char* name);
int ScriptingStringToProperty(const uint16_t* characters, int length);
// The shader system installs its property-name function; without one every
// string gives -1.
void SetPropertyNameFromStringFunction(PropertyNameFromString* function);

// When VEZOD_GIVE_CHANCE_TO_ATTACH_DEBUGGER is set, shows "You can attach a
// debugger now if you want" and waits until it is dismissed; at most once per
// process, however many start-up paths ask.
void GiveDebuggerChanceToAttachIfRequired();
// How the message is shown (a system alert where there is one). The default
// prints it on the terminal and waits for a line on standard input.
typedef void DebuggerAlertFunction(const char* message);
void SetDebuggerAlertFunction(DebuggerAlertFunction* function);

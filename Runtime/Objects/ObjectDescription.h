// Text forms of objects for messages and for scripts: an object's description,
// a game object's path in the scene hierarchy and a component's display name;
// and the start-up pause that lets a developer attach a debugger.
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

// When VEZOD_GIVE_CHANCE_TO_ATTACH_DEBUGGER is set, shows "You can attach a
// debugger now if you want" and waits until it is dismissed; at most once per
// process, however many start-up paths ask.
void GiveDebuggerChanceToAttachIfRequired();
// How the message is shown: a system alert where the shell registers one.
// Without one the message is printed on the terminal and the pause lasts until
// a line arrives on standard input.
class IDebuggerAttachAlert
{
public:
    virtual ~IDebuggerAttachAlert() {}
    // Returns once the message is dismissed.
    virtual void Show(const char* message) = 0;
};

IDebuggerAttachAlert* GetDebuggerAttachAlert();
void SetDebuggerAttachAlert(IDebuggerAttachAlert* alert);

/*
 * Turns objects into text for messages and holds start-up for a debugger. Descriptions of script
 * behaviours take their class name from the component scripting host, while other objects use
 * their registered class name. Hierarchy paths first reduce an object to its game object, then
 * climb the transform parents. The debugger pause goes through the registered alert or, without
 * one, the terminal.
 */
#include "Runtime/Objects/ObjectDescription.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Objects/ComponentScriptingInterface.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

VEZOD_INTERFACE_SLOT(IDebuggerAttachAlert, s_DebuggerAttachAlert, GetDebuggerAttachAlert, SetDebuggerAttachAlert);

namespace
{
constexpr const char* kDebuggerAlertMessage = "You can attach a debugger now if you want";

// Input is discarded up to the first newline. End of input also ends the wait, so a run with
// closed standard input does not hang here.
void PrintAndWaitForEnter(const char* message)
{
    // Headless runs have no dialog: the terminal stands in for the alert.
    fprintf(stderr, "%s\n", message);
    fflush(stderr);
    // Kept as int because EOF lies outside the range of character values fgetc returns.
    int c;
    do
        c = fgetc(stdin);
    while (c != '\n' && c != EOF);
}

std::atomic<bool> s_DebuggerChanceGiven{false};

// Null means either that no scripting host is installed or that the host knows no class for the
// component.
MonoClass* ScriptClassOf(Vezod::Component& component)
{
    IComponentScriptingHost* host = GetComponentScriptingHost();
    return host != nullptr ? host->GetBehaviourClass(component) : nullptr;
}

// "" for a behaviour without a script class (no scripting host, missing script).
std::string ScriptClassName(Vezod::Component& component, bool withNamespace)
{
    MonoClass* scriptClass = ScriptClassOf(component);
    if (scriptClass == nullptr)
        return std::string();
    // A non-null class can only have come from an installed host, so the host is dereferenced
    // without a second check.
    IComponentScriptingHost& host = *GetComponentScriptingHost();
    const char* name = host.GetClassName(scriptClass);
    std::string result = name != nullptr ? name : "";
    const char* nameSpace = withNamespace ? host.GetClassNamespace(scriptClass) : nullptr;
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        result = std::string(nameSpace) + "." + result;
    return result;
}

// A component can still give null here, when it has no game object.
Vezod::GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<Vezod::GameObject>())
        return static_cast<Vezod::GameObject*>(object);
    if (object->Is<Vezod::Component>())
        return static_cast<Vezod::Component*>(object)->GetGameObjectPtr();
    return nullptr;
}
}  // namespace

std::string VezodObjectToString(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    if (object->GetClassID() == kMonoBehaviourClassID)
        type = ScriptClassName(*static_cast<Vezod::Component*>(object), true);
    else
        type = Format("VezodEngine.%s", object->GetClassName());
    const char* name = object->GetName();
    return Format("%s (%s)", name != nullptr ? name : "", type.c_str());
}

std::string GetSceneHierarchyPath(Object* object)
{
    Vezod::GameObject* gameObject = GameObjectOf(object);
    if (gameObject == nullptr)
        return std::string();
    std::string path;
    // The walk runs from the object up to the root, so each name goes in front: "Leaf", then
    // "Child/Leaf", then "Root/Child/Leaf". A transform without a game object contributes an empty
    // name.
    for (Transform* transform = QueryTransform(*gameObject); transform != nullptr; transform = transform->GetParent())
    {
        const char* name = transform->IsAttached() ? transform->GetGameObject().GetName() : "";
        path = path.empty() ? std::string(name) : std::string(name) + "/" + path;
    }
    return path;
}

std::string GetSceneHierarchyPathDescriptive(Object* object)
{
    std::string path = GetSceneHierarchyPath(object);
    if (path.empty())
        return path;
    return "Scene hierarchy path \"" + path + "\"";
}

std::string GetComponentOrScriptName(Vezod::Component& component)
{
    // Derived classes count as scripts here, unlike the exact ID test in VezodObjectToString. A
    // behaviour without a script class gives just " (Script)".
    if (component.IsDerivedFrom(kMonoBehaviourClassID))
        return ScriptClassName(component, false) + " (Script)";
    const char* name = component.GetClassName();
    return name != nullptr ? name : "";
}

void GiveDebuggerChanceToAttachIfRequired()
{
    if (getenv("VEZOD_GIVE_CHANCE_TO_ATTACH_DEBUGGER") == nullptr)
        return;
    // The exchange sets the flag and reads its old value in one atomic step, so of several threads
    // arriving together only one goes on to wait.
    if (s_DebuggerChanceGiven.exchange(true))
        return;
    if (s_DebuggerAttachAlert != nullptr)
        s_DebuggerAttachAlert->Show(kDebuggerAlertMessage);
    else
        PrintAndWaitForEnter(kDebuggerAlertMessage);
}

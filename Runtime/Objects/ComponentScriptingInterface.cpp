/*
 * Holds the slots behind each host interface's getter and setter, null until a host is registered.
 */
#include "Runtime/Objects/ComponentScriptingInterface.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_INTERFACE_SLOT(IComponentScriptingHost, s_ComponentScriptingHost, GetComponentScriptingHost, SetComponentScriptingHost);

VEZOD_INTERFACE_SLOT(IScriptBehaviourHost, s_ScriptBehaviourHost, GetScriptBehaviourHost, SetScriptBehaviourHost);

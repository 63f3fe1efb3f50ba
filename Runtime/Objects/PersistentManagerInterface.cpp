/*
 * Holds the installed persistent manager and defines its getter and setter.
 */
#include "Runtime/Objects/PersistentManagerInterface.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_INTERFACE_SLOT(IPersistentManager, s_PersistentManager, GetPersistentManagerInterface, SetPersistentManagerInterface);

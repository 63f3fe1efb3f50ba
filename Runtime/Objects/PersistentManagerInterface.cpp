#include "Runtime/Objects/PersistentManagerInterface.h"

static IPersistentManager* s_PersistentManager = nullptr;

IPersistentManager* GetPersistentManagerInterface()
{
    return s_PersistentManager;
}

void SetPersistentManagerInterface(IPersistentManager* manager)
{
    s_PersistentManager = manager;
}

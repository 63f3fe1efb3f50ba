/*
 * Keeps the one library manager behind a file-local pointer and registers that same object as the
 * engine's network module, so the two are set and cleared together. Get and Instance return null
 * until InitializeClass has run, and after Cleanup a new manager can be created from another
 * profile.
 */
#include "Runtime/Transport/Scripting/VNETManager.h"

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Transport/NetLibraryManager.h"

namespace
{
// The library manager as the player's network module.
class ScriptNetLibrary final : public VNET::NetLibraryManager, public INetwork
{
public:
    explicit ScriptNetLibrary(const VNETGlobalProfile& profile) : VNET::NetLibraryManager(profile) {}
};

ScriptNetLibrary* s_Manager = nullptr;
}  // namespace

void VNETManager::InitializeClass(const VNETGlobalProfile* profile)
{
    // A repeated call keeps the running manager and ignores the new profile.
    if (s_Manager != nullptr)
        return;
    s_Manager = new ScriptNetLibrary(profile != nullptr ? *profile : VNETGlobalProfile());
    SetINetwork(s_Manager);
}

void VNETManager::Cleanup()
{
    if (s_Manager == nullptr)
        return;
    // Unregister before the delete, so the module registration does not outlive the object.
    SetINetwork(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
}

VNET::NetLibraryManager* VNETManager::Get()
{
    if (s_Manager == nullptr)
        Scripting::SetPendingNullException("%s", "Before using the library you should call Init() and do not forget to call Shutdown() afterwards");
    return s_Manager;
}

VNET::NetLibraryManager* VNETManager::Instance()
{
    return s_Manager;
}

bool VNETManager::IsStarted()
{
    return s_Manager != nullptr && s_Manager->IsStarted();
}

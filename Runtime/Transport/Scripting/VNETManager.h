// VNETManager: the process-wide holder of the transport's library manager,
// created when a script initialises the library and destroyed at its
// shutdown. While it lives the manager is the player's network module.
#pragma once

struct VNETGlobalProfile;

namespace VNET
{
class NetLibraryManager;
}

class VNETManager
{
public:
    // Nothing when a manager exists; else one from the profile (null: the
    // default global settings).
    static void InitializeClass(const VNETGlobalProfile* profile);
    static void Cleanup();
    // The manager, or null after raising the script's NullReferenceException
    // that asks for Init().
    static VNET::NetLibraryManager* Get();
    // The manager or null, without raising.
    static VNET::NetLibraryManager* Instance();
    static bool IsStarted();
};

// The natives of VezodEngine.Network, NetworkPlayer, Ping and MasterServer: the
// session calls and settings of the network manager (with the addresses of the
// facilitator, the relay proxy and the connection tester), a peer's addresses
// and identity, the script's ICMP pings, and host registration and host lists
// through the master server manager. Without a manager in its slot (a player
// built without the legacy networking) each call does nothing and answers a
// neutral value.
#include <string>
#include <vector>

#include "External/RakNet/RakNetTypes.h"
#include "Runtime/Bindings/Generated/ExportNetworkingBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Bindings/Native/NetworkBindings.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"

namespace
{
using RakNet::SystemAddress;

// The low 16 bits, as a port is stored.
uint16_t PortBits(int value) { return uint16_t(unsigned(value) & 0xFFFF); }

SystemAddress WithText(SystemAddress address, ICallString text)
{
    // A text naming no address leaves it as it was.
    address.SetBinaryAddress(text.AsUTF8().c_str());
    return address;
}

// The managed host data's fields, looked up by name for the class at hand
// (an assembly reload brings a new class).
struct HostDataFields
{
    MonoClass* klass = nullptr;
    MonoClassField* nat = nullptr;
    MonoClassField* gameType = nullptr;
    MonoClassField* gameName = nullptr;
    MonoClassField* connectedPlayers = nullptr;
    MonoClassField* playerLimit = nullptr;
    MonoClassField* ip = nullptr;
    MonoClassField* port = nullptr;
    MonoClassField* passwordProtected = nullptr;
    MonoClassField* comment = nullptr;
    MonoClassField* guid = nullptr;

    bool Complete() const
    {
        return nat != nullptr && gameType != nullptr && gameName != nullptr && connectedPlayers != nullptr && playerLimit != nullptr && ip != nullptr &&
               port != nullptr && passwordProtected != nullptr && comment != nullptr && guid != nullptr;
    }
};

const HostDataFields& FieldsOf(MonoClass* klass)
{
    static HostDataFields fields;
    if (fields.klass != klass)
    {
        fields = HostDataFields();
        fields.klass = klass;
        if (klass != nullptr)
        {
            fields.nat = mono_class_get_field_from_name(klass, "m_Nat");
            fields.gameType = mono_class_get_field_from_name(klass, "m_GameType");
            fields.gameName = mono_class_get_field_from_name(klass, "m_GameName");
            fields.connectedPlayers = mono_class_get_field_from_name(klass, "m_ConnectedPlayers");
            fields.playerLimit = mono_class_get_field_from_name(klass, "m_PlayerLimit");
            fields.ip = mono_class_get_field_from_name(klass, "m_IP");
            fields.port = mono_class_get_field_from_name(klass, "m_Port");
            fields.passwordProtected = mono_class_get_field_from_name(klass, "m_PasswordProtected");
            fields.comment = mono_class_get_field_from_name(klass, "m_Comment");
            fields.guid = mono_class_get_field_from_name(klass, "m_GUID");
        }
    }
    return fields;
}

// A host record into a new managed host data object, field by field.
void FillHostData(MonoObject* object, const HostData& host, const HostDataFields& fields)
{
    int nat = host.useNat;
    int players = host.connectedPlayers;
    int limit = host.playerLimit;
    int port = host.port;
    int password = host.passwordProtected ? 1 : 0;
    mono_field_set_value(object, fields.nat, &nat);
    mono_field_set_value(object, fields.gameType, scripting_string_new(host.gameType));
    mono_field_set_value(object, fields.gameName, scripting_string_new(host.gameName));
    mono_field_set_value(object, fields.connectedPlayers, &players);
    mono_field_set_value(object, fields.playerLimit, &limit);
    mono_field_set_value(object, fields.ip, Bindings::StringVectorToScripting(host.IP));
    mono_field_set_value(object, fields.port, &port);
    mono_field_set_value(object, fields.passwordProtected, &password);
    mono_field_set_value(object, fields.comment, scripting_string_new(host.comment));
    mono_field_set_value(object, fields.guid, scripting_string_new(host.guid));
}
}  // namespace

MonoArray* HostListToScripting(const std::vector<HostData>& hosts)
{
    ScriptingManager* scripting = GetScriptingManagerPtr();
    MonoClass* klass = scripting != nullptr ? scripting->GetCommonClasses().hostData : nullptr;
    const HostDataFields& fields = FieldsOf(klass);
    if (klass == nullptr || !fields.Complete())
        return nullptr;
    return Bindings::VectorToScriptingClassArray(hosts, klass,
                                                 [&](const HostData& host, MonoObject* object) { FillHostData(object, host, fields); });
}

// --- NetworkPlayer

MonoString* NetworkPlayer_CUSTOM_Internal_GetIPAddress(int index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetIPAddress(index) : std::string());
}

int NetworkPlayer_CUSTOM_Internal_GetPort(int index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPort(index) : 0;
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetExternalIP() : std::string());
}

int NetworkPlayer_CUSTOM_Internal_GetExternalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetExternalPort() : 0;
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP() { return scripting_string_new(GetLocalIP()); }

int NetworkPlayer_CUSTOM_Internal_GetLocalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPort() : 0;
}

int NetworkPlayer_CUSTOM_Internal_GetPlayerIndex()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetGUID(int index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetGUID(index) : std::string("0"));
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalGUID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetGUID() : std::string());
}

// --- Ping

void Ping_CUSTOM_Ping(ScriptingObjectWithIntPtrField<Ping> self, ICallString address)
{
    Ping* ping = new Ping(address.AsUTF8());
    self.SetPtr(ping);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->PingWrapper(ping);
}

void Ping_CUSTOM_DestroyPing(ScriptingObjectWithIntPtrField<Ping> self)
{
    if (Ping* ping = self.GetPtr())
    {
        // The ping thread may hold its own reference still; the last one frees.
        ping->Release();
        self.SetPtr(nullptr);
    }
}

ScriptingBool Ping_Get_Custom_PropIsDone(ScriptingObjectWithIntPtrField<Ping> self)
{
    Ping* ping = self.GetPtr();
    return Bindings::ToScripting(ping != nullptr && ping->GetIsDone());
}

// After DestroyPing the pointer is gone: a script reading on gets -1 and "".
int Ping_Get_Custom_PropTime(ScriptingObjectWithIntPtrField<Ping> self)
{
    Ping* ping = self.GetPtr();
    return ping != nullptr ? ping->GetTime() : -1;
}

MonoString* Ping_Get_Custom_PropIp(ScriptingObjectWithIntPtrField<Ping> self)
{
    Ping* ping = self.GetPtr();
    return scripting_string_new(ping != nullptr ? ping->GetIP() : std::string());
}

// --- Network: sessions

int Network_CUSTOM_InitializeServer(int connections, int listenPort, ScriptingBool useNat)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->InitializeServer(connections, listenPort, useNat != 0) : -2;
}

int Network_CUSTOM_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->InitializeServer(connections, listenPort, false) : -2;
}

MonoString* Network_Get_Custom_PropIncomingPassword()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetIncomingPassword() : std::string());
}

void Network_Set_Custom_PropIncomingPassword(ICallString value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetIncomingPassword(value.AsUTF8());
}

int Network_Get_Custom_PropLogLevel()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

void Network_Set_Custom_PropLogLevel(int value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetDebugLevel(value);
}

void Network_CUSTOM_InitializeSecurity()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->InitializeSecurity();
}

int Network_CUSTOM_Internal_ConnectToSingleIP(ICallString IP, int remotePort, int localPort, ICallString password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->Connect(IP.AsUTF8(), remotePort, localPort, password.AsUTF8()) : -2;
}

int Network_CUSTOM_Internal_ConnectToGuid(ICallString guid, ICallString password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return -2;
    RakNet::RakNetGUID target;
    target.systemIndex = 0xFFFF;
    target.FromString(guid.AsUTF8().c_str());
    return manager->Connect(target, 0, password.AsUTF8());
}

int Network_CUSTOM_Internal_ConnectToIPs(MonoArray* IP, int remotePort, int localPort, ICallString password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return -2;
    std::vector<std::string> hosts;
    Bindings::StringScriptingToVector(IP, hosts);
    return manager->Connect(hosts, remotePort, localPort, password.AsUTF8());
}

void Network_CUSTOM_Disconnect(int timeout)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->Disconnect(timeout, true);
}

void Network_CUSTOM_CloseConnection(int target, ScriptingBool sendDisconnectionNotification)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->CloseConnection(target, sendDisconnectionNotification != 0);
}

MonoArray* Network_Get_Custom_PropConnections()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    ScriptingManager* scripting = GetScriptingManagerPtr();
    MonoClass* klass = scripting != nullptr ? scripting->GetCommonClasses().networkPlayer : nullptr;
    const int count = manager != nullptr ? manager->GetConnectionCount() : 0;
    MonoArray* array = scripting_array_new(klass, sizeof(int), uintptr_t(count));
    if (array != nullptr && count > 0)
        manager->GetConnections(reinterpret_cast<int*>(scripting_array_element_ptr(array, 0, sizeof(int))));
    return array;
}

int Network_CUSTOM_Internal_GetPlayer()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPlayerID() : -1;
}

void Network_CUSTOM_Internal_AllocateViewID(NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    viewID = manager != nullptr ? manager->AllocateViewID() : NetworkViewID();
}

MonoObject* Network_CUSTOM_INTERNAL_CALL_Instantiate(ReadOnlyScriptingObjectOfType<Object> prefab, Vector3f& position, Quaternionf& rotation, int group)
{
    Object* original = Bindings::Resolve(prefab);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (original == nullptr || manager == nullptr)
        return nullptr;
    return Scripting::ScriptingWrapperFor(manager->Instantiate(*original, position, rotation, uint32_t(group)));
}

void Network_CUSTOM_INTERNAL_CALL_Destroy(NetworkViewID& viewID)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->DestroyDelayed(viewID);
}

void Network_CUSTOM_DestroyPlayerObjects(int playerID)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->DestroyPlayerObjects(playerID);
}

void Network_CUSTOM_INTERNAL_CALL_Internal_RemoveRPCs(int playerIndex, NetworkViewID& viewID, unsigned int channelMask)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveRPCs(playerIndex, viewID, channelMask);
}

ScriptingBool Network_Get_Custom_PropIsClient()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Bindings::ToScripting(manager != nullptr && manager->IsClient());
}

ScriptingBool Network_Get_Custom_PropIsServer()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Bindings::ToScripting(manager != nullptr && manager->IsServer());
}

int Network_Get_Custom_PropPeerType()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetPeerType() : 0;
}

void Network_CUSTOM_SetLevelPrefix(int prefix)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetLevelPrefix(prefix);
}

int Network_CUSTOM_GetLastPing(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetLastPing(player) : -1;
}

int Network_CUSTOM_GetAveragePing(int player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetAveragePing(player) : -1;
}

float Network_Get_Custom_PropSendRate()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetSendRate() : 0.0f;
}

void Network_Set_Custom_PropSendRate(float value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetSendRate(value);
}

ScriptingBool Network_Get_Custom_PropIsMessageQueueRunning()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Bindings::ToScripting(manager != nullptr && manager->GetMessageQueueRunning());
}

void Network_Set_Custom_PropIsMessageQueueRunning(ScriptingBool value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMessageQueueRunning(value != 0);
}

void Network_CUSTOM_SetReceivingEnabled(int player, int group, ScriptingBool enabled)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetReceivingGroupEnabled(player, uint32_t(group), enabled != 0);
}

void Network_CUSTOM_Internal_SetSendingGlobal(int group, ScriptingBool enabled)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetSendingGroupEnabled(uint32_t(group), enabled != 0);
}

void Network_CUSTOM_Internal_SetSendingSpecific(int player, int group, ScriptingBool enabled)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetSendingGroupEnabled(player, uint32_t(group), enabled != 0);
}

void Network_CUSTOM_Internal_GetTime(double* t)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    *t = manager != nullptr ? double(manager->GetTimestamp()) / 1000.0 : 0.0;
}

int Network_Get_Custom_PropMinimumAllocatableViewIDs()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetMinimumAllocatableViewIDs() : 0;
}

void Network_Set_Custom_PropMinimumAllocatableViewIDs(int value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMinimumAllocatableViewIDs(value);
}

ScriptingBool Network_Get_Custom_PropUseNat()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Bindings::ToScripting(manager != nullptr && manager->GetUseNat());
}

void Network_Set_Custom_PropUseNat(ScriptingBool value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetUseNat(value != 0);
}

int Network_Get_Custom_PropMaxConnections()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetMaxConnections() : 0;
}

void Network_Set_Custom_PropMaxConnections(int value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMaxConnections(value);
}

// --- Network: the outside services' addresses and the connection test

MonoString* Network_Get_Custom_PropNatFacilitatorIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetFacilitatorAddress(true).ToString(true) : std::string());
}

void Network_Set_Custom_PropNatFacilitatorIP(ICallString value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetFacilitatorAddress(WithText(manager->GetFacilitatorAddress(false), value));
}

int Network_Get_Custom_PropNatFacilitatorPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetFacilitatorAddress(true).port : 0;
}

void Network_Set_Custom_PropNatFacilitatorPort(int value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        SystemAddress address = manager->GetFacilitatorAddress(false);
        address.port = PortBits(value);
        manager->SetFacilitatorAddress(address);
    }
}

int Network_CUSTOM_TestConnection(ScriptingBool forceTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->TestConnection(false, forceTest != 0) : -2;
}

int Network_CUSTOM_TestConnectionNAT(ScriptingBool forceTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->TestConnection(true, forceTest != 0) : -2;
}

MonoString* Network_Get_Custom_PropConnectionTesterIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetConnTesterAddress().ToString(false) : std::string());
}

void Network_Set_Custom_PropConnectionTesterIP(ICallString value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetConnTesterAddress(WithText(manager->GetConnTesterAddress(), value));
}

int Network_Get_Custom_PropConnectionTesterPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetConnTesterAddress().port : 0;
}

void Network_Set_Custom_PropConnectionTesterPort(int value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        SystemAddress address = manager->GetConnTesterAddress();
        address.port = PortBits(value);
        manager->SetConnTesterAddress(address);
    }
}

ScriptingBool Network_CUSTOM_HavePublicAddress() { return Bindings::ToScripting(CheckForPublicAddress()); }

MonoString* Network_Get_Custom_PropProxyIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetProxyAddress().ToString(false) : std::string());
}

void Network_Set_Custom_PropProxyIP(ICallString value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetProxyAddress(WithText(manager->GetProxyAddress(), value));
}

int Network_Get_Custom_PropProxyPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetProxyAddress().port : 0;
}

void Network_Set_Custom_PropProxyPort(int value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        SystemAddress address = manager->GetProxyAddress();
        address.port = PortBits(value);
        manager->SetProxyAddress(address);
    }
}

ScriptingBool Network_Get_Custom_PropUseProxy()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Bindings::ToScripting(manager != nullptr && manager->GetUseProxy());
}

void Network_Set_Custom_PropUseProxy(ScriptingBool value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetUseProxy(value != 0);
}

MonoString* Network_Get_Custom_PropProxyPassword()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return scripting_string_new(manager != nullptr ? manager->GetProxyPassword() : std::string());
}

void Network_Set_Custom_PropProxyPassword(ICallString value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetProxyPassword(value.AsUTF8());
}

// --- MasterServer

MonoString* MasterServer_Get_Custom_PropIpAddress()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return scripting_string_new(master != nullptr ? master->GetMasterServerAddress().ToString(false) : std::string());
}

void MasterServer_Set_Custom_PropIpAddress(ICallString value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetMasterServerAddress(WithText(master->GetMasterServerAddress(), value));
}

int MasterServer_Get_Custom_PropPort()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr ? master->GetMasterServerAddress().port : 0;
}

void MasterServer_Set_Custom_PropPort(int value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
    {
        SystemAddress address = master->GetMasterServerAddress();
        address.port = PortBits(value);
        master->SetMasterServerAddress(address);
    }
}

void MasterServer_CUSTOM_RequestHostList(ICallString gameTypeName)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->QueryHostList(gameTypeName.AsUTF8());
}

MonoArray* MasterServer_CUSTOM_PollHostList()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return HostListToScripting(master != nullptr ? master->GetHostList() : std::vector<HostData>());
}

void MasterServer_CUSTOM_RegisterHost(ICallString gameTypeName, ICallString gameName, ICallString comment)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->RegisterHost(gameTypeName.AsUTF8(), gameName.AsUTF8(), comment.AsUTF8());
}

void MasterServer_CUSTOM_UnregisterHost()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->UnregisterHost();
}

void MasterServer_CUSTOM_ClearHostList()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->ClearHostList();
}

int MasterServer_Get_Custom_PropUpdateRate()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master != nullptr ? master->GetUpdateRate() : 0;
}

void MasterServer_Set_Custom_PropUpdateRate(int value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetUpdateRate(value);
}

ScriptingBool MasterServer_Get_Custom_PropDedicatedServer()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return Bindings::ToScripting(master != nullptr && master->GetDedicatedServer());
}

void MasterServer_Set_Custom_PropDedicatedServer(ScriptingBool value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetDedicatedServer(value != 0);
}

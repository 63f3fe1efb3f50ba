// The natives of the transport's script classes: the four configuration
// wrappers, each owning one native object through its pointer field, and the
// static NetworkTransport calls, which reach the library manager. Byte arrays
// are read and written in place; a script's array and length are checked
// before the manager sees them.
#include <cstring>
#include <string>

#include "Runtime/Transport/Generated/ExportVNETworkingBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Transport/NetLibraryManager.h"
#include "Runtime/Transport/Scripting/VNETManager.h"
#include "Runtime/Transport/TransportConfig.h"

namespace
{
// Process-wide and starting at 1; neither the Init natives nor Shutdown put it back.
int32_t s_NextSceneId = 1;

// The manager, or null with the script's exception raised.
VNET::NetLibraryManager* Manager()
{
    return VNETManager::Get();
}

// The storage of a script's byte array for length bytes, or null after an
// argument exception: the manager reads or writes exactly that many bytes.
uint8_t* ArrayBytes(MonoArray* array, int length, const char* what)
{
    // A null array is refused even for length 0, so a caller whose array is optional has to test
    // for null before coming here, as StartBroadcastDiscovery does.
    if (array == nullptr)
    {
        Scripting::SetPendingArgumentException("%s array is null", what);
        return nullptr;
    }
    const uintptr_t available = scripting_array_length(array);
    // The length may be smaller than the array but not larger: for 100 bytes, 0 to 100 pass, while
    // 101 and -1 raise the exception.
    if (length < 0 || uintptr_t(length) > available)
    {
        Scripting::SetPendingArgumentException("%s length %d is outside the array of %u bytes", what, length, unsigned(available));
        return nullptr;
    }
    // Points into the array itself, not at a copy, so what the manager writes is what the script
    // reads. The callers use the pointer within the one native call and do not keep it.
    return reinterpret_cast<uint8_t*>(scripting_array_element_ptr(array, 0, 1));
}

// Returned by value. Callers take c_str() of the temporary inside the manager call, which keeps
// the text alive until that call returns and no longer, so the pointer must not be held beyond it.
std::string Text(const ICallString& text)
{
    return text.AsUTF8();
}

// The exception is left pending and control comes back here, so the caller still has to return a
// value of its own. Passing the message through "%s" keeps a percent sign in it from being read as
// a format.
void RaiseIndexOutOfRange(const char* message)
{
    Scripting::SetPendingManagedException("System", "IndexOutOfRangeException", "%s", message);
}

// The plain setters store the script's value without a check.
template<class Field, class Value>
void Store(const ScriptingObjectWithIntPtrField<VNETConnectionConfig>& self, Field VNETConnectionProfile::*field, Value value)
{
    // Field is deduced from the member pointer, so the value is converted to the member's own
    // type. When the wrapper does not resolve, nothing is written.
    if (VNETConnectionConfig* config = Bindings::Resolve(self))
        config->*field = Field(value);
}

template<class T>
void Dispose(const ScriptingObjectWithIntPtrField<T>& self)
{
    // Deleting null does nothing, and the field is cleared afterwards, so a second Dispose of the
    // same wrapper has no effect. T is deduced from the wrapper, so the delete runs the destructor
    // of the type that InitWrapper created.
    delete self.GetPtr();
    self.SetPtr(nullptr);
}

// The topology a script handed over: null for a null wrapper or field, which
// the manager refuses by raising "topology is not defined".
const VNETHostTopology* TopologyOf(const ScriptingObjectWithIntPtrField<VNETHostTopology>& topology)
{
    const VNETHostTopology* native = topology.GetPtr();
    if (native == nullptr)
        Scripting::SetPendingNullException("%s", "topology is not defined");
    return native;
}
}  // namespace

// --- ConnectionConfigInternal

void ConnectionConfigInternal_CUSTOM_InitWrapper(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self)
{
    // From here on the script object owns the native one, and Dispose is what frees it. The old
    // field value is not looked at, so the wrapper is expected to hold nothing yet.
    self.SetPtr(new VNETConnectionConfig());
}

unsigned char ConnectionConfigInternal_CUSTOM_AddChannel(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned char value)
{
    VNETConnectionConfig* config = Bindings::Resolve(self);
    return config != nullptr ? config->AddChannel(value) : 0;
}

unsigned char ConnectionConfigInternal_CUSTOM_GetChannel(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, int i)
{
    VNETConnectionConfig* config = Bindings::Resolve(self);
    if (config == nullptr)
        return 0;
    // The range is tested on the int, before the cast to uint8_t: 256 cast first would become 0
    // and be answered with the first channel.
    if (i < 0 || i >= int(config->GetChannelSize()))
    {
        RaiseIndexOutOfRange("requested channel greater than channel size");
        return 0;
    }
    return config->GetChannel(uint8_t(i));
}

unsigned char ConnectionConfigInternal_Get_Custom_PropChannelSize(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self)
{
    VNETConnectionConfig* config = Bindings::Resolve(self);
    return config != nullptr ? config->GetChannelSize() : 0;
}

void ConnectionConfigInternal_CUSTOM_InitPacketSize(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned short value)
{
    VNETConnectionConfig* config = Bindings::Resolve(self);
    // Unlike the plain setters, SetPacketSize can refuse a value, and the refusal becomes an
    // exception. With no config the test stops at its first half, so this message is not raised.
    if (config != nullptr && !config->SetPacketSize(value))
        RaiseIndexOutOfRange("PacketSize is too small");
}

void ConnectionConfigInternal_CUSTOM_InitFragmentSize(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned short value)
{
    // Stored without being compared with the packet size, so a pair of sizes that do not fit
    // together raises nothing at this point.
    Store(self, &VNETConnectionProfile::FragmentSize, value);
}

void ConnectionConfigInternal_CUSTOM_InitResendTimeout(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned int value)
{
    Store(self, &VNETConnectionProfile::ResendTimeout, value);
}

void ConnectionConfigInternal_CUSTOM_InitDisconnectTimeout(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned int value)
{
    Store(self, &VNETConnectionProfile::DisconnectTimeout, value);
}

void ConnectionConfigInternal_CUSTOM_InitConnectTimeout(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned int value)
{
    Store(self, &VNETConnectionProfile::ConnectTimeout, value);
}

void ConnectionConfigInternal_CUSTOM_InitMinUpdateTimeout(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned int value)
{
    Store(self, &VNETConnectionProfile::MinUpdateTimeout, value);
}

void ConnectionConfigInternal_CUSTOM_InitPingTimeout(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned int value)
{
    Store(self, &VNETConnectionProfile::PingTimeout, value);
}

void ConnectionConfigInternal_CUSTOM_InitReducedPingTimeout(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned int value)
{
    Store(self, &VNETConnectionProfile::ReducedPingTimeout, value);
}

void ConnectionConfigInternal_CUSTOM_InitAllCostTimeout(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned int value)
{
    Store(self, &VNETConnectionProfile::AllCostTimeout, value);
}

void ConnectionConfigInternal_CUSTOM_InitNetworkDropThreshold(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned char value)
{
    // Any byte from 0 to 255 is stored; no smaller upper limit is applied here.
    Store(self, &VNETConnectionProfile::NetworkDropThreshold, value);
}

void ConnectionConfigInternal_CUSTOM_InitOverflowDropThreshold(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned char value)
{
    Store(self, &VNETConnectionProfile::OverflowDropThreshold, value);
}

void ConnectionConfigInternal_CUSTOM_InitMaxConnectionAttempt(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned char value)
{
    Store(self, &VNETConnectionProfile::MaxConnectionAttempt, value);
}

void ConnectionConfigInternal_CUSTOM_InitAckDelay(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned int value)
{
    Store(self, &VNETConnectionProfile::AckDelay, value);
}

void ConnectionConfigInternal_CUSTOM_InitMaxCombinedReliableMessageSize(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned short value)
{
    Store(self, &VNETConnectionProfile::MaxCombinedReliableMessageSize, value);
}

void ConnectionConfigInternal_CUSTOM_InitMaxCombinedReliableMessageCount(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned short value)
{
    Store(self, &VNETConnectionProfile::MaxCombinedReliableMessageCount, value);
}

void ConnectionConfigInternal_CUSTOM_InitMaxSentMessageQueueSize(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, unsigned short value)
{
    Store(self, &VNETConnectionProfile::MaxSentMessageQueueSize, value);
}

void ConnectionConfigInternal_CUSTOM_InitIsAcksLong(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self, ScriptingBool value)
{
    // Goes through SetAcks instead of Store, so that the configuration itself decides what the
    // flag changes. Comparing with 0 turns any nonzero script value into true.
    if (VNETConnectionConfig* config = Bindings::Resolve(self))
        config->SetAcks(value != 0);
}

void ConnectionConfigInternal_CUSTOM_Dispose(ScriptingObjectWithIntPtrField<VNETConnectionConfig> self)
{
    Dispose(self);
}

// --- HostTopologyInternal

void HostTopologyInternal_CUSTOM_InitWrapper(ScriptingObjectWithIntPtrField<VNETHostTopology> self,
                                             ScriptingObjectWithIntPtrField<VNETConnectionConfig> config, int maxDefaultConnections)
{
    // A topology copies its default configuration: there must be one.
    VNETConnectionConfig* defaultConfig = Bindings::Resolve(config);
    // Returning here leaves the pointer field of self as it was, so no topology exists for later
    // calls on this wrapper.
    if (defaultConfig == nullptr)
        return;
    // The count is narrowed to 16 bits without a check, so the script side has to keep it between
    // 0 and 65535; 65537 would arrive as 1.
    self.SetPtr(new VNETHostTopology(*defaultConfig, uint16_t(maxDefaultConnections)));
}

unsigned short HostTopologyInternal_CUSTOM_AddSpecialConnectionConfigWrapper(ScriptingObjectWithIntPtrField<VNETHostTopology> self,
                                                                              ScriptingObjectWithIntPtrField<VNETConnectionConfig> config)
{
    VNETHostTopology* topology = Bindings::Resolve(self);
    // The topology is resolved first, and the special configuration is not looked at when there is
    // none. Either one missing gives 0.
    if (topology == nullptr)
        return 0;
    VNETConnectionConfig* special = Bindings::Resolve(config);
    return special != nullptr ? topology->AddSpecialConnectionConfig(*special) : 0;
}

void HostTopologyInternal_CUSTOM_InitReceivedPoolSize(ScriptingObjectWithIntPtrField<VNETHostTopology> self, unsigned short value)
{
    if (VNETHostTopology* topology = Bindings::Resolve(self))
        topology->ReceivedPoolSize = value;
}

void HostTopologyInternal_CUSTOM_InitSentMessagePoolSize(ScriptingObjectWithIntPtrField<VNETHostTopology> self, unsigned short value)
{
    if (VNETHostTopology* topology = Bindings::Resolve(self))
        topology->SentMessagePoolSize = value;
}

void HostTopologyInternal_CUSTOM_InitMessagePoolSizeGrowthFactor(ScriptingObjectWithIntPtrField<VNETHostTopology> self, float value)
{
    // Stored as given, with no range test, so code that reads the factor must be ready for any
    // float.
    if (VNETHostTopology* topology = Bindings::Resolve(self))
        topology->MessagePoolSizeGrowthFactor = value;
}

void HostTopologyInternal_CUSTOM_Dispose(ScriptingObjectWithIntPtrField<VNETHostTopology> self)
{
    // Frees the topology alone. The configuration wrapper it was built from keeps its own native
    // object and needs its own Dispose, in either order, because the topology works on a copy of
    // the default configuration.
    Dispose(self);
}

// --- GlobalConfigInternal

void GlobalConfigInternal_CUSTOM_InitWrapper(ScriptingObjectWithIntPtrField<VNETGlobalProfile> self)
{
    // Begins with the profile's default values. The setters below change single fields, and the
    // whole profile is handed over by InitWithParameters.
    self.SetPtr(new VNETGlobalProfile());
}

void GlobalConfigInternal_CUSTOM_InitThreadAwakeTimeout(ScriptingObjectWithIntPtrField<VNETGlobalProfile> self, unsigned int value)
{
    // In milliseconds: the reactor uses it as the longest select wait, as the period of the
    // fixed-rate model and as the spacing of sends in the poll model. Store is typed for
    // connection configurations, so the setters of this class resolve the wrapper themselves.
    if (VNETGlobalProfile* profile = Bindings::Resolve(self))
        profile->ThreadAwakeTimeout = value;
}

void GlobalConfigInternal_CUSTOM_InitReactorModel(ScriptingObjectWithIntPtrField<VNETGlobalProfile> self, unsigned char value)
{
    // Any byte is accepted here. The Reactor constructor takes 0 to 2 as they are and treats 3 or
    // more as the select model.
    if (VNETGlobalProfile* profile = Bindings::Resolve(self))
        profile->ReactorModel = value;
}

void GlobalConfigInternal_CUSTOM_InitReactorMaximumReceivedMessages(ScriptingObjectWithIntPtrField<VNETGlobalProfile> self, unsigned short value)
{
    // This is the budget that a whole reactor pass shares among its hosts. If 0 reaches the
    // reactor, its receive loops end before the first host.
    if (VNETGlobalProfile* profile = Bindings::Resolve(self))
        profile->ReactorMaximumReceivedMessages = value;
}

void GlobalConfigInternal_CUSTOM_InitReactorMaximumSentMessages(ScriptingObjectWithIntPtrField<VNETGlobalProfile> self, unsigned short value)
{
    if (VNETGlobalProfile* profile = Bindings::Resolve(self))
        profile->ReactorMaximumSentMessages = value;
}

void GlobalConfigInternal_CUSTOM_InitMaxPacketSize(ScriptingObjectWithIntPtrField<VNETGlobalProfile> self, unsigned short value)
{
    if (VNETGlobalProfile* profile = Bindings::Resolve(self))
        profile->MaxPacketSize = value;
}

void GlobalConfigInternal_CUSTOM_Dispose(ScriptingObjectWithIntPtrField<VNETGlobalProfile> self)
{
    Dispose(self);
}

// --- ConnectionSimulatorConfig

void ConnectionSimulatorConfig_CUSTOM_ConnectionSimulatorConfig(ScriptingObjectWithIntPtrField<VNETConnectionSimulatorConfig> self,
                                                                int outMinDelay, int outAvgDelay, int inMinDelay, int inAvgDelay,
                                                                float packetLossPercentage)
{
    // Filled in completely before SetPtr, so the wrapper never points at a half-set object. The
    // five values are fixed at construction, as this class has no setters here.
    VNETConnectionSimulatorConfig* config = new VNETConnectionSimulatorConfig();
    config->OutMinDelay = outMinDelay;
    config->OutAvgDelay = outAvgDelay;
    config->InMinDelay = inMinDelay;
    config->InAvgDelay = inAvgDelay;
    config->PacketLossPercentage = packetLossPercentage;
    self.SetPtr(config);
}

void ConnectionSimulatorConfig_CUSTOM_Dispose(ScriptingObjectWithIntPtrField<VNETConnectionSimulatorConfig> self)
{
    Dispose(self);
}

// --- NetworkTransport: the library

void NetworkTransport_CUSTOM_InitWithNoParameters()
{
    // Null stands for "no profile given" and takes the same path as the call with parameters.
    VNETManager::InitializeClass(nullptr);
}

void NetworkTransport_CUSTOM_InitWithParameters(ScriptingObjectWithIntPtrField<VNETGlobalProfile> config)
{
    // GetPtr, not Resolve: a wrapper that holds no native profile passes null on, which makes this
    // the same call as InitWithNoParameters.
    VNETManager::InitializeClass(config.GetPtr());
}

void NetworkTransport_CUSTOM_Shutdown()
{
    VNETManager::Cleanup();
}

ScriptingBool NetworkTransport_Get_Custom_PropIsStarted()
{
    // Asks VNETManager directly. Going through Manager() would raise an exception in the very case
    // this question is for, a library that has not been started.
    return VNETManager::IsStarted();
}

MonoString* NetworkTransport_CUSTOM_GetAssetId(ReadOnlyScriptingObjectOfType<Vezod::GameObject>)
{
    // No game object carries a transport asset id in the player.
    return scripting_string_new("");
}

void NetworkTransport_CUSTOM_AddSceneId(int id)
{
    // Keeps the counter above every id registered so far: with 5 next, adding 9 moves it to 10,
    // while adding 3 leaves it at 5.
    if (id >= s_NextSceneId)
        s_NextSceneId = id + 1;
}

int NetworkTransport_CUSTOM_GetNextSceneId()
{
    // Hands out the current value and then steps on, so two calls in a row never return the same
    // id: 10, then 11.
    return s_NextSceneId++;
}

// --- NetworkTransport: hosts and connections

int NetworkTransport_CUSTOM_AddHostWrapper(ScriptingObjectWithIntPtrField<VNETHostTopology> topology, ICallString ip, int port, int minTimeout,
                                           int maxTimeout)
{
    // The manager is fetched before the topology is looked at, so a call made without a library
    // raises that one exception and not a second one about the topology.
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return -1;
    const VNETHostTopology* native = TopologyOf(topology);
    // TopologyOf has already raised the exception; -1 is just the value the native has to return
    // with it.
    if (native == nullptr)
        return -1;
    // Port and timeouts go through as the script gave them, so any limit on them is for the
    // manager to apply.
    return manager->AddHost(native, Text(ip).c_str(), port, minTimeout, maxTimeout);
}

int NetworkTransport_CUSTOM_AddHostWrapperWithoutIp(ScriptingObjectWithIntPtrField<VNETHostTopology> topology, int port, int minTimeout,
                                                    int maxTimeout)
{
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return -1;
    const VNETHostTopology* native = TopologyOf(topology);
    if (native == nullptr)
        return -1;
    // No address is passed as null and not as an empty text, so the manager can tell "none given"
    // from an address that is blank.
    return manager->AddHost(native, nullptr, port, minTimeout, maxTimeout);
}

int NetworkTransport_CUSTOM_AddWsHostWrapper(ScriptingObjectWithIntPtrField<VNETHostTopology> topology, ICallString ip, int port)
{
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return -1;
    const VNETHostTopology* native = TopologyOf(topology);
    if (native == nullptr)
        return -1;
    // The same checks in the same order as for a plain host, but without the timeout pair, which
    // AddWsHost does not take.
    return manager->AddWsHost(native, Text(ip).c_str(), port);
}

int NetworkTransport_CUSTOM_AddWsHostWrapperWithoutIp(ScriptingObjectWithIntPtrField<VNETHostTopology> topology, int port)
{
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return -1;
    const VNETHostTopology* native = TopologyOf(topology);
    if (native == nullptr)
        return -1;
    return manager->AddWsHost(native, nullptr, port);
}

ScriptingBool NetworkTransport_CUSTOM_RemoveHost(int hostId)
{
    VNET::NetLibraryManager* manager = Manager();
    // Without a manager the second half is not evaluated. The script then sees false, as it does
    // for a refused removal, but with an exception pending.
    return manager != nullptr && manager->RemoveHost(hostId);
}

int NetworkTransport_CUSTOM_Connect(int hostId, ICallString address, int port, int exceptionConnectionId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    // The error byte is written by the manager alone. Without one it keeps whatever the script had
    // in it, so the pending exception, and not error, reports that case. The pointer itself must
    // be valid, as it is dereferenced here.
    return manager != nullptr ? manager->Connect(hostId, Text(address).c_str(), port, exceptionConnectionId, *error) : 0;
}

int NetworkTransport_CUSTOM_Internal_ConnectEndPoint(int hostId, void* sockAddrStorage, int sockAddrStorageLen, int exceptionConnectionId,
                                                     unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    // The record and its length are the script's: the manager reads no more
    // than a socket address record holds, and only of a known family.
    return manager != nullptr ? manager->ConnectSockAddr(hostId, sockAddrStorage, sockAddrStorageLen, exceptionConnectionId, *error) : 0;
}

int NetworkTransport_CUSTOM_ConnectWithSimulator(int hostId, ICallString address, int port, int exceptionConnectionId, unsigned char* error,
                                                 ScriptingObjectWithIntPtrField<VNETConnectionSimulatorConfig> conf)
{
    VNET::NetLibraryManager* manager = Manager();
    // A simulator wrapper that holds no native object passes null to the manager without an
    // exception, unlike a missing topology in the AddHost natives.
    return manager != nullptr ? manager->ConnectWithSimulator(hostId, Text(address).c_str(), port, exceptionConnectionId, *error, conf.GetPtr())
                              : 0;
}

ScriptingBool NetworkTransport_CUSTOM_Disconnect(int hostId, int connectionId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    return manager != nullptr && manager->Disconnect(hostId, connectionId, *error);
}

ScriptingBool NetworkTransport_CUSTOM_SendWrapper(int hostId, int connectionId, int channelId, MonoArray* buffer, int size, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return false;
    // The last argument names the call in the exception text, as in "Send length 12 is outside the
    // array of 8 bytes". When this returns null, the manager is not called and error stays
    // untouched.
    const uint8_t* bytes = ArrayBytes(buffer, size, "Send");
    return bytes != nullptr && manager->Send(hostId, connectionId, channelId, bytes, size, *error);
}

int NetworkTransport_CUSTOM_Receive(int* hostId, int* connectionId, int* channelId, MonoArray* buffer, int bufferSize, int* receivedSize,
                                    unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    // On this early return, and on the one below, none of the output values is written. The script
    // has to look at the returned event before it reads the ids, the size or the error.
    if (manager == nullptr)
        return VNET::kEventNothing;
    uint8_t* bytes = ArrayBytes(buffer, bufferSize, "Receive");
    if (bytes == nullptr)
        return VNET::kEventNothing;
    // The ids are outputs here: the manager reports which host, connection and channel the event
    // belongs to. bufferSize has been checked against the array, so it is a true limit for what
    // may be written to bytes.
    return manager->PopData(*hostId, *connectionId, *channelId, bytes, bufferSize, *receivedSize, *error);
}

int NetworkTransport_CUSTOM_ReceiveFromHost(int hostId, int* connectionId, int* channelId, MonoArray* buffer, int bufferSize, int* receivedSize,
                                            unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return VNET::kEventNothing;
    uint8_t* bytes = ArrayBytes(buffer, bufferSize, "Receive");
    if (bytes == nullptr)
        return VNET::kEventNothing;
    // The host is chosen by the caller and passed by value, so unlike in Receive there is no host
    // id to read back.
    return manager->PopDataFromHost(hostId, *connectionId, *channelId, bytes, bufferSize, *receivedSize, *error);
}

// --- NetworkTransport: multicast

ScriptingBool NetworkTransport_CUSTOM_StartSendMulticast(int hostId, int channelId, MonoArray* buffer, int size, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return false;
    // A multicast takes three steps: this call hands over the channel and the bytes, SendMulticast
    // names one connection at a time, and FinishSendMulticast closes it. The array is therefore
    // needed, and its length checked, in this step alone.
    const uint8_t* bytes = ArrayBytes(buffer, size, "Multicast");
    return bytes != nullptr && manager->StartSendMulticast(hostId, channelId, bytes, size, *error);
}

ScriptingBool NetworkTransport_CUSTOM_SendMulticast(int hostId, int connectionId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    // Takes no data of its own, as the message is the one given to StartSendMulticast for the same
    // host; that call has to come first.
    return manager != nullptr && manager->SendMulticast(hostId, connectionId, *error);
}

ScriptingBool NetworkTransport_CUSTOM_FinishSendMulticast(int hostId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    // Needs just the host, so a host can be identified with one multicast in progress.
    return manager != nullptr && manager->FinishSendMulticast(hostId, *error);
}

// --- NetworkTransport: statistics

int NetworkTransport_CUSTOM_GetCurrentIncomingMessageAmount()
{
    VNET::NetLibraryManager* manager = Manager();
    // A result of 0 can be a real amount or the lack of a manager; the pending exception is what
    // sets the second case apart.
    return manager != nullptr ? int(manager->GetCurrentIncomingMessageAmount()) : 0;
}

int NetworkTransport_CUSTOM_GetCurrentOutgoingMessageAmount()
{
    VNET::NetLibraryManager* manager = Manager();
    return manager != nullptr ? int(manager->GetCurrentOutgoingMessageAmount()) : 0;
}

int NetworkTransport_CUSTOM_GetCurrentRtt(int hostId, int connectionId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    // The rate and loss natives below follow the same pattern: the manager's number and error pass
    // straight through, and without a manager the result is 0 with error left alone.
    return manager != nullptr ? manager->GetCurrentRtt(hostId, connectionId, *error) : 0;
}

int NetworkTransport_CUSTOM_GetNetworkLostPacketNum(int hostId, int connectionId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    return manager != nullptr ? manager->GetNetworkLostPacketNum(hostId, connectionId, *error) : 0;
}

int NetworkTransport_CUSTOM_GetPacketSentRate(int hostId, int connectionId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    return manager != nullptr ? manager->GetPacketSentRate(hostId, connectionId, *error) : 0;
}

int NetworkTransport_CUSTOM_GetPacketReceivedRate(int hostId, int connectionId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    return manager != nullptr ? manager->GetPacketReceivedRate(hostId, connectionId, *error) : 0;
}

int NetworkTransport_CUSTOM_GetRemotePacketReceivedRate(int hostId, int connectionId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    return manager != nullptr ? manager->GetRemotePacketReceivedRate(hostId, connectionId, *error) : 0;
}

int NetworkTransport_CUSTOM_GetNetIOTimeuS()
{
    VNET::NetLibraryManager* manager = Manager();
    return manager != nullptr ? int(manager->GetNetIOTimeuS()) : 0;
}

MonoString* NetworkTransport_CUSTOM_GetConnectionInfo(int hostId, int connectionId, int* port, uint64_t* network, unsigned short* dstNode,
                                                      unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    // Null, and not "", so that a missing manager can be told from a query that produced no
    // address.
    if (manager == nullptr)
        return nullptr;
    // Starts empty, so a call that fails without writing gives "".
    char address[255] = {};
    // The buffer size is passed along as the limit for the text. scripting_string_new reads up to
    // the first zero byte, so the manager has to leave the text terminated within those 255 bytes.
    manager->GetConnectionInfo(hostId, connectionId, address, int(sizeof(address)), *port, *network, *dstNode, *error);
    return scripting_string_new(address);
}

int NetworkTransport_CUSTOM_GetNetworkTimestamp()
{
    VNET::NetLibraryManager* manager = Manager();
    // The script's int is signed, so a 32-bit timestamp past 2147483647 reaches it as a negative
    // number. Two such values should be compared by their difference and not by size.
    return manager != nullptr ? int(manager->GetNetworkTimestamp()) : 0;
}

int NetworkTransport_CUSTOM_GetRemoteDelayTimeMS(int hostId, int connectionId, int remoteTime, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    return manager != nullptr ? manager->GetRemoteDelayTimeMS(hostId, connectionId, remoteTime, *error) : 0;
}

void NetworkTransport_CUSTOM_SetPacketStat(int direction, int packetStatId, int numMsgs, int numBytes)
{
    // There is no result and no error byte, so the direction and the id are passed on unchecked
    // and a rejected value cannot be reported from here.
    if (VNET::NetLibraryManager* manager = Manager())
        manager->SetPacketStat(direction, packetStatId, numMsgs, numBytes);
}

// --- NetworkTransport: discovery and relay

ScriptingBool NetworkTransport_CUSTOM_StartBroadcastDiscovery(int hostId, int broadcastPort, int key, int version, int subversion,
                                                              MonoArray* buffer, int size, int timeout, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return false;
    // The message may be left out: no array, any length, sends none.
    const uint8_t* bytes = nullptr;
    // Tested before ArrayBytes, which would raise an exception for null. An array that is present
    // still has to be long enough for size, or the discovery is not started.
    if (buffer != nullptr)
    {
        bytes = ArrayBytes(buffer, size, "Broadcast");
        if (bytes == nullptr)
            return false;
    }
    // The length follows the pointer: with no array, a size of 40 is passed on as 0, so the
    // manager is never told of bytes that do not exist.
    return manager->StartBroadcastDiscovery(hostId, broadcastPort, key, version, subversion, bytes, bytes != nullptr ? size : 0, timeout,
                                            *error);
}

void NetworkTransport_CUSTOM_StopBroadcastDiscovery()
{
    if (VNET::NetLibraryManager* manager = Manager())
        manager->StopBroadcastDiscovery();
}

ScriptingBool NetworkTransport_CUSTOM_IsBroadcastDiscoveryRunning()
{
    VNET::NetLibraryManager* manager = Manager();
    // Goes through Manager(), so unlike IsStarted this question raises an exception when the
    // library is not running.
    return manager != nullptr && manager->IsBroadcastDiscoveryRunning();
}

void NetworkTransport_CUSTOM_SetBroadcastCredentials(int hostId, int key, int version, int subversion, unsigned char* error)
{
    // The outcome comes back through error alone, as the native returns nothing. Without a manager
    // error is not written.
    if (VNET::NetLibraryManager* manager = Manager())
        manager->SetBroadcastCredentials(hostId, key, version, subversion, *error);
}

MonoString* NetworkTransport_CUSTOM_GetBroadcastConnectionInfo(int hostId, int* port, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return nullptr;
    // Zeroed for the same reason as in GetConnectionInfo: if nothing is written, the script gets
    // "" and not leftover stack bytes.
    char address[255] = {};
    manager->GetBroadcastConnectionInfo(hostId, address, int(sizeof(address)), *port, *error);
    return scripting_string_new(address);
}

void NetworkTransport_CUSTOM_GetBroadcastConnectionMessage(int hostId, MonoArray* buffer, int bufferSize, int* receivedSize, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    if (manager == nullptr)
        return;
    uint8_t* bytes = ArrayBytes(buffer, bufferSize, "Broadcast message");
    // When the array is refused, receivedSize and error keep their old values, so the script must
    // not take the size as valid after an exception.
    if (bytes != nullptr)
        manager->GetBroadcastConnectionMessage(hostId, bytes, bufferSize, *receivedSize, *error);
}

void NetworkTransport_CUSTOM_ConnectAsNetworkHost(int hostId, ICallString address, int port, uint64_t network, uint64_t source,
                                                  unsigned short node, unsigned char* error)
{
    // Gives back no connection id, unlike the Connect natives; success or failure is known from
    // error alone. The 64-bit network and source ids are passed at full width.
    if (VNET::NetLibraryManager* manager = Manager())
        manager->ConnectAsNetworkHost(hostId, Text(address).c_str(), port, network, source, node, *error);
}

void NetworkTransport_CUSTOM_DisconnectNetworkHost(int hostId, unsigned char* error)
{
    if (VNET::NetLibraryManager* manager = Manager())
        manager->DisconnectNetworkHost(hostId, *error);
}

int NetworkTransport_CUSTOM_ReceiveRelayEventFromHost(int hostId, unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    // Takes no buffer and hands out no ids: the script receives the number of the event and the
    // error, nothing else.
    return manager != nullptr ? manager->PopRelayHostData(hostId, *error) : int(VNET::kEventNothing);
}

int NetworkTransport_CUSTOM_ConnectToNetworkPeer(int hostId, ICallString address, int port, int exceptionConnectionId, int relaySlotId,
                                                 uint64_t network, uint64_t source, unsigned short node, int bytesPerSec, float bucketSizeFactor,
                                                 unsigned char* error)
{
    VNET::NetLibraryManager* manager = Manager();
    // The slot, the byte rate and the bucket factor are not checked here, so limits on them are
    // the manager's to enforce. As in Connect, 0 is returned when there is no manager.
    return manager != nullptr ? manager->ConnectToNetworkPeer(hostId, Text(address).c_str(), port, exceptionConnectionId, relaySlotId, network,
                                                              source, node, bytesPerSec, bucketSizeFactor, *error)
                              : 0;
}

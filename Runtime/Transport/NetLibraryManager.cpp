/*
 * Moves UDP hosts through the pending, adding, running and removing states, and routes the
 * caller's operations by host ID to a UDP host or to the WebSocket host. A host given to the
 * reactor keeps its table entry until the reactor gives it back, while intrusive lists hold the
 * hosts that wait for an order and those that may be polled. DispatchHosts drives these changes,
 * so they progress only when a call such as AddHost, RemoveHost or PopData runs it. Discovery
 * works apart from this: one sender object, known to the reactor as well, is controlled through
 * its atomic state.
 */
#include "Runtime/Transport/NetLibraryManager.h"

#include <netinet/in.h>

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Networking/Sockets/Sockets.h"
#include "Runtime/Transport/PacketFormats.h"
#include "Runtime/Transport/VirtualUserHost.h"
#include "Runtime/Transport/VirtualWsUserHost.h"

namespace VNET
{
namespace
{
const char kSimulationRefused[] = "network simulation allowed only for editor or developer build or in debug mode only";

// The cast relies on the link lying at the very start of VirtualUserHost::ListNode. A list
// sentinel must not be passed in: it is a bare TimerLink with no host behind it.
VirtualUserHost* HostOfLink(TimerLink* link)
{
    return reinterpret_cast<VirtualUserHost::ListNode*>(link)->host;
}

// An empty circular list is a sentinel that points to itself in both directions. Append writes
// through these pointers without a null test, so a list has to be initialised before its first
// use.
void InitList(TimerLink& sentinel)
{
    sentinel.next = sentinel.prev = &sentinel;
}

bool ListEmpty(const TimerLink& sentinel)
{
    return sentinel.next == &sentinel;
}

// Inserts just before the sentinel, which is the tail: a list holding A becomes A, B after B is
// appended. The member must be in no list at this point, or its former neighbours would go on
// pointing at it.
void Append(TimerLink& sentinel, TimerLink& member)
{
    member.prev = sentinel.prev;
    member.next = &sentinel;
    // Needs the old tail, so it has to run before sentinel.prev is overwritten.
    sentinel.prev->next = &member;
    sentinel.prev = &member;
}
}  // namespace

NetLibraryManager::NetLibraryManager(const VNETGlobalProfile& profile) : m_Library(GlobalConfig(profile))
{
    InitList(m_PendingAdd);
    InitList(m_PendingRemove);
    InitList(m_Active);
    m_Started = true;
    // The counters are set before the reactor exists, because the reactor is built on m_Library
    // and its thread starts a few lines below.
    m_Library.incomingMessages.store(0, std::memory_order_relaxed);
    m_Library.outgoingMessages = 0;
    m_Reactor.reset(new Reactor(m_Library));
    m_Reactor->StartThread();
    // Filled once per manager. StartBroadcastDiscovery passes this member array to the reactor by
    // pointer and refuses to run when the count is zero or less.
    m_BroadcastAddressCount = GetHostBroadcastAddresses(m_BroadcastAddresses, kMaxBroadcastAddresses);
}

NetLibraryManager::~NetLibraryManager()
{
    // The reactor goes first, since it was given pointers to the hosts and to the discovery sender
    // that are deleted below.
    m_Reactor->Stop();
    m_Reactor.reset();
    // Empties the lists while the hosts still exist, because the links are embedded in the hosts
    // and Unlink has to touch the neighbours.
    for (TimerLink* list : {&m_PendingAdd, &m_PendingRemove, &m_Active})
        while (!ListEmpty(*list))
            Unlink(*list->next);
    // The table also covers hosts whose add or remove order never came back, as an entry is
    // cleared only when its host is deleted.
    for (VirtualUserHost*& host : m_Hosts)
    {
        delete host;
        host = nullptr;
    }
    m_Discovery.reset();
    delete m_WsHost;
    m_WsHost = nullptr;
    m_Started = false;
}

// Looks at the lists only. A host whose order is with the reactor may be in none of them, and the
// WebSocket host is never in one, so DispatchHosts tests for that one separately.
bool NetLibraryManager::ListsIdle() const
{
    return ListEmpty(m_Active) && ListEmpty(m_PendingAdd) && ListEmpty(m_PendingRemove);
}

bool NetLibraryManager::CheckHost(int hostId) const
{
    // The WebSocket ID, 0xFFFE, lies far beyond the 16 table entries, so it has to be recognised
    // before the range check.
    if (hostId == kWebSocketHostId)
    {
        if (m_WsHost != nullptr)
            return true;
        ErrorString("web socket host doesn't exist");
        return false;
    }
    if (hostId < 0 || hostId >= int(m_Hosts.size()))
    {
        ErrorString(Format("host id out of bound id {%d} max id should be greater 0 and less than {%d}", hostId, int(m_Hosts.size())).c_str());
        return false;
    }
    const VirtualUserHost* host = m_Hosts[size_t(hostId)];
    // A host marked deleted can stay in the table until the reactor returns it, but its ID is
    // refused from the moment of marking.
    if (host == nullptr || host->IsDeleted())
    {
        ErrorString(Format("host id {%d} has been already deleted", hostId).c_str());
        return false;
    }
    return true;
}

// Writes the error only on refusal, so a caller that wants a clean result sets kErrNone
// beforehand. The returned pointer is borrowed: a later DispatchHosts may delete the host once its
// removal is finished.
VirtualUserHost* NetLibraryManager::UserHostOf(int hostId, uint8_t& error) const
{
    if (!CheckHost(hostId) || hostId == kWebSocketHostId)
    {
        error = kErrUnknownHost;
        return nullptr;
    }
    return m_Hosts[size_t(hostId)];
}

// Unlike UserHostOf, this logs nothing and also returns a host that is marked deleted but still in
// the table.
VirtualUserHost* NetLibraryManager::GetUserHost(int hostId) const
{
    return hostId >= 0 && hostId < int(m_Hosts.size()) ? m_Hosts[size_t(hostId)] : nullptr;
}

bool NetLibraryManager::DispatchHosts()
{
    // At most one result is taken per call, so two finished orders need two calls. The result is
    // just the host pointer; the state stored in the host tells whether it was added or removed.
    if (HostOwner* owner = m_Reactor->GetOrderResult())
    {
        VirtualUserHost* host = static_cast<VirtualUserHost*>(owner);
        if (host->GetIntState() == kHostRemoving)
        {
            const int id = host->GetId();
            // Clears the entry only if it still holds this very host, so that a wrong or unset ID
            // cannot wipe out another one.
            if (id >= 0 && id < int(m_Hosts.size()) && m_Hosts[size_t(id)] == host)
                m_Hosts[size_t(id)] = nullptr;
            // PopData would otherwise start its next round from a deleted host.
            if (m_Cursor == host)
                m_Cursor = nullptr;
            Unlink(host->managerNode.links);
            delete host;
        }
        else if (host->GetIntState() == kHostAdding)
        {
            host->SetIntState(kHostRunning);
            // A host that RemoveHost parked in m_PendingRemove while its add was under way is
            // still linked there. It must not join m_Active as well, since one link can serve one
            // list at a time; the removal loop below picks it up in this same call.
            if (!host->managerNode.links.Linked())
                Append(m_Active, host->managerNode.links);
        }
        // Reached only after a result was taken, so a call that finds no result returns true even
        // when the lists are empty.
        if (ListsIdle() && m_WsHost == nullptr)
        {
            m_Reactor->Suspend();
            return false;
        }
    }
    for (TimerLink* at = m_PendingAdd.next; at != &m_PendingAdd;)
    {
        // Read before the order is placed, because Unlink takes this link out of the list and the
        // walk could not go on from it.
        TimerLink* next = at->next;
        VirtualUserHost* host = HostOfLink(at);
        // Set before the order is queued, since the state is what identifies the order when it
        // comes back. If the queue refuses, the state returns to pending and the host stays listed
        // for the next call.
        host->SetIntState(kHostAdding);
        if (m_Reactor->AddOrder(host))
            Unlink(*at);
        else
            host->SetIntState(kHostPending);
        at = next;
    }
    for (TimerLink* at = m_PendingRemove.next; at != &m_PendingRemove;)
    {
        TimerLink* next = at->next;
        VirtualUserHost* host = HostOfLink(at);
        // A host still being added is skipped: its add result has to come back first, and
        // overwriting the state now would make that result look like a finished removal.
        if (host->GetIntState() != kHostAdding)
        {
            host->SetIntState(kHostRemoving);
            if (m_Reactor->AddOrder(host))
                Unlink(*at);
            else
                host->SetIntState(kHostRunning);
        }
        at = next;
    }
    return true;
}

int NetLibraryManager::AddHost(const VNETHostTopology* topology, const char* address, int port, int minDelay, int maxDelay)
{
    // Runs before the search for an entry, as a finished removal taken here may free one.
    DispatchHosts();
    if (topology == nullptr)
        return -1;
    // The table only grows; a removed host's entry is reused, so it is full
    // only when all 16 entries hold hosts.
    size_t id = 0;
    // Picks the lowest free entry: a table of A, null, C gives ID 1, while A, B gives 2, which
    // equals the size and makes the table grow below.
    while (id < m_Hosts.size() && m_Hosts[id] != nullptr)
        ++id;
    if (id >= size_t(kMaxHosts))
    {
        ErrorString(Format("maximum hosts cannot exceed {%d}", kMaxHosts).c_str());
        return -1;
    }
    VirtualUserHost* host = new (std::nothrow) VirtualUserHost(*topology, m_Library);
    if (host == nullptr)
        return -1;
    if (!host->Init(address, port))
    {
        delete host;
        return -1;
    }
    // Any nonzero delay is refused. The host is in neither the table nor a list yet, so deleting
    // it is all the cleanup needed.
    if (minDelay != 0 || maxDelay != 0)
    {
        delete host;
        ErrorString(kSimulationRefused);
        return -1;
    }
    host->SetIntState(kHostAdding);
    if (id == m_Hosts.size())
        m_Hosts.push_back(host);
    else
        m_Hosts[id] = host;
    // DispatchHosts finds the table entry through this ID when the host is removed, so it is set
    // before the host goes to the reactor.
    host->SetId(int32_t(id));
    if (m_Reactor->AddOrder(host))
    {
        // DispatchHosts may have suspended the reactor when the lists ran empty. The new host
        // joins m_Active only after its order is done, so the reactor has to be woken here for
        // that to happen.
        if (ListEmpty(m_Active))
            m_Reactor->Resume();
    }
    else
    {
        host->SetIntState(kHostPending);
        Append(m_PendingAdd, host->managerNode.links);
    }
    // Gives a refused order another try at once. The ID is returned even if the host is still
    // pending or adding, and CheckHost accepts it in those states.
    DispatchHosts();
    return int(id);
}

int NetLibraryManager::AddWsHost(const VNETHostTopology* topology, const char* address, int port)
{
    if (topology == nullptr)
        return -1;
    if (m_WsHost != nullptr)
    {
        ErrorString("web socket server has been already existed");
        return -1;
    }
    VirtualWsUserHost* host = new (std::nothrow) VirtualWsUserHost(*topology, m_Library);
    // Covers both a failed allocation and a failed Init; deleting a null pointer does nothing.
    if (host == nullptr || !host->Init(address, port))
    {
        delete host;
        ErrorString("Cannot initialize web socket server");
        return -1;
    }
    // The host must be fully built by this point, as the next lines make it visible to the manager
    // and the reactor.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_WsHost = host;
    m_Reactor->AddWsHost(host);
    if (ListEmpty(m_Active))
        m_Reactor->Resume();
    return kWebSocketHostId;
}

bool NetLibraryManager::RemoveHost(int hostId)
{
    DispatchHosts();
    if (hostId == kWebSocketHostId)
    {
        if (m_WsHost != nullptr)
        {
            ErrorString("Added web socket host cannot be dynamically removed");
            return false;
        }
        return true;
    }
    if (m_Hosts.empty())
    {
        ErrorString(Format("host id out of bound id {%d} no host exists", hostId).c_str());
        return false;
    }
    if (hostId < 0 || hostId >= int(m_Hosts.size()))
    {
        ErrorString(Format("host id out of bound id {%d} max id {%d}", hostId, int(m_Hosts.size()) - 1).c_str());
        return false;
    }
    VirtualUserHost* host = m_Hosts[size_t(hostId)];
    if (host == nullptr)
    {
        ErrorString(Format("host id {%d} has been already deleted", hostId).c_str());
        return false;
    }
    bool result = true;
    // The state decides who may delete the host. Once the reactor has been given it, deletion has
    // to wait for the removal order to come back through DispatchHosts.
    switch (host->GetIntState())
    {
        // The reactor has not accepted this host yet, so it can be deleted on the spot and its ID
        // becomes free immediately.
        case kHostPending:
            Unlink(host->managerNode.links);
            m_Hosts[size_t(hostId)] = nullptr;
            delete host;
            break;
        // The add order is still under way, so no removal can be queued yet. The host waits in
        // m_PendingRemove until its add result switches it to running; unlinking first keeps a
        // repeated call from linking it twice.
        case kHostAdding:
            host->SetDeleted();
            Unlink(host->managerNode.links);
            Append(m_PendingRemove, host->managerNode.links);
            break;
        case kHostRemoving:
            host->SetDeleted();
            WarningString(Format("host id {%d} has been already in removed queue, wait for notification please", hostId).c_str());
            result = false;
            break;
        default:
            host->SetIntState(kHostRemoving);
            Unlink(host->managerNode.links);
            // Besides the later deletion, this guards the PopData walk: a cursor left on a host
            // that moves to m_PendingRemove would lead through the wrong list and never meet the
            // m_Active sentinel.
            if (m_Cursor == host)
                m_Cursor = nullptr;
            host->SetDeleted();
            // When the queue is full the state goes back to running, which lets DispatchHosts send
            // the removal later. The call still reports success, because the host is already
            // marked deleted.
            if (!m_Reactor->AddOrder(host))
            {
                host->SetIntState(kHostRunning);
                Append(m_PendingRemove, host->managerNode.links);
            }
            break;
    }
    DispatchHosts();
    return result;
}

int NetLibraryManager::Connect(int hostId, const char* address, int port, int exceptionConnectionId, uint8_t& error)
{
    error = kErrNone;
    // Only UDP hosts connect through here: UserHostOf refuses the WebSocket ID, and the caller
    // then gets connection 0 with the error set.
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? host->Connect(address, port, exceptionConnectionId, error) : 0;
}

int NetLibraryManager::ConnectSockAddr(int hostId, const void* address, int length, int exceptionConnectionId, uint8_t& error)
{
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? host->ConnectSockAddr(address, length, exceptionConnectionId, error) : 0;
}

int NetLibraryManager::ConnectWithSimulator(int, const char*, int, int, uint8_t&, const VNETConnectionSimulatorConfig*)
{
    ErrorString(kSimulationRefused);
    return 0;
}

bool NetLibraryManager::Disconnect(int hostId, int connectionId, uint8_t& error)
{
    error = kErrNone;
    if (!CheckHost(hostId))
    {
        error = kErrUnknownHost;
        return false;
    }
    // CheckHost has already proved that m_WsHost or the table entry is not null, so neither is
    // tested again.
    if (hostId == kWebSocketHostId)
        return m_WsHost->Disconnect(connectionId, error);
    return m_Hosts[size_t(hostId)]->Disconnect(connectionId, error);
}

bool NetLibraryManager::Send(int hostId, int connectionId, int channelId, const uint8_t* data, int length, uint8_t& error)
{
    error = kErrNone;
    if (!CheckHost(hostId))
    {
        error = kErrUnknownHost;
        return false;
    }
    // The limit itself is allowed: a length of exactly kMaxSendLength passes, one byte more is
    // refused.
    if (length > kMaxSendLength)
    {
        error = kErrMessageTooLong;
        ErrorString(Format("Max message size cannot be greater than %d", kMaxSendLength).c_str());
        return false;
    }
    if (length <= 0)
    {
        // Zero and negative lengths share one log text but differ in the error byte: 0 gives
        // kErrMalformedMessage, -1 gives kErrInvalidOperation.
        error = length == 0 ? kErrMalformedMessage : kErrInvalidOperation;
        ErrorString("Cannot send message of 0 bytes length");
        return false;
    }
    if (hostId == kWebSocketHostId)
        return m_WsHost->Send(connectionId, channelId, data, length, error);
    return m_Hosts[size_t(hostId)]->Send(connectionId, channelId, data, length, error);
}

int NetLibraryManager::PopData(int& hostId, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize, int& receivedSize,
                               uint8_t& error)
{
    error = kErrNone;
    if (!DispatchHosts())
        return kEventNothing;
    // The WebSocket host is asked before the UDP hosts on every call, outside their rotation. Its
    // error goes to a local first and reaches the caller only together with an event.
    if (m_WsHost != nullptr)
    {
        uint8_t wsError = kErrNone;
        const int result = m_WsHost->PopData(connectionId, channelId, buffer, bufferSize, receivedSize, wsError);
        if (result != kEventNothing)
        {
            hostId = kWebSocketHostId;
            error = wsError;
            if (result != kEventData)
                receivedSize = 0;
            return result;
        }
    }
    if (ListEmpty(m_Active))
        return kEventNothing;
    // Round robin: one busy host does not starve the others.
    TimerLink* first = m_Active.next;
    // The cursor names the host to ask first. It is taken from m_Active alone and cleared when
    // that host leaves, so a walk from it ends at the m_Active sentinel.
    TimerLink* start = m_Cursor != nullptr && m_Cursor->managerNode.links.Linked() ? &m_Cursor->managerNode.links : first;
    int found = kEventNothing;
    auto ask = [&](TimerLink* at) {
        VirtualUserHost* host = HostOfLink(at);
        uint8_t hostError = kErrNone;
        found = host->PopData(connectionId, channelId, buffer, bufferSize, receivedSize, hostError);
        if (found == kEventNothing)
            return false;
        hostId = host->GetId();
        error = hostError;
        if (found != kEventData)
            receivedSize = 0;
        // With A, B, C active and the cursor at B, the order is B, C, A. If B delivers, the cursor
        // moves to C; if C delivers, the sentinel follows it, so the cursor becomes null and the
        // next call starts at A. A round without an event leaves the cursor alone.
        m_Cursor = at->next != &m_Active ? HostOfLink(at->next) : nullptr;
        return true;
    };
    for (TimerLink* at = start; at != &m_Active; at = at->next)
        if (ask(at))
            return found;
    // Second half of the round, from the front up to the starting host. It is empty when the walk
    // began at the front.
    for (TimerLink* at = first; at != start; at = at->next)
        if (ask(at))
            return found;
    return kEventNothing;
}

int NetLibraryManager::PopDataFromHost(int hostId, int& connectionId, int& channelId, uint8_t* buffer, int bufferSize,
                                       int& receivedSize, uint8_t& error)
{
    error = kErrNone;
    if (!DispatchHosts())
        return kEventNothing;
    int result = kEventNothing;
    // Without a WebSocket host its ID falls through to UserHostOf, which logs the problem and sets
    // kErrUnknownHost.
    if (hostId == kWebSocketHostId && m_WsHost != nullptr)
        result = m_WsHost->PopData(connectionId, channelId, buffer, bufferSize, receivedSize, error);
    else if (VirtualUserHost* host = UserHostOf(hostId, error))
        result = host->PopData(connectionId, channelId, buffer, bufferSize, receivedSize, error);
    if (result != kEventData)
        receivedSize = 0;
    return result;
}

void NetLibraryManager::Update()
{
    // In the other models this call must not run the reactor, so it logs and returns.
    if (m_Reactor->Model() != kPollReactor)
    {
        ErrorString("This function should be called with kPollReactor model only");
        return;
    }
    m_Reactor->Run();
}

bool NetLibraryManager::StartSendMulticast(int hostId, int channelId, const uint8_t* data, int length, uint8_t& error)
{
    VirtualUserHost* host = UserHostOf(hostId, error);
    if (host == nullptr)
        return false;
    if (length > kMaxSendLength)
    {
        error = kErrMessageTooLong;
        ErrorString(Format("Max message size cannot be greater than %d", kMaxSendLength).c_str());
        return false;
    }
    if (length <= 0)
    {
        error = length == 0 ? kErrMalformedMessage : kErrInvalidOperation;
        ErrorString("Cannot send message of 0 bytes length");
        return false;
    }
    return host->StartSendMulticast(channelId, data, length, error);
}

bool NetLibraryManager::SendMulticast(int hostId, int connectionId, uint8_t& error)
{
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr && host->SendMulticast(connectionId, error);
}

bool NetLibraryManager::FinishSendMulticast(int hostId, uint8_t& error)
{
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr && host->FinishSendMulticast(error);
}

int NetLibraryManager::GetCurrentRtt(int hostId, int connectionId, uint8_t& error)
{
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    // Zero is both a possible value and the result for a refused host, so callers have to read the
    // error byte to tell them apart. The statistics getters that follow work in the same way.
    return host != nullptr ? int(host->GetCurrentRtt(connectionId, error)) : 0;
}

int NetLibraryManager::GetNetworkLostPacketNum(int hostId, int connectionId, uint8_t& error)
{
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? int(host->GetNetworkLostPacketNum(connectionId, error)) : 0;
}

int NetLibraryManager::GetPacketSentRate(int hostId, int connectionId, uint8_t& error)
{
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? int(host->GetPacketSentRate(connectionId, error)) : 0;
}

int NetLibraryManager::GetPacketReceivedRate(int hostId, int connectionId, uint8_t& error)
{
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? int(host->GetPacketReceivedRate(connectionId, error)) : 0;
}

int NetLibraryManager::GetRemotePacketReceivedRate(int hostId, int connectionId, uint8_t& error)
{
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? int(host->GetRemotePacketReceivedRate(connectionId, error)) : 0;
}

int NetLibraryManager::GetRemoteDelayTimeMS(int hostId, int connectionId, int remoteTime, uint8_t& error)
{
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? int(host->GetRemoteDelayTimeMS(connectionId, remoteTime, error)) : 0;
}

void NetLibraryManager::GetConnectionInfo(int hostId, int connectionId, char* address, int addressSize, int& port, uint64_t& network,
                                          uint16_t& node, uint8_t& error)
{
    error = kErrNone;
    if (!CheckHost(hostId))
    {
        error = kErrUnknownHost;
        return;
    }
    // Uses CheckHost directly rather than UserHostOf so that an existing WebSocket host gets
    // kErrInvalidOperation and not kErrUnknownHost. On either refusal the output arguments other
    // than the error keep their values.
    if (hostId == kWebSocketHostId)
    {
        error = kErrInvalidOperation;
        return;
    }
    m_Hosts[size_t(hostId)]->GetConnectionInfo(connectionId, address, addressSize, port, network, node, error);
}

uint32_t NetLibraryManager::GetNetIOTimeuS() const
{
    // Scales by 1000 and drops the fraction: a smoothed time of 0.2507 is returned as 250.
    return uint32_t(m_Reactor->SmoothedPassTime() * 1000.0);
}

uint32_t NetLibraryManager::GetNetworkTimestamp() const
{
    return GetCurrentTimeStamp();
}

uint32_t NetLibraryManager::GetCurrentIncomingMessageAmount() const
{
    // Relaxed order is enough, as the value is just a count and no other data is read on the
    // strength of it.
    return m_Library.incomingMessages.load(std::memory_order_relaxed);
}

uint32_t NetLibraryManager::GetCurrentOutgoingMessageAmount() const
{
    return m_Library.outgoingMessages;
}

void NetLibraryManager::SetPacketStat(int direction, int statisticId, int messageCount, int)
{
    // The arrays have 255 entries, so 254 is the last valid ID and 255 is ignored. A valid call
    // replaces the stored count rather than adding to it, and a direction other than 0 or 1
    // changes nothing.
    if (statisticId < 0 || statisticId > 254)
        return;
    if (direction == 1)
        m_OutgoingStats[statisticId] = messageCount;
    else if (direction == 0)
        m_IncomingStats[statisticId] = messageCount;
}

int NetLibraryManager::GetCurrentPacketCountIncoming(int statisticId) const
{
    return statisticId >= 0 && statisticId <= 254 ? m_IncomingStats[statisticId] : 0;
}

int NetLibraryManager::GetCurrentPacketCountOutgoing(int statisticId) const
{
    return statisticId >= 0 && statisticId <= 254 ? m_OutgoingStats[statisticId] : 0;
}

void NetLibraryManager::NetworkInitialize()
{
    m_Started = true;
    ResetStatistic();
}

// Lowers the flag and nothing more: hosts, reactor and discovery stay as they are until the
// destructor runs.
void NetLibraryManager::NetworkCleanup()
{
    m_Started = false;
}

void NetLibraryManager::ResetStatistic()
{
    m_Library.incomingMessages.store(0, std::memory_order_relaxed);
    m_Library.outgoingMessages = 0;
}

// Clears the per-ID counts only; the library's message totals belong to ResetStatistic.
void NetLibraryManager::ClearCurrentPacketCount()
{
    std::memset(m_IncomingStats, 0, sizeof(m_IncomingStats));
    std::memset(m_OutgoingStats, 0, sizeof(m_OutgoingStats));
}

// ---------------------------------------------------------------------------
// Discovery

bool NetLibraryManager::StartBroadcastDiscovery(int hostId, int broadcastPort, int key, int version, int subversion,
                                                const uint8_t* message, int length, int interval, uint8_t& error)
{
    error = kErrNone;
    // Ports 1 to 65534 are accepted. Key, version and subversion may be 0, but not negative.
    if (broadcastPort <= 0 || broadcastPort >= 0xFFFF || key < 0 || version < 0 || subversion < 0)
    {
        error = kErrInvalidOperation;
        ErrorString("check parameters, all parameters should be > 0 and broadcastPort < 0xFFFF, key, version, subversion < 0xFFFFFFFF");
        return false;
    }
    VirtualUserHost* host = UserHostOf(hostId, error);
    if (host == nullptr)
        return false;
    if (m_BroadcastAddressCount <= 0)
    {
        error = kErrInvalidOperation;
        ErrorString("By some reason host doesn't have broadcast addreses");
        return false;
    }
    // A missing message is not an error: the packet then consists of the header alone.
    if (message == nullptr || length < 0)
        length = 0;
    // Both sizes are converted to int so that the subtraction cannot wrap. A maximum packet size
    // below the header size gives a negative limit, which refuses even an empty message.
    if (length > int(m_Library.config.MaxPacketSize) - int(kBroadcastHeaderSize))
    {
        error = kErrMessageTooLong;
        ErrorString("Broadcast message is too long to be sent");
        return false;
    }
    // State 2, set by StopBroadcastDiscovery, counts as running too. A restart directly after a
    // stop is therefore refused until the state is back at 0, which keeps the packet from being
    // replaced while it may be in use.
    if (m_Discovery && m_Discovery->state.load(std::memory_order_acquire) != 0)
    {
        error = kErrInvalidOperation;
        ErrorString("Broadcast discovery has been already running. Stop discovery first before repeat this call");
        return false;
    }
    // The sender is created once and then reused, because the reactor is given its raw address. It
    // is stored only after the socket is open with broadcast enabled, so a failed attempt leaves
    // m_Discovery null and can be repeated.
    if (!m_Discovery)
    {
        std::unique_ptr<LocalBroadcastDiscoveryHost> sender(new LocalBroadcastDiscoveryHost());
        sender->socket = new UdpSocket();
        if (!sender->socket->Open(nullptr, 0))
        {
            ErrorString("Cannot open broadcasting socket");
            error = kErrOutOfResources;
            return false;
        }
        if (!sender->socket->SetBroadcast())
        {
            ErrorString("Cannot set broadcast option for socket");
            error = kErrOutOfResources;
            return false;
        }
        m_Discovery = std::move(sender);
        m_Reactor->SetBroadcastDiscovery(m_Discovery.get(), m_BroadcastAddresses, m_BroadcastAddressCount);
    }
    LocalBroadcastDiscoveryHost& sender = *m_Discovery;
    // Kept in network byte order, unlike the host's own port, which is written into the packet
    // below.
    sender.port = htons(uint16_t(broadcastPort));
    sender.lastSendTime = GetCurrentTimeStamp();
    sender.interval = uint32_t(interval);
    sender.length = uint16_t(length + int(kBroadcastHeaderSize));
    delete[] sender.packet;
    sender.packet = new uint8_t[sender.length];
    uint8_t* packet = sender.packet;
    // Header bytes that are not written below stay zero. The type goes to byte 2, the port starts
    // at 3, the key at 5, the version at 41 and the subversion at 45; the message follows the
    // header.
    std::memset(packet, 0, kBroadcastHeaderSize);
    packet[2] = kBroadcastDiscovery;
    WriteU16(packet + 3, host->Port());
    WriteU32(packet + 5, uint32_t(key));
    WriteU32(packet + 41, uint32_t(version));
    WriteU32(packet + 45, uint32_t(subversion));
    if (length > 0)
        std::memcpy(packet + kBroadcastHeaderSize, message, size_t(length));
    // Must come last: it announces the sender as running, so the packet, port, length and interval
    // have to be complete before it.
    sender.state.store(1, std::memory_order_seq_cst);
    return true;
}

void NetLibraryManager::StopBroadcastDiscovery()
{
    if (!m_Discovery)
    {
        ErrorString("Broadcasting socket doesn't exist");
        return;
    }
    uint32_t running = 1;
    // Only a running sender moves from 1 to 2. A plain store would also put an idle sender into
    // state 2, and StartBroadcastDiscovery would then refuse it.
    m_Discovery->state.compare_exchange_strong(running, 2);
}

bool NetLibraryManager::IsBroadcastDiscoveryRunning() const
{
    return m_Discovery && m_Discovery->state.load(std::memory_order_acquire) != 0;
}

void NetLibraryManager::SetBroadcastCredentials(int hostId, int key, int version, int subversion, uint8_t& error)
{
    error = kErrNone;
    if (VirtualUserHost* host = UserHostOf(hostId, error))
        host->SetBroadcastCredentials(key, version, subversion);
}

void NetLibraryManager::GetBroadcastConnectionInfo(int hostId, char* address, int addressSize, int& port, uint8_t& error)
{
    error = kErrNone;
    if (VirtualUserHost* host = UserHostOf(hostId, error))
        host->GetBroadcastConnectionInfo(address, addressSize, port, error);
}

int NetLibraryManager::GetBroadcastConnectionMessage(int hostId, uint8_t* buffer, int bufferSize, int& receivedSize, uint8_t& error)
{
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? host->GetBroadcastConnectionMessage(buffer, bufferSize, receivedSize, error) : 0;
}

// ---------------------------------------------------------------------------
// Relay

void NetLibraryManager::ConnectAsNetworkHost(int hostId, const char* address, int port, uint64_t network, uint64_t source,
                                             uint16_t node, uint8_t& error)
{
    VirtualUserHost* host = UserHostOf(hostId, error);
    if (host == nullptr)
    {
        // UserHostOf refuses the ID of an existing WebSocket host without logging, so in that case
        // this is the only message.
        ErrorString("Host doesn't exist");
        return;
    }
    host->ConnectAsNetworkHost(address, port, network, source, node, error);
}

void NetLibraryManager::DisconnectNetworkHost(int hostId, uint8_t& error)
{
    error = kErrNone;
    if (VirtualUserHost* host = UserHostOf(hostId, error))
        host->DisconnectNetworkHost(error);
}

// Does not run DispatchHosts, so pending adds and removals make no progress through this call.
int NetLibraryManager::PopRelayHostData(int hostId, uint8_t& error)
{
    // Checked like every other call: an ID that names no user host is refused.
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? host->PopRelayHostData(error) : int(kEventNothing);
}

int NetLibraryManager::ConnectToNetworkPeer(int hostId, const char* address, int port, int exceptionConnectionId, int relaySlotId,
                                            uint64_t network, uint64_t source, uint16_t node, int bandwidth, float bucketFactor,
                                            uint8_t& error)
{
    error = kErrNone;
    VirtualUserHost* host = UserHostOf(hostId, error);
    return host != nullptr ? host->ConnectToNetworkPeer(address, port, exceptionConnectionId, relaySlotId, network, source, node,
                                                        bandwidth, bucketFactor, error)
                           : 0;
}
}  // namespace VNET

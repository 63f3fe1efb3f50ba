/*
 * Drives one host of a library manager by its ID and turns what it receives into Event records.
 * The constructor adds the host and waits for it to run, the calls after that go to the manager
 * with m_Id and leave their error in m_Error, and the destructor removes the host again. In the
 * poll model the reactor advances only when the caller pumps it, so the waiting loops here do that
 * themselves. The manager is held by reference and has to outlive the handle.
 */
#include "Tools/VnetProbe/HostHandle.h"

#include <chrono>
#include <thread>

namespace VnetDriver
{
namespace
{
using SteadyClock = std::chrono::steady_clock;

Event Record(VNET::NetLibraryManager& library, int type, int host, int connection, int channel, const std::vector<uint8_t>& buffer,
             int received, uint8_t error)
{
    Event event;
    // The enumerators of EventType are the VNET event constants themselves, so a cast is enough.
    event.type = EventType(type);
    event.host = host;
    event.connection = uint16_t(connection);
    event.channel = uint8_t(channel);
    event.error = error;
    event.size = received;
    // When a message did not fit, received can exceed the buffer and copying that many bytes would
    // run past its end. The event then carries the size and the error but no bytes.
    if (type == VNET::kEventData && error == VNET::kErrNone)
        event.bytes.assign(buffer.begin(), buffer.begin() + received);
    if (type == VNET::kEventBroadcast)
    {
        char address[256] = {};
        int port = 0;
        // Kept apart from the event's error, which stays the one the receive itself gave.
        uint8_t infoError = 0;
        library.GetBroadcastConnectionInfo(host, address, sizeof(address), port, infoError);
        event.address = address;
        event.port = uint16_t(port);
        std::vector<uint8_t> message(2048);
        int size = 0;
        library.GetBroadcastConnectionMessage(host, message.data(), int(message.size()), size, infoError);
        event.bytes.assign(message.begin(), message.begin() + size);
    }
    return event;
}
}  // namespace

bool Polled(VNET::NetLibraryManager& library)
{
    return library.GetReactor().Model() == VNET::kPollReactor;
}

// Does nothing when the reactor has its own thread, so callers can pump in either model.
void Pump(VNET::NetLibraryManager& library)
{
    if (Polled(library))
        library.Update();
}

Event PopAny(VNET::NetLibraryManager& library)
{
    std::vector<uint8_t> buffer(65536);
    // PopData fills in the host, since the event may belong to any of them.
    int host = -1, connection = 0, channel = 0, received = 0;
    uint8_t error = 0;
    const int type = library.PopData(host, connection, channel, buffer.data(), int(buffer.size()), received, error);
    return Record(library, type, host, connection, channel, buffer, received, error);
}

// Neither a refused host nor a timeout is thrown: the caller finds out from IsRunning. A negative
// ID also makes the destructor do nothing.
HostHandle::HostHandle(VNET::NetLibraryManager& library, const VNETHostTopology& topology, const char* bindAddress, uint16_t port,
                       int timeoutMs)
    : m_Library(library)
{
    m_Id = library.AddHost(&topology, bindAddress, port, 0, 0);
    if (m_Id < 0)
        return;
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!IsRunning() && SteadyClock::now() < deadline)
    {
        Pump(library);
        library.DispatchHosts();
        // With a reactor thread there is only waiting to do, so the loop yields for a millisecond;
        // in the poll model the next Pump is what makes progress.
        if (!Polled(library) && !IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HostHandle::~HostHandle()
{
    // The host may already have been removed through the manager, and then nothing is left to wait
    // for.
    if (m_Id < 0 || m_Library.GetUserHost(m_Id) == nullptr)
        return;
    m_Library.RemoveHost(m_Id);
    const SteadyClock::time_point deadline = SteadyClock::now() + std::chrono::seconds(5);
    // The host can outlast RemoveHost, so the loop keeps dispatching until its ID no longer
    // resolves, for at most five seconds.
    while (m_Library.GetUserHost(m_Id) != nullptr && SteadyClock::now() < deadline)
    {
        Pump(m_Library);
        m_Library.DispatchHosts();
        if (!Polled(m_Library))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Requires a host that still exists, as do Port and the inline accessors built on this.
VNET::VirtualUserHost& HostHandle::User() const
{
    return *m_Library.GetUserHost(m_Id);
}

bool HostHandle::IsRunning() const
{
    // Looks the host up anew, so it answers false after a failed add or a removal, where User must
    // not be called.
    const VNET::VirtualUserHost* host = m_Id >= 0 ? m_Library.GetUserHost(m_Id) : nullptr;
    return host != nullptr && host->GetIntState() == VNET::kHostRunning;
}

uint16_t HostHandle::Port() const
{
    return User().Port();
}

uint16_t HostHandle::Connect(const char* address, uint16_t port, int exceptionConnectionId)
{
    return uint16_t(m_Library.Connect(m_Id, address, port, exceptionConnectionId, m_Error));
}

uint16_t HostHandle::ConnectThroughRelay(uint16_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId)
{
    return uint16_t(m_Library.ConnectToNetworkPeer(m_Id, "127.0.0.1", relayPort, 0, 0, networkId, sourceId, nodeId, 0, 1.0f, m_Error));
}

// The outcome comes later, through PopRelay; LastError covers only the request.
void HostHandle::RegisterAtRelay(uint16_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId)
{
    m_Library.ConnectAsNetworkHost(m_Id, "127.0.0.1", relayPort, networkId, sourceId, nodeId, m_Error);
}

void HostHandle::LeaveRelay()
{
    m_Library.DisconnectNetworkHost(m_Id, m_Error);
}

EventType HostHandle::PopRelay()
{
    return EventType(m_Library.PopRelayHostData(m_Id, m_Error));
}

bool HostHandle::Disconnect(uint16_t connection)
{
    return m_Library.Disconnect(m_Id, connection, m_Error);
}

bool HostHandle::Send(uint16_t connection, uint8_t channel, const void* data, size_t size)
{
    return m_Library.Send(m_Id, connection, channel, static_cast<const uint8_t*>(data), int(size), m_Error);
}

Event HostHandle::Pop(size_t bufferSize)
{
    // The size given here is the limit the manager sees, so a small one lets a caller provoke a
    // message that does not fit.
    m_Buffer.resize(bufferSize);
    int connection = 0, channel = 0, received = 0;
    // Cleared so that the error of an earlier call is not reported with this event.
    m_Error = 0;
    const int type = m_Library.PopDataFromHost(m_Id, connection, channel, m_Buffer.data(), int(m_Buffer.size()), received, m_Error);
    return Record(m_Library, type, m_Id, connection, channel, m_Buffer, received, m_Error);
}

void HostHandle::SetCredentials(int key, int version, int subversion)
{
    m_Library.SetBroadcastCredentials(m_Id, key, version, subversion, m_Error);
}

// The configuration is taken by value, so the channels are added to a copy and the caller's own
// stays as it was.
VNETHostTopology MakeTopology(const std::vector<uint8_t>& channels, uint16_t maxConnections, VNETConnectionConfig base)
{
    for (uint8_t qos : channels)
        base.AddChannel(qos);
    return VNETHostTopology(base, maxConnections);
}
}  // namespace VnetDriver

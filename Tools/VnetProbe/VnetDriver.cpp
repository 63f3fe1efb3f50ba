/*
 * Runs one side of a VNET host without the library's own user layer: it claims connection slots,
 * passes messages and requests to the reactor, and turns what comes back into records. Outgoing
 * data goes from Send through a pooled buffer and event into the slot's queue; incoming events go
 * from m_ReceivedEvents through Take into m_Ready, where Pop reads them. Both sides meet in the
 * atomic state word of each slot, so fields are filled in first and the state is stored last. Pop
 * must be called regularly, since it also completes connects, frees disconnected slots and gives
 * pooled events back.
 */
#include "Tools/VnetProbe/VnetDriver.h"

#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "Runtime/Networking/Sockets/Sockets.h"
#include "Runtime/Transport/PacketFormats.h"

namespace VnetDriver
{
Library::Library(const VNETGlobalProfile& profile) : m_Context(VNET::GlobalConfig(profile))
{
    // The reactor is built over m_Context, so the context must exist first and outlive it; the
    // destructor stops and frees the reactor before the members go.
    m_Reactor.reset(new VNET::Reactor(m_Context));
    m_Reactor->StartThread();
}

Library::~Library()
{
    m_Reactor->Stop();
    m_Reactor.reset();
}

// Polls the reactor's order results until this host's turns up or the time is over. In the poll
// model the order can only advance through the Run calls made here; otherwise the loop sleeps 1 ms
// whenever it finds nothing. A result for another host is consumed and the wait goes on. A timeout
// of 0 returns false without looking at any result.
bool Library::WaitForResult(UserHost& host, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (Polled())
            m_Reactor->Run();
        if (VNET::HostOwner* done = m_Reactor->GetOrderResult())
        {
            if (done == &host)
                return true;
        }
        else if (!Polled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool Library::Add(UserHost& host, int timeoutMs)
{
    if (!host.IsOpen())
        return false;
    // Set before the order is queued, so that the reactor cannot pick up the order while the host
    // still shows its former state.
    host.SetIntState(VNET::kHostAdding);
    if (!m_Reactor->AddOrder(&host))
        return false;
    // Only the step from 0 to 1 hosts resumes the reactor; a second host finds it already running.
    // Remove does the reverse on the step from 1 to 0.
    if (m_ActiveHosts++ == 0)
        m_Reactor->Resume();
    if (!WaitForResult(host, timeoutMs))
        return false;
    // The destructor takes this state as the sign that the host must be handed back, so it is set
    // only once the reactor has accepted the order.
    host.SetIntState(VNET::kHostRunning);
    return true;
}

// Takes the host back from the reactor. The state stays kHostRemoving afterwards, so the UserHost
// destructor does not ask for a second removal.
bool Library::Remove(UserHost& host, int timeoutMs)
{
    host.SetIntState(VNET::kHostRemoving);
    if (!m_Reactor->AddOrder(&host) || !WaitForResult(host, timeoutMs))
        return false;
    if (--m_ActiveHosts == 0)
        m_Reactor->Suspend();
    return true;
}

void Library::Pump()
{
    if (Polled())
        m_Reactor->Run();
}

// Builds the memory both sides work on, then the reactor-side host over it. The slots, connections
// and channels are handed over by address, so these arrays keep their size and place for the
// host's whole life.
UserHost::UserHost(Library& library, const VNETHostTopology& topology, const char* bindAddress, uint16_t port)
    : m_Library(library), m_Topology(topology), m_ReceivedEvents(sizeof(VNET::UserMessageEvent), topology.ReceivedPoolSize, "ReceivedEventBus"),
      m_SentEvents(sizeof(VNET::UserMessageEvent), topology.SentMessagePoolSize, "SentEventBus"), m_SessionTag(VNET::GetRand())
{
    const uint16_t slots = m_Topology.ConnectionSlots;
    m_Slots.reset(new UserSlot[slots]);
    m_Net.reset(new VNET::NetConnection[slots]);
    size_t channels = 0;
    for (uint16_t i = 0; i < slots; ++i)
    {
        // The channels of all slots lie in one flat array, and firstChannel is where a slot's
        // share begins. With slots of 2, 5 and 5 channels the offsets are 0, 2 and 7, and the
        // arrays hold 12.
        m_Slots[i].firstChannel = channels;
        channels += ConfigOf(i).ChannelCount;
    }
    // At least one element is made, so that the address of element 0 taken below exists even when
    // no slot has a channel.
    m_UserChannels.reset(new UserChannel[channels == 0 ? 1 : channels]);
    m_NetChannels.reset(new VNET::NetChannel[channels == 0 ? 1 : channels]);
    VNET::CommunicationBuses& buses = m_Library.Context().buses;
    for (uint16_t i = 0; i < slots; ++i)
    {
        UserSlot& slot = m_Slots[i];
        slot.sentQueue.reset(new VNET::MessageQueue(256));
        const VNET::ConnectionConfig& config = ConfigOf(i);
        for (uint8_t c = 0; c < config.ChannelCount; ++c)
        {
            UserChannel& user = m_UserChannels[slot.firstChannel + c];
            m_NetChannels[slot.firstChannel + c].Bind(c, config.ChannelKinds[c], &user.received, &user.send);
        }
        m_Net[i].Bind(i, &config, &slot.state, &slot.error, &m_NetChannels[slot.firstChannel], slot.sentQueue.get(), &m_SentEvents,
                      &buses.sentMessages);
        m_Net[i].Reset(VNET::GetCurrentTimeStamp());
    }
    m_Host.reset(new VNET::Host(*this, m_Library.Context(), &m_Relay, bindAddress, port, m_Topology, m_ReceivedEvents));
    m_Host->AssignConnections(m_Net.get(), slots);
}

UserHost::~UserHost()
{
    // A host that was never added, or was already removed, is not in this state and skips the
    // order.
    if (GetIntState() == VNET::kHostRunning)
        m_Library.Remove(*this);
    // The reactor no longer services the host: the reactor side gives back
    // what its connections hold when it is destroyed, and the events waiting
    // for this side are taken back here.
    for (uint16_t i = 0; i < m_Topology.ConnectionSlots; ++i)
        DrainReceivedStateUpdates(i);
    while (VNET::UserMessageEvent* event = static_cast<VNET::UserMessageEvent*>(m_ReceivedEvents.Receive()))
        ReleaseReceived(event);
    // Goes while the connections, channels and buses it was given still exist.
    m_Host.reset();
}

// With two special configurations, slots 1 and 2 use entries 0 and 1, while slot 0 and slots from
// 3 up use the default.
const VNET::ConnectionConfig& UserHost::ConfigOf(uint16_t slot) const
{
    // Slots 1 to the number of special configurations are the special ones.
    if (slot >= 1 && slot <= m_Topology.SpecialConfigsCount)
        return m_Topology.SpecialConfigs[slot - 1];
    return m_Topology.DefaultConfig;
}

// Claims a slot by moving it from free to reserved in one atomic step, so two callers cannot get
// the same one. A nonzero exceptionId asks for exactly that special slot, with no fallback to
// another. Otherwise the search starts behind the special slots: with 2 of them and 8 slots in
// all, it tries 3 to 7. The result 0 means none, as slot 0 is not used for connections.
uint16_t UserHost::FindFreeSlot(uint16_t exceptionId)
{
    if (exceptionId != 0)
    {
        if (exceptionId > m_Topology.SpecialConfigsCount)
            return 0;
        uint32_t expected = VNET::kConnFree;
        return m_Slots[exceptionId].state.compare_exchange_strong(expected, VNET::kConnReserved) ? exceptionId : 0;
    }
    for (uint16_t id = uint16_t(m_Topology.SpecialConfigsCount + 1); id < m_Topology.ConnectionSlots; ++id)
    {
        uint32_t expected = VNET::kConnFree;
        if (m_Slots[id].state.compare_exchange_strong(expected, VNET::kConnReserved))
            return id;
    }
    return 0;
}

void UserHost::GetCredentialBlock(uint8_t out[VNET::LocalDiscoveryCredential::kSize]) const
{
    m_Credential.WriteTo(out);
}

uint16_t UserHost::Connect(const char* address, uint16_t port)
{
    const uint16_t id = FindFreeSlot(0);
    if (id == 0)
        return 0;
    VNET::NetConnection& connection = m_Net[id];
    const int length = PrepareUDPAddress(address, port, reinterpret_cast<sockaddr*>(&connection.address), sizeof(connection.address),
                                         m_Host->SocketFamily());
    if (length <= 0)
    {
        // The slot was only reserved, so it is given back; otherwise it would stay taken with no
        // connection behind it.
        m_Slots[id].state.store(VNET::kConnFree, std::memory_order_seq_cst);
        return 0;
    }
    connection.addressLength = uint32_t(length);
    // Stored last: whoever reads this state finds the address and its length complete.
    m_Slots[id].state.store(VNET::kConnConnectRequested, std::memory_order_seq_cst);
    return id;
}

uint16_t UserHost::ConnectThroughRelay(uint16_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId)
{
    const uint16_t id = FindFreeSlot(0);
    if (id == 0)
        return 0;
    VNET::NetConnection& connection = m_Net[id];
    const int length = PrepareUDPAddress("127.0.0.1", relayPort, reinterpret_cast<sockaddr*>(&connection.address),
                                         sizeof(connection.address), m_Host->SocketFamily());
    if (length <= 0)
    {
        m_Slots[id].state.store(VNET::kConnFree, std::memory_order_seq_cst);
        return 0;
    }
    connection.addressLength = uint32_t(length);
    // The relay fields belong to the request and must be in place before the state store below
    // announces it.
    connection.relay.networkId = networkId;
    connection.relay.sourceId = sourceId;
    connection.relay.nodeId = nodeId;
    connection.relay.attemptsLeft = ConfigOf(id).MaxConnectionAttempt;
    connection.relay.state = VNET::kRelayConnecting;
    m_Slots[id].state.store(VNET::kConnConnectRequested, std::memory_order_seq_cst);
    return id;
}

// Fills in the registration and leaves the sending to the reactor side. With a RelayConnectTimeout
// of 200, lastSendTime is put 201 in the past.
void UserHost::RegisterAtRelay(uint16_t relayPort, uint64_t networkId, uint64_t sourceId, uint16_t nodeId)
{
    const int length = PrepareUDPAddress("127.0.0.1", relayPort, reinterpret_cast<sockaddr*>(&m_Relay.address), sizeof(m_Relay.address),
                                         m_Host->SocketFamily());
    m_Relay.addressLength = length > 0 ? uint32_t(length) : 0;
    m_Relay.networkId = networkId;
    m_Relay.sourceId = sourceId;
    m_Relay.nodeId = nodeId;
    m_Relay.ownRelayId = 0;
    m_Relay.attemptsLeft = m_Topology.DefaultConfig.MaxConnectionAttempt;
    // Due at once: the first request does not wait a whole interval.
    m_Relay.lastSendTime = VNET::GetCurrentTimeStamp() - m_Topology.DefaultConfig.RelayConnectTimeout - 1;
    // Comes after all other fields, so that the registration is not started from half-written
    // values.
    m_Relay.state.store(VNET::kRelayConnecting, std::memory_order_seq_cst);
}

void UserHost::LeaveRelay()
{
    m_Relay.state.store(VNET::kRelayLeaveRequested, std::memory_order_seq_cst);
}

// Asks for a disconnect, and succeeds only from the connected state; a slot still connecting or
// already closing gives false. The slot is not free on return: that happens in Take, once the
// state reads kConnDisconnected.
bool UserHost::Disconnect(uint16_t connection)
{
    if (connection == 0 || connection >= m_Topology.ConnectionSlots)
        return false;
    uint32_t expected = VNET::kConnConnected;
    return m_Slots[connection].state.compare_exchange_strong(expected, VNET::kConnDisconnectRequested);
}

// Pool items are reused, so the old contents are cleared. Send relies on this for its
// placeholders, whose buffer must be null.
VNET::UserMessageEvent* UserHost::NewSentEvent()
{
    VNET::UserMessageEvent* event = static_cast<VNET::UserMessageEvent*>(m_SentEvents.TakeItem());
    if (event != nullptr)
        std::memset(static_cast<void*>(event), 0, sizeof(*event));
    return event;
}

// Copies the message into a pooled buffer and queues it for the reactor, so the caller may reuse
// data at once. False from an empty pool leaves nothing held, and the caller can try again later.
bool UserHost::Send(uint16_t connection, uint8_t channel, const void* data, size_t size, const FragmentFields& fragment)
{
    if (connection == 0 || connection >= m_Topology.ConnectionSlots || State(connection) != VNET::kConnConnected)
        return false;
    const VNET::ConnectionConfig& config = ConfigOf(connection);
    if (channel >= config.ChannelCount)
        return false;
    const VNET::QosRow& row = VNET::QosRowOf(config.ChannelKinds[channel]);
    VNET::BufferBus& buffers = m_Library.Context().buses.sentMessages;
    // The channel header must fit in the buffer with the payload, and both must still fit a packet
    // after the largest packet header.
    if (size + row.headerSize > buffers.MaxPacketSize() || size + row.headerSize + VNET::kMaxHeaderSize > config.PacketSize)
        return false;
    VNET::VnetMemoryBuffer* buffer = buffers.TakeBuffer();
    if (buffer == nullptr)
        return false;
    VNET::UserMessageEvent* event = NewSentEvent();
    if (event == nullptr)
    {
        // Without this the buffer would be lost to the pool each time the events run out.
        buffers.ProducerRelease(buffer);
        return false;
    }
    // The payload starts behind the room for the channel header. With a header of 3 bytes, 16
    // bytes go to offsets 3 to 18 and the length below becomes 19. An empty message skips the
    // copy, as data may then be null.
    if (size > 0)
        std::memcpy(buffer->Data() + row.headerSize, data, size);
    buffer->length = uint16_t(size + row.headerSize);
    event->buffer = buffer;
    event->data = buffer->Data();
    event->length = buffer->length;
    event->fragmentedId = fragment.id;
    event->fragmentIndex = fragment.index;
    event->fragmentCount = fragment.count;
    event->sessionTag = m_SessionTag;
    event->hostId = uint32_t(m_Id);
    event->connectionId = connection;
    event->channel = channel;

    VNET::MessageQueue& queue = *m_Slots[connection].sentQueue;
    // A state update is not queued itself: it waits in user.send, and an empty placeholder in the
    // queue marks its turn. If updates 1, 2 and 3 come before the first is taken, 1 queues the
    // placeholder, 2 replaces 1 and 3 replaces 2, so just 3 is left to send.
    if (row.flags & VNET::kQosStateUpdate)
    {
        UserChannel& user = m_UserChannels[m_Slots[connection].firstChannel + channel];
        // From this exchange on the event can be taken by the other side, so it is not touched
        // again here.
        if (VNET::UserMessageEvent* older = VnetAtomicExchangePointer(user.send, event))
        {
            // Not sent yet: the newer update takes its place, and its
            // placeholder is already queued.
            buffers.ProducerRelease(older->buffer);
            m_SentEvents.FreeItem(older);
            return true;
        }
        VNET::UserMessageEvent* placeholder = NewSentEvent();
        if (placeholder == nullptr)
            return true;  // the update waits in its slot for the next one's placeholder
        placeholder->sessionTag = m_SessionTag;
        placeholder->hostId = uint32_t(m_Id);
        placeholder->connectionId = connection;
        placeholder->channel = channel;
        return queue.ProducerPushBack(placeholder);
    }
    return queue.ProducerPushBack(event);
}

// Gives back both halves of a received event: the buffer, if it has one, to the shared receive bus
// and the event to this host's bus. The bytes must have been copied out before.
void UserHost::ReleaseReceived(VNET::UserMessageEvent* event)
{
    if (event->buffer != nullptr)
        m_Library.Context().buses.received.ConsumerRelease(event->buffer);
    event->buffer = nullptr;
    m_ReceivedEvents.ReturnItem(event);
}

// Empties the slot's state-update places by exchanging each pointer with null, so a held event is
// released exactly once.
void UserHost::DrainReceivedStateUpdates(uint16_t slot)
{
    const VNET::ConnectionConfig& config = ConfigOf(slot);
    for (uint8_t c = 0; c < config.ChannelCount; ++c)
    {
        UserChannel& user = m_UserChannels[m_Slots[slot].firstChannel + c];
        if (VNET::UserMessageEvent* held = VnetAtomicExchangePointer(user.received, static_cast<VNET::UserMessageEvent*>(nullptr)))
            ReleaseReceived(held);
    }
}

// Copies the payload into records on m_Ready but keeps no hold on the event; the caller releases
// it.
void UserHost::TakeData(VNET::UserMessageEvent* event)
{
    const VNET::ConnectionConfig& config = ConfigOf(event->connectionId);
    const bool stateUpdate = (VNET::QosRowOf(config.ChannelKinds[event->channel]).flags & VNET::kQosStateUpdate) != 0;
    Event record;
    record.type = EventType::kData;
    record.connection = event->connectionId;
    record.channel = event->channel;
    record.fragmentedId = event->fragmentedId;
    record.fragmentIndex = event->fragmentIndex;
    record.fragmentCount = event->fragmentCount;
    if (!event->combined)
    {
        record.bytes.assign(event->data, event->data + event->length);
        m_Ready.push_back(std::move(record));
        return;
    }
    // The width of the length before each part follows from the configured maximum message size,
    // so reading it with another configuration would split at the wrong places.
    VNET::CombinedReader parts(event->data, event->length, VNET::CombinedLengthBytes(config.MaxCombinedReliableMessageSize));
    const uint8_t* part = nullptr;
    size_t partSize = 0;
    std::vector<std::vector<uint8_t>> items;
    while (parts.Next(part, partSize))
        items.emplace_back(part, part + partSize);
    // For a state update only the last part counts: parts 5, 6 and 7 leave one record with 7.
    if (stateUpdate && items.size() > 1)
        items.erase(items.begin(), items.end() - 1);
    for (std::vector<uint8_t>& item : items)
    {
        Event copy = record;
        copy.bytes = std::move(item);
        m_Ready.push_back(std::move(copy));
    }
}

// Sorts an event by its connection and channel. Some events yield no record, such as one with a
// foreign session tag, and the caller releases the event in every case.
void UserHost::Take(VNET::UserMessageEvent* event)
{
    if (event->sessionTag != m_SessionTag)
        return;
    if (event->connectionId == 0)
    {
        Event record;
        record.type = EventType::kBroadcast;
        record.bytes.assign(event->data, event->data + event->length);
        // For any other address family, or without a buffer, the port stays 0.
        if (event->buffer != nullptr && event->buffer->address.ss_family == AF_INET)
            record.port = ntohs(reinterpret_cast<const sockaddr_in&>(event->buffer->address).sin_port);
        m_Ready.push_back(std::move(record));
        return;
    }
    if (event->connectionId >= m_Topology.ConnectionSlots)
        return;
    UserSlot& slot = m_Slots[event->connectionId];
    if (event->channel == VNET::kConnectionEventChannel)
    {
        Event record;
        record.connection = event->connectionId;
        // The event only says that something changed; the slot's state tells whether it is a
        // connect or a disconnect.
        const uint32_t state = slot.state.load(std::memory_order_acquire);
        if (state == VNET::kConnDisconnected)
        {
            // Must come before the slot is freed, or an update of the old connection could be
            // delivered to the next one in this slot.
            DrainReceivedStateUpdates(event->connectionId);
            record.type = EventType::kDisconnect;
            // Reads and clears the reason in one step, so the next user of the slot starts with 0.
            record.error = slot.error.exchange(0);
            slot.state.store(VNET::kConnFree, std::memory_order_seq_cst);
            m_Ready.push_back(std::move(record));
        }
        else if (state == VNET::kConnConnectPending)
        {
            record.type = EventType::kConnect;
            // Send refuses the connection until this store, so a new connection carries no data
            // before its connect event has been popped.
            slot.state.store(VNET::kConnConnected, std::memory_order_seq_cst);
            m_Ready.push_back(std::move(record));
        }
        return;
    }
    if (event->channel >= ConfigOf(event->connectionId).ChannelCount)
        return;
    if (event->buffer == nullptr)
    {
        // A state update arrived: the newest one waits in the channel's slot.
        UserChannel& user = m_UserChannels[slot.firstChannel + event->channel];
        // A notice that finds the place empty yields nothing, because an earlier one already
        // delivered the newest update.
        if (VNET::UserMessageEvent* newest = VnetAtomicExchangePointer(user.received, static_cast<VNET::UserMessageEvent*>(nullptr)))
        {
            TakeData(newest);
            ReleaseReceived(newest);
        }
        return;
    }
    TakeData(event);
}

// Loops because one event may give no record or several. A combined message with three parts fills
// m_Ready once, and the next two calls are served from there without reading the bus. An empty bus
// gives kNothing.
Event UserHost::Pop()
{
    while (m_Ready.empty())
    {
        VNET::UserMessageEvent* event = static_cast<VNET::UserMessageEvent*>(m_ReceivedEvents.Receive());
        if (event == nullptr)
            return Event();
        Take(event);
        ReleaseReceived(event);
    }
    Event next = std::move(m_Ready.front());
    m_Ready.pop_front();
    return next;
}

// A channel's position in the list becomes its number: the first entry is channel 0. The base is
// taken by value, so the caller's configuration keeps its own channels.
VNETHostTopology MakeTopology(const std::vector<uint8_t>& channels, uint16_t maxConnections, VNETConnectionConfig base)
{
    for (uint8_t qos : channels)
        base.AddChannel(qos);
    return VNETHostTopology(base, maxConnections);
}
}  // namespace VnetDriver

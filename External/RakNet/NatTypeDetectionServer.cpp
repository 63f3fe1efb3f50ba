/*
 * Sorts each client's NAT by a staged exchange, kept as one record per client with a random
 * session number that ties every answer to its run. OnReceive opens a record and closes it when
 * the client reports a probe it saw; Update reads the clients' own probes and moves overdue
 * records on. Enter starts a stage and its deadline, and Finish sends the verdict but leaves
 * erasing the record to its caller. Startup has to succeed first: without the port socket,
 * requests are dropped unanswered and Update returns at once.
 */
#include "External/RakNet/NatTypeDetectionServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/NatTypeDetectionClient.h"
#include "External/RakNet/OfflineMessages.h"
#include "External/RakNet/RakPeerInterface.h"

namespace RakNet
{
namespace
{
// Returns a non-blocking UDP socket bound to address (network byte order), or -1 with nothing left
// open. The caller owns the handle. bound may be null when the chosen port is of no interest.
int OpenProbeSocket(uint32_t address, SystemAddress* bound)
{
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return -1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    socklen_t length = sizeof(local);
    // The port is left at zero, so the system picks a free one; getsockname is the only way to
    // learn which, and the client must be told it in the last stage.
    if (bind(handle, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 || getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
    {
        // Logged before close, which could overwrite errno.
        PeerLog("NAT type detection: no probe socket at %s, error: %s(%d)", SystemAddress(address, 0).ToString(false).c_str(), std::strerror(errno), errno);
        close(handle);
        return -1;
    }
    if (bound != nullptr)
        *bound = SystemAddress(local.sin_addr.s_addr, ntohs(local.sin_port));
    return handle;
}

// Reads the session back in the order SendProbe writes it, highest byte first. The caller must
// have checked that eight bytes are there.
uint64_t ReadU64(const unsigned char* at)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | at[i];
    return value;
}
}  // namespace

NatTypeDetectionServer::~NatTypeDetectionServer() { Shutdown(); }

bool NatTypeDetectionServer::Startup(const char* otherAddress)
{
    // Makes a repeated Startup start clean: the old sockets are closed before their handles are
    // overwritten.
    Shutdown();
    RakPeerInterface* peer = GetPeer();
    if (peer == nullptr || !peer->IsActive())
        return false;
    m_PortSocket = OpenProbeSocket(peer->GetInternalID().binaryAddress, &m_PortAddress);
    if (m_PortSocket < 0)
        return false;
    if (otherAddress != nullptr && otherAddress[0] != '\0')
    {
        in_addr other {};
        // An address that does not parse or cannot be bound fails the whole Startup, and Shutdown
        // then closes the port socket opened above. Only a null or empty otherAddress means
        // running without the first stage.
        if (inet_pton(AF_INET, otherAddress, &other) != 1 || (m_OtherSocket = OpenProbeSocket(other.s_addr, nullptr)) < 0)
        {
            Shutdown();
            return false;
        }
    }
    return true;
}

// May be called repeatedly, since closed handles become -1. Detections still running are dropped
// without a result to their clients.
void NatTypeDetectionServer::Shutdown()
{
    for (int* handle : {&m_PortSocket, &m_OtherSocket})
        if (*handle >= 0)
        {
            close(*handle);
            *handle = -1;
        }
    m_PortAddress = UNASSIGNED_SYSTEM_ADDRESS;
    m_Detections.clear();
}

// Sends one datagram with no retry; a lost one looks like a blocked one and the stage simply times
// out. The socket decides which source address and port the client's NAT sees. Like Enter and
// Finish it uses GetPeer unchecked, relying on Update and OnReceive having tested it.
void NatTypeDetectionServer::SendProbe(int socket, const Detection& detection, uint8_t kind)
{
    OfflineMessage probe;
    probe.kind = kOutOfBand;
    probe.guid = GetPeer()->GetMyGUID().g;
    probe.payload.push_back(kNatTypeProbeTag);
    for (int shift = 56; shift >= 0; shift -= 8)
        probe.payload.push_back(uint8_t(detection.session >> shift));
    probe.payload.push_back(kind);
    const std::vector<uint8_t> bytes = EncodeOfflineMessage(probe);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = detection.client.binaryAddress;
    to.sin_port = htons(detection.client.port);
    sendto(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

void NatTypeDetectionServer::Enter(Detection& detection, int stage)
{
    // Without another address the probe that tells a full cone cannot be sent.
    if (stage == 1 && m_OtherSocket < 0)
        stage = 2;
    // The record is changed through the reference, so the stage stored may be higher than the one
    // asked for. With no answers, stages 1, 2 and 3 begin at about 0, 500 and 1000 ms and the
    // verdict falls at about 1500 ms, each rounded up to the next Update.
    detection.stage = stage;
    detection.deadline = GetTime() + kStageTime;
    if (stage == 1)
        SendProbe(m_OtherSocket, detection, 1);
    else if (stage == 2)
        SendProbe(m_PortSocket, detection, 2);
    else
    {
        // The last stage reverses the direction: over the existing connection the client is told
        // the session and the port socket's address, and its probe is then awaited in Update.
        BitStream ask;
        ask.Write(uint8_t(ID_NAT_TYPE_SEND_PROBE));
        ask.Write(detection.session);
        WriteAddress(ask, m_PortAddress);
        GetPeer()->Send(&ask, HIGH_PRIORITY, RELIABLE_ORDERED, 0, detection.client, false);
    }
}

void NatTypeDetectionServer::Finish(const Detection& detection, int kind)
{
    const char result[] = {char(ID_NAT_TYPE_DETECTION_RESULT), char(kind)};
    GetPeer()->Send(result, 2, HIGH_PRIORITY, RELIABLE_ORDERED, 0, detection.client, false);
}

void NatTypeDetectionServer::Update()
{
    if (GetPeer() == nullptr || m_PortSocket < 0)
        return;
    // The clients' own probes at the port socket; the other socket's arrivals are
    // nobody's business and are dropped.
    unsigned char buffer[1 + 8 + 8 + kMaxOutOfBandPayload + 1];
    // Both sockets are drained, at most 64 datagrams each per turn, so a flood cannot hold up the
    // receive call. The buffer is one byte larger than the biggest valid datagram (529), so an
    // oversized one arrives as 530 bytes and is refused instead of being cut to a valid size.
    for (int socket : {m_PortSocket, m_OtherSocket})
        for (int i = 0; socket >= 0 && i < 64; ++i)
        {
            sockaddr_in from {};
            socklen_t length = sizeof(from);
            const ssize_t received = recvfrom(socket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (received < 0)
                break;
            OfflineMessage message;
            if (socket != m_PortSocket || !ParseOfflineMessage(buffer, size_t(received), message) || message.kind != kOutOfBand ||
                message.payload.size() != kNatTypeProbeSize || message.payload[0] != kNatTypeProbeTag || message.payload[kNatTypeProbeSize - 1] != 3)
                continue;
            const uint64_t session = ReadU64(message.payload.data() + 1);
            // The session alone identifies the client here, because behind a symmetric NAT the
            // probe comes from a port other than the connection's. A record not yet in stage 3 has
            // not been asked for a probe and is not matched.
            auto found = std::find_if(m_Detections.begin(), m_Detections.end(), [&](const Detection& d) { return d.session == session && d.stage == 3; });
            if (found == m_Detections.end())
                continue;
            // The same port as the connection's: the NAT keeps one mapping for every
            // destination.
            const bool samePort = from.sin_addr.s_addr == found->client.binaryAddress && ntohs(from.sin_port) == found->client.port;
            // For a connection seen from port 40000, a probe from 40000 gives port restricted, and
            // one from 40017 gives symmetric.
            Finish(*found, samePort ? NAT_TYPE_PORT_RESTRICTED : NAT_TYPE_SYMMETRIC);
            m_Detections.erase(found);
        }
    // Deadlines are checked after the sockets are read, so a probe that already waits there counts
    // even if its time has just run out.
    const uint64_t now = GetTime();
    for (auto it = m_Detections.begin(); it != m_Detections.end();)
    {
        if (now < it->deadline)
        {
            ++it;
            continue;
        }
        if (it->stage < 3)
        {
            // Enter sets a new deadline, so a record moves at most one stage per turn however late
            // the turn comes.
            Enter(*it, it->stage + 1);
            ++it;
            continue;
        }
        Finish(*it, NAT_TYPE_SYMMETRIC);
        it = m_Detections.erase(it);
    }
}

PluginReceiveResult NatTypeDetectionServer::OnReceive(Packet* packet)
{
    if (packet == nullptr || packet->length == 0 || GetPeer() == nullptr)
        return RR_CONTINUE_PROCESSING;
    const SystemAddress client = packet->systemAddress;
    switch (packet->data[0])
    {
    case ID_NAT_TYPE_DETECTION_REQUEST:
    {
        // Seven bytes are the ID, four of address and two of port.
        if (packet->length != 7 || m_PortSocket < 0)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        BitStream stream(packet->data + 1, 6);
        SystemAddress internal;
        ReadAddress(stream, internal);
        // A new request replaces the client's earlier one, which keeps one record per client and
        // frees its place before the limit is checked.
        m_Detections.erase(std::remove_if(m_Detections.begin(), m_Detections.end(), [&](const Detection& d) { return d.client == client; }), m_Detections.end());
        Detection detection;
        detection.client = client;
        if (internal == client)
        {
            Finish(detection, NAT_TYPE_NONE);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        if (m_Detections.size() >= kMaxDetections)
        {
            PeerLog("NAT type detection: %zu detections run already; %s is answered as symmetric", m_Detections.size(), client.ToString().c_str());
            Finish(detection, NAT_TYPE_SYMMETRIC);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        }
        RandomBytes(reinterpret_cast<uint8_t*>(&detection.session), sizeof(detection.session));
        // Enter comes before push_back because the list stores a copy: the stage and deadline must
        // already be set in it.
        Enter(detection, 1);
        m_Detections.push_back(detection);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_NAT_TYPE_PROBE_SEEN:
    {
        if (packet->length != 10)
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        const uint64_t session = ReadU64(packet->data + 1);
        const uint8_t kind = packet->data[9];
        // The session must match as well as the sender, so a late report from a replaced detection
        // cannot decide the new one. A kind 2 report while stage 1 still runs is ignored below and
        // the record stays.
        auto found = std::find_if(m_Detections.begin(), m_Detections.end(), [&](const Detection& d) { return d.client == client && d.session == session; });
        if (found == m_Detections.end())
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        // A probe from another address that came late still shows a full cone.
        if (kind == 1)
            Finish(*found, NAT_TYPE_FULL_CONE);
        else if (kind == 2 && found->stage >= 2)
            Finish(*found, NAT_TYPE_ADDRESS_RESTRICTED);
        else
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        m_Detections.erase(found);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
        // The packet is passed on, since the application and other plug-ins may need to know of
        // the lost connection too.
        m_Detections.erase(std::remove_if(m_Detections.begin(), m_Detections.end(), [&](const Detection& d) { return d.client == client; }), m_Detections.end());
        return RR_CONTINUE_PROCESSING;
    default: return RR_CONTINUE_PROCESSING;
    }
}
}  // namespace RakNet

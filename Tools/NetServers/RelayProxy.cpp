/*
 * Poll switches on the first byte of each packet and keeps two maps: m_Servers decides which joins
 * are accepted, m_ClientServers routes what follows. A server must register before a client can
 * join it, and a client must join before messages pass either way. ToServerOf wraps traffic to a
 * server with the client's address; traffic back names the client and is unwrapped before it is
 * sent on.
 */
#include "Tools/NetServers/RelayProxy.h"

#include <cstdio>
#include <string>

#include "External/RakNet/MessageIdentifiers.h"
#include "Runtime/Networking/NetworkMessages.h"

using namespace RakNet;

RelayProxy::RelayProxy(uint16_t port, const std::string& password, uint16_t firstRelayPort) : m_NextRelayPort(firstRelayPort)
{
    SocketDescriptor socket(port, "127.0.0.1");
    // Servers and clients share these 64 connections. The owner learns of a failed start through
    // Valid.
    if (m_Peer.Startup(64, 1, &socket, 1) != RAKNET_STARTED)
        return;
    m_Peer.SetMaximumIncomingConnections(64);
    m_Peer.SetIncomingPassword(password.data(), int(password.size()));
}

void RelayProxy::ToServerOf(const SystemAddress& client, const BitStream& message)
{
    auto server = m_ClientServers.find(client);
    if (server == m_ClientServers.end())
        return;
    BitStream relayed;
    relayed.Write(uint8_t(ID_RELAYED));
    WriteSystemAddress(relayed, client);
    relayed.WriteBits(message.GetData(), message.GetNumberOfBitsUsed(), false);
    m_Peer.Send(&relayed, HIGH_PRIORITY, RELIABLE_ORDERED, 0, server->second, false);
}

int RelayProxy::Poll()
{
    int handled = 0;
    while (Packet* packet = m_Peer.Receive())
    {
        ++handled;
        const SystemAddress from = packet->systemAddress;
        BitStream stream(packet->data, packet->length);
        stream.IgnoreBits(8);
        switch (packet->data[0])
        {
        case ID_RELAY_SERVER_INIT:
        {
            // The counter has 16 bits, so after handing out 65535 it wraps to 0, and from then on
            // servers are refused. A refused server still gets the reply, with port 0 in it.
            const uint16_t relayPort = m_NextRelayPort == 0 ? 0 : m_NextRelayPort++;
            if (relayPort != 0)
                m_Servers[from] = relayPort;
            Report(relayPort != 0 ? "registered the server " + from.ToString() + " with relay port " + std::to_string(relayPort)
                                  : "refused the server " + from.ToString() + ": no relay port is left");
            BitStream reply;
            reply.Write(uint8_t(ID_RELAY_SERVER_INIT));
            reply.Write(kVersion);
            reply.Write(relayPort);
            m_Peer.Send(&reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, from, false);
            break;
        }
        case ID_RELAY_JOIN_REQUEST:
        {
            RelayJoinRequest request;
            if (!ReadRelayJoinRequest(stream, request) || m_Servers.count(request.server) == 0)
            {
                Report("refused a join from " + from.ToString() + ": no such server");
                m_Peer.CloseConnection(from, true);
                break;
            }
            // Stored before ToServerOf runs, which looks the server up here. A later join replaces
            // this one.
            m_ClientServers[from] = request.server;
            Report("carried the join of " + from.ToString() + " to the server " + request.server.ToString());
            BitStream join;
            join.Write(uint8_t(ID_JOIN_REQUEST));
            join.Write(kVersion);
            ToServerOf(from, join);
            break;
        }
        case ID_RELAY_TO_SERVER:
        {
            BitStream inner(packet->data + 1, packet->length - 1);
            ToServerOf(from, inner);
            break;
        }
        case ID_RELAY_TO_CLIENT:
        {
            SystemAddress client;
            // The message for the client starts at byte 7, after the ID and the address: a packet
            // of 10 bytes passes on 3, one of 7 or fewer is ignored.
            if (m_Servers.count(from) == 0 || !ReadSystemAddress(stream, client) || packet->length <= 7)
                break;
            // A server reaches only clients whose latest join named it.
            auto joined = m_ClientServers.find(client);
            if (joined == m_ClientServers.end() || joined->second != from)
                break;
            m_Peer.Send(reinterpret_cast<const char*>(packet->data + 7), int(packet->length - 7), HIGH_PRIORITY, RELIABLE_ORDERED, 0, client, false);
            break;
        }
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST:
            Report(from.ToString() + (packet->data[0] == ID_CONNECTION_LOST ? " lost" : " disconnected"));
            if (m_ClientServers.count(from) != 0)
            {
                // A lost client is announced to its server like one that left. The entry is erased
                // after the notice, because ToServerOf needs it for routing.
                BitStream notice;
                notice.Write(uint8_t(ID_DISCONNECTION_NOTIFICATION));
                ToServerOf(from, notice);
                m_ClientServers.erase(from);
            }
            m_Servers.erase(from);
            break;
        default: break;
        }
        m_Peer.DeallocatePacket(packet);
    }
    return handled;
}

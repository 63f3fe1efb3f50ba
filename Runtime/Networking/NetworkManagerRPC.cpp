// The network manager's remote procedure calls: sending a call from this peer
// (a client always to the server; the server to everyone or one player),
// relaying a client's call to the others, the buffer of calls replayed to
// players who join later and its removal, the 32 groups that gate all of it, and
// the four calls the engine defines itself (view-ID batches, network destroy and
// network instantiation).
//
// Every call goes reliable ordered on channel 0 at high priority, one target per
// send, so each receiver sees a peer's calls in the order they were made.
#include "Runtime/Networking/NetworkManager.h"

#include "External/RakNet/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Networking/NetworkInstantiationPayload.h"
#include "Runtime/Networking/NetworkMessages.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"

using namespace RakNet;

namespace
{
// Returns a string by value, so each c_str() taken from it lives just until the end of the logging
// statement it stands in; a pointer kept longer would dangle.
std::string RPCAddressText(const SystemAddress& address) { return address.ToString(true); }

// A format with one %s for the address; its users pass RPCAddressText(...).c_str().
constexpr const char* kNotConnected = "NetworkPlayer instance not found for address %s, probably not connected";
}  // namespace

// --- Groups

bool NetworkManager::MaySendToPlayer(const SystemAddress& address, uint32_t group)
{
    const PlayerTable* player = GetPlayerEntry(address);
    if (player == nullptr)
    {
        NetworkInfo(kNotConnected, RPCAddressText(address).c_str());
        return false;
    }
    return (player->maySendGroups & GroupBit(group)) != 0;
}

// The receiving counterpart of MaySendToPlayer. An unknown sender also gets false, but without a
// log line, so callers that want a trace must write their own.
bool NetworkManager::MayReceiveFromPlayer(const SystemAddress& address, uint32_t group)
{
    const PlayerTable* player = GetPlayerEntry(address);
    return player != nullptr && (player->mayReceiveGroups & GroupBit(group)) != 0;
}

// Changes the mask of this peer as a whole. The overload below changes the mask kept for one
// player, and neither touches the other's state.
void NetworkManager::SetSendingGroupEnabled(uint32_t group, bool enabled)
{
    if (enabled)
        m_SendingGroupMask |= GroupBit(group);
    else
        m_SendingGroupMask &= ~GroupBit(group);
}

// The change lands in the live player table entry and is lost with it. BroadcastRPC and
// PerformRPCSpecificTarget read that entry at each send, so a change takes effect from the next
// call on, while calls already handed to the peer are unaffected.
void NetworkManager::SetSendingGroupEnabled(int playerID, uint32_t group, bool enabled)
{
    PlayerTable* player = GetPlayerEntry(playerID);
    if (player == nullptr)
    {
        ErrorString("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    NetworkInfo(enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d", int(group), playerID);
    if (enabled)
        player->maySendGroups |= GroupBit(group);
    else
        player->maySendGroups &= ~GroupBit(group);
}

// Closing a group here does not stop the player from sending. The data still arrives and is
// dropped by whoever asks MayReceiveFromPlayer, as RPCNetworkInstantiate and MsgStateUpdate do.
void NetworkManager::SetReceivingGroupEnabled(int playerID, uint32_t group, bool enabled)
{
    PlayerTable* player = GetPlayerEntry(playerID);
    if (player == nullptr)
    {
        ErrorString("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    if (enabled)
        player->mayReceiveGroups |= GroupBit(group);
    else
        player->mayReceiveGroups &= ~GroupBit(group);
}

// --- Sending

bool NetworkManager::SendRPCTo(const std::string& name, const BitStream* stream, int priority, const SystemAddress& target, const uint64_t* timestamp,
                               unsigned char proxyType, const SystemAddress& proxyTarget)
{
    return m_Peer->RPC(name.c_str(), stream, PacketPriority(priority), RELIABLE_ORDERED, 0, target, false, timestamp, proxyType, proxyTarget);
}

// On the server, mode and viewID matter just for the buffer: the call goes out to the connected
// players either way. On a client neither is used here, because the call goes to the server alone.
void NetworkManager::PerformRPC(const std::string& name, int mode, BitStream& stream, const NetworkViewID& viewID, uint32_t group)
{
    // Taken once, so that all receivers of a broadcast get the same time for the call.
    const uint64_t now = GetTimestamp();
    if (IsServer())
    {
        // An unassigned address as the exception matches no listed player, so nobody is skipped.
        BroadcastRPC(name, &stream, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, &now, group);
        NetworkInfo("Sent RPC call '%s' to all connected clients\n", name.c_str());
        // Buffering follows the broadcast, so a call that AddRPC refuses for lack of room has
        // still reached the players connected now; just later joiners miss it.
        if ((mode & kRPCBuffered) != 0)
            AddRPC(name, m_PlayerID, viewID, group, stream);
        return;
    }
    // A peer that is neither server nor client has nobody to call, and the request is dropped
    // without a message.
    if (!IsClient())
        return;
    if (m_UseProxy)
    {
        const PlayerTable* server = GetPlayerEntry(m_ServerAddress);
        if (server == nullptr)
            NetworkInfo(kNotConnected, RPCAddressText(m_ServerAddress).c_str());
        else if ((server->maySendGroups & GroupBit(group)) != 0)
        {
            NetworkLog("Performing proxied RPC '%s' to server %s", name.c_str(), RPCAddressText(m_ServerAddress).c_str());
            // The packet is addressed to the proxy, and the server's address travels along as the
            // final target.
            if (!SendRPCTo(name, &stream, HIGH_PRIORITY, m_ProxyAddress, &now, ID_RELAY_TO_SERVER, m_ServerAddress))
                NetworkError("Couldn't send proxied RPC function '%s' to proxy server\n", name.c_str());
            return;
        }
    }
    if (!SendRPCTo(name, &stream, HIGH_PRIORITY, m_ServerAddress, &now, 0, UNASSIGNED_SYSTEM_ADDRESS))
        NetworkError("Couldn't send RPC function '%s' to server\n", name.c_str());
}

// Sends one copy per player instead of using the peer's own broadcast, because each player has a
// group mask of its own and may be reached directly or through the proxy. With players A, B and C
// and except set to B, A and C are tried. A failed send is logged and the loop goes on to the next
// player.
void NetworkManager::BroadcastRPC(const std::string& name, const BitStream* stream, int priority, const SystemAddress& except, const uint64_t* timestamp, uint32_t group)
{
    // A copy: a refused send may end in a handler that changes the table.
    const std::vector<PlayerTable> players = m_Players;
    for (const PlayerTable& listed : players)
    {
        // A relayed call must not return to the peer that made it.
        if (listed.playerAddress == except)
            continue;
        // The copy only supplies addresses. Masks and flags come from the live entry, since a
        // player may have been removed, or had a group closed, since the copy was made.
        const PlayerTable* player = GetPlayerEntry(listed.playerAddress);
        if (player == nullptr)
        {
            NetworkInfo(kNotConnected, RPCAddressText(listed.playerAddress).c_str());
            continue;
        }
        // A player can still be in the table while marked as disconnected, so finding an entry is
        // not enough to send to it.
        if ((player->maySendGroups & GroupBit(group)) == 0 || player->isDisconnected)
            continue;
        // This is decided per player: one broadcast can reach some players directly and others
        // through the proxy.
        if (player->relayed)
        {
            if (!SendRPCTo(name, stream, priority, m_ProxyAddress, timestamp, ID_RELAY_TO_CLIENT, player->playerAddress))
                NetworkError("Couldn't send RPC function '%s' through proxy\n", name.c_str());
        }
        else if (!SendRPCTo(name, stream, priority, player->playerAddress, timestamp, 0, UNASSIGNED_SYSTEM_ADDRESS))
            NetworkError("Couldn't send RPC function '%s'\n", name.c_str());
    }
}

// Reaches one player, from the server or from a client. DestroyDelayed also uses it to send a
// client's destroy to the server.
void NetworkManager::PerformRPCSpecificTarget(const std::string& name, const PlayerTable& target, BitStream& stream, uint32_t group)
{
    // The caller's entry may be an old copy, so it serves just for its address; the group mask and
    // the relayed flag are read from the table as it is now.
    const PlayerTable* player = GetPlayerEntry(target.playerAddress);
    if (player == nullptr)
    {
        NetworkInfo(kNotConnected, RPCAddressText(target.playerAddress).c_str());
        return;
    }
    // A closed group is a normal outcome rather than an error, so the call ends without a message.
    if ((player->maySendGroups & GroupBit(group)) == 0)
        return;
    const uint64_t now = GetTimestamp();
    bool sent;
    // Which side uses the proxy differs: the server looks at whether this player is relayed, a
    // client at whether it uses a proxy itself. The relay type gives the direction, to a client or
    // to the server.
    if (IsServer() && player->relayed)
    {
        NetworkLog("Server sending specific target RPC '%s' to %s", name.c_str(), RPCAddressText(player->playerAddress).c_str());
        sent = SendRPCTo(name, &stream, HIGH_PRIORITY, m_ProxyAddress, &now, ID_RELAY_TO_CLIENT, player->playerAddress);
    }
    else if (IsClient() && m_UseProxy)
    {
        NetworkLog("Client sending specific target RPC '%s' to %s", name.c_str(), RPCAddressText(player->playerAddress).c_str());
        sent = SendRPCTo(name, &stream, HIGH_PRIORITY, m_ProxyAddress, &now, ID_RELAY_TO_SERVER, player->playerAddress);
    }
    else
        sent = SendRPCTo(name, &stream, HIGH_PRIORITY, player->playerAddress, &now, 0, UNASSIGNED_SYSTEM_ADDRESS);
    if (!sent)
        NetworkError("Couldn't send RPC function '%s'\n", name.c_str());
}

// Runs on the server after a client's call has arrived. The sender's timestamp is passed on
// unchanged, so receivers see when the call was made and not when it was relayed.
void NetworkManager::PeformRPCRelayAll(const std::string& name, int mode, const NetworkViewID& viewID, uint32_t group, uint64_t timestamp, const SystemAddress& sender,
                                       BitStream& stream)
{
    if (m_DebugLevel >= 2)
        NetworkLog("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & kRPCTargetMask, RPCAddressText(sender).c_str());
    if (!IsServer())
        return;
    // The mode carries a target and a buffered flag together. Masking leaves the target, so
    // kRPCAll | kRPCBuffered compares equal to kRPCAll.
    const int target = mode & kRPCTargetMask;
    // Both targets lead to the same broadcast, since the sender is left out in either case.
    if (target == kRPCOthers || target == kRPCAll)
        BroadcastRPC(name, &stream, HIGH_PRIORITY, sender, &timestamp, group);
    // Tested apart from the target, and stored under the index of the original caller, not the
    // server's. RemoveRPCs compares with that index when a player's calls are to go.
    if ((mode & kRPCBuffered) != 0)
        AddRPC(name, GetIndexFromSystemAddress(sender), viewID, group, stream);
}

// Passes a call on to the one player it names. Unlike PeformRPCRelayAll it stamps the call with
// the time of relaying, and it does not buffer it.
void NetworkManager::PerformRPCRelaySpecific(const std::string& name, BitStream& stream, int playerID)
{
    const PlayerTable* player = GetPlayerEntry(playerID);
    if (player == nullptr)
    {
        NetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(), playerID);
        return;
    }
    const uint64_t now = GetTimestamp();
    bool sent;
    if (player->relayed)
    {
        NetworkLog("Server sending proxied relay specific target RPC '%s' to %s", name.c_str(), RPCAddressText(player->playerAddress).c_str());
        sent = SendRPCTo(name, &stream, HIGH_PRIORITY, m_ProxyAddress, &now, ID_RELAY_TO_CLIENT, player->playerAddress);
    }
    else
        sent = SendRPCTo(name, &stream, HIGH_PRIORITY, player->playerAddress, &now, 0, UNASSIGNED_SYSTEM_ADDRESS);
    if (!sent)
        NetworkError("Couldn't relay RPC call '%s'", name.c_str());
}

// --- The buffer

void NetworkManager::AddRPC(const std::string& name, int sender, const NetworkViewID& viewID, uint32_t group, const BitStream& stream)
{
    // Any client can fill the buffer, and every later joiner receives all of it:
    // without a bound one peer could make the server hold and resend without end.
    const size_t bytes = stream.GetNumberOfBytesUsed();
    // The two limits differ at the edge: a buffer already holding kMaxBufferedRPCs calls takes no
    // more, while a call that brings the total to exactly kMaxBufferedRPCBytes still fits.
    if (m_RPCBuffer.size() >= kMaxBufferedRPCs || m_RPCBufferBytes + bytes > kMaxBufferedRPCBytes)
    {
        ErrorString(Format("The RPC buffer holds at most %d calls of %d MB of arguments in all; the call '%s' of player %d was not buffered.", int(kMaxBufferedRPCs),
                           int(kMaxBufferedRPCBytes / (1024 * 1024)), name.c_str(), sender)
                        .c_str());
        return;
    }
    BufferedRPC call;
    call.name = name;
    call.viewID = viewID;
    call.sender = sender;
    call.group = group;
    call.stream.reset(new BitStream(stream.GetData(), bytes));
    m_RPCBuffer.push_back(std::move(call));
    // Keeps m_RPCBufferBytes equal to the sum over the stored streams. RemoveRPCs subtracts the
    // same measure, so code that adds or drops entries must do likewise or the limit drifts.
    m_RPCBufferBytes += bytes;
    NetworkInfo("Added RPC '%s' to buffer.", name.c_str());
}

// Replays the buffer from front to back. AddRPC appends at the end and RemoveRPCs keeps the rest
// in place, so a joiner gets the calls in the order they were buffered, for example an
// instantiation before a later call on the object it made.
void NetworkManager::SendRPCBuffer(const PlayerTable& player)
{
    // The replayed calls carry the time of the replay; the time of the original call is not stored
    // in the buffer.
    const uint64_t now = GetTimestamp();
    for (const BufferedRPC& call : m_RPCBuffer)
    {
        if (player.relayed)
        {
            // One failed send is reported and the replay continues, so a joiner may end up with a
            // gap in the sequence.
            if (!SendRPCTo(call.name, call.stream.get(), HIGH_PRIORITY, m_ProxyAddress, &now, ID_RELAY_TO_CLIENT, player.playerAddress))
                ErrorString("Couldn't send buffered RPCs to proxied client");
        }
        else if (!SendRPCTo(call.name, call.stream.get(), HIGH_PRIORITY, player.playerAddress, &now, 0, UNASSIGNED_SYSTEM_ADDRESS))
            ErrorString("Couldn't send buffered RPCs to client");
    }
}

// The three filters must all match. A zero viewID stands for any view and a playerID of -1 for any
// player, while a groupMask of 0 matches nothing. With calls of players 2, 1 and 2 in the buffer,
// playerID 2, a zero viewID and a full mask remove two and leave player 1's.
void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    // The buffer lives on the server, so a client just sends the request and changes nothing here.
    if (IsClient())
    {
        m_BitStream.Reset();
        m_BitStream.Write(uint8_t(ID_RPC_BUFFER_REMOVE));
        // Player, view and mask must be written in the order and widths in which MsgRemoveRPCs
        // reads them.
        m_BitStream.Write(int32_t(playerID));
        viewID.Write(m_BitStream);
        m_BitStream.Write(groupMask);
        if (m_Peer->Send(&m_BitStream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto it = m_RPCBuffer.begin(); it != m_RPCBuffer.end();)
    {
        if ((GroupBit(it->group) & groupMask) != 0 && (viewID.IsZero() || viewID == it->viewID) && (playerID == -1 || playerID == it->sender))
        {
            NetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", it->name.c_str(), it->viewID.ToString().c_str(), it->sender,
                        int(it->group));
            // This has to come before the erase, which destroys the entry and its stream.
            m_RPCBufferBytes -= it->stream->GetNumberOfBytesUsed();
            // The iterator returned by erase already points at the next entry, which is why the
            // loop header does not advance it.
            it = m_RPCBuffer.erase(it);
            ++removed;
        }
        else
            ++it;
    }
    NetworkInfo("%d RPC function were removed with RemoveRPC", removed);
}

// The server's end of the request that RemoveRPCs sends from a client. It parses the packet,
// checks who asks, and then calls RemoveRPCs, which on the server works on the buffer itself.
void NetworkManager::MsgRemoveRPCs()
{
    if (!IsServer())
    {
        NetworkError("Unhandled message %d from %s", int(ID_RPC_BUFFER_REMOVE), RPCAddressText(m_CurrentPacket->systemAddress).c_str());
        return;
    }
    BitStream stream(m_CurrentPacket->data, m_CurrentPacket->length);
    // Steps over what precedes the arguments, so that reading starts at the player number.
    stream.IgnoreBytes(GetPayloadOffset(m_CurrentPacket->data, m_CurrentPacket->length));
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t mask = 0;
    // The reads run left to right and stop at the first that fails, so a short packet is refused
    // before any of its values is used.
    if (!stream.Read(playerID) || !viewID.Read(stream) || !stream.Read(mask))
    {
        NetworkError("Refused a request to remove buffered calls from %s too short to hold one.", RPCAddressText(m_CurrentPacket->systemAddress).c_str());
        return;
    }
    // A client removes only its own calls: otherwise any player could take away
    // the instantiations that others' objects are made from on later joiners.
    const int sender = GetIndexFromSystemAddress(m_CurrentPacket->systemAddress);
    if (sender == -1 || (playerID != -1 && playerID != sender))
    {
        NetworkError("Refused a request of player %d to remove the buffered calls of player %d: a client may remove only its own.", sender, playerID);
        return;
    }
    // The sender's index is passed instead of the number received. A client 3 that asks for -1,
    // meaning anyone, therefore removes the calls of player 3 and no others.
    RemoveRPCs(sender, viewID, mask);
}

// --- Network destroy

void NetworkManager::DestroyDelayed(const NetworkViewID& viewID)
{
    if (m_DebugLevel > 0)
        LogString(("Destroying object with view ID '" + viewID.ToString() + "'").c_str());
    NetworkView* view = FindNetworkView(viewID);
    if (view == nullptr)
    {
        ErrorString("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // The group is read first: the destroy disables the view.
    const uint32_t group = view->GetGroup();
    Scripting::DestroyObjectFromScripting(PPtr<Object>(view->GetGameObjectPtr()), -1.0f);
    // m_BitStream is a scratch stream shared by the manager's methods, so it must be reset before
    // each use or old contents would go out with the new.
    m_BitStream.Reset();
    viewID.Write(m_BitStream);
    if (IsClient())
    {
        // On a client, entry 0 of the player table is looked up as the server. Without it the
        // object is gone here, but no message is sent.
        if (const PlayerTable* server = GetPlayerEntry(0))
            PerformRPCSpecificTarget("__RPCNetworkDestroy", *server, m_BitStream, group);
    }
    else if (IsServer())
        BroadcastRPC("__RPCNetworkDestroy", &m_BitStream, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, nullptr, group);
}

// The server may do this for any player, a client just for itself. Ownership is taken from the
// view ID through the allocator, not from the view's place in a list.
void NetworkManager::DestroyPlayerObjects(int playerID)
{
    if (IsClient() && playerID != m_PlayerID)
    {
        NetworkError("A client can only destroy his own player objects, %d is a remote player", playerID);
        return;
    }
    NetworkInfo("Destroying objects belonging to player %d", playerID);
    int destroyed = 0;
    // Each view goes back onto its list before it is looked at, so destroying it
    // (which unlinks it) never breaks the walk.
    for (NetworkViewList* list : {&m_SyncViews, &m_NonSyncViews})
    {
        NetworkViewList pending;
        // Moves the whole list into pending and leaves the member list empty; the loop then
        // refills it in the same order. Each pass takes one node out of pending, so the walk ends
        // even when nothing is destroyed.
        pending.append(*list);
        while (!pending.empty())
        {
            NetworkView& view = *pending.move_front_to_back(*list)->GetData();
            if (m_ViewIDAllocator.FindOwner(view.GetViewID()) != playerID)
                continue;
            DestroyDelayed(view.GetViewID());
            ++destroyed;
        }
    }
    if (destroyed == 0)
        LogString(Format("No objects for the given player ID were deleted %d", playerID).c_str());
}

// --- The engine's own calls

void NetworkManager::RegisterBuiltinRPCs()
{
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkInstantiate", [this](RPCParameters* parameters) { RPCNetworkInstantiate(parameters); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCReceiveViewIDBatch", [this](RPCParameters* parameters) { RPCReceiveViewIDBatch(parameters); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCRequestViewIDBatch", [this](RPCParameters* parameters) { RPCRequestViewIDBatch(parameters); });
    m_Peer->RegisterAsRemoteProcedureCall("__RPCNetworkDestroy", [this](RPCParameters* parameters) { RPCNetworkDestroy(parameters); });
}

// The server's answer to a request made by AllocateViewID on a client. It reserves a batch for the
// caller and sends back just the batch number, from which the client derives the IDs.
void NetworkManager::RPCRequestViewIDBatch(RPCParameters* parameters)
{
    if (!IsServer())
        return;
    const int playerID = GetIndexFromSystemAddress(parameters->sender);
    if (playerID == -1)
    {
        NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // Each batch is kept for the session; a client asking without end would
    // grow the server's table without end.
    if (m_ViewIDAllocator.GetBatchCount(playerID) >= kMaxBatchesPerClient)
    {
        NetworkError("Refused a view ID batch for player %d: a client holds at most %d batches (%d view IDs).", playerID, kMaxBatchesPerClient,
                     kMaxBatchesPerClient * m_ViewIDAllocator.GetBatchSize());
        return;
    }
    // The wider signed type leaves room for a negative result, meaning no batch, beside the full
    // range of 32-bit batch numbers.
    const int64_t batch = m_ViewIDAllocator.AllocateBatch(playerID);
    if (batch < 0)
    {
        NetworkError("Refused a view ID batch for player %d: no batch is left below the largest allocated view ID.", playerID);
        return;
    }
    BitStream reply;
    reply.Write(uint32_t(batch));
    if (m_Peer->RPC("__RPCReceiveViewIDBatch", &reply, HIGH_PRIORITY, RELIABLE_ORDERED, 0, parameters->sender, false, nullptr))
        NetworkLog("Sent batch %d of size %d to %d\n", int(batch), m_ViewIDAllocator.GetBatchSize(), playerID);
    else
        NetworkError("Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RPCParameters* parameters)
{
    // Bits are rounded up to whole bytes: 37 bits give (37 + 7) / 8 = 5 bytes.
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    uint32_t batch = 0;
    // The bit count is tested on its own because of that rounding. 25 bits become 4 bytes, enough
    // for Read to succeed on padding, and this test refuses them.
    if (parameters->numberOfBitsOfData < 32 || !stream.Read(batch) || parameters->sender != m_ServerAddress)
    {
        NetworkError("Failed receiving RPC batch index");
        return;
    }
    if (!m_ViewIDAllocator.FeedAvailableBatchOnClient(batch))
    {
        NetworkError("Refused view ID batch %u: its IDs pass the largest allocated view ID.", batch);
        return;
    }
    // Settles one of the requests that AllocateViewID counted with AddRequestedBatches, once the
    // batch has been accepted.
    m_ViewIDAllocator.ReceivedRequestedBatch();
}

// Receives what DestroyDelayed sends. The origin is checked before anything is destroyed; the
// server then also passes the call on to the other players.
void NetworkManager::RPCNetworkDestroy(RPCParameters* parameters)
{
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        NetworkError("Refused a network destroy from %s too short to name a view.", RPCAddressText(parameters->sender).c_str());
        return;
    }
    // Only the server speaks for everyone, and a client for its own views.
    if (IsClient() && !IsFromServer(parameters->sender))
    {
        NetworkError("Refused a network destroy of view '%s' from %s, which is not the server.", viewID.ToString().c_str(), RPCAddressText(parameters->sender).c_str());
        return;
    }
    if (IsServer())
    {
        // An address outside the player table gives -1. It is refused explicitly, so that it can't
        // match an owner lookup that finds nobody.
        const int sender = GetIndexFromSystemAddress(parameters->sender);
        if (sender == -1 || m_ViewIDAllocator.FindOwner(viewID) != sender)
        {
            NetworkError("Refused a network destroy of view '%s' from player %d, which does not own it.", viewID.ToString().c_str(), sender);
            return;
        }
    }
    NetworkLog("Network destroying view ID '%s'", viewID.ToString().c_str());
    uint32_t group = 0;
    if (NetworkView* view = FindNetworkView(viewID))
    {
        // Read before the destroy, as in DestroyDelayed, because the relay below still needs it.
        group = view->GetGroup();
        Scripting::DestroyObjectFromScripting(PPtr<Object>(view->GetGameObjectPtr()), -1.0f);
    }
    else
        NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.", viewID.ToString().c_str());
    if (IsServer())
    {
        BitStream relay(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
        // Cuts the stream back to the exact bit count. For 37 bits the 5 bytes hold 40, and
        // without this the 3 padding bits would be relayed as data.
        relay.SetWriteOffset(parameters->numberOfBitsOfData);
        // The sender is left out, having destroyed its own object before it sent the call.
        BroadcastRPC(parameters->functionName, &relay, HIGH_PRIORITY, parameters->sender, nullptr, group);
    }
}

// Checks the call first, then makes the object, and on the server finally relays and buffers it. A
// refusal at any check returns before the object is made or the call is handed on.
void NetworkManager::RPCNetworkInstantiate(RPCParameters* parameters)
{
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    stream.SetWriteOffset(parameters->numberOfBitsOfData);
    uint32_t group = 0;
    // The group leads the payload and is read alone, so that the group test can run before the
    // rest is parsed.
    if (!stream.Read(group))
    {
        NetworkError("Refused a network instantiation from %s too short to hold one.", RPCAddressText(parameters->sender).c_str());
        return;
    }
    // A client takes instantiations from the server alone; the server checks a
    // client's view IDs when it reads the payload.
    if (IsClient() && !IsFromServer(parameters->sender))
    {
        NetworkError("Refused a network instantiation from %s, which is not the server.", RPCAddressText(parameters->sender).c_str());
        return;
    }
    // An address missing from the player table also ends here, since MayReceiveFromPlayer answers
    // false for it.
    if (!MayReceiveFromPlayer(parameters->sender, group))
    {
        NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (IsServer())
    {
        // A client names only view IDs it was given: with another's it could make
        // an object that takes the place of that player's object everywhere.
        NetworkInstantiation payload;
        const char* error = nullptr;
        // The group has already been read, and the payload reader needs the stream from its start.
        stream.ResetReadPointer();
        const int sender = GetIndexFromSystemAddress(parameters->sender);
        if (!ReadNetworkInstantiation(stream, payload, error))
        {
            // Neither made here nor handed on to the others and later joiners.
            NetworkError("Refused a network instantiation from %s: %s.", RPCAddressText(parameters->sender).c_str(), error);
            return;
        }
        // Zero IDs are passed over. One ID that belongs to another player refuses the whole call,
        // even if the rest are the sender's own.
        for (const NetworkViewID& id : payload.viewIDs)
            if (!id.IsZero() && m_ViewIDAllocator.FindOwner(id) != sender)
            {
                NetworkError("Refused a network instantiation from player %d: its view ID '%s' belongs to player %d.", sender, id.ToString().c_str(),
                             m_ViewIDAllocator.FindOwner(id));
                return;
            }
    }
    stream.ResetReadPointer();
    NetworkInstantiateImpl(stream, parameters->sender, parameters->remoteTimestamp);
    // Making the object has moved the read position, so it is set back before the stream is handed
    // on.
    stream.ResetReadPointer();
    // On a client this returns without sending. The call is buffered under a zero view ID, so
    // RemoveRPCs with a particular view does not match it; removing it takes a zero viewID
    // together with its sender or group.
    PeformRPCRelayAll(parameters->functionName, kRPCAll | kRPCBuffered, NetworkViewID(), group, parameters->remoteTimestamp, parameters->sender, stream);
}

// The network manager's side of network views: the view lists, view-ID
// allocation (batches asked of the server or taken by it), scene view IDs, the
// state messages received and the paced send tick.
#include "Runtime/Networking/NetworkManager.h"

#include "External/RakNet/MessageIdentifiers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Networking/NetworkMessages.h"
#include "Runtime/Networking/NetworkView.h"

using namespace RakNet;

// Puts a view among those that SendStateUpdates walks. Unlinking first makes this work for a node
// that is new, already here or in the non-sync list; it ends up at the back.
void NetworkManager::AddNetworkView(NetworkViewNode& node)
{
    node.RemoveFromList();
    m_SyncViews.push_back(node);
}

// Views in this list can still be found and destroyed by ID, but the send tick does not visit
// them.
void NetworkManager::AddNonSyncNetworkView(NetworkViewNode& node)
{
    node.RemoveFromList();
    m_NonSyncViews.push_back(node);
}

// A node can be in one list at a time. Passing the node that links a view into the sync or
// non-sync list would take the view out of that list, and FindNetworkView would no longer see it.
void NetworkManager::AddAllNetworkView(NetworkViewNode& node)
{
    node.RemoveFromList();
    m_AllViews.push_back(node);
}

// A linear search, sync views first, that returns the first match or null. m_AllViews is not
// searched, so a view linked there alone is not found. Callers use it where a missing view is an
// expected case with a message of its own.
NetworkView* NetworkManager::FindNetworkView(const NetworkViewID& id)
{
    for (NetworkViewList* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkViewNode* node = list->front(); node != list->end(); node = node->GetNext())
            if (node->GetData()->GetViewID() == id)
                return node->GetData();
    return nullptr;
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id)
{
    NetworkView* view = FindNetworkView(id);
    if (view == nullptr)
        NetworkError("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
    return view;
}

// A null view gives a default-constructed ID, so callers need no test of their own.
NetworkViewID NetworkManager::NetworkViewToViewID(const NetworkView* view) { return view != nullptr ? view->GetViewID() : NetworkViewID(); }

// Tops up the stock of batches, then takes one ID from it. The server adds batches at once. A
// client's request is answered later through RPCReceiveViewIDBatch, so the ID returned now comes
// from what it already holds, and is zero when that has run out.
NetworkViewID NetworkManager::AllocateViewID()
{
    const int needed = m_ViewIDAllocator.ShouldRequestMoreBatches();
    if (m_PeerType == kClient && needed > 0)
    {
        m_ViewIDAllocator.AddRequestedBatches(needed);
        BitStream empty;
        for (int i = 0; i < needed; ++i)
            if (!m_Peer->RPC("__RPCRequestViewIDBatch", &empty, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_ServerAddress, false, nullptr))
                NetworkError("Failed to request view id batch");
    }
    else if (m_PeerType == kServer)
        for (int i = 0; i < needed; ++i)
        {
            const int64_t batch = m_ViewIDAllocator.AllocateBatch(m_PlayerID);
            // A negative batch means none is left, so further tries in this loop would be
            // pointless.
            if (batch < 0)
                break;
            m_ViewIDAllocator.FeedAvailableBatchOnServer(uint32_t(batch));
        }
    const NetworkViewID id = m_ViewIDAllocator.AllocateViewID();
    if (id.IsZero())
        NetworkError("Failed to allocate view id because no NetworkView's were available to allocate from. You should increase the minimum client NetworkViewID count.");
    NetworkInfo("Allocating view ID %s.\n", id.ToString().c_str());
    return id;
}

// Returns one more than the highest scene ID in use: with 3 and 7 present it gives 8, leaving the
// gaps unfilled. With no scene views it gives 1, so 0, which ValidateSceneViewID rejects, is not
// handed out.
NetworkViewID NetworkManager::AllocateSceneViewID()
{
    uint32_t highest = 0;
    for (NetworkViewNode* node = m_AllViews.front(); node != m_AllViews.end(); node = node->GetNext())
    {
        const NetworkViewID& id = node->GetData()->GetViewID();
        if (id.GetType() == NetworkViewID::kSceneID && id.GetIDNumber() > highest)
            highest = id.GetIDNumber();
    }
    NetworkViewID id;
    id.SetSceneID(highest + 1);
    return id;
}

// Keeps the ID if it is a scene ID, not 0, and held by no other view; otherwise returns a new one.
// The view itself is not changed, so the caller has to store the result.
NetworkViewID NetworkManager::ValidateSceneViewID(NetworkView* view, const NetworkViewID& id)
{
    bool unique = true;
    for (NetworkViewList* list : {&m_SyncViews, &m_NonSyncViews})
        for (NetworkViewNode* node = list->front(); node != list->end() && unique; node = node->GetNext())
            if (node->GetData() != view && node->GetData()->GetViewID() == id)
                unique = false;
    if (id.GetType() == NetworkViewID::kSceneID && id.GetIDNumber() != 0 && unique)
        return id;
    LogString(("Fixing invalid scene view ID " + id.ToString()).c_str());
    return AllocateSceneViewID();
}

bool NetworkManager::IsFromServer(const SystemAddress& sender) const
{
    // Behind a proxy the server's packets arrive from the proxy's address, so comparing with the
    // server's own address would refuse them.
    return m_UseProxy ? sender == m_ProxyAddress : sender == m_ServerAddress;
}

// Finds the view a state message names, checks that the sender may speak for it, and hands the
// rest of the stream to the view. The checks come before Unpack, so a refused message leaves the
// view unchanged.
void NetworkManager::MsgStateUpdate(const SystemAddress& sender, BitStream& stream)
{
    uint8_t id = 0;
    double timestamp = -1.0;
    stream.Read(id);
    // The timestamp is an optional prefix, and the real message type follows it. Without one,
    // timestamp stays at -1.
    if (id == ID_TIMESTAMP)
    {
        uint64_t time = 0;
        stream.Read(time);
        // Converts milliseconds to seconds: 12500 becomes 12.5.
        timestamp = double(time) / 1000.0;
        stream.Read(id);
    }
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        NetworkError("Refused a state update from %s too short to name a view.", sender.ToString(true).c_str());
        return;
    }
    const int senderID = GetIndexFromSystemAddress(sender);
    NetworkView* view = FindNetworkView(viewID);
    if (view == nullptr)
    {
        NetworkWarning("Received state update for view id' %s' but the NetworkView doesn't exist", viewID.ToString().c_str());
        return;
    }
    // The group is not in the message. It comes from the view, so this test has to wait until the
    // view is found.
    if (!MayReceiveFromPlayer(sender, view->GetGroup()))
    {
        NetworkInfo(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n", viewID.ToString().c_str(), int(view->GetGroup()));
        return;
    }
    if (IsClient())
    {
        // A view with an owner address on this client is its own to simulate, and an update from
        // outside would overwrite its state.
        if (view->GetOwnerAddress() != NetworkView::kNoOwner)
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (!IsFromServer(sender))
        {
            NetworkError("State update was received from someone else than the server. Packet was ignored. Sender was %s", sender.ToString(true).c_str());
            return;
        }
    }
    else if (IsServer() && m_ViewIDAllocator.FindOwner(viewID) != senderID)
    {
        // A client may speak only for the views it allocated; anything else
        // would let one player move every other player's objects.
        NetworkError(view, "Refused a state update for view '%s' from player %d, which does not own it.", viewID.ToString().c_str(), senderID);
        return;
    }
    NetworkMessageInfo info;
    info.timestamp = timestamp;
    info.sender = senderID;
    info.viewID = viewID;
    // The stream now stands just past the view ID, where the state begins; id tells the view which
    // kind of message it is.
    view->Unpack(stream, info, id);
}

// Meant to be called often; it returns early until the send interval has passed. With m_Sendrate
// 15 the interval is about 0.067 s, so after a send at 10.0 a call at 10.05 does nothing and one
// at 10.07 sends.
void NetworkManager::SendStateUpdates()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr || m_Players.empty())
        return;
    const double now = time->GetRealtime();
    // A send rate of 0 makes the interval infinite: nothing is ever sent.
    if (!(now > 1.0 / double(m_Sendrate) + m_LastStateSendTime))
        return;
    const SystemAddress own = m_Peer->GetInternalID(UNASSIGNED_SYSTEM_ADDRESS);
    // Oldest first; a view that a send destroys leaves the list before its node
    // is needed again, so the next node is taken first.
    for (NetworkViewNode* node = m_SyncViews.front(); node != m_SyncViews.end();)
    {
        NetworkViewNode* next = node->GetNext();
        NetworkView& view = *node->GetData();
        if (MaySend(view.GetGroup()))
        {
            if (IsClient())
            {
                // A client sends state just for the views it owns, and to the server alone; the
                // server passes over each view's owner instead.
                if (view.GetOwnerAddress() == own)
                    view.Send(m_ServerAddress, false);
            }
            else
                view.SendToAllButOwner();
        }
        node = next;
    }
    // Set to the current time rather than moved on by one interval, so a long frame is followed by
    // one send and not by a burst to catch up.
    m_LastStateSendTime = now;
}

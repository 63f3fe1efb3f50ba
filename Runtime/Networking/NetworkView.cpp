/*
 * Packs the state of one observed component into messages for the players that should get them,
 * and applies such messages on the receiving side. Send sorts the player table by scope and by who
 * has already had a full state, Pack writes one message per group and SendToPlayer delivers it;
 * Unpack does the reverse with a baseline of its own. The bitsets m_Scope and m_InitState are
 * indexed by a player's init index and grow on demand. In delta mode a full state has to come
 * before the first update, because a delta only makes sense against the state before it.
 */
#include "Runtime/Networking/NetworkView.h"

#include "External/RakNet/BitStream.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/RakPeerInterface.h"
#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkMessages.h"
#include "Runtime/Networking/NetworkViewPackers.h"
#include "Runtime/Networking/NetworkViewRPC.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/Rigidbody.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(NetworkView, kObjectClassFlagsNone)

void RegisterClass_NetworkView()
{
    RegisterInitializeClassCallback(kNetworkViewClassID, &NetworkView::RegisterClass, &NetworkView::InitializeClass, nullptr, &NetworkView::CleanupClass);
}

static CoreClassRegistration s_NetworkViewRegistration(kNetworkViewClassID, RegisterClass_NetworkView);

const RakNet::SystemAddress NetworkView::kNoOwner(0, 0);

namespace
{
// The view ID's field carries this meta flag in stored files.
constexpr TransferMetaFlags kViewIDFieldFlags = static_cast<TransferMetaFlags>(16);

// ObservedClass returns these as int and uses -1 for no match, so the values have to stay
// non-negative: Pack and Unpack test for kind < 0 and kind >= 0.
enum ObservedKind
{
    kObservedRigidbody,
    kObservedTransform,
    kObservedAnimation,
    kObservedScript
};

// The scripting host names each remote procedure of a script class it reads.
class ScriptRPCNameRegistrar : public IScriptRPCNameListener
{
public:
    void ScriptRPCMethodFound(const char* name) override { NetworkManager::RegisterScriptRPCName(name); }
};
ScriptRPCNameRegistrar s_ScriptRPCNameRegistrar;
}  // namespace

void NetworkView::InitializeClass()
{
    // The component stays usable; the class is only marked as on its way out.
    Object::MarkDeprecated(kNetworkViewClassID);
    // The listener goes in before the method cache is set up, so a name reported during that setup
    // already reaches the registrar.
    SetIScriptRPCNameListener(&s_ScriptRPCNameRegistrar);
    InitializeScriptRPCMethodCache();
}

void NetworkView::CleanupClass()
{
    // Only this class's own listener is taken out; one that something else has installed since
    // then stays.
    if (GetIScriptRPCNameListener() == &s_ScriptRPCNameRegistrar)
        SetIScriptRPCNameListener(nullptr);
    CleanupScriptRPCMethodCache();
}

// A new view starts with the zero view ID, no owner and two empty bitsets. An empty m_InitState
// means that no player has had the full state yet.
NetworkView::NetworkView(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode),
      m_StateSynchronization(kNetworkStateReliableDeltaCompressed),
      m_Group(0),
      m_OwnerAddress(kNoOwner),
      m_InitState(label),
      m_Scope(label),
      m_InitialStateReceived(false),
      m_Node(this),
      m_AllNode(this)
{
}

NetworkView::~NetworkView() = default;

void NetworkView::MainThreadCleanup()
{
    // Both lists link through nodes that live inside this object, so it has to leave them before
    // it goes away.
    m_Node.RemoveFromList();
    m_AllNode.RemoveFromList();
    Super::MainThreadCleanup();
}

void NetworkView::Reset()
{
    Super::Reset();
    m_StateSynchronization = kNetworkStateReliableDeltaCompressed;
    if (m_Observed.IsNull() && GetGameObjectPtr() != nullptr)
        m_Observed = GetGameObject().QueryComponentTransform();
}

// Only these three fields are stored. Group, owner address, scope and the pack baselines are
// run-time state and start from the constructor's values after a load.
template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDFieldFlags);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

void NetworkView::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // Inactive views are added to this list too; the list that m_Node joins is filled separately,
    // by AddToManager.
    manager->AddAllNetworkView(m_AllNode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        SetupSceneViewID();
    // The level prefix is not part of the stored ID, so a scene ID read from disk gets the current
    // one here. Allocated IDs carry no prefix and are left alone.
    if ((mode & kDidLoadFromDisk) != 0 && m_ViewID.IsSceneID())
        m_ViewID.ReplaceLevelPrefix(uint32_t(manager->GetLevelPrefix()));
}

void NetworkView::SetupSceneViewID()
{
    // Scene IDs are numbered while a scene is edited; a playing world keeps what
    // the scene holds.
    if (IsWorldPlaying())
        return;
    NetworkManager& manager = GetNetworkManager();
    // Zero means number, prefix and type are all 0, as in a default constructed ID. A scene ID
    // with number 0 has type 1, so it does not count as zero and goes to validation instead.
    if (m_ViewID.IsZero())
    {
        if (manager.GetDebugLevel() > 0)
            LogString("Allocating scene view ID to new object");
        m_ViewID = manager.AllocateSceneViewID();
        return;
    }
    // The manager may answer with a different ID than the one passed in, so its result replaces
    // the stored one.
    m_ViewID = manager.ValidateSceneViewID(this, m_ViewID);
}

void NetworkView::AddToManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return;
    // m_Node serves both lists, so a view is in one or the other. The mode is read only here,
    // which is why a later mode change does not move the view by itself.
    if (m_StateSynchronization != kNetworkStateOff)
        manager->AddNetworkView(m_Node);
    else
        manager->AddNonSyncNetworkView(m_Node);
}

void NetworkView::RemoveFromManager() { m_Node.RemoveFromList(); }

Vezod::Component* NetworkView::GetObserved() const { return m_Observed; }

void NetworkView::SetObserved(Vezod::Component* component) { m_Observed = component; }

void NetworkView::SetGroup(uint32_t group)
{
    // The parameter is unsigned, so a caller's -1 arrives as 4294967295 and is refused as well. A
    // refused call leaves the old group in place.
    if (group >= 32)
    {
        ErrorString("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager& manager = GetNetworkManager();
    // Logged before the assignment at the end, while m_ViewID still holds the old ID.
    manager.NetworkLog(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(), id.ToString().c_str());
    // The order matters: an ID this peer allocated gets this peer's address even on the server.
    // Only then does the server look up the owning player, and a client is left with no owner for
    // IDs of others.
    if (manager.WasViewIdAllocatedByMe(id))
        m_OwnerAddress = manager.GetPlayerAddress();
    else if (manager.IsServer())
        m_OwnerAddress = manager.GetSystemAddressFromIndex(manager.GetNetworkViewIDOwner(id));
    else
        m_OwnerAddress = kNoOwner;
    // Slots added here start in scope, so players known by now receive this view unless SetScope
    // says otherwise.
    m_Scope.resize(manager.GetInitIndexCount(), true);
    // Said once here; such a view then sends nothing.
    if (!id.CanWrite())
        ErrorString(("The view ID '" + id.ToString() + "' is beyond what the network form of a view ID holds; the view will send no state.").c_str());
    m_ViewID = id;
}

void NetworkView::SetScope(int initIndex, bool inScope)
{
    if (initIndex < 0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    const size_t index = size_t(initIndex);
    if (index < m_Scope.size())
    {
        m_Scope.set(index, inScope);
        if (manager != nullptr)
            manager->NetworkInfo(this, "Scope index %d is now %s scope for %s", initIndex, inScope ? "in" : "out of", m_ViewID.ToString().c_str());
        return;
    }
    // Slots between the old end and the new index are filled as out of scope. With two slots,
    // SetScope(5, true) grows the set to six and leaves 2, 3 and 4 out of scope.
    m_Scope.resize(index + 1, false);
    m_Scope.set(index, inScope);
    if (manager != nullptr)
        manager->NetworkInfo(this, "New scope index %d is now %s scope for %s", initIndex, inScope ? "in" : "out of", m_ViewID.ToString().c_str());
}

// Not a pure query: an index beyond the set is added as in scope, and the answer is then true. A
// negative index is out of scope and adds nothing.
bool NetworkView::CheckScope(int initIndex)
{
    if (initIndex < 0)
        return false;
    if (size_t(initIndex) >= m_Scope.size())
        SetScope(initIndex, true);
    return m_Scope.test(size_t(initIndex));
}

bool NetworkView::SetPlayerScope(int playerID, bool inScope)
{
    NetworkManager& manager = GetNetworkManager();
    PlayerTable* player = manager.GetPlayerEntry(playerID);
    // Scope is kept by init index, not by player ID, so the table entry translates one to the
    // other. An index of -1 means the player has none yet, and the call fails like one for an
    // unknown player.
    if (player != nullptr && player->initIndex != -1)
    {
        SetScope(player->initIndex, inScope);
        return true;
    }
    manager.NetworkError(this, "Player index %d not found when setting scope in network view %s", playerID, m_ViewID.ToString().c_str());
    return false;
}

void NetworkView::SetInitState(int initIndex, bool sent)
{
    if (initIndex < 0)
        return;
    const size_t index = size_t(initIndex);
    if (index < m_InitState.size())
    {
        m_InitState.set(index, sent);
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->NetworkInfo(this, "Initial state being sent to index %d", initIndex);
        return;
    }
    // An index beyond the set already reads as not sent, so clearing it needs no growth.
    if (!sent)
        return;
    m_InitState.resize(index + 1, false);
    m_InitState.set(index, true);
}

// With the bits gone, each player counts as never served, and the next Send gives those it selects
// the full state again. Scope and the pack baseline are kept.
void NetworkView::ClearInitStateAndOwner()
{
    m_InitState.resize(0);
    m_OwnerAddress = kNoOwner;
}

// While the owner is kNoOwner, no player's real address matches it, so nobody is left out.
void NetworkView::SendToAllButOwner() { Send(m_OwnerAddress, true); }

void NetworkView::SendToPlayer(const RakNet::BitStream& message, const PlayerTable& player, RakNet::PacketReliability reliability, bool initial)
{
    NetworkManager& manager = GetNetworkManager();
    RakNet::RakPeerInterface& peer = *manager.GetPeer();
    if (!player.relayed)
    {
        if (!peer.Send(&message, RakNet::HIGH_PRIORITY, reliability, 0, player.playerAddress, false))
            manager.NetworkError(this, initial ? "Failed to send initial update" : "Failed to send state update");
        return;
    }
    // The relay proxy hands on what follows the player's address.
    RakNet::BitStream relayed;
    relayed.Write(uint8_t(ID_RELAY_TO_CLIENT));
    WriteSystemAddress(relayed, player.playerAddress);
    // The length is in whole bytes, so a message that ends in the middle of a byte is copied with
    // its padding bits.
    relayed.Write(reinterpret_cast<const char*>(message.GetData()), message.GetNumberOfBytesUsed());
    if (!peer.Send(&relayed, RakNet::HIGH_PRIORITY, reliability, 0, manager.GetProxyAddress(), false))
        manager.NetworkError(this, initial ? "Failed to send relayed initial update" : "Failed to send relayed state update");
    manager.NetworkLog(this, initial ? "Sending initial state relay message through proxy, destination is %s" : "Sending state update relay message through proxy, destination is %s",
                       player.playerAddress.ToString(true).c_str());
}

void NetworkView::Send(const RakNet::SystemAddress& address, bool broadcast)
{
    // Checked before the player loop, so a view whose ID cannot be written marks nobody as having
    // had the initial state.
    if (!m_ViewID.CanWrite())
        return;
    NetworkManager& manager = GetNetworkManager();
    // A copy: a send may end in a handler that changes the table.
    const std::vector<PlayerTable> players = manager.GetPlayerAddresses();
    // The pointers refer to the local copy of the table, which does not change until the function
    // returns.
    std::vector<const PlayerTable*> updates;
    std::vector<const PlayerTable*> initials;
    for (const PlayerTable& player : players)
    {
        const bool target = broadcast ? player.playerAddress != address : player.playerAddress == address;
        // On a client the address, the broadcast flag and the group are not consulted: each entry
        // in its table passes. Elsewhere an entry has to match the address rule and be allowed to
        // receive this group.
        if (!manager.IsClient() && !(target && manager.MaySendToPlayer(player.playerAddress, m_Group)))
            continue;
        const int index = player.initIndex;
        if (index < 0)
            continue;
        // An index without a slot is new to this view and enters in scope; only an existing slot
        // can exclude the player.
        if (size_t(index) >= m_Scope.size())
            SetScope(index, true);
        else if (!m_Scope.test(size_t(index)))
            continue;
        // The size test comes first because a player may have an index that m_InitState has not
        // grown to yet, which means not sent.
        if (size_t(index) < m_InitState.size() && m_InitState.test(size_t(index)))
            updates.push_back(&player);
        else
        {
            initials.push_back(&player);
            SetInitState(index, true);
        }
    }
    const bool reliableDelta = m_StateSynchronization == kNetworkStateReliableDeltaCompressed;
    RakNet::BitStream message;
    // Updates go before initial states because both use m_LastPackState. If the full state were
    // packed first, it would become the baseline, the delta would then find no difference, and
    // players waiting for an update would miss the change.
    if (!updates.empty())
    {
        std::vector<uint8_t> newState;
        bool changed;
        if (reliableDelta)
        {
            newState.reserve(m_LastPackState.size());
            changed = Pack(message, &newState, m_LastPackState.data(), m_LastPackState.size(), ID_VIEW_STATE);
        }
        else
            changed = Pack(message, nullptr, nullptr, 0, ID_VIEW_STATE);
        if (changed)
        {
            // A delta builds on the one before it, so none may be lost or reordered. In unreliable
            // mode each message holds the whole state, so a lost one is made good by the next and
            // a late one can be dropped.
            const RakNet::PacketReliability reliability = reliableDelta ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED;
            for (const PlayerTable* player : updates)
                SendToPlayer(message, *player, reliability, false);
            manager.NetworkLog(this, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off", m_ViewID.ToString().c_str());
            // The baseline moves on only when something was sent. Without a change it stays, and
            // the next tick compares against what the players really have.
            m_LastPackState.swap(newState);
        }
    }
    if (!initials.empty())
    {
        // Packed without a previous state, so the message can be read by a player that has no
        // baseline. Pack's result is not consulted, since a first state is due whether or not
        // anything changed.
        std::vector<uint8_t> newState;
        if (reliableDelta)
            Pack(message, &newState, nullptr, 0, ID_VIEW_STATE_FULL);
        else
            Pack(message, nullptr, nullptr, 0, ID_VIEW_STATE_FULL);
        for (const PlayerTable* player : initials)
            SendToPlayer(message, *player, RakNet::RELIABLE_ORDERED, true);
        manager.NetworkLog(this, "Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off", m_ViewID.ToString().c_str());
        m_LastPackState.swap(newState);
    }
}

// The first match wins, so the order of the tests decides for a class that derives from more than
// one of these.
int NetworkView::ObservedClass(const Object& observed)
{
    if (observed.IsDerivedFrom(kRigidbodyClassID))
        return kObservedRigidbody;
    if (observed.IsDerivedFrom(kTransformClassID))
        return kObservedTransform;
    if (observed.IsDerivedFrom(kAnimationClassID))
        return kObservedAnimation;
    if (observed.IsDerivedFrom(kMonoBehaviourClassID))
        return kObservedScript;
    return -1;
}

// Covers both directions. The rigidbody and animation functions read or write depending on the
// packer, while the transform has a function for each. Scripts need the message info as well, so
// Pack and Unpack handle them before calling this.
bool NetworkView::PackObserved(Object& observed, BitstreamPacker& packer)
{
    switch (ObservedClass(observed))
    {
    case kObservedRigidbody: return SerializeRigidbody(static_cast<Rigidbody&>(observed), packer);
    case kObservedTransform:
        return packer.IsReading() ? UnpackTransform(static_cast<Transform&>(observed), packer) : PackTransform(static_cast<Transform&>(observed), packer);
    case kObservedAnimation: return SerializeAnimation(static_cast<Animation&>(observed), packer);
    default: return false;
    }
}

bool NetworkView::Pack(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState, size_t previousLength, int messageID)
{
    Object* observed = GetObserved();
    NetworkManager& manager = GetNetworkManager();
    // Send reuses one stream for updates and initial states, so what the last call wrote has to go
    // first.
    stream.Reset();
    // A client behind the proxy puts the relay ID in front of everything else. On the server side
    // the wrapping happens per player in SendToPlayer.
    if (manager.GetUseProxy() && manager.IsClient())
        stream.Write(uint8_t(ID_RELAY_TO_SERVER));
    // RakNet's layout for timed messages: the timestamp marker, the time, then the real message
    // ID. The view ID and the packed state follow.
    stream.Write(uint8_t(RakNet::ID_TIMESTAMP));
    stream.Write(uint64_t(manager.GetTimestamp()));
    stream.Write(uint8_t(messageID));
    if (!m_ViewID.Write(stream))
        return false;
    if (observed == nullptr)
        return false;
    BitstreamPacker packer(stream, newState, previousState, previousLength, false);
    const int kind = ObservedClass(*observed);
    if (kind == kObservedScript)
    {
        NetworkMessageInfo info;
        info.viewID = m_ViewID;
        return SerializeMono(static_cast<MonoBehaviour&>(*observed), packer, info);
    }
    if (kind < 0)
    {
        manager.NetworkError(this, "Network View synchronization of  %s is not supported. Pack the state manually from a script.", observed->GetClassName());
        return false;
    }
    return PackObserved(*observed, packer);
}

void NetworkView::Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, int messageID)
{
    NetworkManager& manager = GetNetworkManager();
    const bool reliableDelta = m_StateSynchronization == kNetworkStateReliableDeltaCompressed;
    // A full state starts a new sequence: the old baseline is dropped, so it is read against
    // nothing, just as the sender packed it.
    if (messageID == ID_VIEW_STATE_FULL)
    {
        m_InitialStateReceived = true;
        m_LastUnpackState.clear();
    }
    else if (!m_InitialStateReceived && reliableDelta)
    {
        manager.NetworkError(this, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n", m_ViewID.ToString().c_str());
        return;
    }
    std::vector<uint8_t> newState;
    BitstreamPacker packer(stream, false);
    if (reliableDelta)
    {
        // The new state starts at the size of the baseline, so both buffers cover the same bytes
        // when the packer begins.
        newState.assign(m_LastUnpackState.size(), 0);
        packer.Init(stream, &newState, m_LastUnpackState.data(), m_LastUnpackState.size(), true);
    }
    else
        packer.Init(stream, nullptr, nullptr, 0, true);
    Object* observed = GetObserved();
    if (observed == nullptr)
        DebugStringToFile(("Receiving state for an object whose network view exists but the observed object no longer exists (" + m_ViewID.ToString() + ")").c_str(), 0,
                          __FILE__, __LINE__, kLog, GetInstanceID());
    else
    {
        const int kind = ObservedClass(*observed);
        if (kind == kObservedScript)
            SerializeMono(static_cast<MonoBehaviour&>(*observed), packer, info);
        else if (kind >= 0)
            PackObserved(*observed, packer);
        else
            DebugStringToFile("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type", 0, __FILE__,
                              __LINE__, kError, GetInstanceID());
    }
    manager.NetworkLog(this, "Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // What was just read becomes the baseline for the next delta. Outside delta mode newState is
    // empty, so the swap leaves no baseline.
    m_LastUnpackState.swap(newState);
}

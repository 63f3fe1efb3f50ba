// The network view (class 148): the component that makes a game object take part
// in the legacy networking. It carries the object's view ID and network group,
// keeps per player (by init index) whether that player is in scope and has had
// the initial state, and synchronises one observed component: on each send tick
// the owner packs the component's state into a state message for the players in
// scope (the full state for those that never had it), and the receivers unpack
// it into their copy. Remote procedure calls are addressed to it
// (NetworkViewRPC.h).
//
// Main thread only. The view reaches the network manager in manager slot 13,
// which is where peers sharing a process put the manager whose turn it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "External/RakNet/RakNetTypes.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Networking/NetworkMessageInfo.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DynamicBitset.h"
#include "Runtime/Objects/PPtr.h"

class BitstreamPacker;
class NetworkManager;
struct PlayerTable;
namespace RakNet
{
class BitStream;
}

enum NetworkStateSynchronization
{
    kNetworkStateOff = 0,
    kNetworkStateReliableDeltaCompressed = 1,
    kNetworkStateUnreliable = 2
};

class NetworkView : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    NetworkView(MemLabelId label, ObjectCreationMode mode);
    ~NetworkView() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // An observed reference that does not resolve becomes the game object's
    // Transform.
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();
    static void CleanupClass();

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // Also decides the owner address: this peer's when it allocated the ID, on the
    // server the owning player's, else none.
    void SetViewID(const NetworkViewID& id);
    Vezod::Component* GetObserved() const;
    void SetObserved(Vezod::Component* component);
    uint32_t GetGroup() const { return m_Group; }
    // Groups 0 to 31; anything else is refused with an error.
    void SetGroup(uint32_t group);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    // The view changes lists only when it is next enabled.
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }

    // Scope and initial state per player init index.
    bool SetPlayerScope(int playerID, bool inScope);
    void SetScope(int initIndex, bool inScope);
    bool CheckScope(int initIndex);
    bool GetInitStateStatus(int initIndex) const { return initIndex >= 0 && m_InitState.test(size_t(initIndex)); }
    void SetInitState(int initIndex, bool sent);
    void ClearInitStateAndOwner();
    const RakNet::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }
    size_t GetScopeSize() const { return m_Scope.size(); }

    // The send tick: initial states and updates to the players the address and
    // broadcast flag select.
    void Send(const RakNet::SystemAddress& address, bool broadcast);
    void SendToAllButOwner();
    // Builds a state message (header and packed state); true when the packer
    // reports a change.
    bool Pack(RakNet::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState, size_t previousLength, int messageID);
    // The stream is positioned after the view ID.
    void Unpack(RakNet::BitStream& stream, const NetworkMessageInfo& info, int messageID);

    // Remote procedure calls of scripts (NetworkViewRPC.cpp): the arguments are a
    // managed object array (null for none).
    void RPCCall(const std::string& function, int mode, MonoArray* arguments);
    void RPCCallSpecificTarget(const std::string& function, int playerID, MonoArray* arguments);

    ListNode<NetworkView>& GetListNode() { return m_Node; }
    ListNode<NetworkView>& GetAllListNode() { return m_AllNode; }
    const std::vector<uint8_t>& GetLastPackState() const { return m_LastPackState; }

    // An address of 0: none known.
    static const RakNet::SystemAddress kNoOwner;

protected:
    void ThreadedCleanup() {}

private:
    void SetupSceneViewID();
    // The observed component's kind, first match of Rigidbody, Transform,
    // Animation and script; -1 for none of them.
    static int ObservedClass(const Object& observed);
    bool PackObserved(Object& observed, BitstreamPacker& packer);
    void SendToPlayer(const RakNet::BitStream& message, const PlayerTable& player, RakNet::PacketReliability reliability, bool initial);

    int m_StateSynchronization;
    PPtr<Vezod::Component> m_Observed;
    NetworkViewID m_ViewID;
    uint32_t m_Group;
    RakNet::SystemAddress m_OwnerAddress;
    std::vector<uint8_t> m_LastPackState;
    std::vector<uint8_t> m_LastUnpackState;
    dynamic_bitset m_InitState;
    dynamic_bitset m_Scope;
    bool m_InitialStateReceived;
    ListNode<NetworkView> m_Node;
    ListNode<NetworkView> m_AllNode;
};

void RegisterClass_NetworkView();

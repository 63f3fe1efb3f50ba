// Network instantiation between a server and its clients over loopback: every
// peer clones its own copy of a prefab found by asset GUID, the clone's views
// get the same IDs root first and then each child's subtree, its scripts hear
// who made it, later joiners make it from the buffer, and payloads no sound
// peer sends are refused before anything is cloned.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/NetworkInstantiationPayload.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Networking/NetworkSessionFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const VezodGUID kShipAsset(0x11, 0x22, 0x33, 0x44);
const VezodGUID kEmptyAsset(0x55, 0, 0, 1);

bool InstantiateHas(const std::string& journal, const std::string& line) { return journal.find(line) != std::string::npos; }

Transform& PartTransform(Vezod::GameObject& gameObject) { return *static_cast<Transform*>(gameObject.QueryComponentTransform()); }
}  // namespace

class NetworkInstantiate : public NetworkSession
{
protected:
    // A prefab asset: a root with a view and a script that hears of its
    // instantiation, a first child whose own child has a view and the script,
    // and a second child with a view. Stored assets are persistent, so none of
    // its views joins a session.
    Vezod::GameObject& Prefab(NetworkManager& peer)
    {
        Vezod::GameObject& root = Part(peer, "Ship", nullptr);
        Vezod::GameObject& first = Part(peer, "Hull", &root);
        Vezod::GameObject& deep = Part(peer, "Deck", &first);
        Vezod::GameObject& second = Part(peer, "Mast", &root);
        AddView(peer, root, 1);
        AddScript(peer, root, "Spawned");
        AddView(peer, deep, 1);
        AddScript(peer, deep, "Spawned");
        AddView(peer, second, 1);
        for (Vezod::GameObject* part : {&root, &first, &deep, &second})
        {
            part->SetIsPersistent(true);
            for (int i = 0; i < part->GetComponentCount(); ++i)
                part->GetComponentPtrAtIndex(i)->SetIsPersistent(true);
            part->SetSelfActive(true);
        }
        m_Prefab = &root;
        return root;
    }
    Vezod::GameObject& Part(NetworkManager& peer, const char* name, Vezod::GameObject* parent)
    {
        Vezod::GameObject& part = MakeObject(peer, name);
        part.SetSelfActive(false);
        if (parent != nullptr)
            PartTransform(part).SetParent(&PartTransform(*parent));
        return part;
    }
    void Register(NetworkManager& peer, bool withShip = true)
    {
        NetworkAssetToPrefab map;
        if (withShip)
            map[kShipAsset] = PPtr<Vezod::GameObject>(m_Prefab);
        map[kEmptyAsset] = PPtr<Vezod::GameObject>(m_Empty);
        peer.SetAssetToPrefab(map);
    }
    // The clone's game objects on a peer, by its views' IDs; all null when the
    // peer has no clone.
    std::vector<Vezod::GameObject*> Clone(NetworkManager& peer, const std::vector<NetworkViewID>& ids)
    {
        std::vector<Vezod::GameObject*> parts;
        for (const NetworkViewID& id : ids)
        {
            NetworkView* view = peer.FindNetworkView(id);
            parts.push_back(view != nullptr ? view->GetGameObjectPtr() : nullptr);
        }
        return parts;
    }
    static bool Complete(const std::vector<Vezod::GameObject*>& parts)
    {
        for (Vezod::GameObject* part : parts)
            if (part == nullptr)
                return false;
        return true;
    }
    // The view IDs of a clone on the peer that made it, in hierarchy order.
    static std::vector<NetworkViewID> IDsOf(Object* clone)
    {
        std::vector<NetworkViewID> ids;
        Vezod::GameObject* root = clone->IsDerivedFrom(kGameObjectClassID) ? static_cast<Vezod::GameObject*>(clone) : static_cast<Vezod::Component*>(clone)->GetGameObjectPtr();
        Collect(PartTransform(*root), ids);
        return ids;
    }
    static void Collect(Transform& transform, std::vector<NetworkViewID>& ids)
    {
        Vezod::GameObject& gameObject = *transform.GetGameObjectPtr();
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            if (gameObject.GetComponentPtrAtIndex(i)->IsDerivedFrom(kNetworkViewClassID))
                ids.push_back(static_cast<NetworkView*>(gameObject.GetComponentPtrAtIndex(i))->GetViewID());
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            Collect(transform.GetChild(i), ids);
    }
    void Session(int clients, bool lastWithoutShip = false)
    {
        m_Server = &StartServer();
        for (int i = 0; i < clients; ++i)
            m_Clients.push_back(&Join(*m_Server));
        Prefab(*m_Server);
        Vezod::GameObject& empty = MakeObject(*m_Server, "Crate");
        empty.SetIsPersistent(true);
        empty.GetComponentPtrAtIndex(0)->SetIsPersistent(true);
        m_Empty = &empty;
        Register(*m_Server);
        for (size_t i = 0; i < m_Clients.size(); ++i)
            Register(*m_Clients[i], !(lastWithoutShip && i + 1 == m_Clients.size()));
    }

    Vezod::GameObject* m_Prefab = nullptr;
    Vezod::GameObject* m_Empty = nullptr;
    NetworkManager* m_Server = nullptr;
    std::vector<NetworkManager*> m_Clients;
};

TEST_F(NetworkInstantiate, EveryPeerClonesThePrefabWithTheSameIDsRootFirst)
{
    Session(2);
    // The prefab's own views take no part.
    EXPECT_EQ(m_Server->FindNetworkView(NetworkViewID()), nullptr);
    NetworkManager& maker = *m_Clients[0];
    Use(maker);
    Object* clone = maker.Instantiate(*m_Prefab, Vector3f(3, 4, 5), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(clone, nullptr);
    ASSERT_TRUE(clone->IsDerivedFrom(kGameObjectClassID));
    m_Objects.push_back(PPtr<Object>(clone));
    const std::vector<NetworkViewID> ids = IDsOf(clone);
    ASSERT_EQ(ids.size(), 3u);
    // Allocated by the maker, in hierarchy order: the root, the first child's
    // subtree (its child's view), the second child.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_TRUE(maker.WasViewIdAllocatedByMe(ids[i])) << i;
        if (i > 0)
        {
            EXPECT_EQ(ids[i].GetIDNumber(), ids[i - 1].GetIDNumber() + 1) << i;
        }
    }
    const char* names[] = {"Ship(Clone)", "Deck", "Mast"};
    for (NetworkManager* peer : {m_Server, m_Clients[1]})
    {
        ASSERT_TRUE(PumpUntil([&] { return Complete(Clone(*peer, ids)); }));
        const std::vector<Vezod::GameObject*> parts = Clone(*peer, ids);
        for (size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(std::string(parts[i]->GetName()), names[i]) << i;
        EXPECT_EQ(PartTransform(*parts[0]).GetPosition(), Vector3f(3, 4, 5));
        m_Objects.push_back(PPtr<Object>(parts[0]));
    }
    // Every script of each clone heard who made it: the maker itself, the
    // server from the maker, the other client from the server that relayed it.
    const std::string journal = Journal();
    for (const char* line : {"Ship(Clone).OnNetworkInstantiate from 1 view AllocatedID: ", "Deck.OnNetworkInstantiate from 1 view", "OnNetworkInstantiate from 0 view"})
        EXPECT_TRUE(InstantiateHas(journal, line)) << line << " in " << journal;
    // The call is buffered under no view: a player who joins later makes it too.
    ASSERT_EQ(m_Server->GetRPCBuffer().size(), 1u);
    EXPECT_TRUE(m_Server->GetRPCBuffer().front().viewID.IsZero());
    NetworkManager& late = AddPeer();
    Register(late);
    Join(*m_Server, &late);
    ASSERT_TRUE(PumpUntil([&] { return Complete(Clone(late, ids)); }));
    m_Objects.push_back(PPtr<Object>(Clone(late, ids)[0]));
}

TEST_F(NetworkInstantiate, APrefabGivenAsAComponentIsClonedAsThatComponent)
{
    Session(1);
    Use(*m_Server);
    Object* clone = m_Server->Instantiate(PartTransform(*m_Prefab), Vector3f(0, 1, 0), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsDerivedFrom(kTransformClassID));
    m_Objects.push_back(PPtr<Object>(static_cast<Transform*>(clone)->GetGameObjectPtr()));
    const std::vector<NetworkViewID> ids = IDsOf(clone);
    ASSERT_EQ(ids.size(), 3u);
    ASSERT_TRUE(PumpUntil([&] { return Complete(Clone(*m_Clients[0], ids)); }));
    m_Objects.push_back(PPtr<Object>(Clone(*m_Clients[0], ids)[0]));
    // The server's own call is buffered under the clone's first view.
    ASSERT_EQ(m_Server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Server->GetRPCBuffer().front().viewID, ids[0]);
    // A prefab without views: no IDs, buffered under the zero view ID.
    Object* crate = m_Server->Instantiate(*m_Empty, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(crate, nullptr);
    m_Objects.push_back(PPtr<Object>(crate));
    EXPECT_TRUE(m_Server->GetRPCBuffer().back().viewID.IsZero());
}

TEST_F(NetworkInstantiate, APeerWithoutTheAssetOrWithTheGroupClosedMakesNothing)
{
    Session(2, true);
    LogCapture log;
    NetworkManager& maker = *m_Clients[0];
    Use(maker);
    Object* clone = maker.Instantiate(*m_Prefab, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(clone, nullptr);
    m_Objects.push_back(PPtr<Object>(clone));
    const std::vector<NetworkViewID> ids = IDsOf(clone);
    ASSERT_TRUE(PumpUntil([&] { return Complete(Clone(*m_Server, ids)); }));
    m_Objects.push_back(PPtr<Object>(Clone(*m_Server, ids)[0]));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"); }));
    EXPECT_FALSE(Complete(Clone(*m_Clients[1], ids)));

    // The server has closed group 3 for the maker: it neither makes the clone
    // nor hands the call on.
    Use(*m_Server);
    m_Server->SetDebugLevel(1);
    m_Server->SetReceivingGroupEnabled(maker.GetPlayerID(), 3, false);
    Use(maker);
    Object* grouped = maker.Instantiate(*m_Prefab, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 3);
    ASSERT_NE(grouped, nullptr);
    m_Objects.push_back(PPtr<Object>(grouped));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("Network.Instantiate was ignored since the group of the network view is disabled."); }));
    EXPECT_FALSE(Complete(Clone(*m_Server, IDsOf(grouped))));
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), 1u);
}

TEST_F(NetworkInstantiate, InstantiationsNoSoundPeerAsksForAreRefused)
{
    Session(0);
    LogCapture log;
    NetworkManager& idle = AddPeer();
    Register(idle);
    EXPECT_EQ(idle.Instantiate(*m_Prefab, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0), nullptr);
    EXPECT_TRUE(log.Contains("Failed Network.Instantiate because we are not connected."));
    Use(*m_Server);
    Vezod::GameObject& stranger = MakeObject(*m_Server, "Stranger");
    EXPECT_EQ(m_Server->Instantiate(stranger, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0), nullptr);
    EXPECT_TRUE(log.Contains("The object Stranger must be a prefab in the project view."));

    RawClient& raw = JoinRaw(*m_Server);
    struct Case
    {
        const char* what;
        NetworkInstantiation payload;
        uint32_t claimedCount;
        const char* error;
    };
    NetworkInstantiation own;
    own.asset = kShipAsset;
    own.viewIDs = {raw.OwnID(0), raw.OwnID(1), raw.OwnID(2)};
    NetworkInstantiation others = own;
    others.viewIDs[1] = NetworkViewID(0, 1, 0);
    NetworkInstantiation notFinite = own;
    notFinite.position.y = std::nanf("");
    NetworkInstantiation badIndex = own;
    badIndex.componentIndex = 40;
    const Case cases[] = {
        {"more view IDs than the payload holds", own, 1000, "it claims more view IDs than it holds"},
        {"another player's view ID", others, 0, "its view ID 'AllocatedID: 1' belongs to player 0"},
        {"a position that is not a number", notFinite, 0, "its position or rotation is not a finite number"},
        {"a component index past the prefab's", badIndex, 0, "Network.Instantiate component index is out of bounds."},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        RakNet::BitStream payload;
        WriteNetworkInstantiation(payload, c.payload);
        if (c.claimedCount != 0)
        {
            // The count sits after the group, GUID, index, position and rotation.
            RakNet::BitStream cut;
            BitstreamPacker writer(cut, false);
            NetworkInstantiation head = c.payload;
            writer.Serialize(head.group);
            for (uint32_t& word : head.asset.data)
                writer.Serialize(word);
            writer.Serialize(head.componentIndex);
            writer.Serialize(head.position, 0.0f);
            writer.Serialize(head.rotation, 0.0f);
            uint32_t count = c.claimedCount;
            writer.Serialize(count);
            payload = cut;
        }
        raw.peer.RPC("__RPCNetworkInstantiate", &payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, raw.server, false, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return log.Contains(c.error); })) << c.what;
    }
    // Nothing was made. Only the sound payload with a component index past the
    // prefab's went on into the buffer: what a prefab holds is each
    // receiver's to check.
    EXPECT_EQ(m_Server->FindNetworkView(raw.OwnID(0)), nullptr);
    EXPECT_EQ(m_Server->GetRPCBuffer().size(), 1u);
}

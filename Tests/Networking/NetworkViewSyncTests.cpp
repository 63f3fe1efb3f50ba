// State synchronisation between peers over real UDP on 127.0.0.1: a moving
// object mirrored by two clients in both modes, the full state a joiner gets
// first (read bit by bit by the table decoder), scope, the owner rule, values
// that are no finite numbers, state written by a script through its bit stream,
// and the observed components that cannot be packed.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "External/RakNet/MessageIdentifiers.h"
#include "Runtime/AnimationClips/Animation.h"
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkMessages.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/NetworkViewPackers.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Networking/NetworkSessionFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
Transform& TransformOf(NetworkView& view) { return *static_cast<Transform*>(view.GetGameObject().QueryComponentTransform()); }

bool Near(const Vector3f& a, const Vector3f& b, float delta) { return std::fabs(a.x - b.x) <= delta && std::fabs(a.y - b.y) <= delta && std::fabs(a.z - b.z) <= delta; }

// A state message as an owner writes it, composed by hand: the timestamp
// prefix, the ID, the view ID, then the transform's values written in full
// after their changed bits (delta mode against an empty state).
RakNet::BitStream StateMessage(int id, const NetworkViewID& view, const Vector3f& position)
{
    RakNet::BitStream stream;
    stream.Write(uint8_t(RakNet::ID_TIMESTAMP));
    stream.Write(uint64_t(1000));
    stream.Write(uint8_t(id));
    view.Write(stream);
    for (float value : {position.x, position.y, position.z})
    {
        stream.Write1();
        stream.Write(value);
    }
    // Rotation 0, 0, 0, 1 and scale 1, 1, 1.
    for (int i = 0; i < 3; ++i)
        stream.Write0();
    for (float value : {1.0f, 1.0f, 1.0f, 1.0f})
    {
        stream.Write1();
        stream.Write(value);
    }
    return stream;
}

std::vector<std::vector<uint8_t>> StateMessages(const RawClient& raw)
{
    std::vector<std::vector<uint8_t>> states;
    for (const std::vector<uint8_t>& message : raw.messages)
        if (MessageIDOf(message) == ID_VIEW_STATE || MessageIDOf(message) == ID_VIEW_STATE_FULL)
            states.push_back(message);
    return states;
}
}  // namespace

class NetworkViewSync : public NetworkSession
{
};

TEST_F(NetworkViewSync, TwoClientsMirrorAMovingObjectInBothModes)
{
    NetworkManager& server = StartServer();
    NetworkManager& first = Join(server);
    NetworkManager& second = Join(server);
    for (int mode : {1, 2})
    {
        Use(server);
        const NetworkViewID id = server.AllocateViewID();
        NetworkView& source = View(server, "server cube", id, mode);
        NetworkView& mirror1 = View(first, "client 1 cube", id, mode);
        NetworkView& mirror2 = View(second, "client 2 cube", id, mode);
        for (int step = 1; step <= 12; ++step)
        {
            const Vector3f target(0.5f * float(step), 1.0f, -float(step) * 0.25f);
            TransformOf(source).SetLocalPosition(target);
            TransformOf(source).SetLocalRotation(Quaternionf(0, std::sin(0.1f * float(step)), 0, std::cos(0.1f * float(step))));
            ASSERT_TRUE(PumpUntil([&] {
                return Near(TransformOf(mirror1).GetLocalPosition(), target, kPositionDelta) && Near(TransformOf(mirror2).GetLocalPosition(), target, kPositionDelta);
            })) << "mode " << mode << " step " << step;
        }
        for (NetworkView* mirror : {&mirror1, &mirror2})
        {
            const Quaternionf& want = TransformOf(source).GetLocalRotation();
            const Quaternionf& got = TransformOf(*mirror).GetLocalRotation();
            EXPECT_LE(std::fabs(want.y - got.y), kRotationDelta) << "mode " << mode;
            EXPECT_TRUE(mirror->HasReceivedInitialState()) << "mode " << mode;
        }
    }
}

TEST_F(NetworkViewSync, AJoinerGetsTheFullStateFirstAndThenOnlyWhatChanged)
{
    NetworkManager& server = StartServer();
    Use(server);
    const NetworkViewID id = server.AllocateViewID();
    NetworkView& source = View(server, "server cube", id, 1);
    TransformOf(source).SetLocalPosition(Vector3f(1, 2, 3));
    RawClient& raw = JoinRaw(server);
    ASSERT_TRUE(PumpUntil([&] { return !StateMessages(raw).empty(); }));
    const std::vector<uint8_t> first = StateMessages(raw)[0];
    ASSERT_EQ(MessageIDOf(first), ID_VIEW_STATE_FULL);
    TableBits bits(first.data(), first.size() * 8);
    EXPECT_EQ(bits.Take(8), RakNet::ID_TIMESTAMP);
    bits.Take(64);
    EXPECT_EQ(bits.Take(8), ID_VIEW_STATE_FULL);
    EXPECT_EQ(bits.ViewID(), id);
    // Every value against an empty state: changed (1) and written, or zero (0).
    for (float expected : {1.0f, 2.0f, 3.0f})
    {
        EXPECT_EQ(bits.Take(1), 1u);
        EXPECT_EQ(bits.Float(), expected);
    }
    EXPECT_EQ(bits.Take(3), 0u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(bits.Take(1), 1u) << i;
        EXPECT_EQ(bits.Float(), 1.0f) << i;
    }
    EXPECT_LT(bits.Left(), 8u);

    // Nothing moves: in reliable delta mode no update is sent.
    ASSERT_TRUE(PumpStateSends(server, 4));
    EXPECT_EQ(StateMessages(raw).size(), 1u);
    TransformOf(source).SetLocalPosition(Vector3f(5, 2, 3));
    ASSERT_TRUE(PumpUntil([&] { return StateMessages(raw).size() == 2; }));
    const std::vector<uint8_t> update = StateMessages(raw)[1];
    ASSERT_EQ(MessageIDOf(update), ID_VIEW_STATE);
    TableBits changed(update.data(), update.size() * 8);
    changed.Take(8 + 64 + 8);
    EXPECT_EQ(changed.ViewID(), id);
    EXPECT_EQ(changed.Take(1), 1u);
    EXPECT_EQ(changed.Float(), 5.0f);
    // The other nine values are unchanged bits.
    EXPECT_EQ(changed.Take(9), 0u);
    EXPECT_LT(changed.Left(), 8u);
}

TEST_F(NetworkViewSync, UnreliableViewsSendEveryTickAndTheInitialStateStillComesFirst)
{
    NetworkManager& server = StartServer();
    Use(server);
    NetworkView& source = View(server, "server cube", server.AllocateViewID(), 2);
    TransformOf(source).SetLocalPosition(Vector3f(1, 1, 1));
    RawClient& raw = JoinRaw(server);
    ASSERT_TRUE(PumpUntil([&] { return !StateMessages(raw).empty(); }));
    EXPECT_EQ(MessageIDOf(StateMessages(raw)[0]), ID_VIEW_STATE_FULL);
    const size_t before = StateMessages(raw).size();
    ASSERT_TRUE(PumpStateSends(server, 6));
    // Unreliable sequenced messages on loopback: every tick's arrives.
    ASSERT_TRUE(PumpUntil([&] { return StateMessages(raw).size() >= before + 5; }));
    for (size_t i = 1; i < StateMessages(raw).size(); ++i)
        EXPECT_EQ(MessageIDOf(StateMessages(raw)[i]), ID_VIEW_STATE) << i;
}

TEST_F(NetworkViewSync, APlayerOutOfScopeGetsNothingUntilItIsInScopeAgain)
{
    NetworkManager& server = StartServer();
    Use(server);
    NetworkView& source = View(server, "server cube", server.AllocateViewID(), 1);
    RawClient& raw = JoinRaw(server);
    // The client's copy exists before it joins, as a scene's would.
    NetworkManager& client = AddPeer();
    NetworkView& mirror = View(client, "client cube", source.GetViewID(), 1);
    Join(server, &client);
    ASSERT_TRUE(PumpUntil([&] { return StateMessages(raw).size() == 1 && mirror.HasReceivedInitialState(); }));

    Use(server);
    EXPECT_TRUE(source.SetPlayerScope(raw.playerID, false));
    TransformOf(source).SetLocalPosition(Vector3f(7, 0, 0));
    // The client in scope follows; the one out of scope hears nothing.
    ASSERT_TRUE(PumpUntil([&] { return TransformOf(mirror).GetLocalPosition().x == 7.0f; }));
    ASSERT_TRUE(PumpStateSends(server, 3));
    EXPECT_EQ(StateMessages(raw).size(), 1u);

    Use(server);
    EXPECT_TRUE(source.SetPlayerScope(raw.playerID, true));
    TransformOf(source).SetLocalPosition(Vector3f(8, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return StateMessages(raw).size() == 2; }));
    // Back in scope: the next change comes as an update, no new initial state.
    EXPECT_EQ(MessageIDOf(StateMessages(raw)[1]), ID_VIEW_STATE);

    LogCapture log;
    EXPECT_FALSE(source.SetPlayerScope(42, false));
    EXPECT_TRUE(log.Contains("Player index 42 not found when setting scope in network view AllocatedID: 1"));
}

TEST_F(NetworkViewSync, AClientsOwnViewReachesTheServerWhichHandsItToTheOthers)
{
    NetworkManager& server = StartServer();
    NetworkManager& owner = Join(server);
    NetworkManager& other = Join(server);
    Use(owner);
    const NetworkViewID id = owner.AllocateViewID();
    EXPECT_EQ(server.GetNetworkViewIDOwner(id), owner.GetPlayerID());
    NetworkView& source = View(owner, "owner cube", id, 1);
    NetworkView& onServer = View(server, "server copy", id, 1);
    NetworkView& onOther = View(other, "other copy", id, 1);
    EXPECT_EQ(source.GetOwnerAddress(), owner.GetPlayerAddress());
    EXPECT_EQ(onServer.GetOwnerAddress(), server.GetSystemAddressFromIndex(owner.GetPlayerID()));
    EXPECT_EQ(onOther.GetOwnerAddress(), NetworkView::kNoOwner);
    TransformOf(source).SetLocalPosition(Vector3f(-3, 4, 9));
    ASSERT_TRUE(PumpUntil([&] { return TransformOf(onServer).GetLocalPosition() == Vector3f(-3, 4, 9) && TransformOf(onOther).GetLocalPosition() == Vector3f(-3, 4, 9); }));
    // The owner's own copy is never overwritten by what comes back.
    EXPECT_EQ(TransformOf(source).GetLocalPosition(), Vector3f(-3, 4, 9));
}

TEST_F(NetworkViewSync, AServerTakesStateOnlyFromTheOwnerAndOnlyFiniteValues)
{
    NetworkManager& server = StartServer();
    Use(server);
    NetworkView& serverOwned = View(server, "server cube", server.AllocateViewID(), 1);
    RawClient& raw = JoinRaw(server);
    NetworkView& rawOwned = View(server, "raw client's cube", raw.OwnID(0), 1);
    LogCapture log;

    // Another's view: refused.
    ASSERT_TRUE(raw.Send(StateMessage(ID_VIEW_STATE_FULL, serverOwned.GetViewID(), Vector3f(9, 9, 9))));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("Refused a state update for view 'AllocatedID: 1' from player 1, which does not own it."); }));
    EXPECT_EQ(TransformOf(serverOwned).GetLocalPosition(), Vector3f(0, 0, 0));

    // An update before any initial state, in reliable delta mode: refused.
    ASSERT_TRUE(raw.Send(StateMessage(ID_VIEW_STATE, rawOwned.GetViewID(), Vector3f(2, 2, 2))));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("but no initial state has ever been sent. Ignoring message."); }));
    EXPECT_EQ(TransformOf(rawOwned).GetLocalPosition(), Vector3f(0, 0, 0));

    // Its own view, finite: applied.
    ASSERT_TRUE(raw.Send(StateMessage(ID_VIEW_STATE_FULL, rawOwned.GetViewID(), Vector3f(1, 2, 3))));
    ASSERT_TRUE(PumpUntil([&] { return TransformOf(rawOwned).GetLocalPosition() == Vector3f(1, 2, 3); }));

    // Not a number, or infinite: refused, the transform stays.
    for (float bad : {std::nanf(""), INFINITY})
    {
        log.Clear();
        ASSERT_TRUE(raw.Send(StateMessage(ID_VIEW_STATE_FULL, rawOwned.GetViewID(), Vector3f(bad, 0, 0))));
        ASSERT_TRUE(PumpUntil([&] { return log.Contains("its position is not a finite number"); }));
        EXPECT_EQ(TransformOf(rawOwned).GetLocalPosition(), Vector3f(1, 2, 3));
    }
    // A view nobody has.
    log.Clear();
    ASSERT_TRUE(raw.Send(StateMessage(ID_VIEW_STATE_FULL, raw.OwnID(7), Vector3f(1, 1, 1))));
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("but the NetworkView doesn't exist"); }));
}

TEST_F(NetworkViewSync, AScriptWritesItsStateThroughTheBitStreamAndLosesTheStreamAfterwards)
{
    NetworkManager& server = StartServer();
    NetworkManager& client = Join(server);
    Use(server);
    const NetworkViewID id = server.AllocateViewID();
    Vezod::GameObject& source = MakeObject(server, "writer");
    NetworkView& sourceView = AddView(server, source, 1);
    MonoBehaviour& writer = AddScript(server, source, "StateScript");
    sourceView.SetObserved(&writer);
    sourceView.SetViewID(id);
    Vezod::GameObject& copy = MakeObject(client, "reader");
    NetworkView& copyView = AddView(client, copy, 1);
    MonoBehaviour& reader = AddScript(client, copy, "StateScript");
    copyView.SetObserved(&reader);
    copyView.SetViewID(id);
    // The reader's char starts at U+0100; only the low byte travels.
    int number = 12;
    float real = 0.75f;
    ScriptingBool flag = 1;
    int readerLetter = 0x100;
    int writerLetter = 0x141;
    Call("SetState", {Wrapper(&reader), &number, &real, &flag, &readerLetter, reinterpret_cast<MonoString*>(mono_string_new(mono_domain_get(), ""))});
    number = 34;
    Call("SetState", {Wrapper(&writer), &number, &real, &flag, &writerLetter, mono_string_new(mono_domain_get(), "state text")});
    const std::string expected = "34 0.75 True -34 321 state text 34,0.75,1 1 AllocatedID: 1";
    ASSERT_TRUE(PumpUntil([&] { return Text(Call("Describe", {Wrapper(&reader)})) == expected; })) << Text(Call("Describe", {Wrapper(&reader)}));
    EXPECT_NE(Journal().find("reader reads from 0 view AllocatedID: 1 stamped"), std::string::npos);
    // The stream the script kept: every call raises.
    EXPECT_EQ(Text(Call("UseKeptStream")), "CHECK_PTR CHECK_PTR");
}

TEST_F(NetworkViewSync, TheBitStreamsBoolAndCharCallsKeepTheirValueRules)
{
    StartBindingsRuntime();
    MonoObject* stream = scripting_object_new(GetScriptingManager().GetCommonClasses().bitStream);
    RakNet::BitStream bits;
    BitstreamPacker writer(bits, false);
    Bindings::SetIntPtrFieldOf(stream, &writer);
    ScriptingObjectWithIntPtrField<BitstreamPacker> self {stream};
    int five = 5;
    BitStream_CUSTOM_Serializeb(self, &five);
    EXPECT_EQ(five, 1);
    unsigned short letter = 0x0141;
    BitStream_CUSTOM_Serializec(self, &letter);
    EXPECT_EQ(letter, 0x0141);
    EXPECT_TRUE(BitStream_Get_Custom_PropIsWriting(self));
    // One bit, then the low byte 0x41.
    ASSERT_EQ(bits.GetNumberOfBitsUsed(), 9u);
    TableBits table(bits.GetData(), 9);
    EXPECT_EQ(table.Take(1), 1u);
    EXPECT_EQ(table.Take(8), 0x41u);

    BitstreamPacker reader(bits, true);
    Bindings::SetIntPtrFieldOf(stream, &reader);
    int flag = 0;
    BitStream_CUSTOM_Serializeb(self, &flag);
    EXPECT_EQ(flag, 1);
    unsigned short into = 0x0100;
    BitStream_CUSTOM_Serializec(self, &into);
    EXPECT_EQ(into, 0x0141);
    EXPECT_TRUE(BitStream_Get_Custom_PropIsReading(self));
}

TEST_F(NetworkViewSync, ViewsThatCannotBePackedSendNothingAndSayWhy)
{
    NetworkManager& server = StartServer();
    Use(server);
    LogCapture log;
    Vezod::GameObject& holder = MakeObject(server, "holder");
    NetworkView& view = AddView(server, holder, 1);
    view.SetViewID(server.AllocateViewID());
    // An observed component no packer knows.
    std::string error;
    Vezod::Component* filter = AddComponent(holder, kMeshFilterClassID, nullptr, &error);
    ASSERT_NE(filter, nullptr) << error;
    view.SetObserved(filter);
    RakNet::BitStream message;
    std::vector<uint8_t> state;
    EXPECT_FALSE(view.Pack(message, &state, nullptr, 0, ID_VIEW_STATE));
    EXPECT_TRUE(log.Contains("Network View synchronization of  MeshFilter is not supported. Pack the state manually from a script."));
    // An Animation with no states writes nothing.
    Vezod::Component* animation = AddComponent(holder, kAnimationClassID, nullptr, &error);
    ASSERT_NE(animation, nullptr) << error;
    RakNet::BitStream empty;
    BitstreamPacker packer(empty, &state, nullptr, 0, false);
    EXPECT_FALSE(SerializeAnimation(*static_cast<Animation*>(animation), packer));
    EXPECT_EQ(empty.GetNumberOfBitsUsed(), 0u);
    // No observed object: nothing to pack; state that arrives is only logged.
    view.SetObserved(nullptr);
    EXPECT_FALSE(view.Pack(message, &state, nullptr, 0, ID_VIEW_STATE));
    RakNet::BitStream arriving;
    NetworkMessageInfo info;
    view.Unpack(arriving, info, ID_VIEW_STATE_FULL);
    EXPECT_TRUE(log.Contains("Receiving state for an object whose network view exists but the observed object no longer exists"));
    // Groups are 0 to 31.
    view.SetGroup(31);
    view.SetGroup(32);
    EXPECT_EQ(view.GetGroup(), 31u);
    EXPECT_TRUE(log.Contains("Groups must be between 0 and 31."));
}

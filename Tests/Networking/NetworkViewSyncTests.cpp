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
#include "Runtime/Bindings/Generated/ExportNetworkingBindings.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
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
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsModule.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Networking/NetworkSessionFixture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The pointer is dereferenced unchecked, so the view's game object must already have a transform.
Transform& TransformOf(NetworkView& view) { return *static_cast<Transform*>(view.GetGameObject().QueryComponentTransform()); }

// Compares axis by axis, so the tolerance is a box and not a distance: with a delta of 0.5, (1, 1,
// 1) and (1.5, 0.5, 1) are near. A coordinate that is not a number makes the comparison false.
bool Near(const Vector3f& a, const Vector3f& b, float delta) { return std::fabs(a.x - b.x) <= delta && std::fabs(a.y - b.y) <= delta && std::fabs(a.z - b.z) <= delta; }

// A state message as an owner writes it, composed by hand: the timestamp
// prefix, the ID, the view ID, then the transform's values written in full
// after their changed bits (delta mode against an empty state).
RakNet::BitStream StateMessage(int id, const NetworkViewID& view, const Vector3f& position)
{
    // The order of the writes is the format. The joiner test below decodes a real message in the
    // same order: 8 + 64 + 8 bits of header, the view ID, then ten values for position, rotation
    // and scale.
    RakNet::BitStream stream;
    stream.Write(uint8_t(RakNet::ID_TIMESTAMP));
    stream.Write(uint64_t(1000));
    stream.Write(uint8_t(id));
    view.Write(stream);
    // A set bit goes before every position component, also one that is zero, so the three floats
    // are always present at 33 bits each. That is how a caller gets a NaN or an infinity into the
    // message unchanged.
    for (float value : {position.x, position.y, position.z})
    {
        stream.Write1();
        stream.Write(value);
    }
    // Rotation 0, 0, 0, 1 and scale 1, 1, 1.
    for (int i = 0; i < 3; ++i)
        stream.Write0();
    // The first 1 is the rotation's w and the other three are the scale. The three cleared bits
    // written just before stand for the rotation's x, y and z.
    for (float value : {1.0f, 1.0f, 1.0f, 1.0f})
    {
        stream.Write1();
        stream.Write(value);
    }
    return stream;
}

// Filters the client's messages afresh on each call and keeps their order of arrival, so index 0
// is the first state received. The ID compared is the one behind the timestamp prefix, not the
// first byte. The result holds copies and does not follow messages that arrive later.
std::vector<std::vector<uint8_t>> StateMessages(const RawClient& raw)
{
    std::vector<std::vector<uint8_t>> states;
    for (const std::vector<uint8_t>& message : raw.messages)
        if (MessageIDOf(message) == ID_VIEW_STATE || MessageIDOf(message) == ID_VIEW_STATE_FULL)
            states.push_back(message);
    return states;
}
}  // namespace

// Adds nothing to NetworkSession. A class of its own gives these tests their suite name, which
// gtest takes from the fixture.
class NetworkViewSync : public NetworkSession
{
};

// Mode 1 is reliable delta and mode 2 unreliable. Each mode gets a new view ID and three new
// views, so the second round's mirrors start without any state and cannot pass on what the first
// round delivered.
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
            // Step 4, for example, aims at (2, 1, -1). Both x and z change with every step, so
            // there is a difference to send each time.
            const Vector3f target(0.5f * float(step), 1.0f, -float(step) * 0.25f);
            TransformOf(source).SetLocalPosition(target);
            // A turn about the y axis with a half angle of 0.1 times the step. Sine and cosine of
            // one angle keep the quaternion at unit length.
            TransformOf(source).SetLocalRotation(Quaternionf(0, std::sin(0.1f * float(step)), 0, std::cos(0.1f * float(step))));
            // Waiting inside the loop makes both mirrors arrive at every target before the source
            // moves on. Waiting only at the end would let a lost step go unnoticed.
            ASSERT_TRUE(PumpUntil([&] {
                return Near(TransformOf(mirror1).GetLocalPosition(), target, kPositionDelta) && Near(TransformOf(mirror2).GetLocalPosition(), target, kPositionDelta);
            })) << "mode " << mode << " step " << step;
        }
        // The rotation is not waited for. It was set before the pump, together with the position,
        // and one state message carries both, so it has to be there once the last position is.
        // Comparing y is enough to see the turn, since x and z stay 0.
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
    // Set before the client joins, so the initial state has three different values that show both
    // their order and that they were written.
    TransformOf(source).SetLocalPosition(Vector3f(1, 2, 3));
    RawClient& raw = JoinRaw(server);
    ASSERT_TRUE(PumpUntil([&] { return !StateMessages(raw).empty(); }));
    // A copy is needed here: StateMessages returns a temporary vector, and a reference to its
    // element would dangle after this statement.
    const std::vector<uint8_t> first = StateMessages(raw)[0];
    ASSERT_EQ(MessageIDOf(first), ID_VIEW_STATE_FULL);
    TableBits bits(first.data(), first.size() * 8);
    EXPECT_EQ(bits.Take(8), RakNet::ID_TIMESTAMP);
    // The timestamp comes from the sender's clock, so its 64 bits are skipped and not compared.
    bits.Take(64);
    EXPECT_EQ(bits.Take(8), ID_VIEW_STATE_FULL);
    EXPECT_EQ(bits.ViewID(), id);
    // Every value against an empty state: changed (1) and written, or zero (0).
    for (float expected : {1.0f, 2.0f, 3.0f})
    {
        EXPECT_EQ(bits.Take(1), 1u);
        EXPECT_EQ(bits.Float(), expected);
    }
    // The rotation's x, y and z are 0 and equal the empty state, so they cost one cleared bit each
    // and no float.
    EXPECT_EQ(bits.Take(3), 0u);
    // The rotation's w and the three scale components. With the position this makes 3 × 33 + 3 + 4
    // × 33 = 234 bits for the ten values.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(bits.Take(1), 1u) << i;
        EXPECT_EQ(bits.Float(), 1.0f) << i;
    }
    // What is left may only be the padding that fills the last byte. Eight bits or more would mean
    // a field this decoder does not know.
    EXPECT_LT(bits.Left(), 8u);

    // Nothing moves: in reliable delta mode no update is sent.
    ASSERT_TRUE(PumpStateSends(server, 4));
    // Still the initial state alone, after the server had four further occasions to send.
    EXPECT_EQ(StateMessages(raw).size(), 1u);
    // Changes x alone, so the update has to show one set bit, one float and nothing else.
    TransformOf(source).SetLocalPosition(Vector3f(5, 2, 3));
    ASSERT_TRUE(PumpUntil([&] { return StateMessages(raw).size() == 2; }));
    const std::vector<uint8_t> update = StateMessages(raw)[1];
    ASSERT_EQ(MessageIDOf(update), ID_VIEW_STATE);
    TableBits changed(update.data(), update.size() * 8);
    // Skips the timestamp's ID, the timestamp and the message ID in one go.
    changed.Take(8 + 64 + 8);
    EXPECT_EQ(changed.ViewID(), id);
    EXPECT_EQ(changed.Take(1), 1u);
    EXPECT_EQ(changed.Float(), 5.0f);
    // The other nine values are unchanged bits.
    EXPECT_EQ(changed.Take(9), 0u);
    EXPECT_LT(changed.Left(), 8u);
}

// Unlike the reliable test above, the object stands still after the join and state messages must
// keep coming all the same.
TEST_F(NetworkViewSync, UnreliableViewsSendEveryTickAndTheInitialStateStillComesFirst)
{
    NetworkManager& server = StartServer();
    Use(server);
    NetworkView& source = View(server, "server cube", server.AllocateViewID(), 2);
    TransformOf(source).SetLocalPosition(Vector3f(1, 1, 1));
    RawClient& raw = JoinRaw(server);
    ASSERT_TRUE(PumpUntil([&] { return !StateMessages(raw).empty(); }));
    EXPECT_EQ(MessageIDOf(StateMessages(raw)[0]), ID_VIEW_STATE_FULL);
    // Taken as a baseline and not assumed to be 1, since updates may already have followed the
    // initial state.
    const size_t before = StateMessages(raw).size();
    ASSERT_TRUE(PumpStateSends(server, 6));
    // Unreliable sequenced messages on loopback: every tick's arrives.
    ASSERT_TRUE(PumpUntil([&] { return StateMessages(raw).size() >= before + 5; }));
    // Starts behind the initial state at index 0: a second full state anywhere later in the list
    // fails the test.
    for (size_t i = 1; i < StateMessages(raw).size(); ++i)
        EXPECT_EQ(MessageIDOf(StateMessages(raw)[i]), ID_VIEW_STATE) << i;
}

// Two clients watch one view, a raw one that is taken out of scope and a full one that stays in.
// The second proves that the server really sent the change which the first must not see.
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
    // Both clients must have their initial state before the scope changes. Otherwise a late
    // initial state could be taken for an update that slipped through.
    ASSERT_TRUE(PumpUntil([&] { return StateMessages(raw).size() == 1 && mirror.HasReceivedInitialState(); }));

    Use(server);
    EXPECT_TRUE(source.SetPlayerScope(raw.playerID, false));
    TransformOf(source).SetLocalPosition(Vector3f(7, 0, 0));
    // The client in scope follows; the one out of scope hears nothing.
    ASSERT_TRUE(PumpUntil([&] { return TransformOf(mirror).GetLocalPosition().x == 7.0f; }));
    // The move has already reached the other client. Three more sends give a wrong message to the
    // raw client time to show up before the count is checked.
    ASSERT_TRUE(PumpStateSends(server, 3));
    EXPECT_EQ(StateMessages(raw).size(), 1u);

    Use(server);
    EXPECT_TRUE(source.SetPlayerScope(raw.playerID, true));
    TransformOf(source).SetLocalPosition(Vector3f(8, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return StateMessages(raw).size() == 2; }));
    // Back in scope: the next change comes as an update, no new initial state.
    EXPECT_EQ(MessageIDOf(StateMessages(raw)[1]), ID_VIEW_STATE);

    LogCapture log;
    // No player has index 42, so the call returns false and logs the index together with the
    // view's ID.
    EXPECT_FALSE(source.SetPlayerScope(42, false));
    EXPECT_TRUE(log.Contains("Player index 42 not found when setting scope in network view AllocatedID: 1"));
}

// State goes from the owner to the server and from there to the second client, so the copy on that
// client also checks the relaying.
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
    // The owner is seen differently from each peer: the client finds its own address, the server
    // finds the one it holds for that player index, and the other client finds kNoOwner.
    EXPECT_EQ(source.GetOwnerAddress(), owner.GetPlayerAddress());
    EXPECT_EQ(onServer.GetOwnerAddress(), server.GetSystemAddressFromIndex(owner.GetPlayerID()));
    EXPECT_EQ(onOther.GetOwnerAddress(), NetworkView::kNoOwner);
    TransformOf(source).SetLocalPosition(Vector3f(-3, 4, 9));
    // An exact comparison works here, because a changed value travels as a whole float and is not
    // rounded on the way.
    ASSERT_TRUE(PumpUntil([&] { return TransformOf(onServer).GetLocalPosition() == Vector3f(-3, 4, 9) && TransformOf(onOther).GetLocalPosition() == Vector3f(-3, 4, 9); }));
    // The owner's own copy is never overwritten by what comes back.
    EXPECT_EQ(TransformOf(source).GetLocalPosition(), Vector3f(-3, 4, 9));
}

// The cases build on each other. The update without an initial state has to come before the first
// accepted full state, and the values accepted there, (1, 2, 3), are what the later non-finite
// messages must leave in place.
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
    // The log line shows that the message was handled, so the check of the position after it
    // cannot pass merely by being too early.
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
        // Without clearing, the line logged for the first bad value would satisfy the wait for the
        // second at once.
        log.Clear();
        ASSERT_TRUE(raw.Send(StateMessage(ID_VIEW_STATE_FULL, rawOwned.GetViewID(), Vector3f(bad, 0, 0))));
        ASSERT_TRUE(PumpUntil([&] { return log.Contains("its position is not a finite number"); }));
        EXPECT_EQ(TransformOf(rawOwned).GetLocalPosition(), Vector3f(1, 2, 3));
    }
    // A view nobody has.
    log.Clear();
    // The ID lies in the client's own range but no view on the server was given it, so the refusal
    // is about the missing view and not about ownership.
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
    // Low byte 0x41 and high byte 0x01. The reader puts the received 0x41 into its own 0x100 and
    // gets 0x141, the 321 in the expected text. Had the reader replaced the whole char, it would
    // show 65.
    int writerLetter = 0x141;
    Call("SetState", {Wrapper(&reader), &number, &real, &flag, &readerLetter, reinterpret_cast<MonoString*>(mono_string_new(mono_domain_get(), ""))});
    number = 34;
    Call("SetState", {Wrapper(&writer), &number, &real, &flag, &writerLetter, mono_string_new(mono_domain_get(), "state text")});
    const std::string expected = "34 0.75 True -34 321 state text 34,0.75,1 1 AllocatedID: 1";
    // The message after the assertion calls Describe again, so a timeout prints what the reader
    // held at the end.
    ASSERT_TRUE(PumpUntil([&] { return Text(Call("Describe", {Wrapper(&reader)})) == expected; })) << Text(Call("Describe", {Wrapper(&reader)}));
    EXPECT_NE(Journal().find("reader reads from 0 view AllocatedID: 1 stamped"), std::string::npos);
    // The stream the script kept: every call raises.
    EXPECT_EQ(Text(Call("UseKeptStream")), "CHECK_PTR CHECK_PTR");
}

// Calls the bindings directly on a packer, without a network. Writing and reading share one stream
// and one managed object, whose native pointer is switched from the writer to the reader halfway.
TEST_F(NetworkViewSync, TheBitStreamsBoolAndCharCallsKeepTheirValueRules)
{
    StartBindingsRuntime();
    MonoObject* stream = scripting_object_new(GetScriptingManager().GetCommonClasses().bitStream);
    RakNet::BitStream bits;
    BitstreamPacker writer(bits, false);
    // The managed object holds a bare pointer to a local packer, so the packer has to live as long
    // as calls are made through self.
    Bindings::SetIntPtrFieldOf(stream, &writer);
    ScriptingObjectWithIntPtrField<BitstreamPacker> self {stream};
    int five = 5;
    // Writing normalises the caller's own variable as well: 5 goes in, one set bit is written and
    // the variable comes back as 1.
    BitStream_CUSTOM_Serializeb(self, &five);
    EXPECT_EQ(five, 1);
    unsigned short letter = 0x0141;
    BitStream_CUSTOM_Serializec(self, &letter);
    EXPECT_EQ(letter, 0x0141);
    EXPECT_TRUE(BitStream_Get_Custom_PropIsWriting(self));
    // One bit, then the low byte 0x41.
    ASSERT_EQ(bits.GetNumberOfBitsUsed(), 9u);
    // Decodes the raw bytes separately, which leaves the stream's read position at the start for
    // the reader below.
    TableBits table(bits.GetData(), 9);
    EXPECT_EQ(table.Take(1), 1u);
    EXPECT_EQ(table.Take(8), 0x41u);

    BitstreamPacker reader(bits, true);
    Bindings::SetIntPtrFieldOf(stream, &reader);
    int flag = 0;
    BitStream_CUSTOM_Serializeb(self, &flag);
    EXPECT_EQ(flag, 1);
    // Starts with only the high byte set, so the result shows both halves of the rule: 0x0100
    // keeps its high byte and takes the low byte 0x41.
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
    // Given its own empty stream, so the bit count afterwards belongs to the animation alone.
    BitstreamPacker packer(empty, &state, nullptr, 0, false);
    EXPECT_FALSE(SerializeAnimation(*static_cast<Animation*>(animation), packer));
    EXPECT_EQ(empty.GetNumberOfBitsUsed(), 0u);
    // No observed object: nothing to pack; state that arrives is only logged.
    view.SetObserved(nullptr);
    EXPECT_FALSE(view.Pack(message, &state, nullptr, 0, ID_VIEW_STATE));
    RakNet::BitStream arriving;
    NetworkMessageInfo info;
    // With no observed object the arriving state has nowhere to go. An empty stream is enough,
    // because the case ends in the log line.
    view.Unpack(arriving, info, ID_VIEW_STATE_FULL);
    EXPECT_TRUE(log.Contains("Receiving state for an object whose network view exists but the observed object no longer exists"));
    // Groups are 0 to 31.
    view.SetGroup(31);
    view.SetGroup(32);
    // The refused 32 leaves the last valid group in place.
    EXPECT_EQ(view.GetGroup(), 31u);
    EXPECT_TRUE(log.Contains("Groups must be between 0 and 31."));
}

namespace
{
// Walks the tree depth first, parent before children, and adds one line per node: a tab per level,
// the name, a space and the type. A field directly under the root therefore starts with one tab,
// and the parts of a view ID with two.
void DescribeTree(TypeTreeIterator node, int depth, std::vector<std::string>& lines)
{
    lines.push_back(std::string(size_t(depth), '\t') + node.Name() + " " + node.Type());
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        DescribeTree(child, depth + 1, lines);
}
}  // namespace

TEST_F(NetworkViewSync, TheViewsStoredFormEndsWithItsModeObservedAndSceneID)
{
    EXPECT_TRUE(Object::IsClassIDDeprecated(kNetworkViewClassID));
    NetworkManager& peer = AddPeer();
    NetworkView& view = AddView(peer, MakeObject(peer, "stored"), 1);
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(view, tree);
    std::vector<std::string> lines;
    DescribeTree(tree.Root(), 0, lines);
    // The view's own fields after the behaviour's, and the view ID's children.
    std::vector<std::string> fields;
    // Here rfind with position 0 tests for a prefix. Fields directly under the root are kept, and
    // of the nested ones just those starting with m_ID or m_Type, so the inner parts of other
    // fields do not get into the tail.
    for (const std::string& line : lines)
        if (line.rfind("\tm_", 0) == 0 || line.rfind("\t\tm_ID", 0) == 0 || line.rfind("\t\tm_Type", 0) == 0)
            fields.push_back(line);
    // Must stop the test when it fails, since going back five from the end of a shorter vector is
    // undefined.
    ASSERT_GE(fields.size(), 5u);
    const std::vector<std::string> tail(fields.end() - 5, fields.end());
    const std::vector<std::string> expected = {"\tm_StateSynchronization int", "\tm_Observed PPtr<Component>", "\tm_ViewID NetworkViewID", "\t\tm_ID unsigned int",
                                               "\t\tm_Type unsigned int"};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(lines[0], "Base NetworkView");
    TypeTreeIterator field = tree.Root().Children();
    // Ends at the field or behind the last child. The assertion that follows tells the two apart
    // before the node is used.
    while (!field.IsNull() && std::string(field.Name()) != "m_ViewID")
        field = field.Next();
    ASSERT_FALSE(field.IsNull());
    EXPECT_EQ(field.GetNode()->m_MetaFlag & 16u, 16u);
}

// Follows one scene view through three stages: numbered when created while not playing, renumbered
// when its ID clashes, and given the level prefix when loaded while playing.
TEST_F(NetworkViewSync, SceneIDsAreNumberedAtEditTimeAndTakeTheLevelPrefixWhenLoaded)
{
    NetworkManager& peer = AddPeer();
    LogCapture log;
    SetIsWorldPlaying(false);
    peer.SetDebugLevel(1);
    NetworkView& first = AddView(peer, MakeObject(peer, "first"), 1);
    NetworkView& second = AddView(peer, MakeObject(peer, "second"), 1);
    EXPECT_EQ(first.GetViewID(), NetworkViewID(0, 1, NetworkViewID::kSceneID));
    EXPECT_EQ(second.GetViewID(), NetworkViewID(0, 2, NetworkViewID::kSceneID));
    EXPECT_TRUE(log.Contains("Allocating scene view ID to new object"));
    // Two views saved with one ID: the one validated gets the highest + 1.
    first.SetViewID(second.GetViewID());
    // Awaking checks the ID against the other views. The highest number in use is 2, so this view
    // moves to 3 while the other keeps 2.
    first.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(first.GetViewID(), NetworkViewID(0, 3, NetworkViewID::kSceneID));
    EXPECT_EQ(second.GetViewID(), NetworkViewID(0, 2, NetworkViewID::kSceneID));
    EXPECT_TRUE(log.Contains("Fixing invalid scene view ID SceneID: 2 Level Prefix: 0"));
    SetIsWorldPlaying(true);
    // Loaded from a file while playing: the scene ID keeps its number and takes
    // the level prefix.
    peer.SetLevelPrefix(5);
    first.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(first.GetViewID(), NetworkViewID(5, 3, NetworkViewID::kSceneID));
}

// Packs one body and unpacks into another through the same functions the views use, with no
// connection between them. The second half repeats the reading with a state that must be refused
// as a whole.
TEST_F(NetworkViewSync, ARigidbodysStateTravelsAndIsAppliedOnlyWhenFinite)
{
    // The physics module and manager, as the player starts them.
    if (GetIPhysics() == nullptr)
        InitializePhysicsModule();
    // The module and the manager belong to the process, not to this test, so they are created only
    // when absent. The manager is registered in the context before it awakes.
    if (GetPhysicsManagerPtr() == nullptr)
    {
        PhysicsManager* physics = static_cast<PhysicsManager*>(Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        physics->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    ASSERT_NE(GetIPhysics(), nullptr);
    NetworkManager& peer = AddPeer();
    std::string error;
    Vezod::GameObject& source = MakeObject(peer, "source body");
    Vezod::GameObject& copy = MakeObject(peer, "copied body");
    Rigidbody* from = static_cast<Rigidbody*>(AddComponent(source, kRigidbodyClassID, nullptr, &error));
    Rigidbody* to = static_cast<Rigidbody*>(AddComponent(copy, kRigidbodyClassID, nullptr, &error));
    ASSERT_TRUE(from != nullptr && to != nullptr) << error;
    // The fields are position, rotation, velocity and angular velocity. The three vectors differ,
    // so a mix-up between them would show.
    IPhysics::RigidBodyState state {Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 0, 0), Vector3f(0, 1, 0)};
    GetIPhysics()->SetRigidBodyState(*from, state);
    RakNet::BitStream stream;
    std::vector<uint8_t> record;
    BitstreamPacker writer(stream, &record, nullptr, 0, false);
    EXPECT_TRUE(SerializeRigidbody(*from, writer));
    std::vector<uint8_t> received;
    BitstreamPacker reader(stream, &received, nullptr, 0, true);
    SerializeRigidbody(*to, reader);
    EXPECT_TRUE(reader.HasNoErrors());
    IPhysics::RigidBodyState applied;
    GetIPhysics()->GetRigidBodyState(*to, applied);
    EXPECT_EQ(applied.position, state.position);
    EXPECT_EQ(applied.velocity, state.velocity);
    EXPECT_EQ(applied.angularVelocity, state.angularVelocity);
    // Both ends come away with the same bytes as their record of the last state, which is what
    // later deltas on either side depend on.
    EXPECT_EQ(received, record);

    // A peer's state with an infinite velocity, written as the packer writes one.
    LogCapture log;
    RakNet::BitStream bad;
    BitstreamPacker badWriter(bad, false);
    IPhysics::RigidBodyState hostile {Vector3f(9, 9, 9), Quaternionf(0, 0, 0, 1), Vector3f(0, INFINITY, 0), Vector3f(0, 0, 0)};
    // The four values have to be written in the order SerializeRigidbody reads them, otherwise the
    // infinity would end up in another field and the logged reason would differ.
    badWriter.Serialize(hostile.position, 0.0f);
    badWriter.Serialize(hostile.rotation, 0.0f);
    badWriter.Serialize(hostile.velocity, 0.0f);
    badWriter.Serialize(hostile.angularVelocity, 0.0f);
    BitstreamPacker badReader(bad, true);
    SerializeRigidbody(*to, badReader);
    EXPECT_TRUE(log.Contains("Refused the network state of copied body: its velocity is not a finite number."));
    GetIPhysics()->GetRigidBodyState(*to, applied);
    // The position (9, 9, 9) was finite and still not applied: one bad value drops the whole
    // state, so the body is not left half updated.
    EXPECT_EQ(applied.position, Vector3f(1, 2, 3));
    EXPECT_EQ(applied.velocity, Vector3f(4, 0, 0));
}

// The transport's script calls as scripts compiled by mcs make them, on real
// Mono with the engine assembly: the configuration wrappers (what they store
// in their native objects, their refusals, disposal), the library's lifetime,
// hosts on 127.0.0.1 exchanging messages, the checks of script arrays, the
// calls the player refuses, the managed enumerations against the native
// codes, and the WebSocket host with a client of the tests.
#include <gtest/gtest.h>

#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Transport/Generated/ExportVNETworkingBindings.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Transport/NetLibraryManager.h"
#include "Runtime/Transport/Scripting/VNETManager.h"
#include "Runtime/Transport/VirtualUserHost.h"
#include "Runtime/Transport/VirtualWsUserHost.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Transport/WebSocketTestClient.h"

namespace
{
// mono_value_box copies the value into a new managed object, so the address of the parameter is
// enough and nothing has to outlive the call.
MonoObject* Boxed(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

// Builds a managed int[] to pass several ids as a single probe argument; Ints({0, 1}) names hosts
// 0 and 1. The cast at the end holds because a MonoArray begins with a MonoObject header.
MonoObject* Ints(std::initializer_list<int> values)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), values.size());
    int index = 0;
    for (int value : values)
        mono_array_set(array, int, index++, value);
    return reinterpret_cast<MonoObject*>(array);
}

// Returns at least one part even for empty text, and "a,,b" gives three with an empty one in the
// middle. Nothing is escaped, so a comma inside a result or an exception message would shift all
// later indexes and the counts the tests assert.
std::vector<std::string> Split(const std::string& text, char separator = ',')
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A probe prints the address of a native object as a decimal number, which is turned back into a
// pointer here. The object must still be alive, so tests read it before DisposeKept. Text that is
// not a number parses as 0 and gives a null pointer.
template<class T>
T* NativeAt(const std::string& pointer)
{
    return reinterpret_cast<T*>(std::strtoull(pointer.c_str(), nullptr, 10));
}

const char kNoLibrary[] = "NullReferenceException:Before using the library you should call Init() and do not forget to call Shutdown() afterwards";
const char kGetRef[] = "NullReferenceException:GetRef";

// The runtime is started once for the suite, while the transport library is torn down after each
// test. Tests therefore call InitWith without a matching Shutdown, and a test that stops at a
// failed ASSERT leaves no library for the next one.
class TransportBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
    void TearDown() override { VNETManager::Cleanup(); }
};

TEST_F(TransportBindings, SceneIdsStartAtOneAndStayBeyondAddedOnes)
{
    EXPECT_EQ(CallProbe("SceneIds"), "1,2,11,12,14");
}

TEST_F(TransportBindings, ConnectionConfigurationStoresWhatScriptsSet)
{
    // Eleven results share one string: seven values, three refusals and the address of the native
    // configuration. The positions are fixed by the probe, so a result added there moves the
    // indexes here.
    const std::vector<std::string> parts = Split(CallProbe("ConnectionConfigCalls"));
    ASSERT_EQ(parts.size(), 11u) << CallProbe("ConnectionConfigCalls");
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.begin() + 7), (std::vector<std::string>{"0", "1", "2", "3", "3", "2", "8"}));
    EXPECT_EQ(parts[7], "IndexOutOfRangeException:requested channel greater than channel size");
    EXPECT_EQ(parts[8], "IndexOutOfRangeException:requested channel greater than channel size");
    EXPECT_EQ(parts[9], "IndexOutOfRangeException:PacketSize is too small");
    // The fields are read from the native object itself, past the script's getters, to show that
    // each setter wrote its own field. The values differ from one another, so two swapped setters
    // would be noticed.
    const VNETConnectionConfig& config = *NativeAt<VNETConnectionConfig>(parts[10]);
    EXPECT_EQ(config.PacketSize, 1400);  // the refused size left it
    EXPECT_EQ(config.FragmentSize, 300);
    EXPECT_EQ(config.ResendTimeout, 1300u);
    EXPECT_EQ(config.DisconnectTimeout, 2100u);
    EXPECT_EQ(config.ConnectTimeout, 2200u);
    EXPECT_EQ(config.MinUpdateTimeout, 11u);
    EXPECT_EQ(config.PingTimeout, 510u);
    EXPECT_EQ(config.ReducedPingTimeout, 101u);
    EXPECT_EQ(config.AllCostTimeout, 21u);
    EXPECT_EQ(config.NetworkDropThreshold, 6);
    EXPECT_EQ(config.OverflowDropThreshold, 7);
    EXPECT_EQ(config.MaxConnectionAttempt, 8);
    EXPECT_EQ(config.AckDelay, 34u);
    EXPECT_EQ(config.MaxCombinedReliableMessageSize, 99);
    EXPECT_EQ(config.MaxCombinedReliableMessageCount, 9);
    EXPECT_EQ(config.MaxSentMessageQueueSize, 512);
    EXPECT_EQ(config.IsAcksLong, 1);
    EXPECT_EQ(config.AckKind, 2u);  // a reliable channel with long acknowledgements
    EXPECT_EQ(CallProbe("DisposeKept"), "disposed");
}

TEST_F(TransportBindings, DisposedWrappersRaiseGetRef)
{
    const std::vector<std::string> parts = Split(CallProbe("DisposedWrappers"));
    ASSERT_EQ(parts.size(), 9u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(parts[i], kGetRef) << i;
    EXPECT_EQ(parts[7], "0");
    EXPECT_EQ(parts[8], "0");
}

TEST_F(TransportBindings, TopologiesCopyTheirConfigurations)
{
    const std::vector<std::string> parts = Split(CallProbe("TopologyCalls"));
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(parts[0], kGetRef);  // no default configuration
    EXPECT_EQ(parts[1], kGetRef);
    // Special configurations are numbered from 1, and the 2 given last agrees with the size of
    // SpecialConfigs read below.
    EXPECT_EQ(parts[2], "1");
    EXPECT_EQ(parts[3], "2");
    EXPECT_EQ(parts[4], kGetRef);
    EXPECT_EQ(parts[5], kGetRef);
    const VNETHostTopology& topology = *NativeAt<VNETHostTopology>(parts[6]);
    EXPECT_EQ(topology.MaxDefaultConnections, 3);
    EXPECT_EQ(topology.ReceivedPoolSize, 100);
    EXPECT_EQ(topology.SentMessagePoolSize, 200);
    EXPECT_FLOAT_EQ(topology.MessagePoolSizeGrowthFactor, 0.5f);
    EXPECT_EQ(topology.DefaultConfig.GetChannelSize(), 1);  // copied before the script disposed its own
    EXPECT_EQ(topology.SpecialConfigs.size(), 2u);
    EXPECT_EQ(CallProbe("DisposeKept"), "disposed");
}

TEST_F(TransportBindings, GlobalAndSimulatorConfigurations)
{
    // Two addresses come back, and both objects are read before the single DisposeKept call at the
    // end.
    const std::vector<std::string> parts = Split(CallProbe("GlobalAndSimulatorCalls"));
    ASSERT_EQ(parts.size(), 2u);
    const VNETGlobalProfile& global = *NativeAt<VNETGlobalProfile>(parts[0]);
    EXPECT_EQ(global.ThreadAwakeTimeout, 7u);
    EXPECT_EQ(global.ReactorModel, 1);
    EXPECT_EQ(global.ReactorMaximumReceivedMessages, 300);
    EXPECT_EQ(global.ReactorMaximumSentMessages, 400);
    EXPECT_EQ(global.MaxPacketSize, 1800);
    const VNETConnectionSimulatorConfig& simulator = *NativeAt<VNETConnectionSimulatorConfig>(parts[1]);
    EXPECT_EQ(simulator.OutMinDelay, 10);
    EXPECT_EQ(simulator.OutAvgDelay, 20);
    EXPECT_EQ(simulator.InMinDelay, 30);
    EXPECT_EQ(simulator.InAvgDelay, 40);
    EXPECT_FLOAT_EQ(simulator.PacketLossPercentage, 2.5f);
    EXPECT_EQ(CallProbe("DisposeKept"), "disposed");
}

TEST_F(TransportBindings, TheLibraryLivesFromInitToShutdown)
{
    // This relies on no library being left by an earlier test. The expected text starts as a
    // std::string because two character arrays cannot be joined with +.
    EXPECT_EQ(CallProbe("BeforeInit"), std::string("False,") + kNoLibrary + "," + kNoLibrary + ",True");
    EXPECT_EQ(GetINetwork(), nullptr);
    EXPECT_EQ(CallProbe("InitWith"), "True");  // a null configuration: the defaults
    // Kept to compare addresses: the second InitWith asks for model 2, yet must return True and
    // leave this very object in place.
    VNET::NetLibraryManager* first = VNETManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(GetINetwork(), nullptr);
    EXPECT_EQ(first->GetReactor().Model(), VNET::kSelectReactor);
    // A second initialisation keeps the first library.
    EXPECT_EQ(CallProbe("InitWith", Boxed(2)), "True");
    EXPECT_EQ(VNETManager::Instance(), first);
    EXPECT_EQ(CallProbe("Shutdown"), std::string("False,") + kNoLibrary + "," + kNoLibrary);
    EXPECT_EQ(GetINetwork(), nullptr);
    // The global configuration reaches the new library.
    EXPECT_EQ(CallProbe("InitWith", Boxed(2)), "True");
    ASSERT_NE(VNETManager::Instance(), nullptr);
    // The argument 2 had no effect while a library existed; now that a new one is made, it selects
    // the poll reactor instead of the default select reactor.
    EXPECT_EQ(VNETManager::Instance()->GetReactor().Model(), VNET::kPollReactor);
}

TEST_F(TransportBindings, HostsExchangeMessages)
{
    CallProbe("InitWith");
    LogCapture log;
    // The results are two host ids, a refused host and three refused topologies. That leaves hosts
    // 0 and 1, which later probes are given as Ints({0, 1}).
    const std::vector<std::string> added = Split(CallProbe("AddHosts"));
    ASSERT_EQ(added.size(), 6u);
    EXPECT_EQ(added[0], "0");
    EXPECT_EQ(added[1], "1");
    EXPECT_EQ(added[2], "-1");  // simulated delays are refused
    EXPECT_EQ(added[3], "NullReferenceException:topology is not defined");
    EXPECT_EQ(added[4], "NullReferenceException:topology is not defined");
    EXPECT_EQ(added[5], "NullReferenceException:topology is not defined");  // disposed
    VNET::NetLibraryManager& library = *VNETManager::Instance();
    // The port is taken from the native host, so the script connects to whatever port host 0
    // really has.
    const int port = library.GetUserHost(0)->Port();
    const std::vector<std::string> parts = Split(CallProbe("Exchange", Ints({0, 1}), Boxed(port)), ',');
    ASSERT_GE(parts.size(), 20u);
    EXPECT_EQ(parts[0], "1");
    EXPECT_EQ(parts[1], "Ok");
    EXPECT_EQ(parts[2], "True");
    // Both messages, each intact: on channel 0 of 4 bytes and on the fragmented channel 1 of 3000.
    EXPECT_EQ(parts[3], "True");
    EXPECT_EQ(parts[4], "0");
    EXPECT_EQ(parts[5], "4");
    EXPECT_EQ(parts[6], "True;True");
    EXPECT_EQ(parts[7], "1");
    EXPECT_EQ(parts[8], "3000");
    EXPECT_EQ(parts[9], "True");
    EXPECT_EQ(std::vector<std::string>(parts.begin() + 10, parts.begin() + 14), (std::vector<std::string>{"127.0.0.1", "Ok", "True", "0"}));
    EXPECT_EQ(std::vector<std::string>(parts.begin() + 14, parts.begin() + 16), (std::vector<std::string>{"True", "WrongHost"}));
    EXPECT_EQ(std::vector<std::string>(parts.begin() + 16, parts.begin() + 21),
              (std::vector<std::string>{"True", "True", "True", "Ok", "True"}));
    EXPECT_EQ(std::vector<std::string>(parts.begin() + 21, parts.end()),
              (std::vector<std::string>{"False", "MessageToLong", "False", "BadMessage"}));
}

TEST_F(TransportBindings, ScriptArraysAreChecked)
{
    CallProbe("InitWith");
    CallProbe("AddHosts");
    // Each script array holds 4 bytes. A length of 5, 8, 9 or 16 is beyond it, -1 is below zero,
    // and a null array has a message of its own. The whole list is compared, so the number and
    // order of the checks count as well.
    const std::vector<std::string> parts = Split(CallProbe("ArrayChecks", Ints({0, 1})));
    const std::vector<std::string> expected = {
        "ArgumentException:Send array is null",
        "ArgumentException:Send length 5 is outside the array of 4 bytes",
        "ArgumentException:Send length -1 is outside the array of 4 bytes",
        "ArgumentException:Receive length 16 is outside the array of 4 bytes",
        "ArgumentException:Receive array is null",
        "ArgumentException:Multicast length 8 is outside the array of 4 bytes",
        "ArgumentException:Broadcast message length 5 is outside the array of 4 bytes",
        "ArgumentException:Broadcast length 9 is outside the array of 4 bytes",
    };
    EXPECT_EQ(parts, expected);
}

// A socket address record is read for the length the script gives: never
// more than a record holds, and only of a known family.
TEST_F(TransportBindings, SocketAddressRecordsOfAnyLength)
{
    CallProbe("InitWith");
    CallProbe("AddHosts");
    // 4096 bytes really exist behind the pointer, so the longest length tried here is refused by
    // the check and not because the memory ends.
    std::vector<uint8_t> record(4096, 0);
    sockaddr_in v4 = {};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(9);
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A valid IPv4 address sits at the front in every round, so only the length can be the reason
    // for a refusal.
    std::memcpy(record.data(), &v4, sizeof(v4));
    LogCapture log;
    // 129 is one more than the 128 bytes of sockaddr_storage on Linux; 0 and 1 are too short even
    // for the two-byte address family.
    for (int length : {129, 4096, 0, 1})
    {
        uint8_t error = 0;
        // The native entry is called directly with a plain buffer, without a script in between. A
        // connection id of 0 means that no connection was made.
        EXPECT_EQ(NetworkTransport_CUSTOM_Internal_ConnectEndPoint(0, record.data(), length, 0, &error), 0) << length;
        EXPECT_EQ(error, VNET::kErrInvalidOperation);
    }
    uint8_t error = 0;
    // The same bytes with their true length of 16 are accepted. Only the start of a connection is
    // checked; nothing waits for a peer to answer.
    EXPECT_NE(NetworkTransport_CUSTOM_Internal_ConnectEndPoint(0, record.data(), int(sizeof(v4)), 0, &error), 0);
    EXPECT_EQ(error, VNET::kErrNone);
}

TEST_F(TransportBindings, RefusedAndSmallerCalls)
{
    CallProbe("InitWith");
    CallProbe("AddHosts");
    // Capturing starts after AddHosts, which itself tries a host with simulated delays; the
    // message searched for at the end must come from the probe below.
    LogCapture log;
    const std::vector<std::string> parts = Split(CallProbe("RefusedAndMisc", Ints({0, 1})));
    const std::vector<std::string> expected = {"0",     "77",   "Nothing", "WrongHost", "True", "WrongOperation", "Ok",   "False",
                                               "False", "WrongOperation", "True", "True", "Ok", "False", "WrongOperation", "True",
                                               "WrongHost", "empty"};
    EXPECT_EQ(parts, expected);
    EXPECT_EQ(VNETManager::Instance()->GetCurrentPacketCountOutgoing(254), 7);
    EXPECT_TRUE(log.Contains("network simulation allowed only for editor or developer build or in debug mode only"));
}

TEST_F(TransportBindings, ManagedCodesAreTheNativeOnes)
{
    // The names are the managed ones and the numbers the native ones, so a value changed on one
    // side alone breaks the comparison. Some names differ between the sides: WrongHost stands for
    // kErrUnknownHost and CRCMismatch for kErrConfigMismatch. The order and the semicolon after
    // each pair must match what the probe prints.
    const std::string expected =
        "Ok=" + std::to_string(VNET::kErrNone) + ";WrongHost=" + std::to_string(VNET::kErrUnknownHost) +
        ";WrongConnection=" + std::to_string(VNET::kErrUnknownConnection) + ";WrongChannel=" + std::to_string(VNET::kErrUnknownChannel) +
        ";NoResources=" + std::to_string(VNET::kErrOutOfResources) + ";BadMessage=" + std::to_string(VNET::kErrMalformedMessage) +
        ";Timeout=" + std::to_string(VNET::kErrTimedOut) + ";MessageToLong=" + std::to_string(VNET::kErrMessageTooLong) +
        ";WrongOperation=" + std::to_string(VNET::kErrInvalidOperation) + ";VersionMismatch=" + std::to_string(VNET::kErrVersionMismatch) +
        ";CRCMismatch=" + std::to_string(VNET::kErrConfigMismatch) + ";DataEvent=" + std::to_string(VNET::kEventData) +
        ";ConnectEvent=" + std::to_string(VNET::kEventConnect) + ";DisconnectEvent=" + std::to_string(VNET::kEventDisconnect) +
        ";Nothing=" + std::to_string(VNET::kEventNothing) + ";BroadcastEvent=" + std::to_string(VNET::kEventBroadcast) +
        ";Unreliable=" + std::to_string(VNET::Unreliable) + ";UnreliableFragmented=" + std::to_string(VNET::UnreliableFragmented) +
        ";UnreliableSequenced=" + std::to_string(VNET::UnreliableSequenced) + ";Reliable=" + std::to_string(VNET::Reliable) +
        ";ReliableFragmented=" + std::to_string(VNET::ReliableFragmented) + ";ReliableSequenced=" + std::to_string(VNET::ReliableSequenced) +
        ";StateUpdate=" + std::to_string(VNET::StateUpdate) + ";ReliableStateUpdate=" + std::to_string(VNET::ReliableStateUpdate) +
        ";AllCostDelivery=" + std::to_string(VNET::AllCost) + ";";
    EXPECT_EQ(CallProbe("ErrorAndEventValues"), expected);
}

TEST_F(TransportBindings, WebSocketHostThroughScripts)
{
    CallProbe("InitWith");
    LogCapture log;
    // 65534 is the id of the WebSocket host and returns in both events below.
    EXPECT_EQ(CallProbe("AddWebSocketHost"), "65534,-1,0,WrongHost");
    ASSERT_NE(VNETManager::Instance()->GetWsHost(), nullptr);
    TransportTest::WebSocketTestClient client;
    ASSERT_TRUE(client.Connect(VNETManager::Instance()->GetWsHost()->Port(), nullptr));
    // Opcode 0x2 marks a binary WebSocket frame. The frame is sent before the script polls, so one
    // probe call can collect the connection and the data in that order.
    ASSERT_TRUE(client.SendFrame(0x2, {3, 'h', 'i'}));
    EXPECT_EQ(CallProbe("WebSocketEcho"), "ConnectEvent,65534,1;DataEvent,65534,1;Ok");
    TransportTest::WebSocketTestClient::Frame frame;
    // The echo must come back as one frame with the same three bytes, the leading 3 included.
    ASSERT_TRUE(client.ReadFrame(frame, nullptr));
    EXPECT_EQ(frame.payload, (std::vector<uint8_t>{3, 'h', 'i'}));
}
}  // namespace

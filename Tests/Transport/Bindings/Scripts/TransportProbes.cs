using System;
using System.Reflection;
using System.Threading;
using VezodEngine;
using VezodEngine.Networking;

namespace BindingProbes
{
    // The transport's script calls as a game makes them. Each probe returns a
    // text the test compares; refusals come back as "Exception:message".
    public static class Calls
    {
        static string Describe(Exception e)
        {
            return e.GetType().Name + ":" + e.Message;
        }

        static string Attempt(Func<string> query)
        {
            try
            {
                return query();
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        static string Join(params object[] parts)
        {
            string[] texts = new string[parts.Length];
            for (int i = 0; i < parts.Length; ++i)
                texts[i] = parts[i] == null ? "null" : parts[i].ToString();
            return string.Join(",", texts);
        }

        // The native object's address, for the test to look at.
        static string Pointer(object wrapper)
        {
            FieldInfo field = wrapper.GetType().GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            return ((IntPtr)field.GetValue(wrapper)).ToInt64().ToString();
        }

        public static string SceneIds(object unused, object unused2)
        {
            int first = NetworkTransport.GetNextSceneId();
            int second = NetworkTransport.GetNextSceneId();
            NetworkTransport.AddSceneId(10);
            int afterTen = NetworkTransport.GetNextSceneId();
            NetworkTransport.AddSceneId(3);
            int belowCounter = NetworkTransport.GetNextSceneId();
            NetworkTransport.AddSceneId(13);
            int atCounter = NetworkTransport.GetNextSceneId();
            return Join(first, second, afterTen, belowCounter, atCounter);
        }

        public static string ConnectionConfigCalls(object unused, object unused2)
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            string channels = Join(config.AddChannel(QosType.Reliable), config.AddChannel(QosType.UnreliableSequenced),
                config.AddChannel(QosType.AllCostDelivery), config.ChannelSize, config.GetChannel(0), config.GetChannel(1), config.GetChannel(2));
            string outOfRange = Join(Attempt(() => config.GetChannel(3).ToString()), Attempt(() => config.GetChannel(-1).ToString()));
            config.InitPacketSize(1400);
            string tooSmall = Attempt(() => { config.InitPacketSize(17); return "set"; });
            config.InitFragmentSize(300);
            config.InitResendTimeout(1300);
            config.InitDisconnectTimeout(2100);
            config.InitConnectTimeout(2200);
            config.InitMinUpdateTimeout(11);
            config.InitPingTimeout(510);
            config.InitReducedPingTimeout(101);
            config.InitAllCostTimeout(21);
            config.InitNetworkDropThreshold(6);
            config.InitOverflowDropThreshold(7);
            config.InitMaxConnectionAttempt(8);
            config.InitAckDelay(34);
            config.InitMaxCombinedReliableMessageSize(99);
            config.InitMaxCombinedReliableMessageCount(9);
            config.InitMaxSentMessageQueueSize(512);
            config.InitIsAcksLong(true);
            string pointer = Pointer(config);
            s_Kept = config;
            return Join(channels, outOfRange, tooSmall, pointer);
        }

        static object s_Kept;
        static object s_KeptToo;

        // The wrappers a probe kept for the test to look at.
        public static string DisposeKept(object unused, object unused2)
        {
            ((IDisposable)s_Kept).Dispose();
            if (s_KeptToo != null)
                ((IDisposable)s_KeptToo).Dispose();
            s_Kept = s_KeptToo = null;
            return "disposed";
        }

        public static string DisposedWrappers(object unused, object unused2)
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            config.Dispose();
            config.Dispose();
            ConnectionConfigInternal inner = new ConnectionConfigInternal();
            HostTopologyInternal topology = new HostTopologyInternal(inner, 2);
            topology.Dispose();
            inner.Dispose();
            GlobalConfigInternal global = new GlobalConfigInternal();
            global.Dispose();
            ConnectionSimulatorConfig simulator = new ConnectionSimulatorConfig(1, 2, 3, 4, 5.0f);
            simulator.Dispose();
            simulator.Dispose();
            return Join(
                Attempt(() => { config.InitPingTimeout(5); return "set"; }),
                Attempt(() => config.AddChannel(QosType.Reliable).ToString()),
                Attempt(() => config.ChannelSize.ToString()),
                Attempt(() => config.GetChannel(0).ToString()),
                Attempt(() => { topology.InitReceivedPoolSize(3); return "set"; }),
                Attempt(() => topology.AddSpecialConnectionConfigWrapper(config).ToString()),
                Attempt(() => { global.InitMaxPacketSize(3); return "set"; }),
                Pointer(config), Pointer(simulator));
        }

        public static string TopologyCalls(object unused, object unused2)
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            config.AddChannel(QosType.Reliable);
            ConnectionConfigInternal disposed = new ConnectionConfigInternal();
            disposed.Dispose();
            string refused = Join(
                Attempt(() => { new HostTopologyInternal(null, 3); return "made"; }),
                Attempt(() => { new HostTopologyInternal(disposed, 3); return "made"; }));
            HostTopologyInternal topology = new HostTopologyInternal(config, 3);
            config.Dispose();  // the topology kept its own copy
            ConnectionConfigInternal first = new ConnectionConfigInternal(), second = new ConnectionConfigInternal();
            string specials = Join(topology.AddSpecialConnectionConfigWrapper(first),
                topology.AddSpecialConnectionConfigWrapper(second),
                Attempt(() => topology.AddSpecialConnectionConfigWrapper(null).ToString()),
                Attempt(() => topology.AddSpecialConnectionConfigWrapper(disposed).ToString()));
            first.Dispose();
            second.Dispose();
            topology.InitReceivedPoolSize(100);
            topology.InitSentMessagePoolSize(200);
            topology.InitMessagePoolSizeGrowthFactor(0.5f);
            s_Kept = topology;
            return Join(refused, specials, Pointer(topology));
        }

        public static string GlobalAndSimulatorCalls(object unused, object unused2)
        {
            GlobalConfigInternal global = new GlobalConfigInternal();
            global.InitThreadAwakeTimeout(7);
            global.InitReactorModel(1);
            global.InitReactorMaximumReceivedMessages(300);
            global.InitReactorMaximumSentMessages(400);
            global.InitMaxPacketSize(1800);
            ConnectionSimulatorConfig simulator = new ConnectionSimulatorConfig(10, 20, 30, 40, 2.5f);
            s_Kept = simulator;
            s_KeptToo = global;
            return Join(Pointer(global), Pointer(simulator));
        }

        public static string BeforeInit(object unused, object unused2)
        {
            byte error;
            return Join(NetworkTransport.IsStarted,
                Attempt(() => NetworkTransport.Connect(0, "127.0.0.1", 1000, 0, out error).ToString()),
                Attempt(() => NetworkTransport.GetNetworkTimestamp().ToString()),
                NetworkTransport.GetAssetId(null) == "");
        }

        public static string InitWith(object model, object unused)
        {
            if (model == null)
            {
                NetworkTransport.InitWithParameters(null);
                return NetworkTransport.IsStarted.ToString();
            }
            GlobalConfigInternal global = new GlobalConfigInternal();
            global.InitReactorModel((byte)(int)model);
            NetworkTransport.Init(global);
            global.Dispose();  // the library copied it
            return NetworkTransport.IsStarted.ToString();
        }

        public static string Shutdown(object unused, object unused2)
        {
            NetworkTransport.Shutdown();
            byte error;
            return Join(NetworkTransport.IsStarted, Attempt(() => NetworkTransport.RemoveHost(0).ToString()),
                Attempt(() => NetworkTransport.ReceiveRelayEventFromHost(0, out error).ToString()));
        }

        static HostTopologyInternal Topology(int connections)
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            config.AddChannel(QosType.Reliable);
            config.AddChannel(QosType.ReliableFragmented);
            HostTopologyInternal topology = new HostTopologyInternal(config, connections);
            config.Dispose();
            return topology;
        }

        public static string AddHosts(object unused, object unused2)
        {
            HostTopologyInternal topology = Topology(4);
            int server = NetworkTransport.AddHost(topology, 0, "127.0.0.1");
            int client = NetworkTransport.AddHostWrapper(topology, "127.0.0.1", 0, 0, 0);
            int simulated = NetworkTransport.AddHostWrapper(topology, "127.0.0.1", 0, 5, 10);
            topology.Dispose();
            return Join(server, client, simulated,
                Attempt(() => NetworkTransport.AddHost(null, 0).ToString()),
                Attempt(() => NetworkTransport.AddWebsocketHost(null, 0).ToString()),
                Attempt(() => NetworkTransport.AddHost(topology, 0).ToString()));
        }

        // Connects client to server's port, exchanges a message each way and a
        // fragmented one, and reads what the connection reports.
        public static string Exchange(object ids, object port)
        {
            int[] hosts = (int[])ids;
            int server = hosts[0], client = hosts[1];
            byte error;
            int connection = NetworkTransport.Connect(client, "127.0.0.1", (int)port, 0, out error);
            string connect = Join(connection, (NetworkError)error);
            byte[] buffer = new byte[70000];
            int serverSide = 0;
            bool clientUp = false;
            DateTime deadline = DateTime.UtcNow.AddSeconds(20);
            while ((serverSide == 0 || !clientUp) && DateTime.UtcNow < deadline)
            {
                int host, conn, channel, received;
                NetworkEventType type = (NetworkEventType)NetworkTransport.Receive(out host, out conn, out channel, buffer, buffer.Length, out received, out error);
                if (type == NetworkEventType.ConnectEvent && host == server)
                    serverSide = conn;
                else if (type == NetworkEventType.ConnectEvent && host == client)
                    clientUp = true;
                else if (type == NetworkEventType.Nothing)
                    Thread.Sleep(1);
            }
            byte[] hello = new byte[] {1, 2, 3, 4};
            byte[] large = new byte[3000];
            for (int i = 0; i < large.Length; ++i)
                large[i] = (byte)(i * 7);
            bool sent = NetworkTransport.Send(client, connection, 0, hello, hello.Length, out error)
                && NetworkTransport.Send(client, connection, 1, large, large.Length, out error);
            System.Collections.Generic.List<string> got = new System.Collections.Generic.List<string>();
            int messages = 0;
            while (messages < 2 && DateTime.UtcNow < deadline)
            {
                int conn, channel, received;
                NetworkEventType type = (NetworkEventType)NetworkTransport.ReceiveFromHost(server, out conn, out channel, buffer, buffer.Length, out received, out error);
                if (type == NetworkEventType.DataEvent)
                {
                    ++messages;
                    bool same = true;
                    byte[] expected = channel == 0 ? hello : large;
                    for (int i = 0; i < expected.Length && same; ++i)
                        same = buffer[i] == expected[i];
                    got.Add(Join(conn == serverSide, channel, received, same));
                }
                else if (type == NetworkEventType.Nothing)
                    Thread.Sleep(1);
            }
            int infoPort;
            ulong network;
            ushort node;
            string address = NetworkTransport.GetConnectionInfo(server, serverSide, out infoPort, out network, out node, out error);
            string info = Join(address, (NetworkError)error, network == ulong.MaxValue, node);
            string unknown = Join(NetworkTransport.GetConnectionInfo(9, 1, out infoPort, out network, out node, out error) == "", (NetworkError)error);
            int rtt = NetworkTransport.GetCurrentRtt(client, connection, out error);
            string counts = Join(NetworkTransport.GetCurrentOutgoingMessageAmount() >= 2, NetworkTransport.GetCurrentIncomingMessageAmount() >= 2,
                rtt >= 0, (NetworkError)error, NetworkTransport.GetNetIOTimeuS() >= 0);
            string tooLong = Join(NetworkTransport.Send(client, connection, 0, new byte[65528], 65528, out error), (NetworkError)error);
            string zero = Join(NetworkTransport.Send(client, connection, 0, hello, 0, out error), (NetworkError)error);
            NetworkTransport.Disconnect(client, connection, out error);
            got.Sort();
            return Join(connect, sent, string.Join(";", got.ToArray()), info, unknown, counts, tooLong, zero);
        }

        public static string ArrayChecks(object ids, object unused)
        {
            int[] hosts = (int[])ids;
            byte error;
            int host, conn, channel, received;
            byte[] small = new byte[4];
            return Join(
                Attempt(() => NetworkTransport.Send(hosts[0], 1, 0, null, 4, out error).ToString()),
                Attempt(() => NetworkTransport.Send(hosts[0], 1, 0, small, 5, out error).ToString()),
                Attempt(() => NetworkTransport.Send(hosts[0], 1, 0, small, -1, out error).ToString()),
                Attempt(() => NetworkTransport.Receive(out host, out conn, out channel, small, 16, out received, out error).ToString()),
                Attempt(() => NetworkTransport.ReceiveFromHost(hosts[0], out conn, out channel, null, 16, out received, out error).ToString()),
                Attempt(() => NetworkTransport.StartSendMulticast(hosts[0], 0, small, 8, out error).ToString()),
                Attempt(() => { NetworkTransport.GetBroadcastConnectionMessage(hosts[0], small, 5, out received, out error); return "read"; }),
                Attempt(() => NetworkTransport.StartBroadcastDiscovery(hosts[0], 4000, 1, 1, 1, small, 9, 100, out error).ToString()));
        }

        public static string RefusedAndMisc(object ids, object unused)
        {
            int[] hosts = (int[])ids;
            byte error = 77;
            ConnectionSimulatorConfig simulator = new ConnectionSimulatorConfig(0, 0, 0, 0, 0.0f);
            int simulated = NetworkTransport.ConnectWithSimulator(hosts[0], "127.0.0.1", 1000, 0, out error, simulator);
            simulator.Dispose();
            string simulation = Join(simulated, error);
            int relayEvent = NetworkTransport.ReceiveRelayEventFromHost(99, out error);
            string relay = Join((NetworkEventType)relayEvent, (NetworkError)error);
            int port;
            string broadcast = Join(NetworkTransport.GetBroadcastConnectionInfo(hosts[0], out port, out error) == "", (NetworkError)error);
            NetworkTransport.SetBroadcastCredentials(hosts[0], 1, 2, 3, out error);
            string credentials = ((NetworkError)error).ToString();
            NetworkTransport.SetPacketStat(1, 254, 7, 100);
            NetworkTransport.SetPacketStat(1, 255, 9, 100);
            string discovery = Join(NetworkTransport.IsBroadcastDiscoveryRunning(),
                NetworkTransport.StartBroadcastDiscovery(hosts[0], 0, 1, 1, 1, null, 0, 100, out error), (NetworkError)error);
            NetworkTransport.StopBroadcastDiscovery();
            bool multicast = NetworkTransport.StartSendMulticast(hosts[0], 0, new byte[] {1}, 1, out error);
            string multicastFinish = Join(multicast, NetworkTransport.FinishSendMulticast(hosts[0], out error), (NetworkError)error,
                NetworkTransport.FinishSendMulticast(hosts[0], out error), (NetworkError)error);
            bool removing = NetworkTransport.RemoveHost(hosts[1]);
            NetworkTransport.Connect(hosts[1], "127.0.0.1", 1000, 0, out error);
            string removed = Join(removing, (NetworkError)error);
            string asset = NetworkTransport.GetAssetId(new GameObject("transport probe")) == "" ? "empty" : "named";
            return Join(simulation, relay, broadcast, credentials, discovery, multicastFinish, removed, asset);
        }

        public static string ErrorAndEventValues(object unused, object unused2)
        {
            string text = "";
            foreach (NetworkError value in Enum.GetValues(typeof(NetworkError)))
                text += value + "=" + (int)value + ";";
            foreach (NetworkEventType value in Enum.GetValues(typeof(NetworkEventType)))
                text += value + "=" + (int)value + ";";
            foreach (QosType value in Enum.GetValues(typeof(QosType)))
                text += value + "=" + (int)value + ";";
            return text;
        }

        // The WebSocket host: its id, then (with a client connected by the
        // test) the connect event and an echo of the client's message.
        public static string AddWebSocketHost(object unused, object unused2)
        {
            HostTopologyInternal topology = Topology(4);
            int id = NetworkTransport.AddWebsocketHost(topology, 0, "127.0.0.1");
            int again = NetworkTransport.AddWebsocketHost(topology, 0, "127.0.0.1");
            byte error;
            int refused = NetworkTransport.Connect(id, "127.0.0.1", 1000, 0, out error);
            topology.Dispose();
            return Join(id, again, refused, (NetworkError)error);
        }

        public static string WebSocketEcho(object unused, object unused2)
        {
            byte[] buffer = new byte[256];
            byte error;
            string seen = "";
            DateTime deadline = DateTime.UtcNow.AddSeconds(20);
            while (DateTime.UtcNow < deadline)
            {
                int host, conn, channel, received;
                NetworkEventType type = (NetworkEventType)NetworkTransport.Receive(out host, out conn, out channel, buffer, buffer.Length, out received, out error);
                if (type == NetworkEventType.Nothing)
                {
                    Thread.Sleep(1);
                    continue;
                }
                seen += Join(type, host, conn) + ";";
                if (type == NetworkEventType.DataEvent)
                {
                    byte[] reply = new byte[received];
                    Array.Copy(buffer, reply, received);
                    NetworkTransport.Send(host, conn, channel, reply, received, out error);
                    return seen + ((NetworkError)error);
                }
            }
            return seen + "timed out";
        }
    }
}

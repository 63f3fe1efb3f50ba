using System;
using VezodEngine;

namespace NetworkProbes
{
    // The scripting API's cases as a script meets them, each answering a line
    // of text the test holds against what the calls must give.
    public static class BindingCases
    {
        public static string ProxyPort()
        {
            Network.proxyPort = 70000;
            string low = Network.proxyPort.ToString();
            Network.proxyPort = 10746;
            return low + " " + Network.proxyPort;
        }

        // The facilitator's text carries its port; the tester's and the
        // proxy's do not.
        public static string AddressTexts()
        {
            Network.natFacilitatorIP = "10.1.2.3";
            Network.natFacilitatorPort = 50006;
            Network.connectionTesterIP = "10.1.2.4";
            Network.connectionTesterPort = 10738;
            Network.proxyIP = "10.1.2.5";
            Network.proxyPort = 10747;
            string texts = Network.natFacilitatorIP + " " + Network.natFacilitatorPort + ", " + Network.connectionTesterIP + " " + Network.connectionTesterPort +
                           ", " + Network.proxyIP + " " + Network.proxyPort;
            // A text that names no address leaves the address as it was; a port
            // alone keeps the address.
            Network.proxyIP = "not an address";
            Network.connectionTesterPort = 10739;
            return texts + "; " + Network.proxyIP + ", " + Network.connectionTesterIP + " " + Network.connectionTesterPort;
        }

        public static string ProxyPassword()
        {
            Network.proxyPassword = "relay-secret";
            Network.useProxy = true;
            string read = Network.proxyPassword + " " + Network.useProxy;
            Network.useProxy = false;
            Network.proxyPassword = "";
            return read;
        }

        public static string UnassignedViewID()
        {
            NetworkViewID none = NetworkViewID.unassigned;
            return none + " " + (none == NetworkViewID.unassigned) + " " + none.Equals(new NetworkViewID());
        }

        public static string DestroyedPing()
        {
            Ping ping = new Ping("127.0.0.1");
            string address = ping.ip;
            ping.DestroyPing();
            ping.DestroyPing();
            return address + " " + ping.isDone + " " + ping.time + " '" + ping.ip + "'";
        }

        public static string DestroyedPrefab()
        {
            GameObject prefab = new GameObject("prefab");
            VezodEngine.Object.DestroyImmediate(prefab);
            string result = "";
            foreach (VezodEngine.Object original in new VezodEngine.Object[] { prefab, null })
            {
                try
                {
                    Network.Instantiate(original, Vector3.zero, Quaternion.identity, 0);
                    result += "made ";
                }
                catch (NullReferenceException e)
                {
                    result += e.GetType().Name + " ";
                }
            }
            return result.Trim();
        }

        public static string MasterServerSettings()
        {
            MasterServer.port = 65536;
            string wrapped = MasterServer.port.ToString();
            MasterServer.ipAddress = "127.0.0.1:23470";
            string moved = MasterServer.ipAddress + " " + MasterServer.port;
            MasterServer.updateRate = 3;
            MasterServer.dedicatedServer = true;
            string settings = MasterServer.updateRate + " " + MasterServer.dedicatedServer;
            MasterServer.updateRate = 10;
            MasterServer.dedicatedServer = false;
            return wrapped + ", " + moved + ", " + settings;
        }

        // Each poll builds new objects.
        public static string EmptyHostList()
        {
            MasterServer.ClearHostList();
            HostData[] first = MasterServer.PollHostList();
            HostData[] second = MasterServer.PollHostList();
            return first.Length + " " + (first != second);
        }

        public static string HostList()
        {
            HostData[] first = MasterServer.PollHostList();
            HostData[] second = MasterServer.PollHostList();
            string text = first.Length + " hosts, new objects " + !object.ReferenceEquals(first[0], second[0]);
            foreach (HostData host in first)
                text += "; " + host.gameType + " " + host.gameName + " " + host.connectedPlayers + "/" + host.playerLimit + " at " + string.Join(",", host.ip) + ":" +
                        host.port + " nat " + host.useNat + " password " + host.passwordProtected + " '" + host.comment + "' " + host.guid;
            return text;
        }

        public static string StreamWithoutPacker()
        {
            BitStream stream = new BitStream();
            string result = "";
            try
            {
                bool reading = stream.isReading;
                result += reading;
            }
            catch (NullReferenceException e)
            {
                result += e.Message;
            }
            try
            {
                string text = "x";
                stream.Serialize(ref text);
            }
            catch (NullReferenceException e)
            {
                result += " " + e.Message;
            }
            return result;
        }

        public static string Settings()
        {
            Network.minimumAllocatableViewIDs = 200;
            Network.sendRate = 30;
            Network.logLevel = NetworkLogLevel.Informational;
            string text = Network.minimumAllocatableViewIDs + " " + Network.sendRate + " " + Network.logLevel + " " + Network.isMessageQueueRunning;
            Network.logLevel = NetworkLogLevel.Off;
            Network.minimumAllocatableViewIDs = 100;
            Network.sendRate = 200;
            return text;
        }

        public static string Disconnected()
        {
            return Network.peerType + " " + Network.isServer + " " + Network.isClient + " " + Network.connections.Length + " " + Network.player;
        }

        public static string Session()
        {
            string text = Network.peerType + " player " + Network.player + " connections " + Network.connections.Length;
            foreach (NetworkPlayer player in Network.connections)
                text += " [" + player + " " + player.ipAddress + " " + (player.port > 0) + " " + (player.guid.Length > 0) + " ping " + (Network.GetLastPing(player) >= -1) + "]";
            text += " self " + (Network.player.port > 0) + " time " + (Network.time > 0);
            return text;
        }

        public static string Connect(string ip, int port)
        {
            return Network.Connect(ip, port).ToString();
        }

        public static string ConnectToHost()
        {
            HostData[] hosts = MasterServer.PollHostList();
            return hosts.Length > 0 ? Network.Connect(hosts[0]).ToString() : "no host";
        }

        public static string BadConnects(int takenPort)
        {
            return Network.Connect(new string[0], 1) + " " + Network.Connect("not an address", 1) + " " + Network.InitializeServer(2, takenPort, false);
        }
    }

    // A host that scripts register and a host list they ask for.
    public static class ScriptedHost
    {
        public static string Register(string masterServer)
        {
            MasterServer.ipAddress = masterServer;
            MasterServer.RegisterHost("DemoRace", "Cube arena", "first come");
            return MasterServer.ipAddress + ":" + MasterServer.port;
        }

        public static string Request(string masterServer)
        {
            MasterServer.ipAddress = masterServer;
            MasterServer.RequestHostList("DemoRace");
            return MasterServer.ipAddress + ":" + MasterServer.port;
        }
    }

    // Writes and reads the bit stream's bool and char calls in a view's state.
    public class EdgeState : MonoBehaviour
    {
        public string seen = "";

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            if (stream.isWriting)
            {
                int five = 5;
                stream.Serializeb(ref five);
                char letter = '\u0141';
                stream.Serialize(ref letter);
                char second = '\u0141';
                stream.Serialize(ref second);
                seen = "wrote, five now " + five + ", letter now " + ((int)letter).ToString("X4");
                return;
            }
            int flag = 0;
            stream.Serializeb(ref flag);
            char into = '\u0100';
            stream.Serialize(ref into);
            char plain = '\0';
            stream.Serialize(ref plain);
            seen = "read " + flag + ", into U+0100 gives " + ((int)into).ToString("X4") + ", into U+0000 gives " + ((int)plain).ToString("X4");
        }

        public static string Seen(EdgeState state)
        {
            return state.seen;
        }
    }
}

using System;
using System.Text;
using VezodEngine;
using VezodEngine.Networking;

namespace Demo
{
    // The message transport (VezodEngine.Networking): the demo opens a UDP
    // host and a WebSocket host on 127.0.0.1, sends every peer connected to
    // either a tick a second ("tick 1", "tick 2", ...) and logs the connect
    // events and each echo that comes back. The hosts listen on the ports
    // named in VEZOD_DEMO_TRANSPORT_UDP_PORT and VEZOD_DEMO_TRANSPORT_WS_PORT
    // (Tools/run-player.sh names both); without them on ports of the
    // system's choosing, so that no peer can find them and runs side by side
    // never fight over a port. A named port means a peer is coming: the demo
    // is done once each such peer has echoed kEchoes ticks, or has not within
    // kPatience seconds. A peer gets kEchoes ticks. A second player
    // (VEZOD_DEMO_NET_ROLE=client) opens no hosts of its own to serve: it
    // connects to the named UDP port, echoes kEchoes ticks and disconnects.
    // Done tells the game's checks it may end.
    public class TransportEcho : MonoBehaviour
    {
        const int kEchoes = 3;
        const float kPatience = 60.0f;
        const int kUdp = 0, kWebSocket = 1;
        static readonly string[] s_Kinds = {"UDP", "WebSocket"};
        const string kUdpPortVariable = "VEZOD_DEMO_TRANSPORT_UDP_PORT";
        const string kWsPortVariable = "VEZOD_DEMO_TRANSPORT_WS_PORT";

        public static bool Done;
        bool m_Client;
        bool m_Open;
        readonly int[] m_Hosts = {-1, -1};
        readonly bool[] m_Expected = new bool[2];
        readonly int[] m_Peers = new int[2];
        readonly int[] m_Ticks = new int[2];
        readonly int[] m_Echoes = new int[2];
        readonly byte[] m_Buffer = new byte[1024];
        float m_NextTick;
        // The second player's side.
        int m_ServerPort;
        int m_Connection;
        bool m_Connected;
        float m_NextConnect = -1.0f;
        int m_Answered;
        float m_DoneAt = -1.0f;

        static void Log(string text)
        {
            Console.WriteLine("Demo: " + text);
        }

        // The port a variable names, 0 when it names none; -1 when what it
        // names is no port.
        static int Port(string variable)
        {
            string text = Environment.GetEnvironmentVariable(variable);
            if (string.IsNullOrEmpty(text))
                return 0;
            int port;
            if (!int.TryParse(text, out port) || port <= 0 || port > 65535)
            {
                Log(variable + " names no port: \"" + text + "\"");
                return -1;
            }
            return port;
        }

        void Start()
        {
            m_Client = Environment.GetEnvironmentVariable("VEZOD_DEMO_NET_ROLE") == "client";
            if (m_Client)
            {
                m_ServerPort = Port(kUdpPortVariable);
                if (m_ServerPort <= 0)
                {
                    if (m_ServerPort == 0)
                        Log("a second player needs " + kUdpPortVariable + " to reach the transport's UDP host");
                    Done = true;
                    return;
                }
            }
            int udpPort = m_Client ? 0 : Port(kUdpPortVariable);
            int wsPort = m_Client ? 0 : Port(kWsPortVariable);
            if (udpPort < 0 || wsPort < 0)
            {
                Done = true;
                return;
            }
            NetworkTransport.Init();
            m_Open = true;
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            config.AddChannel(QosType.Reliable);
            HostTopologyInternal topology = new HostTopologyInternal(config, 4);
            m_Hosts[kUdp] = NetworkTransport.AddHost(topology, udpPort, "127.0.0.1");
            if (!m_Client)
                m_Hosts[kWebSocket] = NetworkTransport.AddWebsocketHost(topology, wsPort, "127.0.0.1");
            topology.Dispose();
            config.Dispose();
            if (m_Client)
            {
                if (m_Hosts[kUdp] < 0)
                {
                    Log("the second player's transport host did not open");
                    Done = true;
                    return;
                }
                m_NextConnect = 0.0f;
                return;
            }
            if (m_Hosts[kUdp] < 0 || m_Hosts[kWebSocket] < 0)
            {
                Log("the transport's hosts did not open: UDP host " + m_Hosts[kUdp] + " on port " + udpPort + ", WebSocket host " +
                    m_Hosts[kWebSocket] + " on port " + wsPort);
                Done = true;
                return;
            }
            m_Expected[kUdp] = udpPort != 0;
            m_Expected[kWebSocket] = wsPort != 0;
            Log("the transport's UDP host " + m_Hosts[kUdp] + " and WebSocket host " + m_Hosts[kWebSocket] + " are open on 127.0.0.1");
            for (int kind = kUdp; kind <= kWebSocket; ++kind)
            {
                if (m_Expected[kind])
                    Log("the transport's " + s_Kinds[kind] + " host listens on port " + (kind == kUdp ? udpPort : wsPort) + " for a peer");
                else
                    Log("no port is named for the transport's " + s_Kinds[kind] + " host (" + (kind == kUdp ? kUdpPortVariable : kWsPortVariable) +
                        "), so it listens where the system chose and no peer is expected");
            }
            if (!m_Expected[kUdp] && !m_Expected[kWebSocket])
                Done = true;
        }

        int Kind(int host)
        {
            return host == m_Hosts[kWebSocket] ? kWebSocket : kUdp;
        }

        void Update()
        {
            if (!m_Open)
                return;
            for (int events = 0; events < 64; ++events)
            {
                int host, connection, channel, received;
                byte error;
                NetworkEventType type = (NetworkEventType)NetworkTransport.Receive(out host, out connection, out channel, m_Buffer,
                    m_Buffer.Length, out received, out error);
                if (type == NetworkEventType.Nothing)
                    break;
                if (m_Client)
                    ClientEvent(type, host, connection, channel, received, (NetworkError)error);
                else
                    ServerEvent(type, host, connection, received, (NetworkError)error);
            }
            if (m_Client)
                UpdateClient();
            else
                UpdateServer();
        }

        void ServerEvent(NetworkEventType type, int host, int connection, int received, NetworkError error)
        {
            int kind = Kind(host);
            if (type == NetworkEventType.ConnectEvent)
            {
                Log("connect event on the transport's " + s_Kinds[kind] + " host: connection " + connection);
                if (m_Peers[kind] == 0)
                    m_Peers[kind] = connection;
            }
            else if (type == NetworkEventType.DisconnectEvent)
            {
                Log("disconnect event on the transport's " + s_Kinds[kind] + " host: connection " + connection + ", " + error);
                if (m_Peers[kind] == connection)
                    m_Peers[kind] = 0;
            }
            else if (type == NetworkEventType.DataEvent)
            {
                Log("the transport's " + s_Kinds[kind] + " peer echoed \"" + Encoding.ASCII.GetString(m_Buffer, 0, received) + "\" (" + received +
                    " bytes)");
                if (connection == m_Peers[kind] && ++m_Echoes[kind] == kEchoes && !Done && EveryPeerEchoed())
                {
                    Log("the transport's peers have each echoed " + kEchoes + " ticks");
                    Done = true;
                }
            }
        }

        bool EveryPeerEchoed()
        {
            for (int kind = kUdp; kind <= kWebSocket; ++kind)
                if (m_Expected[kind] && m_Echoes[kind] < kEchoes)
                    return false;
            return true;
        }

        void UpdateServer()
        {
            float now = Time.realtimeSinceStartup;
            if ((m_Peers[kUdp] != 0 || m_Peers[kWebSocket] != 0) && now >= m_NextTick)
            {
                m_NextTick = now + 1.0f;
                for (int kind = kUdp; kind <= kWebSocket; ++kind)
                {
                    // A peer echoes kEchoes ticks and no more.
                    if (m_Peers[kind] == 0 || m_Ticks[kind] >= kEchoes)
                        continue;
                    // Each peer counts its own ticks from 1.
                    byte[] tick = Encoding.ASCII.GetBytes("tick " + ++m_Ticks[kind]);
                    byte error;
                    NetworkTransport.Send(m_Hosts[kind], m_Peers[kind], 0, tick, tick.Length, out error);
                    Log("the transport sent \"tick " + m_Ticks[kind] + "\" to its " + s_Kinds[kind] + " peer: " + (NetworkError)error);
                }
            }
            if (!Done && Time.realtimeSinceStartup > kPatience)
            {
                for (int kind = kUdp; kind <= kWebSocket; ++kind)
                    if (m_Expected[kind] && m_Echoes[kind] < kEchoes)
                        Log("the transport's " + s_Kinds[kind] + " peer echoed " + m_Echoes[kind] + " of " + kEchoes + " ticks within " + kPatience + " s");
                Done = true;
            }
        }

        void ClientEvent(NetworkEventType type, int host, int connection, int channel, int received, NetworkError error)
        {
            if (type == NetworkEventType.ConnectEvent)
            {
                m_Connected = true;
                Log("connect event on the second player's transport host: connection " + connection + " to 127.0.0.1 port " + m_ServerPort);
            }
            else if (type == NetworkEventType.DisconnectEvent)
            {
                if (m_Connected)
                    Log("the transport's server ended the connection: " + error);
                m_Connected = false;
                // The server's host may not be open yet: ask again a second later.
                if (!Done && m_Answered < kEchoes)
                    m_NextConnect = Time.realtimeSinceStartup + 1.0f;
            }
            else if (type == NetworkEventType.DataEvent && m_Answered < kEchoes)
            {
                string text = Encoding.ASCII.GetString(m_Buffer, 0, received);
                byte[] echo = Encoding.ASCII.GetBytes("echo " + text);
                byte sent;
                NetworkTransport.Send(host, connection, channel, echo, echo.Length, out sent);
                Log("the second player echoed \"" + text + "\" over UDP: " + (NetworkError)sent);
                // The last echo gets a second on the way before the player
                // may quit (and close the connection under it).
                if (++m_Answered == kEchoes)
                {
                    Log("the second player has echoed " + kEchoes + " ticks over UDP");
                    m_DoneAt = Time.realtimeSinceStartup + 1.0f;
                }
            }
        }

        void UpdateClient()
        {
            if (m_DoneAt >= 0.0f && Time.realtimeSinceStartup >= m_DoneAt && !Done)
            {
                Done = true;
                if (m_Connected)
                {
                    byte error;
                    NetworkTransport.Disconnect(m_Hosts[kUdp], m_Connection, out error);
                    m_Connected = false;
                    Log("the second player disconnects from the transport's UDP host: " + (NetworkError)error);
                }
            }
            if (Done)
                return;
            if (!m_Connected && m_NextConnect >= 0.0f && Time.realtimeSinceStartup >= m_NextConnect)
            {
                m_NextConnect = -1.0f;
                byte error;
                m_Connection = NetworkTransport.Connect(m_Hosts[kUdp], "127.0.0.1", m_ServerPort, 0, out error);
                if ((NetworkError)error != NetworkError.Ok)
                {
                    Log("the second player cannot connect over UDP to 127.0.0.1 port " + m_ServerPort + ": " + (NetworkError)error);
                    Done = true;
                    return;
                }
            }
            if (m_Answered < kEchoes && Time.realtimeSinceStartup > kPatience)
            {
                Log("the second player echoed " + m_Answered + " of " + kEchoes + " transport ticks within " + kPatience + " s");
                Done = true;
            }
        }

        void OnDestroy()
        {
            if (!m_Open)
                return;
            m_Open = false;
            if (m_Client && m_Connected)
            {
                byte error;
                NetworkTransport.Disconnect(m_Hosts[kUdp], m_Connection, out error);
            }
            NetworkTransport.Shutdown();
        }
    }
}

using System;
using System.Text;
using VezodEngine;
using VezodEngine.Networking;

// The demo's camera script replaced by one that runs the transport. As the
// server (VEZOD_TRANSPORT_DEMO_ROLE "server") it opens a UDP host and a
// WebSocket host on the ports named in VEZOD_TRANSPORT_DEMO_UDP_PORT and
// VEZOD_TRANSPORT_DEMO_WS_PORT, sends every connected peer a tick a second and
// logs the echoes; it quits once both kinds of peer have echoed two ticks. As
// the client it connects to the server's UDP host, echoes each tick and quits
// after two. Every line starts with "Transport:".
namespace Demo
{
    public class Snapshot : MonoBehaviour
    {
        bool m_Server;
        int m_UdpHost = -1;
        int m_WsHost = -1;
        int m_Connection;
        readonly byte[] m_Buffer = new byte[1024];
        readonly int[] m_Peers = new int[2];        // the UDP and the WebSocket peer's connection
        readonly int[] m_Echoes = new int[2];
        readonly int[] m_Ticks = new int[2];
        float m_NextTick;
        int m_Answered;
        float m_QuitAt = -1.0f;
        int m_Frames;

        static void Log(string text)
        {
            Console.WriteLine("Transport: " + text);
        }

        static int Port(string name)
        {
            return int.Parse(Environment.GetEnvironmentVariable(name));
        }

        void Start()
        {
            m_Server = Environment.GetEnvironmentVariable("VEZOD_TRANSPORT_DEMO_ROLE") == "server";
            NetworkTransport.Init();
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            config.AddChannel(QosType.Reliable);
            HostTopologyInternal topology = new HostTopologyInternal(config, 4);
            byte error;
            if (m_Server)
            {
                m_UdpHost = NetworkTransport.AddHost(topology, Port("VEZOD_TRANSPORT_DEMO_UDP_PORT"), "127.0.0.1");
                m_WsHost = NetworkTransport.AddWebsocketHost(topology, Port("VEZOD_TRANSPORT_DEMO_WS_PORT"), "127.0.0.1");
                Log("server: udp host " + m_UdpHost + ", websocket host " + m_WsHost + ", listening");
            }
            else
            {
                m_UdpHost = NetworkTransport.AddHost(topology, 0, "127.0.0.1");
                m_Connection = NetworkTransport.Connect(m_UdpHost, "127.0.0.1", Port("VEZOD_TRANSPORT_DEMO_UDP_PORT"), 0, out error);
                Log("client: connecting as connection " + m_Connection + ", " + (NetworkError)error);
            }
            topology.Dispose();
            config.Dispose();
        }

        void Update()
        {
            if (++m_Frames > 100000)
            {
                Log("gave up");
                Quit();
                return;
            }
            for (;;)
            {
                int host, connection, channel, received;
                byte error;
                NetworkEventType type = (NetworkEventType)NetworkTransport.Receive(out host, out connection, out channel, m_Buffer,
                    m_Buffer.Length, out received, out error);
                if (type == NetworkEventType.Nothing)
                    break;
                string where = (host == m_WsHost ? "websocket" : "udp") + " host " + host + " connection " + connection;
                if (type == NetworkEventType.ConnectEvent)
                {
                    Log("connect event, " + where);
                    if (m_Server)
                        m_Peers[host == m_WsHost ? 1 : 0] = connection;
                }
                else if (type == NetworkEventType.DisconnectEvent)
                {
                    Log("disconnect event, " + where + ", " + (NetworkError)error);
                    if (!m_Server)
                        Quit();
                }
                else if (type == NetworkEventType.DataEvent)
                {
                    string text = Encoding.ASCII.GetString(m_Buffer, 0, received);
                    if (m_Server)
                    {
                        Log("echo \"" + text + "\" (" + received + " bytes) from " + where);
                        ++m_Echoes[host == m_WsHost ? 1 : 0];
                    }
                    else
                    {
                        byte[] echo = Encoding.ASCII.GetBytes("echo " + text);
                        NetworkTransport.Send(host, connection, channel, echo, echo.Length, out error);
                        Log("answered \"" + text + "\" with " + echo.Length + " bytes, " + (NetworkError)error);
                        if (++m_Answered == 2)
                            m_QuitAt = Time.realtimeSinceStartup + 1.0f;
                    }
                }
            }
            if (!m_Server)
            {
                if (m_QuitAt >= 0 && Time.realtimeSinceStartup > m_QuitAt)
                {
                    byte error;
                    NetworkTransport.Disconnect(m_UdpHost, m_Connection, out error);
                    Log("client: done");
                    Quit();
                }
                return;
            }
            if (Time.realtimeSinceStartup >= m_NextTick && (m_Peers[0] != 0 || m_Peers[1] != 0))
            {
                m_NextTick = Time.realtimeSinceStartup + 1.0f;
                for (int kind = 0; kind < 2; ++kind)
                {
                    if (m_Peers[kind] == 0)
                        continue;
                    // Each peer counts its own ticks from 1.
                    byte[] tick = Encoding.ASCII.GetBytes("tick " + ++m_Ticks[kind]);
                    byte error;
                    int host = kind == 0 ? m_UdpHost : m_WsHost;
                    NetworkTransport.Send(host, m_Peers[kind], 0, tick, tick.Length, out error);
                    Log("sent \"tick " + m_Ticks[kind] + "\" (" + tick.Length + " bytes) to " + (kind == 0 ? "udp" : "websocket") +
                        " connection " + m_Peers[kind] + ", " + (NetworkError)error);
                }
            }
            if (m_Echoes[0] >= 2 && m_Echoes[1] >= 2)
            {
                Log("server: done");
                Quit();
            }
        }

        void Quit()
        {
            NetworkTransport.Shutdown();
            Application.Quit();
        }
    }
}

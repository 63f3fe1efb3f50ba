using System;
using System.Globalization;
using VezodEngine;

namespace Demo
{
    // The networked cube (the legacy networking): the demo starts a server
    // whose network view carries the cube's transform, slides the cube up by
    // frame count, and paints it through a remote procedure call. With a
    // master server named in VEZOD_DEMO_MASTER_SERVER ("address:port") the
    // server registers itself there; a second player started with
    // VEZOD_DEMO_NET_ROLE=client polls the master server's host list, joins
    // the host it lists, mirrors the cube, and paints it on both players once
    // its copy has reached the server's. Without a master server the server
    // paints its own cube. Done tells the screenshot and the checks that the
    // cube shows its final place and colour (or that no partner came).
    public class NetCube : MonoBehaviour
    {
        public const string kGameType = "VezodDemo";
        const int kMoveFrames = 30;
        // Seconds a server waits for a player, and a player for a host.
        const float kPatience = 60.0f;
        static readonly Vector3 s_Start = new Vector3(1200.0f, -0.4f, 0.0f);
        static readonly Vector3 s_End = new Vector3(1200.0f, 0.3f, 0.0f);
        static readonly Color s_Paint = new Color(1.0f, 0.25f, 0.5f, 1.0f);

        public static bool Done;
        bool m_Client;
        string m_MasterServer;
        int m_Frames;
        float m_Since;
        float m_NextPoll = -1.0f;
        bool m_Joined, m_Mirrored, m_Painted;

        static void Log(string text)
        {
            Console.WriteLine("Demo: " + text);
        }

        static string F(float value)
        {
            return value.ToString("0.00", CultureInfo.InvariantCulture);
        }

        static string V(Vector3 value)
        {
            return "(" + F(value.x) + ", " + F(value.y) + ", " + F(value.z) + ")";
        }

        void Start()
        {
            m_Client = Environment.GetEnvironmentVariable("VEZOD_DEMO_NET_ROLE") == "client";
            m_MasterServer = Environment.GetEnvironmentVariable("VEZOD_DEMO_MASTER_SERVER");
            if (string.IsNullOrEmpty(m_MasterServer))
                m_MasterServer = null;
            transform.position = s_Start;
            if (m_Client)
            {
                if (m_MasterServer == null)
                {
                    Log("a second player needs VEZOD_DEMO_MASTER_SERVER to find the networked cube");
                    Done = true;
                    return;
                }
                MasterServer.ipAddress = m_MasterServer;
                m_NextPoll = 0.0f;
                return;
            }
            NetworkConnectionError started = Network.InitializeServer(4, 0, false);
            if (started != NetworkConnectionError.NoError)
            {
                Log("the networked cube's server did not start: " + started);
                Done = true;
                return;
            }
            Log("the networked cube's view is " + GetComponent<NetworkView>().viewID + ", observing its " + GetComponent<NetworkView>().observed.GetType().Name);
            if (m_MasterServer == null)
            {
                Log("no master server is named (VEZOD_DEMO_MASTER_SERVER), so the host is not registered; " + MasterServer.PollHostList().Length + " hosts listed");
                GetComponent<NetworkView>().RPC("Paint", RPCMode.AllBuffered, s_Paint.r, s_Paint.g, s_Paint.b);
                return;
            }
            MasterServer.ipAddress = m_MasterServer;
            MasterServer.RegisterHost(kGameType, "Vezod Demo", "the networked cube");
        }

        void OnServerInitialized(NetworkPlayer player)
        {
            Log("the networked cube's server is up as player " + player + ", sending " + F(Network.sendRate) + " states a second");
        }

        void OnMasterServerEvent(MasterServerEvent happened)
        {
            if (happened == MasterServerEvent.RegistrationSucceeded)
            {
                Log("the master server at " + m_MasterServer + " lists the networked cube's host");
                return;
            }
            if (happened != MasterServerEvent.HostListReceived || !m_Client || m_Joined)
                return;
            HostData[] hosts = MasterServer.PollHostList();
            if (hosts.Length == 0)
                return;
            HostData host = hosts[0];
            Log("the host list holds " + hosts.Length + (hosts.Length == 1 ? " host" : " hosts") + ": \"" + host.gameName + "\" (" + host.gameType + "), " +
                host.connectedPlayers + " of " + host.playerLimit + " players, at " + string.Join(", ", host.ip) + " port " + host.port + ", '" + host.comment + "'");
            m_Joined = true;
            NetworkConnectionError connecting = Network.Connect(host);
            if (connecting != NetworkConnectionError.NoError)
            {
                Log("joining the networked cube's host failed: " + connecting);
                Done = true;
            }
        }

        void OnFailedToConnectToMasterServer(NetworkConnectionError error)
        {
            Log("the master server at " + m_MasterServer + " cannot be reached: " + error);
            Done = true;
        }

        void OnFailedToConnect(NetworkConnectionError error)
        {
            Log("joining the networked cube's host failed: " + error);
            Done = true;
        }

        void OnConnectedToServer()
        {
            Log("joined the networked cube's server as player " + Network.player);
        }

        void OnPlayerConnected(NetworkPlayer player)
        {
            Log("player " + player + " joined the networked cube's server");
        }

        void OnPlayerDisconnected(NetworkPlayer player)
        {
            Log("player " + player + " left the networked cube's server");
        }

        void OnDisconnectedFromServer(NetworkDisconnection reason)
        {
            if (m_Client)
                Log("the networked cube's server ended the session (" + reason + ")");
        }

        [RPC]
        void Paint(float r, float g, float b, NetworkMessageInfo info)
        {
            GetComponent<Renderer>().material.color = new Color(r, g, b, 1.0f);
            Log("the networked cube is painted (" + F(r) + ", " + F(g) + ", " + F(b) + ") by player " + info.sender);
            m_Painted = true;
            if (!m_Client && info.sender != Network.player)
                Log("the painting player's last ping: " + (Network.GetLastPing(info.sender) >= 0 ? Network.GetLastPing(info.sender) + " ms" : "none answered yet"));
        }

        void Update()
        {
            m_Since += Time.deltaTime;
            if (m_Client)
                UpdateClient();
            else
                UpdateServer();
        }

        void UpdateServer()
        {
            if (!Network.isServer)
                return;
            if (m_Frames < kMoveFrames)
            {
                ++m_Frames;
                float t = (float)m_Frames / kMoveFrames;
                transform.position = s_Start + (s_End - s_Start) * t;
                if (m_Frames == kMoveFrames)
                    Log("the networked cube's server moved it to " + V(transform.position));
            }
            if (Done || m_Frames < kMoveFrames)
                return;
            if (m_Painted)
                Done = true;
            else if (m_Since > kPatience)
            {
                Log("no player painted the networked cube within " + kPatience + " s");
                Done = true;
            }
        }

        void UpdateClient()
        {
            if (Done)
                return;
            if (!m_Joined && m_NextPoll >= 0.0f && m_Since >= m_NextPoll)
            {
                // The server may not have registered yet: ask again a second later.
                m_NextPoll = m_Since + 1.0f;
                MasterServer.RequestHostList(kGameType);
            }
            if (Network.isClient && !m_Mirrored && (transform.position - s_End).magnitude < 0.0001f)
            {
                m_Mirrored = true;
                Log("the networked cube mirrors the server's at " + V(transform.position));
                GetComponent<NetworkView>().RPC("Paint", RPCMode.AllBuffered, s_Paint.r, s_Paint.g, s_Paint.b);
            }
            if (m_Painted)
            {
                Done = true;
                Log("the networked cube looks alike on both players; the server's ping: " +
                    (Network.GetLastPing(new NetworkPlayer(0)) >= 0 ? Network.GetLastPing(new NetworkPlayer(0)) + " ms" : "none answered yet"));
            }
            else if (m_Since > kPatience)
            {
                Log("no host showed the networked cube within " + kPatience + " s");
                Done = true;
            }
        }
    }
}

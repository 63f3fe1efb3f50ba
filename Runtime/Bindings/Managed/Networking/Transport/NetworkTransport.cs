using System;

namespace VezodEngine.Networking
{
    // The quality of service of a channel, as AddChannel takes it.
    public enum QosType : byte
    {
        Unreliable = 0,
        UnreliableFragmented = 1,
        UnreliableSequenced = 2,
        Reliable = 3,
        ReliableFragmented = 4,
        ReliableSequenced = 5,
        StateUpdate = 6,
        ReliableStateUpdate = 7,
        AllCostDelivery = 8,
    }

    // What Receive and ReceiveFromHost yield.
    public enum NetworkEventType
    {
        DataEvent = 0,
        ConnectEvent = 1,
        DisconnectEvent = 2,
        Nothing = 3,
        BroadcastEvent = 4,
    }

    // The error byte of every call, and the reason of a disconnection.
    public enum NetworkError
    {
        Ok = 0,
        WrongHost = 1,
        WrongConnection = 2,
        WrongChannel = 3,
        NoResources = 4,
        BadMessage = 5,
        Timeout = 6,
        MessageToLong = 7,
        WrongOperation = 8,
        VersionMismatch = 9,
        CRCMismatch = 10,
    }

    public enum ReactorModel
    {
        SelectReactor = 0,
        FixRateReactor = 1,
        PollReactor = 2,
    }

    // The low-level message transport. Every call but Init, Shutdown, IsStarted
    // and the scene-id calls needs the library started by Init.
    public sealed partial class NetworkTransport
    {
        private NetworkTransport()
        {
        }

        public static void Init()
        {
            InitWithNoParameters();
        }

        public static void Init(GlobalConfigInternal config)
        {
            InitWithParameters(config);
        }

        // A UDP host on every address (or the one given) of this machine: its id, or -1.
        public static int AddHost(HostTopologyInternal topology, int port)
        {
            return AddHostWrapperWithoutIp(topology, port, 0, 0);
        }

        public static int AddHost(HostTopologyInternal topology, int port, string ip)
        {
            return AddHostWrapper(topology, ip, port, 0, 0);
        }

        // The WebSocket host: its id, or -1.
        public static int AddWebsocketHost(HostTopologyInternal topology, int port)
        {
            return AddWsHostWrapperWithoutIp(topology, port);
        }

        public static int AddWebsocketHost(HostTopologyInternal topology, int port, string ip)
        {
            return AddWsHostWrapper(topology, ip, port);
        }

        public static bool Send(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error)
        {
            return SendWrapper(hostId, connectionId, channelId, buffer, size, out error);
        }
    }
}

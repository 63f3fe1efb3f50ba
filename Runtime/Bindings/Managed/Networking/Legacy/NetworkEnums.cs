namespace VezodEngine
{
    // Who receives a remote procedure call; the buffered modes are kept on the
    // server for players who join later.
    public enum RPCMode
    {
        Server = 0,
        Others = 1,
        All = 2,
        OthersBuffered = 5,
        AllBuffered = 6
    }

    // How a network view keeps its observed component in step.
    public enum NetworkStateSynchronization
    {
        Off = 0,
        ReliableDeltaCompressed = 1,
        Unreliable = 2
    }
}

namespace VezodEngine
{
    // What a session call or a failed connection reports: 0 when the call
    // was handed on, small negative codes when it was not, and the peer
    // layer's message numbers for what the network answered later.
    public enum NetworkConnectionError
    {
        NoError = 0,
        PeerStartFailed = -2,
        ConnectRefused = -3,
        EmptyAddressList = -4,
        NoAnswerFromTargets = -5,
        AttemptFailed = 15,
        AlreadyConnected = 16,
        NoFreeConnections = 18,
        PublicKeyMismatch = 21,
        Banned = 22,
        WrongPassword = 23,
        NatTargetNotConnected = 69,
        NatTargetLost = 71,
        NatPunchthroughFailed = 73
    }

    // Why a connection ended.
    public enum NetworkDisconnection
    {
        Disconnected = 19,
        ConnectionLost = 20
    }

    // What the master server client tells scripts in OnMasterServerEvent.
    public enum MasterServerEvent
    {
        RegistrationFailedGameType = 0,
        RegistrationFailedGameName = 1,
        RegistrationFailedNoServer = 2,
        RegistrationSucceeded = 3,
        HostListReceived = 4
    }

    // How reachable this machine is, as the connection test found it.
    public enum ConnectionTesterStatus
    {
        Error = -2,
        Undetermined = -1,
        PublicAddressReachable = 2,
        PublicAddressPortBlocked = 3,
        PublicAddressNoServer = 4,
        NatPortRestricted = 5,
        NatSymmetric = 6,
        NatFullCone = 7,
        NatAddressRestricted = 8
    }

    public enum NetworkPeerType
    {
        Disconnected = 0,
        Server = 1,
        Client = 2
    }

    // Which of the legacy networking's lines are logged: errors always,
    // information from 1, everything from 2.
    public enum NetworkLogLevel
    {
        Off = 0,
        Informational = 1,
        Full = 2
    }
}

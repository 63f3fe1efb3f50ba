using System;
using System.Runtime.InteropServices;

namespace VezodEngine.Networking
{
    // The configuration objects of the transport. Each owns one native object
    // through m_Ptr from its creation to Dispose (or its finalizer); the library
    // and its hosts copy what they are given, so a wrapper may be disposed as
    // soon as it was handed over.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class ConnectionConfigInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public ConnectionConfigInternal()
        {
            InitWrapper();
        }

        ~ConnectionConfigInternal()
        {
            Dispose();
        }

        public byte AddChannel(QosType value)
        {
            return AddChannel((byte)value);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class HostTopologyInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public HostTopologyInternal(ConnectionConfigInternal config, int maxDefaultConnections)
        {
            InitWrapper(config, maxDefaultConnections);
        }

        ~HostTopologyInternal()
        {
            Dispose();
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class GlobalConfigInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public GlobalConfigInternal()
        {
            InitWrapper();
        }

        ~GlobalConfigInternal()
        {
            Dispose();
        }
    }

    // Latency and loss for one connection; the player refuses simulation.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class ConnectionSimulatorConfig : IDisposable
    {
        internal IntPtr m_Ptr;

        ~ConnectionSimulatorConfig()
        {
            Dispose();
        }
    }
}

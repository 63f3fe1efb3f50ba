using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct CullingGroupEvent
    {
        internal int m_Index;
        internal byte m_PrevState;
        internal byte m_ThisState;

        public int index
        {
            get { return m_Index; }
        }
    }

    // m_Ptr is the engine's culling group; the engine reports state changes of its
    // spheres through SendEvents.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class CullingGroup
    {
        internal IntPtr m_Ptr;

        public delegate void StateChanged(CullingGroupEvent sphere);

        StateChanged m_OnStateChanged;

        public StateChanged onStateChanged
        {
            get { return m_OnStateChanged; }
            set { m_OnStateChanged = value; }
        }

        unsafe void SendEvents(IntPtr eventsPointer, int count)
        {
            StateChanged handler = m_OnStateChanged;
            if (handler == null || eventsPointer == IntPtr.Zero)
                return;
            CullingGroupEvent* events = (CullingGroupEvent*)eventsPointer.ToPointer();
            for (int i = 0; i < count; ++i)
                handler(events[i]);
        }
    }
}

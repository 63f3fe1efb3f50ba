using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // m_Ptr is the engine's operation; this object owns one reference to it,
    // given back when the object is collected.
    [StructLayout(LayoutKind.Sequential)]
    public partial class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;

        ~AsyncOperation()
        {
            if (m_Ptr != IntPtr.Zero)
                InternalDestroy();
        }
    }
}

using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // m_Ptr is the engine's operation.
    [StructLayout(LayoutKind.Sequential)]
    public partial class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;
    }
}

using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // m_Ptr is the engine's gradient.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Gradient
    {
        internal IntPtr m_Ptr;
    }
}

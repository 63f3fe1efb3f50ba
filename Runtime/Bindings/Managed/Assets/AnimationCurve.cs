using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // m_Ptr is the engine's curve.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationCurve
    {
        internal IntPtr m_Ptr;
    }
}

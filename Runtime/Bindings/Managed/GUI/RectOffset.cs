using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // m_Ptr is the engine's offsets (left, right, top, bottom), made by the
    // constructor and freed by the finalizer.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class RectOffset
    {
        internal IntPtr m_Ptr;

        public RectOffset()
        {
            Init();
        }

        ~RectOffset()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }
}

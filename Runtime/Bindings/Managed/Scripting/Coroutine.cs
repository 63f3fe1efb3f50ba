using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // A running coroutine; m_Ptr is the engine's record of it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;

        Coroutine()
        {
        }

        // The engine frees its record on the main thread later.
        ~Coroutine()
        {
            ReleaseCoroutine();
        }
    }
}

using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // A native object that is no engine object, seen through this small
    // object: m_Ptr is the native object (zero once it is gone).
    [StructLayout(LayoutKind.Sequential)]
    public partial class TrackedReference
    {
        internal IntPtr m_Ptr;

        protected TrackedReference() { }

        public static implicit operator bool(TrackedReference exists)
        {
            return (object)exists != null && exists.m_Ptr != IntPtr.Zero;
        }
    }
}

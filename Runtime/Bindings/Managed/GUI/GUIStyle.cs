using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // m_Ptr is the engine's style, made by the constructor and freed by the
    // finalizer.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class GUIStyle
    {
        internal IntPtr m_Ptr;
        // The object of the style's font reference as the managed side last
        // took it; taken again whenever a stored style replaces the native one.
        [NonSerialized]
        internal Object m_FontInternal;

        public GUIStyle()
        {
            Init();
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        // Called by the engine after it has replaced the native style.
        internal void InternalOnAfterDeserialize()
        {
            m_FontInternal = GetFontInternal();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Object GetFontInternal();
    }
}

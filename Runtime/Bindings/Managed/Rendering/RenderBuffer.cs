using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // A colour or depth surface: the render texture's instance ID and the native
    // surface the engine writes in place.
    [StructLayout(LayoutKind.Sequential)]
    public struct RenderBuffer
    {
        internal int m_RenderTextureInstanceID;
        internal IntPtr m_BufferPtr;

        internal int loadAction
        {
            get { return RenderBufferHelper.GetLoadAction(ref this); }
            set { RenderBufferHelper.SetLoadAction(ref this, value); }
        }

        internal int storeAction
        {
            get { return RenderBufferHelper.GetStoreAction(ref this); }
            set { RenderBufferHelper.SetStoreAction(ref this, value); }
        }
    }
}

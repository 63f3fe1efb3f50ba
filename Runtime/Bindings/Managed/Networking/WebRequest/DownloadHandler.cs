using System;
using System.Runtime.InteropServices;

namespace VezodEngine.Experimental.Networking
{
    // The consumer of a web request's response body. m_Ptr is the engine's
    // handler, of which this object owns one reference until Dispose. A script
    // handler derives from DownloadHandlerScript and overrides the four methods
    // below, which the engine calls on the main thread.
    [StructLayout(LayoutKind.Sequential)]
    public partial class DownloadHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        internal DownloadHandler()
        {
        }

        public void Dispose()
        {
            InternalDestroy();
        }

        public byte[] data
        {
            get { return GetData(); }
        }

        public string text
        {
            get { return GetText(); }
        }

        protected virtual byte[] GetData() { return null; }
        protected virtual string GetText() { return null; }
        protected virtual bool ReceiveData(byte[] data, int dataLength) { return true; }
        protected virtual void ReceiveContentLength(int contentLength) {}
        protected virtual void CompleteContent() {}
        protected virtual float GetProgress() { return 0.0f; }
    }

    // The body in memory.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class DownloadHandlerBuffer : DownloadHandler
    {
        public DownloadHandlerBuffer()
        {
            InternalCreateString();
        }

        protected override byte[] GetData() { return InternalGetData(); }
        protected override string GetText() { return InternalGetText(); }
    }

    // The body handed to the script block by block.
    [StructLayout(LayoutKind.Sequential)]
    public partial class DownloadHandlerScript : DownloadHandler
    {
        public DownloadHandlerScript()
        {
            InternalCreateScript();
        }

        // Blocks are cut to the buffer's length and copied into it.
        public DownloadHandlerScript(byte[] preallocatedBuffer)
        {
            if (preallocatedBuffer == null || preallocatedBuffer.Length < 1)
                throw new ArgumentException("Cannot create a preallocated-buffer DownloadHandlerScript backed by a null or zero-length array");
            InternalCreateScript();
            InternalSetPreallocatedBuffer(preallocatedBuffer);
        }
    }

    // The body decoded into a texture (PNG or JPEG) when it is complete.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class DownloadHandlerTexture : DownloadHandler
    {
        public DownloadHandlerTexture()
        {
            InternalCreateTexture(true);
        }

        public DownloadHandlerTexture(bool readable)
        {
            InternalCreateTexture(readable);
        }

        public Texture2D texture
        {
            get { return InternalGetTexture(); }
        }

        protected override byte[] GetData() { return InternalGetData(); }
    }

    // A streamed web file made into an asset bundle while it downloads.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class DownloadHandlerAssetBundle : DownloadHandler
    {
        public DownloadHandlerAssetBundle(string url, uint crc)
        {
            InternalCreateWebStream(url, crc);
        }

        public DownloadHandlerAssetBundle(string url, Hash128 hash, uint crc)
        {
            InternalCreateWebStream(url, hash, crc);
        }
    }
}

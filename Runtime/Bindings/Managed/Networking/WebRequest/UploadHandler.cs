using System;
using System.Runtime.InteropServices;

namespace VezodEngine.Experimental.Networking
{
    // The body of a web request. m_Ptr is the engine's handler, of which this
    // object owns one reference until Dispose; a request holds its own.
    [StructLayout(LayoutKind.Sequential)]
    public partial class UploadHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        internal UploadHandler()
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

        public string contentType
        {
            get { return GetContentType(); }
            set { SetContentType(value); }
        }

        public float progress
        {
            get { return GetProgress(); }
        }

        internal virtual byte[] GetData() { return null; }
        internal virtual string GetContentType() { return "None"; }
        internal virtual void SetContentType(string newContentType) {}
        internal virtual float GetProgress() { return 0.5f; }
    }

    // A body given as a byte array.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class UploadHandlerRaw : UploadHandler
    {
        public UploadHandlerRaw(byte[] data)
        {
            InternalCreateRaw(data);
        }

        internal override byte[] GetData() { return InternalGetData(); }
        internal override string GetContentType() { return InternalGetContentType(); }
        internal override void SetContentType(string newContentType) { InternalSetContentType(newContentType); }
        internal override float GetProgress() { return InternalGetProgress(); }
    }
}

using System.Runtime.InteropServices;

namespace VezodEngine
{
    // One download cache: its name, the bytes it uses and when it expires.
    [StructLayout(LayoutKind.Sequential)]
    public struct CacheIndex
    {
        public string name;
        public int bytesUsed;
        public int expires;
    }
}

using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // The engine fills the two fields after the operation's own: what to load.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AssetBundleRequest : AsyncOperation
    {
        internal string m_Path;
        internal Type m_Type;
    }
}

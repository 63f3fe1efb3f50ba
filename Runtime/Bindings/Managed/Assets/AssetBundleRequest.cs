using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // The engine fills the fields after the operation's own: the bundle the
    // load reads from and what to load.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AssetBundleRequest : AsyncOperation
    {
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;
    }
}

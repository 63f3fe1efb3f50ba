using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // The engine fills the fields after the operation's own: the bundle the
    // load reads from and what to load. Once the load is done the objects are
    // in memory and the properties find them in the bundle without reading.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AssetBundleRequest : AsyncOperation
    {
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;

        public Object asset
        {
            get { return m_AssetBundle.LoadAsset_Internal(m_Path, m_Type); }
        }

        public Object[] allAssets
        {
            get { return m_AssetBundle.LoadAssetWithSubAssets_Internal(m_Path, m_Type); }
        }
    }
}

using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // The engine fills the two fields after the operation's own: what to load.
    // Once the load is done its objects are in memory and asset finds the one
    // asked for by path and type without reading.
    [StructLayout(LayoutKind.Sequential)]
    public partial class ResourceRequest : AsyncOperation
    {
        internal string m_Path;
        internal Type m_Type;

        public Object asset
        {
            get { return Resources.Load(m_Path, m_Type); }
        }
    }
}

using System;

// An engine assembly with almost nothing in it: the engine must report every
// required class and method it lacks and carry on.
namespace VezodEngine
{
    public class Object
    {
        internal int m_InstanceID;
        internal IntPtr m_CachedPtr;
    }

    public class MonoBehaviour : Object
    {
    }

    public class VezodException : Exception
    {
        public VezodException()
        {
        }
    }
}

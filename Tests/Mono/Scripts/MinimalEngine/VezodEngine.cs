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

    // Called once the engine assembly is loaded; counts its calls.
    public static class ClassLibraryInitializer
    {
        public static int s_Calls;

        static void Init()
        {
            ++s_Calls;
        }
    }

    public class VezodException : Exception
    {
        public VezodException()
        {
        }
    }
}

using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // The root of every engine-object wrapper. The engine reads and writes the two
    // fields directly (it finds them by name): the object's instance ID and a cached
    // pointer to the native object, zero once the native object is gone.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Object
    {
        internal int m_InstanceID;
        internal IntPtr m_CachedPtr;

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public override bool Equals(object other)
        {
            Object otherObject = other as Object;
            return otherObject != null && otherObject.m_InstanceID == m_InstanceID;
        }
    }
}

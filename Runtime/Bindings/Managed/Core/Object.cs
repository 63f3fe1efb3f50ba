using System;
using System.Runtime.CompilerServices;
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

        // Destroys the object after the delay (at the end of the frame for 0).
        public static void Destroy(Object obj, float t = 0.0f)
        {
            Internal_Destroy(obj, t);
        }

        public static void DestroyImmediate(Object obj)
        {
            Internal_DestroyImmediate(obj);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Destroy(Object obj, float t);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_DestroyImmediate(Object obj);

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

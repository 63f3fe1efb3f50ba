using System;
using System.Runtime.CompilerServices;
using VezodEngine;

namespace Bench
{
    // Loops over the scripting API, so one runtime invoke is spread over many calls.
    public static class Bindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Empty();

        public static void EmptyCalls(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                Empty();
                Empty();
            }
        }

        public static void PositionGetSet(Transform transform, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                Vector3 position = transform.position;
                transform.position = position;
            }
        }

        public static int GetComponentFastPath(GameObject gameObject, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += gameObject.GetComponent<Transform>() != null ? 1 : 0;
            return found;
        }

        public static int GetComponentGeneral(GameObject gameObject, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += gameObject.GetComponent(typeof(Transform)) != null ? 1 : 0;
            return found;
        }

        public static int Find(string name, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += GameObject.Find(name) != null ? 1 : 0;
            return found;
        }

        public static void Log(string message, int count)
        {
            for (int i = 0; i < count; ++i)
                Debug.Log(message);
        }
    }
}

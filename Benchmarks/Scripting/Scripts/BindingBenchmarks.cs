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
        // Compared as references: the engine's null test is a call of its own.
        public static int ResourcesLoadByPath(string path, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                if ((object)Resources.Load(path, typeof(TextAsset)) != null)
                    ++found;
            }
            return found;
        }

        public static float GetAxisByName(string name, int count)
        {
            float sum = 0f;
            for (int i = 0; i < count; ++i)
                sum += Input.GetAxis(name);
            return sum;
        }

        public static float LookRotationBinding(object unused, int count)
        {
            Vector3 forward = new Vector3(0.3f, 0.2f, 0.9f);
            float sum = 0f;
            for (int i = 0; i < count; ++i)
                sum += Quaternion.LookRotation(forward, Vector3.up).w;
            return sum;
        }

        // The same rotation in C#: the basis of forward and up turned into a quaternion.
        static Quaternion LookRotationManaged(Vector3 forward, Vector3 up)
        {
            Vector3 z = forward / forward.magnitude;
            Vector3 x = new Vector3(up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x);
            x = x / x.magnitude;
            Vector3 y = new Vector3(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
            float trace = x.x + y.y + z.z;
            if (trace > 0f)
            {
                float s = (float)Math.Sqrt(trace + 1f) * 2f;
                return new Quaternion((y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s);
            }
            if (x.x > y.y && x.x > z.z)
            {
                float s = (float)Math.Sqrt(1f + x.x - y.y - z.z) * 2f;
                return new Quaternion(0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s);
            }
            if (y.y > z.z)
            {
                float s = (float)Math.Sqrt(1f + y.y - x.x - z.z) * 2f;
                return new Quaternion((y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s);
            }
            float t = (float)Math.Sqrt(1f + z.z - x.x - y.y) * 2f;
            return new Quaternion((z.x + x.z) / t, (z.y + y.z) / t, 0.25f * t, (x.y - y.x) / t);
        }

        public static float LookRotationCSharp(object unused, int count)
        {
            Vector3 forward = new Vector3(0.3f, 0.2f, 0.9f);
            float sum = 0f;
            for (int i = 0; i < count; ++i)
                sum += LookRotationManaged(forward, Vector3.up).w;
            return sum;
        }
    }
}

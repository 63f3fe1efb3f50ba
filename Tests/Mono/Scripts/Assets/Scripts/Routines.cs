using System;
using System.Collections;
using System.Reflection;
using VezodEngine;

namespace Game
{
    // (Game has a List class of its own: the corlib one is named in full.)
    // Coroutines, messages and component lists driven by the native tests: the
    // test calls Do with a command and reads what happened from the log, one
    // entry per step, each followed by ";".
    public class Routines : MonoBehaviour
    {
        static string s_Log = "";
        static WeakReference s_Forgotten;
        public string label = "";
        IEnumerator m_Enumerator;
        Coroutine m_Coroutine;

        public static void Log(string entry) { s_Log += entry + ";"; }

        public static string TakeLog()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }

        IEnumerator Timed(float seconds)
        {
            Log("Timed " + seconds);
            yield return new WaitForSeconds(seconds);
            Log("Timed " + seconds + " resumes");
        }

        IEnumerator Loop(string name)
        {
            Log(name);
            for (;;)
            {
                yield return null;
                Log(name + " steps");
            }
        }

        IEnumerator Other()
        {
            for (;;)
            {
                yield return null;
                Log("Other steps");
            }
        }

        IEnumerator Awaiting(object operation)
        {
            Log(label + " waits");
            yield return operation;
            Log(label + " resumes");
        }

        void Hear(string from) { Log("Hear " + from + " on " + label); }

        // A message that skips disabled scripts, and one that does not.
        void OnPreCull() { Log("PreCull on " + label); }
        void OnBecameVisible() { Log("Visible on " + label); }
        // What an argument given to StartCoroutine by name arrives as.
        void TakesFloat(float value) { Log("float " + value); }
        void TakesInt(int value) { Log("int " + value); }
        void TakesDouble(double value) { Log("double " + value); }
        void TakesLong(long value) { Log("long " + value); }
        void TakesString(string value) { Log("string " + value); }
        void TakesVector(Vector3 value) { Log("vector " + value.x + " " + value.y + " " + value.z); }
        void TakesComponent(Component value) { Log("component " + value.GetType().Name); }
        void TakesObject(object value) { Log("object " + value.GetType().Name); }
        void TakesTwo(int first, int second) { Log("two"); }

        // A message handler that is a coroutine.
        IEnumerator OnWillRenderObject()
        {
            Log(label + " will render");
            yield return null;
            Log(label + " rendered");
        }

        // Finishes in the next frame; its Coroutine object stays for later yields.
        IEnumerator Short()
        {
            yield return null;
            Log("Short done");
        }

        // Yields the finished Short coroutine `count` times, then a plain value.
        IEnumerator YieldFinished(int count)
        {
            Log("Yields start");
            for (int i = 0; i < count; ++i)
                yield return m_Coroutine;
            Log("Yields " + count + " done");
            yield return null;
            Log("Yields next frame");
        }

        IEnumerator FixedWait()
        {
            Log("Fixed wait");
            yield return new WaitForFixedUpdate();
            Log("Fixed resumes");
        }

        // The enumerator of a coroutine that only the engine holds.
        void StartForgotten()
        {
            IEnumerator routine = Loop("Forgotten");
            s_Forgotten = new WeakReference(routine);
            StartCoroutine(routine);
        }

        static bool ForgottenIsAlive()
        {
            for (int i = 0; i < 3; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            return s_Forgotten.IsAlive;
        }

        // A list holding `filled` elements in an item array of `capacity`, filled
        // with the game object's components: whether its array was kept, its
        // length, size and version change, and whether the tail is null.
        string FillList(int capacity, int filled)
        {
            System.Collections.Generic.List<Component> list = new System.Collections.Generic.List<Component>(capacity);
            for (int i = 0; i < filled; ++i)
                list.Add(this);
            FieldInfo itemsField = typeof(System.Collections.Generic.List<Component>).GetField("_items", BindingFlags.NonPublic | BindingFlags.Instance);
            FieldInfo versionField = typeof(System.Collections.Generic.List<Component>).GetField("_version", BindingFlags.NonPublic | BindingFlags.Instance);
            Component[] before = (Component[])itemsField.GetValue(list);
            int version = (int)versionField.GetValue(list);
            GetComponents<Component>(list);
            Component[] after = (Component[])itemsField.GetValue(list);
            bool tailNull = true;
            for (int i = list.Count; i < after.Length; ++i)
                tailNull &= after[i] == null;
            bool allSet = true;
            for (int i = 0; i < list.Count; ++i)
                allSet &= list[i] != null;
            return (before == after ? "kept" : "replaced") + " length " + after.Length + " size " + list.Count + " version +" +
                   ((int)versionField.GetValue(list) - version) + (tailNull ? " tail null" : " tail set") + (allSet ? "" : " hole");
        }

        public static string Do(Routines r, string command, object argument)
        {
            if (command.StartsWith("start:"))
                return r.StartCoroutine(command.Substring(6), argument) == null ? "null" : "coroutine";
            switch (command)
            {
                case "label": r.label = (string)argument; return "";
                case "byName": return r.StartCoroutine((string)argument) == null ? "null" : "coroutine";
                case "byNameWith": return r.StartCoroutine("Loop", argument) == null ? "null" : "coroutine";
                case "timed": return r.StartCoroutine("Timed", argument) == null ? "null" : "coroutine";
                case "enumerator": r.m_Enumerator = r.Loop((string)argument); r.StartCoroutine(r.m_Enumerator); return "";
                case "coroutine": r.m_Coroutine = r.StartCoroutine(r.Loop((string)argument)); return "";
                case "short": r.m_Coroutine = r.StartCoroutine(r.Short()); return "";
                case "yieldFinished": r.StartCoroutine(r.YieldFinished((int)argument)); return "";
                case "fixedWait": r.StartCoroutine(r.FixedWait()); return "";
                case "active": return r.gameObject.activeSelf + " " + r.gameObject.activeInHierarchy;
                case "await": r.StartCoroutine(r.Awaiting(argument)); return "";
                case "stopName": r.StopCoroutine((string)argument); return "";
                case "stopEnumerator": r.StopCoroutine(r.m_Enumerator); return "";
                case "stopCoroutine": r.StopCoroutine(r.m_Coroutine); return "";
                case "stopAll": r.StopAllCoroutines(); return "";
                case "forget": r.StartForgotten(); return "";
                case "forgottenAlive": return ForgottenIsAlive() ? "alive" : "collected";
                case "upwards": r.SendMessageUpwards("Hear", (string)argument); return "";
                case "fill":
                {
                    string[] numbers = ((string)argument).Split(' ');
                    return r.FillList(int.Parse(numbers[0]), int.Parse(numbers[1]));
                }
            }
            return "unknown command " + command;
        }
    }
}

namespace Game
{
    // Holds objects only where the managed heap can see them: a static field, a
    // field the engine does not store, and a running coroutine's local.
    public class Keeper : MonoBehaviour
    {
        // Only held, never read.
#pragma warning disable 414
        static object s_Held;
        object m_Held;
#pragma warning restore 414

        public static void HoldInStatic(object held) { s_Held = held; }
        public static void HoldInField(Keeper keeper, object held) { keeper.m_Held = held; }
        public static void HoldInCoroutine(Keeper keeper, object held) { keeper.StartCoroutine(keeper.Holding(held)); }

        IEnumerator Holding(object held)
        {
            for (;;)
                yield return held == null ? null : "holding";
        }
    }
}

// The attribute that marks remote-procedure methods, where the engine looks for
// it. The engine assembly of these tests has none: the tests point the common
// classes at this one.
namespace VezodEngine
{
    [AttributeUsage(AttributeTargets.Method)]
    public class RPC : Attribute {}
}

namespace Game
{
    public class NetworkedBase : MonoBehaviour
    {
        [RPC] void Sync() {}
        void Plain() {}
    }

    public class Networked : NetworkedBase
    {
        [RPC] void Fire(int power) {}
        [RPC] static void NotAnInstanceMethod() {}
        [RPC] void Move() {}
        void Update() {}
    }

    public class Unnetworked : MonoBehaviour
    {
        [RPC] void Quiet() {}
    }
}

namespace Game
{
    // The built-in resources by type and name, through the test's internal call.
    public static class Builtins
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern VezodEngine.Object Internal_GetBuiltinResource(Type type, string path);

        public static string Get(string typeName, string path)
        {
            Type type = typeName == "GameObject" ? typeof(GameObject) : typeof(Transform);
            try
            {
                object found = Internal_GetBuiltinResource(type, path);
                return found == null ? "null" : found.GetType().Name;
            }
            catch (ArgumentException e)
            {
                return "ArgumentException: " + e.Message;
            }
        }
    }
}

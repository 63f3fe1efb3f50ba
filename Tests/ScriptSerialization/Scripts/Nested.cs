using System;
using System.Collections.Generic;
using VezodEngine;

namespace Game
{
    // A composition cycle: CycleA holds CycleB holds CycleA...; the class at
    // depth 8 may not hold class, array or list fields.
    [Serializable]
    public class CycleA
    {
        public int depthA;
        public CycleB b;
    }

    [Serializable]
    public class CycleB
    {
        public CycleA a;
        public GameObject go;
        public Vector3 v;
        public int n;
    }

    public class CycleHolder : MonoBehaviour
    {
        public CycleA a;
        public List<CycleA> list;
    }

    public class NoFields : MonoBehaviour
    {
        public static int touched;
    }

    public static class CallbackLog
    {
        public static List<string> entries = new List<string>();

        public static string Take()
        {
            string text = string.Join(" ", entries.ToArray());
            entries.Clear();
            return text;
        }
    }

    [Serializable]
    public class CallbackChild : ISerializationCallbackReceiver
    {
        public int v;
        public void OnBeforeSerialize() { CallbackLog.entries.Add("child.before:" + v); }
        public void OnAfterDeserialize() { CallbackLog.entries.Add("child.after:" + v); }
    }

    [Serializable]
    public struct CallbackStruct : ISerializationCallbackReceiver
    {
        public int w;
        public void OnBeforeSerialize() { CallbackLog.entries.Add("struct.before:" + w); }
        public void OnAfterDeserialize() { CallbackLog.entries.Add("struct.after:" + w); }
    }

    public class CallbackBase : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int baseValue;
        public virtual void OnBeforeSerialize() { CallbackLog.entries.Add("base.before"); }
        public virtual void OnAfterDeserialize() { CallbackLog.entries.Add("base.after:" + baseValue); }
    }

    public class CallbackDerived : CallbackBase, ISerializationCallbackReceiver
    {
        public CallbackChild child;
        public CallbackStruct inline;
        public int own;
        public override void OnAfterDeserialize() { CallbackLog.entries.Add("derived.after:" + own); }
    }

    public class CallbackEmpty : MonoBehaviour, ISerializationCallbackReceiver
    {
        [NonSerialized] public int calls;
        public void OnBeforeSerialize() { ++calls; }
        public void OnAfterDeserialize() { ++calls; }
    }

    [Serializable]
    public class ThrowingConstructor
    {
        public int value = 11;
        public ThrowingConstructor() { throw new InvalidOperationException("constructor refuses"); }
    }

    public class Throwing : MonoBehaviour, ISerializationCallbackReceiver
    {
        public ThrowingConstructor nested;
        public List<ThrowingConstructor> many;
        public int after;
        public void OnBeforeSerialize() { }
        public void OnAfterDeserialize() { throw new InvalidOperationException("callback refuses"); }
    }
}

namespace Game
{
    // Only the nested cycle, without a collection of it.
    public class CycleOnlyHolder : MonoBehaviour
    {
        public CycleA a;
    }
}

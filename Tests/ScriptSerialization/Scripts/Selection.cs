using System;
using System.Collections.Generic;
using VezodEngine;

namespace Game
{
    [Serializable]
    public class Wrapper<T>
    {
        public T value;
    }

    public class NotMarkedSerializable
    {
        public int value;
    }

    [Serializable]
    public abstract class AbstractSerializable
    {
        public int value;
    }

    public class Selection : MonoBehaviour
    {
        public int pub;
        private int priv;
        [SerializeField] private int serialized;
        protected int prot;
        internal int inter;
        public static int stat;
        public readonly int ro = 5;
        public const int K = 3;
        [NonSerialized] public int notSerialized;
        public Action callback;
        public event Action happened;
        public Dictionary<int, int> dictionary;
        public List<List<int>> listOfLists;
        public int[][] jagged;
        public Wrapper<int> generic;
        public List<Wrapper<int>> listOfGeneric;
        public NotMarkedSerializable notMarked;
        public AbstractSerializable abstractOne;
        public Selection self;
        public GameObject engineObject;
        public System.Object anything;
        public IntPtr pointer;
        public int last;

        public void Touch() { priv = 1; prot = 1; inter = 1; if (happened != null) happened(); }
    }

    [SerializePrivateVariables]
    public class PrivateVariables : MonoBehaviour
    {
        private int hidden;
        private string alsoHidden;
        public void Touch() { hidden = 1; alsoHidden = ""; }
    }

    public class BaseScript : MonoBehaviour
    {
        public int baseField;
        private int basePrivate;
        public void Touch() { basePrivate = 1; }
    }

    public class MiddleScript : BaseScript
    {
        public int middleField;
    }

    public class DerivedScript : MiddleScript
    {
        public int derivedField;
    }

    // Nested objects hold their own fields; a class-typed field of the script's
    // own class is refused, one of an engine class is not.
    [Serializable]
    public class Node
    {
        public int value;
        public Node next;
    }

    public class ReferencesOnly : MonoBehaviour
    {
        public int number;
        public string text;
        public GameObject target;
        public Item plain;
        public Holder holder;
        public List<Holder> holders;
        public List<Item> plainItems;
        public int[] numbers;
    }

    [Serializable]
    public class Holder
    {
        public int n;
        public Transform target;
    }

    public class PlainScript : VezodEngine.ScriptableObject
    {
        public int a;
        public string b;
    }
}

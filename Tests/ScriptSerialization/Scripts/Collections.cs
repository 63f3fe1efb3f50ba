using System;
using System.Collections.Generic;
using VezodEngine;

namespace Game
{
    [Serializable]
    public class Item
    {
        public int id;
        public string name;

        public Item() { id = -1; }
    }

    [Serializable]
    public struct Pair
    {
        public int a;
        public string s;
    }

    // A struct holding a struct that holds an array: field offsets inside raw
    // struct data count the object header that is not there.
    [Serializable]
    public struct Outer
    {
        public byte tag;
        public Inner inner;
    }

    [Serializable]
    public struct Inner
    {
        public int[] numbers;
        public string label;
    }

    public class Arrays : MonoBehaviour
    {
        public byte[] bytes;
        public short[] shorts;
        public bool[] flags;
        public int[] ints;
        public long[] longs;
        public string[] texts;
        public Color32[] colors;
        public Matrix4x4[] matrices;
        public Vector3[] points;
        public int after;
    }

    public class Floats : MonoBehaviour
    {
        public float[] values;
    }

    public class ArrayReuse : MonoBehaviour
    {
        public int[] numbers = new int[] { 9, 9, 9 };
        public Item[] items;
        [NonSerialized] public int[] rememberedNumbers;
        [NonSerialized] public Item[] rememberedItems;
        [NonSerialized] public Item rememberedFirst;

        public void Remember()
        {
            rememberedNumbers = numbers;
            rememberedItems = items;
            rememberedFirst = items != null && items.Length > 0 ? items[0] : null;
        }
        public bool NumbersSame() { return ReferenceEquals(numbers, rememberedNumbers); }
        public bool ItemsSame() { return ReferenceEquals(items, rememberedItems); }
        public bool FirstItemSame() { return items != null && items.Length > 0 && ReferenceEquals(items[0], rememberedFirst); }
    }

    public class Lists : MonoBehaviour
    {
        public List<int> ints;
        public List<string> names;
        public List<Item> items;
        public int after;
        [NonSerialized] public List<int> rememberedInts;
        [NonSerialized] public int[] rememberedItemsArray;

        public void MakeInts(int count, int capacity)
        {
            ints = new List<int>(capacity);
            for (int i = 0; i < count; ++i)
                ints.Add(100 + i);
            for (int i = count; i < capacity; ++i)
                ints.Add(200 + i);
            ints.RemoveRange(count, capacity - count);
            rememberedInts = ints;
        }
        public bool IntsSame() { return ReferenceEquals(ints, rememberedInts); }
        // The backing array's elements past the count, read through reflection.
        public string Tail()
        {
            var items = (int[])typeof(List<int>).GetField("_items", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).GetValue(ints);
            return string.Join(",", Array.ConvertAll(items, x => x.ToString()));
        }
        public int Version()
        {
            return (int)typeof(List<int>).GetField("_version", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).GetValue(ints);
        }
    }

    public class NestedCollections : MonoBehaviour
    {
        public Item[] items;
        public Pair[] pairs;
        public List<Pair> pairList;
        public Outer outer;
        public int after;
    }
}

using System;
using System.Collections.Generic;
using VezodEngine;

// The first version of the tolerant-reading scripts: what older data was saved
// with. Game holds the current version of the same classes.
namespace GameOld
{
    [Serializable]
    public class Part
    {
        public int gone = 3;
        public int kept = 5;
    }

    public class Layout : MonoBehaviour
    {
        public int removed = 11;
        public short shortToInt = -3;
        public byte byteToInt = 200;
        public long longToInt = 5;
        public int intToFloat = 7;
        public float floatToDouble = 1.5f;
        public double doubleToFloat = 2.25;
        public int bigToByte = 300;
        public int intToString = 5;
        public string stringToInt = "x";
        public Vector2 v2ToV3 = new Vector2(1, 2);
        public Vector3 v3ToV2 = new Vector3(1, 2, 3);
        public int scalarToArray = 8;
        public int[] arrayToScalar = { 1, 2 };
        public short[] shortsToInts = { -1, 2, 300 };
        public float[] floatsToInts = { 1.5f, 2.5f };
        public string oldName = "renamed";
        public Part part = new Part();
        public List<Part> parts = new List<Part> { new Part(), new Part() };
        public int last = 99;
    }
}

namespace Game
{
    [Serializable]
    public class Part
    {
        public int kept = -1;
        public int added = -2;
    }

    [Serializable]
    public class Fresh
    {
        public int made = 21;
    }

    public class Layout : MonoBehaviour
    {
        public int last = 1;
        public int shortToInt = 1;
        public int byteToInt = 1;
        public int longToInt = 77;
        public float intToFloat = 1;
        public double floatToDouble = 1;
        public float doubleToFloat = 1;
        public byte bigToByte = 1;
        public string intToString = "init";
        public int stringToInt = 9;
        public Vector3 v2ToV3 = new Vector3(0, 0, 7);
        public Vector2 v3ToV2;
        public int[] scalarToArray = { 6, 6 };
        public int arrayToScalar = 4;
        public int[] shortsToInts;
        public int[] floatsToInts;
        public string newName = "init";
        public Part part;
        public List<Part> parts;
        public int added = 42;
        public List<int> absentList = new List<int> { 4, 5 };
        public Fresh absentNested;
        public Color32 c32 = new Color32(1, 2, 3, 4);
        public LayerMask mask;
        public bool flag;
        public string absentText = "stays";
    }

    // Fields whose stored trees the tests edit (a node's type, version or size).
    public class Retyped : MonoBehaviour
    {
        public bool flag;
        public LayerMask mask;
        public string text = "t";
        public int[] numbers = { 1, 2, 3 };
        public int after = 5;

        // Sets the flag, the mask and (when not 0) the last number.
        public void Fill(int maskValue, int afterValue)
        {
            flag = true;
            mask.value = maskValue;
            if (afterValue != 0)
                after = afterValue;
        }
    }

    // One field of each describer for the node tables.
    public class Described : MonoBehaviour
    {
        public byte b;
        public char ch;
        public string s;
        public Color32 c32;
        public LayerMask mask;
        public GameObject go;
        public byte[] bytes;
        public Vector2 v;
        public Part part;
        public List<Part> parts;
        public int last;
    }

    // A prefab's script: references to its own children and to an outside object.
    public class Rig : MonoBehaviour
    {
        public Transform child;
        public GameObject[] children;
        public List<Transform> transforms;
        public Link link;
        public Link[] links;
        public GameObject outside;
        public int count = 3;
        public List<GameObject> nullList;
        public Fresh nullNested;

        // The prefab's wiring: two children (a with its transform), an
        // outside object, null elements in the arrays.
        public void Wire(GameObject a, Transform aTransform, GameObject b, Transform bTransform, GameObject other)
        {
            child = aTransform;
            children = new GameObject[] { a, b, null };
            transforms = new List<Transform> { bTransform, aTransform };
            link = new Link { target = a };
            links = new Link[] { new Link { target = b }, null };
            outside = other;
        }
    }

    [Serializable]
    public class Link
    {
        public GameObject target;
    }

    // OnBeforeSerialize that changes a field, and one that throws.
    public class ChangingBeforeSave : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int value = 1;
        public string text = "a";
        public void OnBeforeSerialize() { value = 2; text = "changed"; }
        public void OnAfterDeserialize() { }
    }

    public class ThrowingBeforeSave : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int value = 1;
        public void OnBeforeSerialize() { value = 3; throw new InvalidOperationException("refuses to save"); }
        public void OnAfterDeserialize() { }
    }
}

using System;
using VezodEngine;

namespace Game
{
    public enum ByteEnum : byte { A = 1, B = 200 }
    public enum IntEnum { X = -5, Y = 70000 }
    public enum ShortEnum : short { S = 3, T = -2 }

    // Every single-value type of the field-type table, in one class.
    public class AllValues : MonoBehaviour
    {
        public bool flag;
        public byte b;
        public sbyte sb;
        public char ch;
        public short s;
        public ushort us;
        public int i;
        public uint ui;
        public long l;
        public ulong ul;
        public float f;
        public double d;
        public string text;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect rect;
        public Quaternion q;
        public Matrix4x4 m;
        public Bounds bounds;
        public Color color;
        public Color32 c32;
        public LayerMask mask;
        public ByteEnum be;
        public IntEnum ie;
    }

    public class ByteThenInt : MonoBehaviour
    {
        public byte b;
        public int i;
    }

    public class Texts : MonoBehaviour
    {
        public string first = "initial";
        public string second;
        public int after;
    }

    // An enum over a 16-bit type has no command of its own.
    public class ShortEnumHolder : MonoBehaviour
    {
        public ShortEnum shortEnum;
        public int after;
    }

    public class CurvesAndGradients : MonoBehaviour
    {
        public AnimationCurve curve;
        public Gradient gradient;
        public AnimationCurve keptCurve = new AnimationCurve();
        public int after;
        [NonSerialized] public AnimationCurve rememberedCurve;

        public void Remember() { rememberedCurve = keptCurve; }
        public bool KeptCurveIsSame() { return ReferenceEquals(rememberedCurve, keptCurve); }
    }

    // Checks itself after its fields are read: a mismatch throws, which the
    // engine logs as an exception.
    public class SelfChecking : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int number;
        public string word;
        public Vector3 point;
        public int[] values;
        public System.Collections.Generic.List<string> names;
        public Item item;
        public Color32 tint;

        public void OnBeforeSerialize() { }

        public void OnAfterDeserialize()
        {
            Expect(number == 42, "number");
            Expect(word == "héllo", "word");
            Expect(point.x == 1.5f && point.y == -2f && point.z == 0.25f, "point");
            Expect(values != null && values.Length == 3 && values[0] == 7 && values[1] == -8 && values[2] == 9, "values");
            Expect(names != null && names.Count == 2 && names[0] == "a" && names[1] == "bc", "names");
            Expect(item != null && item.id == 5 && item.name == "five", "item");
            Expect(tint.r == 1 && tint.g == 2 && tint.b == 3 && tint.a == 4, "tint");
        }

        static void Expect(bool condition, string what)
        {
            if (!condition)
                throw new InvalidOperationException("SelfChecking: wrong " + what);
        }
    }
}

namespace Game
{
    public class CurveArrays : MonoBehaviour
    {
        public AnimationCurve[] curves;
        public Gradient[] gradients;
        [NonSerialized] public AnimationCurve rememberedFirst;

        public void Remember() { rememberedFirst = curves[0]; }
        public bool FirstSame() { return ReferenceEquals(curves[0], rememberedFirst); }
    }
}

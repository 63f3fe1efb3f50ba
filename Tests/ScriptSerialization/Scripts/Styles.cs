using System;
using System.Collections.Generic;
using VezodEngine;

namespace Game
{
    // Style and offset fields, single and in collections, between two ints.
    public class Styled : MonoBehaviour
    {
        public int before = 1;
        public GUIStyle style = new GUIStyle();
        public RectOffset offset = new RectOffset();
        public GUIStyle nullStyle;
        public RectOffset nullOffset;
        public GUIStyle[] styles = { new GUIStyle(), null };
        public List<RectOffset> offsets = new List<RectOffset> { new RectOffset(), null };
        public int after = 2;

        public void SetFontMarker(VezodEngine.Object marker) { Probe.SetStyleFont(style, marker); }
    }

    // Counted style layouts for hostile counts.
    public class StyleArrays : MonoBehaviour
    {
        public GUIStyle[] styles;
        public RectOffset[] offsets;
        public GUIStyle style;
    }

    // The skin's custom styles under their current name.
    public class GUISkin : MonoBehaviour
    {
        public GUIStyle[] m_CustomStyles;
        public int after = 1;
    }

    // Arrays of plain elements.
    public class PlainArrays : MonoBehaviour
    {
        public float[] floats;
        public Vector3[] points;
        public Color32[] colors;
        public LayerMask[] masks;
        public int tail = 7;

        public void Fill(int count, int mask)
        {
            floats = new float[count];
            points = new Vector3[count];
            colors = new Color32[count];
            masks = new LayerMask[count];
            for (int i = 0; i < count; ++i)
            {
                floats[i] = i * 0.5f;
                points[i] = new Vector3(i, -i, i * 2);
                colors[i] = new Color32((byte)i, (byte)(i + 1), (byte)(i + 2), 255);
                masks[i].value = mask;
            }
        }
    }

    // Compound elements whose type changed since the data was saved (GameOld.Shapes).
    public class Shapes : MonoBehaviour
    {
        public Vector2[] shrunk;
        public Color[] colors;
        public Vector3[] grown;
    }
}

namespace GameOld
{
    public class GUISkin : MonoBehaviour
    {
        public GUIStyle[] customStyles = { new GUIStyle(), new GUIStyle() };
        public int after = 9;
    }

    // Saved with larger and smaller elements; the grown array lies last, so
    // its stored elements are smaller than today's would be.
    public class Shapes : MonoBehaviour
    {
        public Vector3[] shrunk = { new Vector3(1, 2, 3), new Vector3(4, 5, 6) };
        public Vector4[] colors = { new Vector4(0.5f, 0.25f, 1, 1) };
        public Vector2[] grown = { new Vector2(1, 2), new Vector2(3, 4), new Vector2(5, 6), new Vector2(7, 8) };
    }
}

using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    public enum VerticalWrapMode
    {
        Truncate = 0,
        Overflow = 1
    }

    public enum HorizontalWrapMode
    {
        Wrap = 0,
        Overflow = 1
    }

    // The vertex of text layout and canvas geometry, byte for byte the engine's
    // (60 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct UIVertex
    {
        public Vector3 position;
        public Vector3 normal;
        public Color32 color;
        public Vector2 uv0;
        public Vector2 uv1;
        public Vector4 tangent;

        public static UIVertex simpleVert = new UIVertex
        {
            position = new Vector3(0, 0, 0),
            normal = new Vector3(0, 0, -1),
            color = new Color32(255, 255, 255, 255),
            uv0 = new Vector2(0, 0),
            uv1 = new Vector2(0, 0),
            tangent = new Vector4(1, 0, 0, -1)
        };
    }

    // A cursor position of a laid-out text (y up) and the advance of its character.
    // One glyph of a font's texture: its code, texture and vertex rectangles,
    // advance, size and style, whether it is stored turned, and the font's
    // ascent (filled by the engine, ignored when written back).
    [StructLayout(LayoutKind.Sequential)]
    public struct CharacterInfo
    {
        public int index;
        public Rect uv;
        public Rect vert;
        public float width;
        public int size;
        public FontStyle style;
        public bool flipped;
        public int ascent;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct UICharInfo
    {
        public Vector2 cursorPos;
        public float charWidth;
    }

    // The first character of a line and its height in whole pixels.
    [StructLayout(LayoutKind.Sequential)]
    public struct UILineInfo
    {
        public int startCharIdx;
        public int height;
    }

    // Everything a population lays the text out with.
    public struct TextGenerationSettings
    {
        public Font font;
        public Color color;
        public int fontSize;
        public float lineSpacing;
        public bool richText;
        public float scaleFactor;
        public FontStyle fontStyle;
        public TextAnchor textAnchor;
        public bool resizeTextForBestFit;
        public int resizeTextMinSize;
        public int resizeTextMaxSize;
        public bool updateBounds;
        public VerticalWrapMode verticalOverflow;
        public HorizontalWrapMode horizontalOverflow;
        public Vector2 generationExtents;
        public Vector2 pivot;
        public bool generateOutOfBounds;
    }
}

namespace VezodEngine
{
    public enum TextAlignment
    {
        Left = 0,
        Center = 1,
        Right = 2
    }
}

using System;
using System.Reflection;
using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // Styles, offsets and the skin settings as scripts reach them.
    public static partial class Calls
    {
        static string R(Rect r)
        {
            return F(r.x) + "," + F(r.y) + "," + F(r.width) + "," + F(r.height);
        }

        static void ForgetNative(object managed)
        {
            FieldInfo field = managed.GetType().GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            field.SetValue(managed, IntPtr.Zero);
        }

        public static string StyleRectOffset(object unused, object unused2)
        {
            RectOffset offset = new RectOffset(1, 2, 3, 4);
            Rect r = new Rect(10, 10, 100, 50);
            return R(offset.Add(r)) + " " + R(offset.Remove(r)) + " " + offset.horizontal + " " + offset.vertical;
        }

        // A fresh style's defaults, a state shared with its style, the flash
        // speed of the system's caret.
        public static string StyleDefaults(object unused, object unused2)
        {
            GUIStyle style = new GUIStyle();
            StringBuilder b = new StringBuilder();
            b.Append(style.wordWrap).Append(' ').Append(style.richText).Append(' ').Append(style.stretchWidth).Append(' ')
                .Append(style.stretchHeight).Append(' ').Append((int)style.imagePosition).Append(' ').Append((int)style.clipping).Append(' ');
            style.onNormal.textColor = new Color(0.25f, 0.5f, 0.75f, 1);
            GUIStyle copy = new GUIStyle(style);
            b.Append(F(copy.onNormal.textColor.g)).Append(' ');
            b.Append(F(new GUISettings().cursorFlashSpeed));
            return b.ToString();
        }

        // A style whose engine object is gone, and a copy of one: "GetRef", and
        // nothing made.
        public static string StyleWithoutNative(object unused, object unused2)
        {
            StringBuilder b = new StringBuilder();
            GUIStyle style = new GUIStyle();
            ForgetNative(style);
            try
            {
                b.Append(style.lineHeight);
            }
            catch (NullReferenceException e)
            {
                b.Append(e.Message);
            }
            b.Append('|');
            try
            {
                b.Append(style.GetCursorPixelPosition(new Rect(0, 0, 10, 10), new GUIContent("a"), 0));
            }
            catch (NullReferenceException e)
            {
                b.Append(e.Message);
            }
            b.Append('|');
            try
            {
                new GUIStyle(style);
                b.Append("copied");
            }
            catch (NullReferenceException e)
            {
                b.Append(e.Message);
            }
            return b.ToString();
        }

        // With a font: the pixel of each index maps back to that index, and the
        // end of "abc" lies right of its start.
        public static string StyleCursorRoundTrip(object font, object unused)
        {
            GUIStyle style = new GUIStyle();
            style.font = (Font)font;
            Rect rect = new Rect(10, 20, 300, 40);
            GUIContent content = new GUIContent("abc");
            StringBuilder b = new StringBuilder();
            for (int i = 0; i <= 3; ++i)
            {
                Vector2 pixel = style.GetCursorPixelPosition(rect, content, i);
                b.Append(style.GetCursorStringIndex(rect, content, new Vector2(pixel.x + 0.5f, pixel.y + 1))).Append(' ');
            }
            b.Append(style.GetCursorPixelPosition(rect, content, 3).x > style.GetCursorPixelPosition(rect, content, 0).x);
            return b.ToString();
        }
    }
}

using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;
using VezodEngine;

namespace Game
{
    // Prints the fields of a managed object the way the native tests compare
    // them: {name=value,...} for objects and structs (base-class fields first),
    // [a,b] for arrays, List(count/capacity)[...] for lists, numbers in invariant
    // form (floats round-trip), strings quoted with \0 and \uXXXX escapes,
    // engine objects as Class#instanceID, curves and gradients from their
    // native values.
    public static class Probe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string CurveText(AnimationCurve curve);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GradientText(Gradient gradient);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string StyleText(GUIStyle style);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string RectOffsetText(RectOffset offset);

        // The font object a style's managed side took after its last read.
        public static object StyleFont(GUIStyle style)
        {
            return typeof(GUIStyle).GetField("m_FontInternal", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(style);
        }

        public static void SetStyleFont(GUIStyle style, object font)
        {
            typeof(GUIStyle).GetField("m_FontInternal", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(style, font);
        }

        public static string Dump(object value)
        {
            var text = new StringBuilder();
            var open = new List<object>();
            // The script itself by its fields; engine objects inside it by name and ID.
            if (value is VezodEngine.Object)
            {
                open.Add(value);
                AppendFields(text, value, value.GetType(), open);
            }
            else
                Append(text, value, open);
            return text.ToString();
        }

        static void Append(StringBuilder text, object value, List<object> open)
        {
            if (value == null) { text.Append("null"); return; }
            Type type = value.GetType();
            if (value is string) { AppendString(text, (string)value); return; }
            if (value is bool) { text.Append((bool)value ? "true" : "false"); return; }
            if (value is char) { text.Append("c").Append(((int)(char)value).ToString(CultureInfo.InvariantCulture)); return; }
            if (value is float) { text.Append(((float)value).ToString("R", CultureInfo.InvariantCulture)); return; }
            if (value is double) { text.Append(((double)value).ToString("R", CultureInfo.InvariantCulture)); return; }
            if (type.IsEnum) { text.Append(Convert.ToInt64(value).ToString(CultureInfo.InvariantCulture)); return; }
            if (type.IsPrimitive) { text.Append(Convert.ToString(value, CultureInfo.InvariantCulture)); return; }
            if (value is AnimationCurve) { text.Append(CurveText((AnimationCurve)value)); return; }
            if (value is Gradient) { text.Append(GradientText((Gradient)value)); return; }
            if (value is RectOffset) { text.Append(RectOffsetText((RectOffset)value)); return; }
            if (value is GUIStyle)
            {
                text.Append(StyleText((GUIStyle)value)).Append(" fontObject=");
                Append(text, StyleFont((GUIStyle)value), open);
                text.Append('>');
                return;
            }
            if (value is VezodEngine.Object)
            {
                text.Append(type.Name).Append('#').Append(((VezodEngine.Object)value).GetInstanceID());
                return;
            }
            if (!type.IsValueType)
            {
                foreach (object seen in open)
                    if (ReferenceEquals(seen, value)) { text.Append("cycle"); return; }
                open.Add(value);
            }
            if (value is Array)
                AppendItems(text, (IList)value, ((Array)value).Length, open);
            else if (type.IsGenericType && type.GetGenericTypeDefinition() == typeof(List<>))
            {
                IList list = (IList)value;
                int capacity = (int)type.GetProperty("Capacity").GetValue(value, null);
                text.Append("List(").Append(list.Count).Append('/').Append(capacity).Append(')');
                AppendItems(text, list, list.Count, open);
            }
            else
                AppendFields(text, value, type, open);
            if (!type.IsValueType)
                open.RemoveAt(open.Count - 1);
        }

        static void AppendItems(StringBuilder text, IList items, int count, List<object> open)
        {
            text.Append('[');
            for (int i = 0; i < count; ++i)
            {
                if (i > 0) text.Append(',');
                Append(text, items[i], open);
            }
            text.Append(']');
        }

        static void AppendFields(StringBuilder text, object value, Type type, List<object> open)
        {
            var chain = new List<Type>();
            for (Type t = type; t != null && t != typeof(object) && t != typeof(ValueType) && t != typeof(MonoBehaviour) && t != typeof(ScriptableObject); t = t.BaseType)
                chain.Insert(0, t);
            text.Append('{');
            bool first = true;
            foreach (Type t in chain)
            {
                foreach (FieldInfo field in t.GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly))
                {
                    if (field.Name.Contains("<")) continue;
                    if (!first) text.Append(',');
                    first = false;
                    text.Append(field.Name).Append('=');
                    Append(text, field.GetValue(value), open);
                }
            }
            text.Append('}');
        }

        static void AppendString(StringBuilder text, string value)
        {
            text.Append('"');
            foreach (char c in value)
            {
                if (c == '\0') text.Append("\\0");
                else if (c < 32 || c > 126) text.Append("\\u").Append(((int)c).ToString("X4"));
                else if (c == '"' || c == '\\') text.Append('\\').Append(c);
                else text.Append(c);
            }
            text.Append('"');
        }
    }
}

using System;
using System.Collections.Generic;

namespace VezodEngine
{
    // Thrown to leave the current GUI event at once; the engine's exception
    // path takes it as handled and logs nothing.
    public sealed class ExitGUIException : Exception
    {
    }

    // Control IDs, the hot and keyboard controls, per-control state objects
    // and the start and end of every OnGUI call.
    public sealed partial class GUIUtility
    {
        internal static int s_SkinMode;
        internal static int s_OriginalID;

        static readonly Dictionary<int, object> s_StateObjects = new Dictionary<int, object>();

        public static int hotControl
        {
            get { return Internal_GetHotControl(); }
            set { Internal_SetHotControl(value); }
        }

        public static float pixelsPerPoint
        {
            get { return Internal_GetPixelsPerPoint(); }
        }

        public static int GetControlID(FocusType focus)
        {
            return GetControlID(0, focus);
        }

        public static int GetControlID(GUIContent contents, FocusType focus)
        {
            return GetControlID(HintOf(contents), focus);
        }

        public static int GetControlID(FocusType focus, Rect position)
        {
            return Internal_GetNextControlID2(0, focus, position);
        }

        public static int GetControlID(int hint, FocusType focus, Rect position)
        {
            return Internal_GetNextControlID2(hint, focus, position);
        }

        public static int GetControlID(GUIContent contents, FocusType focus, Rect position)
        {
            return Internal_GetNextControlID2(HintOf(contents), focus, position);
        }

        // A string hash that does not change between runs, so IDs of the same
        // controls agree across processes as well as across passes.
        internal static int StableHash(string s)
        {
            if (s == null)
                return 0;
            unchecked
            {
                int hash = (int)2166136261;
                foreach (char c in s)
                    hash = (hash ^ c) * 16777619;
                return hash;
            }
        }

        static int HintOf(GUIContent contents)
        {
            return contents != null ? StableHash(contents.text) : 0;
        }

        // One object per control and type, kept across events.
        public static object GetStateObject(Type t, int controlID)
        {
            object o;
            if (!s_StateObjects.TryGetValue(controlID, out o) || o == null || o.GetType() != t)
            {
                o = Activator.CreateInstance(t);
                s_StateObjects[controlID] = o;
            }
            return o;
        }

        public static object QueryStateObject(Type t, int controlID)
        {
            object o;
            if (s_StateObjects.TryGetValue(controlID, out o) && o != null && t.IsInstanceOfType(o))
                return o;
            return null;
        }

        public static void ExitGUI()
        {
            throw new ExitGUIException();
        }

        public static Vector2 GUIToScreenPoint(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint);
        }

        public static Vector2 ScreenToGUIPoint(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint);
        }

        internal static GUISkin GetDefaultSkin()
        {
            return Internal_GetDefaultSkin(s_SkinMode);
        }

        internal static GUISkin GetBuiltinSkin(int skin)
        {
            return Internal_GetBuiltinSkin(skin);
        }

        // Called by the engine before each OnGUI call (skin mode, the
        // behaviour's instance ID, whether it uses automatic layout).
        internal static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OriginalID = instanceID;
            GUI.skin = null;
            if (useGUILayout != 0)
                GUILayoutUtility.Begin(instanceID);
            GUI.changed = false;
        }

        // Called by the engine after each OnGUI call that did not throw.
        internal static void EndGUI(int layoutType)
        {
            if (Event.current.type == EventType.Layout && layoutType != 0)
                GUILayoutUtility.Layout();
            GUILayoutUtility.SelectIDList(s_OriginalID, false);
            GUIContent.ClearStaticCache();
        }

        // Called by the engine with what an OnGUI call or window function
        // threw: ExitGUIException is the handled way out, anything else is
        // reported by the engine.
        internal static bool EndGUIFromException(Exception exception)
        {
            GUILayoutUtility.ResetAfterException();
            GUIContent.ClearStaticCache();
            for (Exception e = exception; e != null; e = e.InnerException)
            {
                if (e is ExitGUIException)
                    return true;
            }
            return false;
        }

        internal static void CheckOnGUI()
        {
            if (Internal_GetGUIDepth() <= 0)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }
    }

    // The clip stack of the GUI: coordinates of the topmost clip are relative
    // to its rectangle.
    public sealed partial class GUIClip
    {
        public static Vector2 Unclip(Vector2 pos)
        {
            INTERNAL_CALL_Unclip_Vector2(ref pos);
            return pos;
        }

        public static Rect Unclip(Rect rect)
        {
            INTERNAL_CALL_Unclip_Rect(ref rect);
            return rect;
        }

        public static Vector2 Clip(Vector2 absolutePos)
        {
            INTERNAL_CALL_Clip_Vector2(ref absolutePos);
            return absolutePos;
        }

        public static Rect Clip(Rect absoluteRect)
        {
            INTERNAL_CALL_Internal_Clip_Rect(ref absoluteRect);
            return absoluteRect;
        }

        public static Rect topRect
        {
            get { Rect r; GetTopRect(out r); return r; }
        }

        public static void Push(Rect screenRect)
        {
            Push(screenRect, new Vector2(0, 0), new Vector2(0, 0), false);
        }

        internal static Matrix4x4 GetMatrix()
        {
            Matrix4x4 m;
            GetMatrix(out m);
            return m;
        }

        public static Vector2 absoluteMousePosition
        {
            get { Vector2 p; Internal_GetAbsoluteMousePosition(out p); return p; }
        }
    }
}

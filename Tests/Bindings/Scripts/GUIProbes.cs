using System;
using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // What the OnGUI scripts and window functions below saw, in order: one
    // "name:EventType" word per call with the event's own type, unfiltered
    // by the clip (controls add their IDs after it).
    public static class GUITrace
    {
        public static StringBuilder log = new StringBuilder();

        public static void Add(string word)
        {
            log.Append(word).Append(' ');
        }

        public static string Take()
        {
            string result = log.ToString().Trim();
            log.Length = 0;
            return result;
        }
    }

    // An OnGUI script at a chosen depth; with a window it shows one (ID 7,
    // modal when asked) whose function logs the event too and is dragged by
    // its title strip. It asks for focusable control IDs and logs them, and
    // draws a button that logs its clicks.
    public class GUIProbe : MonoBehaviour
    {
        public string label = "s";
        public int depth = 1;
        public bool window;
        public bool modal;
        public int controls;
        public bool insertControl;
        public bool button;
        public bool throws;
        public bool nestedWindow;
        public bool secondModal;
        public bool hostile;
        public int manyWindows;
        // OnGUI leaves a clip pushed (or window 7's function a group open); window 8 then
        // logs where its origin lands on screen.
        public bool leavesGroup;
        public Rect windowRect = new Rect(300, 300, 100, 100);

        void OnGUI()
        {
            GUI.depth = depth;
            GUITrace.Add(label + ":" + Event.current.rawType);
            if (window)
            {
                if (modal)
                    windowRect = GUI.ModalWindow(7, windowRect, WindowFunction, "w", GUIStyle.none);
                else
                    windowRect = GUI.Window(7, windowRect, WindowFunction, "w", GUIStyle.none);
                if (secondModal)
                    GUI.ModalWindow(9, new Rect(0, 0, 50, 50), WindowFunction, "second", GUIStyle.none);
            }
            if (leavesGroup)
            {
                if (window)
                    GUI.Window(8, new Rect(200, 200, 30, 30), WindowFunction, "", GUIStyle.none);
                else
                {
                    // Without layout nothing else begins a clip after it.
                    useGUILayout = false;
                    GUIClip.Push(new Rect(5, 5, 50, 50));
                }
            }
            // Silent windows, 3 pixels apart on a diagonal.
            for (int i = 0; i < manyWindows; ++i)
                GUI.Window(100 + i, new Rect(i * 0.03f, i * 0.03f, 20, 20), WindowFunction, "", GUIStyle.none);
            for (int i = 0; i < controls; ++i)
            {
                if (insertControl && i == 1)
                    GUITrace.Add("new=" + GUIUtility.GetControlID(0x7E57, FocusType.Keyboard));
                GUITrace.Add("c" + i + "=" + GUIUtility.GetControlID(0x1D, FocusType.Keyboard));
            }
            if (button && GUI.Button(new Rect(10, 10, 30, 20), "b", GUIStyle.none))
                GUITrace.Add("clicked");
            if (hostile)
            {
                GUI.Label(new Rect(0, 0, 10, 10), (GUIContent)null, GUIStyle.none);
                // What only the finalizer should do, done to the master event.
                typeof(Event).GetMethod("Cleanup", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
                    .Invoke(Event.current, null);
                GUITrace.Add("after:" + Event.current.rawType);
            }
            if (throws)
            {
                GUI.BeginGroup(new Rect(0, 0, 50, 50));
                throw new InvalidOperationException("thrown in OnGUI");
            }
        }

        void WindowFunction(int id)
        {
            if (id >= 100)
            {
                if (Event.current.rawType == EventType.MouseDown)
                    GUITrace.Add("pressed" + id);
                return;
            }
            if (id == 8)
            {
                Vector2 origin = GUIClip.Unclip(new Vector2(0, 0));
                GUITrace.Add("origin8=" + origin.x + "," + origin.y);
                return;
            }
            GUITrace.Add("win" + id + ":" + Event.current.rawType);
            if (leavesGroup)
                GUI.BeginGroup(new Rect(5, 5, 50, 50));
            if (nestedWindow)
            {
                Rect nested = GUI.Window(8, new Rect(1, 2, 3, 4), WindowFunction, "inner", GUIStyle.none);
                GUITrace.Add("nested=" + nested.x + "," + nested.y + "," + nested.width + "," + nested.height);
            }
            GUI.DragWindow(new Rect(0, 0, 10000, 20));
        }
    }

    public static partial class Calls
    {
        public static string GUITraceTake(object a, object b)
        {
            return GUITrace.Take();
        }

        public static string GUIKeyboardControl(object a, object b)
        {
            return GUIUtility.keyboardControl.ToString();
        }
    }
}

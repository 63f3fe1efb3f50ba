using System;
using VezodEngine;

namespace BindingProbes
{
    // One text control or scroll view per mode, with the text, scroll
    // position and click it returns kept in fields the tests read back.
    public class TextControlProbe : MonoBehaviour
    {
        public int mode;
        public string text = "";
        public int maxLength = -1;
        public Vector2 scroll;
        public string clicked = "";
        public string lastRect = "";

        public static TextControlProbe current;

        // The tests' runtime has no built-in skin: one of the script's own,
        // over an installed font, with the scroll bars' sizes of the demo's.
        static GUISkin s_Skin;

        static GUISkin Skin()
        {
            if (s_Skin != null)
                return s_Skin;
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            skin.font = Font.CreateDynamicFontFromOSFont("DejaVu Sans", 14);
            // Current first: that makes its styles.
            GUI.skin = skin;
            skin.verticalScrollbar.fixedWidth = 15;
            skin.verticalScrollbarUpButton.fixedHeight = 15;
            skin.verticalScrollbarDownButton.fixedHeight = 15;
            skin.horizontalScrollbar.fixedHeight = 15;
            skin.horizontalScrollbarLeftButton.fixedWidth = 15;
            skin.horizontalScrollbarRightButton.fixedWidth = 15;
            s_Skin = skin;
            return s_Skin;
        }

        void OnGUI()
        {
            current = this;
            GUI.skin = Skin();
            switch (mode)
            {
                case 0: text = GUI.TextField(new Rect(10, 10, 200, 20), text, maxLength); break;
                case 1: text = GUI.TextArea(new Rect(10, 10, 200, 60), text, maxLength); break;
                case 2: text = GUI.PasswordField(new Rect(10, 10, 200, 20), text, '*', maxLength); break;
                case 3:
                case 4:
                case 5:
                    GUILayout.BeginArea(new Rect(10, 10, 200, 200));
                    GUILayout.Label("above");
                    if (mode == 3)
                        text = GUILayout.TextField(text, maxLength);
                    else if (mode == 4)
                        text = GUILayout.TextArea(text, maxLength);
                    else
                        text = GUILayout.PasswordField(text, '*', maxLength);
                    Record();
                    GUILayout.EndArea();
                    break;
                case 6:
                    // A view three times as high as the 100-pixel box: a
                    // vertical bar, no horizontal one.
                    scroll = GUI.BeginScrollView(new Rect(10, 10, 100, 100), scroll, new Rect(0, 0, 80, 300));
                    if (GUI.Button(new Rect(0, 250, 80, 20), "deep"))
                        clicked = "deep";
                    GUI.EndScrollView();
                    break;
                case 7:
                    GUILayout.BeginArea(new Rect(10, 10, 120, 100));
                    scroll = GUILayout.BeginScrollView(scroll);
                    for (int i = 0; i < 10; i++)
                        if (GUILayout.Button("row" + i, GUILayout.Height(20)))
                            clicked = "row" + i;
                    GUILayout.EndScrollView();
                    Record();
                    GUILayout.EndArea();
                    break;
            }
        }

        void Record()
        {
            if (Event.current.type != EventType.Repaint)
                return;
            Rect r = GUILayoutUtility.GetLastRect();
            lastRect = r.x + "," + r.y + "," + r.width + "," + r.height;
        }
    }

    public static partial class Calls
    {
        // The probe's text, scroll position, click and recorded rectangle;
        // its text can be set first (the second argument).
        public static string TextControlState(object unused, object setText)
        {
            TextControlProbe p = TextControlProbe.current;
            if (p == null)
                return "no probe";
            if (setText != null)
                p.text = (string)setText;
            return p.text + "|" + p.scroll.x + "," + p.scroll.y + "|" + p.clicked + "|" + p.lastRect;
        }

        public static string TextControlSetMode(object mode, object maxLength)
        {
            TextControlProbe p = TextControlProbe.current;
            if (p == null)
                return "no probe";
            p.mode = (int)mode;
            p.maxLength = (int)maxLength;
            p.text = "";
            p.scroll = new Vector2(0, 0);
            p.clicked = "";
            return "";
        }

        public static string TextControlFocusNone(object a, object b)
        {
            GUIUtility.keyboardControl = 0;
            GUIUtility.hotControl = 0;
            return "";
        }
    }
}

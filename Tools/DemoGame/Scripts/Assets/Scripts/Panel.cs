using System;
using VezodEngine;

namespace Demo
{
    // The demo's immediate-mode panel, drawn with the built-in skin's styles:
    // a window with a label, a toggle, a text field and a button, dragged by
    // its title strip; what is typed into the field is logged. Its first GUI event logs what the default skin gave it; a batch
    // run (no repaint, no input) sends it none, so Start logs the window.
    public class Panel : MonoBehaviour
    {
        Rect m_Window = new Rect(36, 2, 120, 66);
        bool m_Toggle = true;
        string m_Text = "";
        bool m_Logged;

        void Start()
        {
            Console.WriteLine("Demo: the panel opens its window at (" + m_Window.x + ", " + m_Window.y + "), " + m_Window.width + " x " +
                              m_Window.height + ", its toggle " + (m_Toggle ? "on" : "off"));
        }

        void OnGUI()
        {
            if (!m_Logged)
            {
                m_Logged = true;
                GUISkin skin = GUI.skin;
                RectOffset border = skin.button.border;
                Console.WriteLine("Demo: the panel's first GUI event, " + Event.current.type + ", draws with the skin " + skin.name +
                                  ": button border " + border.left + " " + border.right + " " + border.top + " " + border.bottom +
                                  " over " + skin.button.normal.background.name + ", window over " + skin.window.normal.background.name +
                                  ", label without a background " + (skin.label.normal.background == null));
                GUISettings settings = skin.settings;
                Console.WriteLine("Demo: the skin's scroll view draws over " + skin.scrollView.normal.background.name +
                                  ", its scrollbar buttons over " + skin.verticalScrollbarUpButton.normal.background.name + " (" +
                                  skin.horizontalScrollbarLeftButton.fixedWidth + " x " + skin.horizontalScrollbarLeftButton.fixedHeight +
                                  "), custom styles " + skin.customStyles.Length + " (" + skin.FindStyle("caption").alignment + " caption, " +
                                  skin.FindStyle("panel").normal.background.name + " panel); selection " + Rgba(settings.selectionColor) +
                                  ", caret " + Rgba(settings.cursorColor) + ", word and line clicks " + settings.doubleClickSelectsWord + " " +
                                  settings.tripleClickSelectsLine);
            }
            m_Window = GUI.Window(1, m_Window, DrawWindow, "Panel");
        }

        static string Rgba(Color c)
        {
            System.Globalization.CultureInfo invariant = System.Globalization.CultureInfo.InvariantCulture;
            return c.r.ToString("0.00", invariant) + " " + c.g.ToString("0.00", invariant) + " " + c.b.ToString("0.00", invariant) + " " +
                   c.a.ToString("0.00", invariant);
        }

        void DrawWindow(int id)
        {
            GUI.Label(new Rect(8, 20, 44, 20), "Label");
            m_Toggle = GUI.Toggle(new Rect(56, 20, 56, 20), m_Toggle, "On");
            string typed = GUI.TextField(new Rect(8, 42, 44, 20), m_Text, 24);
            if (typed != m_Text)
            {
                m_Text = typed;
                Console.WriteLine("Demo: the panel's text field reads \"" + m_Text + "\"");
            }
            if (GUI.Button(new Rect(56, 42, 56, 20), "Go"))
                Console.WriteLine("Demo: the panel's button was clicked");
            GUI.DragWindow(new Rect(0, 0, 120, 20));
        }
    }
}

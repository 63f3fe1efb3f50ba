using VezodEngine;

namespace Bench
{
    // An OnGUI script of 500 labels and 500 buttons at fixed places, in styles
    // of its own (the benchmark has no built-in skin): labels padded text,
    // buttons a nine-sliced background under centred text.
    public class GUIFrame : MonoBehaviour
    {
        public const int kPairs = 500;

        static Font s_Font;
        static Texture2D s_Background;
        static string[] s_Texts;
        static GUIStyle s_Label;
        static GUIStyle s_Button;

        public static void Setup(Font font, Texture2D background)
        {
            s_Font = font;
            s_Background = background;
            s_Texts = new string[kPairs];
            for (int i = 0; i < kPairs; ++i)
                s_Texts[i] = "Item " + i;
        }

        // The rectangle of control k (labels even, buttons odd): 20 columns
        // of 40 x 20 cells.
        public static Rect Cell(int k)
        {
            return new Rect((k % 20) * 40, (k / 20) * 20, 40, 20);
        }

        void OnGUI()
        {
            if (s_Label == null)
            {
                s_Label = new GUIStyle();
                s_Label.font = s_Font;
                s_Label.padding = new RectOffset(2, 2, 3, 3);
                s_Button = new GUIStyle();
                s_Button.font = s_Font;
                s_Button.normal.background = s_Background;
                s_Button.border = new RectOffset(4, 4, 4, 4);
                s_Button.padding = new RectOffset(6, 6, 3, 3);
                s_Button.alignment = TextAnchor.MiddleCenter;
            }
            for (int i = 0; i < kPairs; ++i)
            {
                GUI.Label(Cell(2 * i), s_Texts[i], s_Label);
                GUI.Button(Cell(2 * i + 1), s_Texts[i], s_Button);
            }
        }
    }
}

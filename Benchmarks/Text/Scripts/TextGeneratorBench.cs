using VezodEngine;

namespace Bench
{
    // TextGenerator populations from a script, many per runtime invoke.
    public static class TextGenerators
    {
        static TextGenerator s_Generator;
        static string s_Text;

        public static void SetText(string text)
        {
            s_Text = text;
        }

        public static int PopulateCalls(Font font, int count)
        {
            if (s_Generator == null)
                s_Generator = new TextGenerator(s_Text.Length);
            TextGenerationSettings settings = new TextGenerationSettings();
            settings.font = font;
            settings.color = new Color(1, 1, 1, 1);
            settings.fontSize = 16;
            settings.scaleFactor = 1;
            settings.lineSpacing = 1;
            settings.richText = false;
            settings.generationExtents = new Vector2(800, 100000);
            settings.pivot = new Vector2(0, 1);
            int vertices = 0;
            for (int i = 0; i < count; ++i)
            {
                s_Generator.Populate(s_Text, settings);
                vertices += s_Generator.vertexCount;
            }
            return vertices;
        }
    }
}

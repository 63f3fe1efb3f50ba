using System;
using System.Text;
using VezodEngine;

// A game whose start-up method makes a 5 x 3 texture, encodes it to PNG and
// prints the file as hex, loads the file into a second texture and prints what
// it reads back, then quits before its first scene.
namespace Demo
{
    public static class DemoStartup
    {
        // Texel (x, y) of the picture, row 0 at the bottom as textures store it.
        static Color32 Pattern(int x, int y)
        {
            return new Color32((byte)(50 * x + 5), (byte)(100 * y + 10), (byte)(20 * x * y), (byte)(x == 4 && y == 2 ? 64 : 255));
        }

        static string Hex(byte[] bytes)
        {
            StringBuilder text = new StringBuilder(bytes.Length * 2);
            foreach (byte b in bytes)
                text.Append(b.ToString("x2"));
            return text.ToString();
        }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnLoad()
        {
            Texture2D made = new Texture2D(5, 3, TextureFormat.RGBA32, false);
            Color32[] colors = new Color32[15];
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    colors[y * 5 + x] = Pattern(x, y);
            made.SetPixels32(colors);
            made.Apply();
            byte[] png = made.EncodeToPNG();
            Console.WriteLine("TextureRoundTrip: png " + (png == null ? "none" : Hex(png)));

            Texture2D loaded = new Texture2D(2, 2);
            bool ok = png != null && loaded.LoadImage(png);
            Color32[] back = loaded.GetPixels32();
            StringBuilder pixels = new StringBuilder();
            foreach (Color32 c in back)
                pixels.Append(" " + c.r + "/" + c.g + "/" + c.b + "/" + c.a);
            Console.WriteLine("TextureRoundTrip: loaded " + ok + " " + loaded.width + "x" + loaded.height + " " + loaded.format + pixels);
            Application.Quit();
        }
    }

    // The demo scene's components, doing nothing here.
    public class Lifecycle : MonoBehaviour {}
    public class Showcase : MonoBehaviour {}
    public class Greeting : MonoBehaviour {}
}

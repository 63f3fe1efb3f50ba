using System;
using VezodEngine;

// A game whose start-up method drives render textures from a script: one made
// with new and created, a setter tried after creation, a temporary one from the
// pool, each made active in turn and read into a 2D texture, the depth bits
// converted, a texture not from the pool given back, and render textures
// switched off and on again. It prints what it sees, then quits.
namespace Demo
{
    public static class DemoStartup
    {
        static void Print(string text)
        {
            Console.WriteLine("RenderTextureScript: " + text);
        }

        static string Read(RenderTexture source)
        {
            RenderTexture.active = source;
            Texture2D read = new Texture2D(source.width, source.height, TextureFormat.ARGB32, false);
            read.ReadPixels(new Rect(0, 0, source.width, source.height), 0, 0, false);
            read.Apply();
            Color32[] pixels = read.GetPixels32();
            return read.width + "x" + read.height + " " + pixels.Length + " pixels";
        }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnLoad()
        {
            Print("enabled " + RenderTexture.enabled);
            RenderTexture made = new RenderTexture(16, 8, 24);
            Print("made " + made.width + "x" + made.height + " depth " + made.depth + " created " + made.IsCreated());
            Print("create " + made.Create() + " created " + made.IsCreated());
            made.width = 32;
            made.antiAliasing = 3;
            Print("after setters " + made.width + "x" + made.height + " aa " + made.antiAliasing);

            RenderTexture temporary = RenderTexture.GetTemporary(32, 16, 8);
            Print("temporary " + temporary.width + "x" + temporary.height + " depth " + temporary.depth + " created " + temporary.IsCreated());

            Print("read made " + Read(made) + " active " + (RenderTexture.active == made));
            Print("read temporary " + Read(temporary) + " active " + (RenderTexture.active == temporary));
            RenderTexture.active = null;
            Print("back buffer active " + (RenderTexture.active == null));

            RenderTexture deep = new RenderTexture(4, 4, 17);
            RenderTexture pot = new RenderTexture(64, 30, 0);
            Print("depth bits " + deep.depth + " " + pot.depth + " power of two " + made.isPowerOfTwo + " " + pot.isPowerOfTwo);

            RenderTexture.ReleaseTemporary(made);
            RenderTexture.ReleaseTemporary(temporary);
            RenderTexture.enabled = false;
            Print("switched off enabled " + RenderTexture.enabled + " created " + made.IsCreated());
            RenderTexture.enabled = true;
            made.Release();
            made.width = 8;
            Print("released and resized " + made.width + " create " + made.Create());
            Application.Quit();
        }
    }

    // The demo scene's components, doing nothing here.
    public class Lifecycle : MonoBehaviour {}
    public class Showcase : MonoBehaviour {}
    public class Greeting : MonoBehaviour {}
}

using System;
using System.Reflection;
using VezodEngine;

// The demo game's script classes; its start-up method (the one the demo's data
// lists) reports the display list the engine handed the managed side: each
// display's native handle, in order.
namespace Demo
{
    public static class DemoStartup
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnLoad()
        {
            FieldInfo handle = typeof(Display).GetField("nativeDisplay", BindingFlags.NonPublic | BindingFlags.Instance);
            string text = "";
            foreach (Display display in Display.displays)
                text += " " + ((IntPtr)handle.GetValue(display)).ToInt64();
            Console.WriteLine("Displays:" + text);
            Console.Out.Flush();
        }
    }

    public class Lifecycle : MonoBehaviour
    {
    }
}

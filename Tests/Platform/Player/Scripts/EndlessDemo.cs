using System;
using VezodEngine;

// The demo game's script classes, without its quitting: the process tests that
// end the player with a signal need frames that go on until the signal comes.
namespace Demo
{
    public static class DemoStartup
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnLoad()
        {
            Console.WriteLine("Demo: the game's scripts are loaded");
        }
    }

    public class Lifecycle : MonoBehaviour
    {
        // What a quit that goes through lets the scripts hear last.
        void OnDestroy()
        {
            Console.WriteLine("Lifecycle: OnDestroy");
        }
    }
}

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
        int m_Updates;

        // Tests that quit the player with a signal wait for this line: a signal
        // that comes while the engine still starts up, or while the first
        // frame's drawing compiles the scene's shaders, can meet the quit
        // watchdog when the machine is slow. So it is said in the second
        // frame's update, once the first frame has been drawn.
        void Update()
        {
            if (++m_Updates != 2)
                return;
            Console.WriteLine("Demo: a frame has run");
        }

        // What a quit that goes through lets the scripts hear last.
        void OnDestroy()
        {
            Console.WriteLine("Lifecycle: OnDestroy");
        }
    }
}

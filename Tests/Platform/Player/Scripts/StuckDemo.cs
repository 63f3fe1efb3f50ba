using System;
using VezodEngine;

// The demo game's script classes with an Update that never returns from its
// third frame on: the process tests of the quit signals need a frame that does
// not end.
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
        int m_Frames;
        static long s_Spins;

        void Update()
        {
            if (++m_Frames < 3)
                return;
            Console.WriteLine("Stuck: looping for ever");
            for (;;)
                ++s_Spins;
        }
    }
}

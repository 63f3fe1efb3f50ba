using System;
using VezodEngine;

namespace Demo
{
    // Runs once when the game starts, before its first scene.
    public static class DemoStartup
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnLoad()
        {
            Console.WriteLine("Demo: the game's scripts are loaded");
        }
    }
}

using System;
using VezodEngine;

// A game whose start-up method writes a line and quits the player before its
// first scene; the demo's script component counts the frames that still run.
namespace Demo
{
    public static class DemoStartup
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnLoad()
        {
            Console.WriteLine("QuitOnLoad: the start-up method ran");
            Application.Quit();
        }
    }

    public class Lifecycle : MonoBehaviour
    {
        int m_Frames;

        void Update()
        {
            ++m_Frames;
            Console.WriteLine("QuitOnLoad: frame " + m_Frames);
        }
    }
}

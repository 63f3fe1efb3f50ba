using System;
using VezodEngine;

// The scripts of the resolution dialog's test game (a game of global managers
// and no scene): after the first scene a probe object says when its first
// frame ran and what the "Horizontal" axis reads whenever that changes, so
// the tests see the key bindings the player applied.
namespace Demo
{
    public static class DemoStartup
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnLoad()
        {
            Console.WriteLine("Demo: the game's scripts are loaded");
        }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.AfterSceneLoad)]
        static void AfterLoad()
        {
            new GameObject("Probe").AddComponent<AxisProbe>();
        }
    }

    public class AxisProbe : MonoBehaviour
    {
        bool m_FrameRan;
        float m_Horizontal;

        void Update()
        {
            if (!m_FrameRan)
            {
                m_FrameRan = true;
                Console.WriteLine("Demo: a frame has run at " + Screen.width + "x" + Screen.height);
            }
            float horizontal = Input.GetAxisRaw("Horizontal");
            if (horizontal != m_Horizontal)
            {
                m_Horizontal = horizontal;
                Console.WriteLine("Probe: Horizontal " + horizontal);
            }
        }
    }
}

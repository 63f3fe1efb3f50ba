using System;
using VezodEngine;

namespace Demo
{
    // Logs the events a script component gets and ends the game after a few
    // frames.
    public class Lifecycle : MonoBehaviour
    {
        const int kFramesBeforeQuitting = 5;
        int m_Frames;

        static void Log(string text)
        {
            Console.WriteLine("Lifecycle: " + text);
        }

        void Awake() { Log("Awake"); }
        void OnEnable() { Log("OnEnable"); }
        void Start() { Log("Start"); }

        void Update()
        {
            ++m_Frames;
            Log("Update " + m_Frames);
            if (m_Frames == kFramesBeforeQuitting)
            {
                Log("quitting");
                Application.Quit();
            }
        }

        void OnDisable() { Log("OnDisable"); }
        void OnDestroy() { Log("OnDestroy"); }
    }
}

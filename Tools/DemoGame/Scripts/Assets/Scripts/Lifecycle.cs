using System;
using VezodEngine;

namespace Demo
{
    // Logs the events a script component gets (the updates of the first few
    // frames) and ends the game once the crate has landed, been pushed and slid,
    // the bell's chime has been mixed and the screen's movie has played its
    // first pictures.
    public class Lifecycle : MonoBehaviour
    {
        const int kLoggedFrames = 5;
        const int kFramesBeforeQuitting = 172;
        int m_Frames;
        bool m_Quitting;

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
            if (m_Frames <= kLoggedFrames)
                Log("Update " + m_Frames);
            if (m_Frames >= kFramesBeforeQuitting && !m_Quitting && Orbit.ChimeDone && MovieScreen.Shown)
            {
                m_Quitting = true;
                Orbit.Report();
                MovieScreen.Report();
                Console.WriteLine("Demo: the bell's chime has been mixed");
                Log("quitting");
                Application.Quit();
            }
        }

        void OnDisable() { Log("OnDisable"); }
        void OnDestroy() { Log("OnDestroy"); }
    }
}

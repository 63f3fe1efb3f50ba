using System;
using VezodEngine;

namespace Demo
{
    // Logs the events a script component gets (the updates of the first few
    // frames) and reports the checks once the crate has landed, been pushed
    // and slid, the bell's chime has been mixed, the screen's movie has
    // played its first pictures, the networked cube shows its place and
    // colour, the transport's peers (when ports are named) have echoed their
    // ticks (and the camera's screenshots, when asked for, are taken).
    // Headless (batch mode, or SDL's off-screen
    // and dummy video drivers, which show nothing) the game then ends; in a
    // window it plays on (the eye's arc, the sun, the pendulum, the looping
    // movie) until the window is closed or Esc is pressed.
    public class Lifecycle : MonoBehaviour
    {
        const int kLoggedFrames = 5;
        const int kFramesBeforeQuitting = 172;
        // Set in a window once the checks are done and the demo plays on.
        public static bool PlayingOn;
        int m_Frames;
        bool m_ChecksDone;
        bool m_Quitting;

        static void Log(string text)
        {
            Console.WriteLine("Lifecycle: " + text);
        }

        static bool Headless()
        {
            if (Application.isBatchmode)
                return true;
            string driver = Environment.GetEnvironmentVariable("SDL_VIDEODRIVER");
            return driver == "offscreen" || driver == "dummy";
        }

        void Awake() { Log("Awake"); }
        void OnEnable() { Log("OnEnable"); }
        void Start() { Log("Start"); }

        void Update()
        {
            ++m_Frames;
            if (m_Frames <= kLoggedFrames)
                Log("Update " + m_Frames);
            if (m_Frames >= kFramesBeforeQuitting && !m_ChecksDone && Orbit.ChimeDone && MovieScreen.Shown && NetCube.Done && WebDownloads.Done && Snapshot.ShotsDone
                && TransportEcho.Done && OnlineServices.Done)
            {
                m_ChecksDone = true;
                Orbit.Report();
                MovieScreen.Report();
                GIRoom.Report();
                Console.WriteLine("Demo: the bell's chime has been mixed");
                if (Headless())
                {
                    Quit("quitting");
                    return;
                }
                PlayingOn = true;
                Console.WriteLine("Demo: the checks are done; the demo plays on until its window is closed or Esc is pressed");
            }
            if (!Headless() && Input.GetKeyDown(KeyCode.Escape))
                Quit("Esc pressed: quitting");
        }

        void Quit(string why)
        {
            if (m_Quitting)
                return;
            m_Quitting = true;
            Log(why);
            Application.Quit();
        }

        void OnDisable() { Log("OnDisable"); }
        void OnDestroy() { Log("OnDestroy"); }
    }
}

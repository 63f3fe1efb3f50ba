using System;
using VezodEngine;

namespace Demo
{
    // On the scene's camera: logs the order of the camera callbacks of the
    // first rendered frame, and when the environment variable
    // VEZOD_DEMO_SCREENSHOT names a file (below the current folder) takes a
    // screenshot into it once the screen shows its movie (MovieScreen.Shown).
    public class Snapshot : MonoBehaviour
    {
        int m_Frames;
        bool m_Logged;
        bool m_Shot;

        static void Log(string text)
        {
            Console.WriteLine("Camera: " + text);
        }

        // The scene's reflection probe gets its watcher.
        void Start()
        {
            GameObject mirror = GameObject.Find("Mirror");
            if (mirror != null)
                mirror.AddComponent<ProbeWatcher>();
        }

        void OnPreCull() { if (!m_Logged) Log("OnPreCull"); }
        void OnPreRender() { if (!m_Logged) Log("OnPreRender"); }
        void OnPostRender() { if (!m_Logged) Log("OnPostRender"); }

        void OnRenderObject()
        {
            if (m_Logged)
                return;
            Log("OnRenderObject");
            m_Logged = true;
        }

        void Update()
        {
            ++m_Frames;
            if (m_Shot || !MovieScreen.Shown)
                return;
            m_Shot = true;
            string file = Environment.GetEnvironmentVariable("VEZOD_DEMO_SCREENSHOT");
            if (string.IsNullOrEmpty(file))
                return;
            Log("screenshot once the movie shows, frame " + m_Frames + ", into " + file);
            Application.CaptureScreenshot(file, 0);
        }
    }
}

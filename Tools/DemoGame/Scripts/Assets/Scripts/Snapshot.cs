using System;
using VezodEngine;

namespace Demo
{
    // On the scene's camera: logs the order of the camera callbacks of the
    // first rendered frame, and when the environment variable
    // VEZOD_DEMO_SCREENSHOT names a file (below the current folder) takes a
    // screenshot into it once the screen shows its movie (MovieScreen.Shown),
    // the scene's scripted steps have all happened (Scenery.Done) and the
    // networked cube shows its place and colour (NetCube.Done). The
    // frame it logs (Time.frameCount, the count the scene's steps go by) is
    // the one the screenshot shows.
    public class Snapshot : MonoBehaviour
    {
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
            if (m_Shot || !MovieScreen.Shown || !Scenery.Done || !NetCube.Done)
                return;
            m_Shot = true;
            string file = Environment.GetEnvironmentVariable("VEZOD_DEMO_SCREENSHOT");
            if (string.IsNullOrEmpty(file))
                return;
            Log("screenshot once the movie shows, frame " + Time.frameCount + ", into " + file);
            Application.CaptureScreenshot(file, 0);
        }
    }
}

using System;
using VezodEngine;

namespace Demo
{
    // On the scene's camera: logs the order of the camera callbacks of the
    // first rendered frame, and when the environment variable
    // VEZOD_DEMO_SCREENSHOT names a file (below the current folder) takes a
    // screenshot into it once the screen shows its movie (MovieScreen.Shown)
    // and the scene's scripted steps have all happened (Scenery.Done). The
    // frame it logs (Time.frameCount, the count the scene's steps go by) is
    // the one the screenshot shows.
    public class Snapshot : MonoBehaviour
    {
        bool m_Logged;
        bool m_Shot;
        string m_File;
        int m_HudStage = -1;
        Camera[] m_SceneCameras;
        Behaviour m_Panel;
        // No screenshot is still to come.
        public static bool ShotsDone;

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

        static string Named(string file, string suffix)
        {
            int dot = file.LastIndexOf('.');
            int slash = file.LastIndexOf('/');
            return dot > slash ? file.Substring(0, dot) + suffix + file.Substring(dot) : file + suffix;
        }

        void Update()
        {
            if (m_Shot)
            {
                TakeHudShot();
                return;
            }
            if (!MovieScreen.Shown || !Scenery.Done)
                return;
            m_Shot = true;
            string file = Environment.GetEnvironmentVariable("VEZOD_DEMO_SCREENSHOT");
            if (string.IsNullOrEmpty(file))
            {
                ShotsDone = true;
                return;
            }
            Log("screenshot once the movie shows, frame " + Time.frameCount + ", into " + file);
            Application.CaptureScreenshot(file, 0);
            m_File = file;
            m_HudStage = 0;
        }

        // The HUD alone in a frame of its own: every scene camera and the GUI
        // panel off, the HUD on; the frame after, all as it was.
        void TakeHudShot()
        {
            if (ShotsDone || m_HudStage < 0)
                return;
            if (m_HudStage == 0)
            {
                if (!Hud.Exists)
                {
                    ShotsDone = true;
                    return;
                }
                m_SceneCameras = Camera.allCameras;
                foreach (Camera camera in m_SceneCameras)
                    camera.enabled = false;
                GameObject panel = GameObject.Find("Panel");
                m_Panel = panel != null ? panel.GetComponent<Panel>() : null;
                if (m_Panel != null)
                    m_Panel.enabled = false;
                Hud.Show(true);
                m_HudStage = 1;
                return;
            }
            if (m_HudStage == 1)
            {
                string file = Named(m_File, "-hud");
                Log("the HUD alone, frame " + Time.frameCount + ", into " + file + " (" + Hud.Rectangles() + ")");
                Application.CaptureScreenshot(file, 0);
                m_HudStage = 2;
                return;
            }
            Hud.Show(false);
            foreach (Camera camera in m_SceneCameras)
                camera.enabled = true;
            if (m_Panel != null)
                m_Panel.enabled = true;
            ShotsDone = true;
        }
    }
}

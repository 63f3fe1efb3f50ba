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
    // After it, once the GI room's lighting has settled (GIRoom.Settled), two
    // more screenshots show the GI room alone, each in a frame of its own with
    // only the room's camera on: "<name>-gi<ext>" the room, and
    // "<name>-gi-albedo<ext>" the room under the GI debug overlay showing its
    // system's albedo (the panel at the bottom left, the floor's UV layout
    // over it); the GUI panel is off for both. The frame after, the cameras
    // and the GUI panel are as they were. ShotsDone
    // tells the game that no screenshot is still to come.
    public class Snapshot : MonoBehaviour
    {
        public static bool ShotsDone;
        bool m_Logged;
        bool m_Shot;
        string m_File;
        int m_GIStage = -1;
        Camera[] m_SceneCameras;
        Camera m_GICamera;
        Behaviour m_Panel;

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

        static void LogGI(string text)
        {
            Console.WriteLine("GI camera: " + text);
        }

        void Update()
        {
            if (m_Shot)
            {
                TakeGIShots();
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
            m_GIStage = 0;
        }

        void TakeGIShots()
        {
            if (ShotsDone || m_GIStage < 0)
                return;
            if (m_GIStage == 0)
            {
                GameObject eye = GameObject.Find("GIEye");
                m_GICamera = eye != null ? eye.GetComponent<Camera>() : null;
                if (m_GICamera == null)
                {
                    ShotsDone = true;
                    return;
                }
                if (!GIRoom.Settled)
                    return;
                m_SceneCameras = Camera.allCameras;
                foreach (Camera camera in m_SceneCameras)
                    camera.enabled = false;
                m_GICamera.enabled = true;
                // The GUI panel draws over every picture: it stays out of these.
                GameObject panel = GameObject.Find("Panel");
                m_Panel = panel != null ? panel.GetComponent<Panel>() : null;
                if (m_Panel != null)
                    m_Panel.enabled = false;
                string file = Named(m_File, "-gi");
                LogGI("the GI room alone, frame " + Time.frameCount + ", into " + file);
                Application.CaptureScreenshot(file, 0);
                m_GIStage = 1;
                return;
            }
            if (m_GIStage == 1)
            {
                VezodEngineInternal.GIDebugVisualisation.texType = VezodEngineInternal.GITextureType.Albedo;
                VezodEngineInternal.GIDebugVisualisation.PlayCycleMode();
                VezodEngineInternal.GIDebugVisualisation.PauseCycleMode();
                string file = Named(m_File, "-gi-albedo");
                LogGI("the GI room with its system's albedo, frame " + Time.frameCount + ", into " + file);
                Application.CaptureScreenshot(file, 0);
                m_GIStage = 2;
                return;
            }
            VezodEngineInternal.GIDebugVisualisation.StopCycleMode();
            m_GICamera.enabled = false;
            foreach (Camera camera in m_SceneCameras)
                camera.enabled = true;
            if (m_Panel != null)
                m_Panel.enabled = true;
            ShotsDone = true;
        }
    }
}

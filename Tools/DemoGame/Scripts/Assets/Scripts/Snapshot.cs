using System;
using System.Collections.Generic;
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
    //
    // After it come the pictures other scripts ask for (AddPicture), one at a
    // time, each named like the screenshot with its suffix before the
    // extension: once the picture is ready, every camera then on and the GUI
    // panel go off and the picture's Show puts on what it shows; the frame
    // after (anything newly enabled draws from its first full frame) logs the
    // picture's line and takes it; the frame after that, Hide takes it off and
    // the cameras and the panel are as they were. ShotsDone tells the game
    // that no picture is still to come.
    public class Snapshot : MonoBehaviour
    {
        public class Picture
        {
            public string Suffix;
            // Null when the picture is ready at once.
            public Func<bool> Ready;
            public Action Show;
            public Action Hide;
            // The log line, from the frame and the file.
            public Func<int, string, string> Line;
            // Taken after every picture not marked so: what it shows stays on
            // the screen after it, where no other picture may see it.
            public bool Last;
        }

        static readonly List<Picture> s_Pictures = new List<Picture>();
        public static bool ShotsDone;
        bool m_Logged;
        bool m_Shot;
        string m_File;
        int m_Next;
        int m_Stage;
        Camera[] m_Cameras;
        Behaviour m_Panel;

        public static void AddPicture(Picture picture)
        {
            int at = s_Pictures.Count;
            while (!picture.Last && at > 0 && s_Pictures[at - 1].Last)
                --at;
            s_Pictures.Insert(at, picture);
        }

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

        public static string Named(string file, string suffix)
        {
            int dot = file.LastIndexOf('.');
            int slash = file.LastIndexOf('/');
            return dot > slash ? file.Substring(0, dot) + suffix + file.Substring(dot) : file + suffix;
        }

        void Update()
        {
            if (m_Shot)
            {
                TakePictures();
                return;
            }
            if (!MovieScreen.Shown || !Scenery.Done || !NetCube.Done)
                return;
            m_Shot = true;
            m_File = Environment.GetEnvironmentVariable("VEZOD_DEMO_SCREENSHOT");
            if (string.IsNullOrEmpty(m_File))
            {
                ShotsDone = true;
                return;
            }
            Log("screenshot once the movie shows, frame " + Time.frameCount + ", into " + m_File);
            Application.CaptureScreenshot(m_File, 0);
        }

        void TakePictures()
        {
            if (ShotsDone)
                return;
            if (m_Next >= s_Pictures.Count)
            {
                ShotsDone = true;
                return;
            }
            Picture picture = s_Pictures[m_Next];
            if (m_Stage == 0)
            {
                if (picture.Ready != null && !picture.Ready())
                    return;
                m_Cameras = Camera.allCameras;
                foreach (Camera camera in m_Cameras)
                    camera.enabled = false;
                GameObject panel = GameObject.Find("Panel");
                m_Panel = panel != null ? panel.GetComponent<Panel>() : null;
                if (m_Panel != null)
                    m_Panel.enabled = false;
                picture.Show();
                m_Stage = 1;
                return;
            }
            if (m_Stage == 1)
            {
                string file = Named(m_File, picture.Suffix);
                Console.WriteLine(picture.Line(Time.frameCount, file));
                Application.CaptureScreenshot(file, 0);
                m_Stage = 2;
                return;
            }
            picture.Hide();
            foreach (Camera camera in m_Cameras)
                if (camera != null)
                    camera.enabled = true;
            if (m_Panel != null)
                m_Panel.enabled = true;
            m_Stage = 0;
            ++m_Next;
        }
    }
}

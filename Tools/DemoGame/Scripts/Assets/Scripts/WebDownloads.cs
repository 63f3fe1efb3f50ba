using System;
using System.Security.Cryptography;
using System.Text;
using VezodEngine;
using VezodEngine.Experimental.Networking;

namespace Demo
{
    // Downloads from the web server named in VEZOD_DEMO_WEB_SERVER
    // ("address:port", or a URL of http or https; Tools/run-player.sh starts
    // one on 127.0.0.1 serving Tools/DemoGame/WebFiles): "hello.txt" with WWW
    // and "picture.png" with a web request and a texture handler. It logs the
    // status, sizes and SHA-256 of both and draws the picture, point sampled,
    // on its quad far from the scene. With a screenshot asked for, a picture
    // of its own ("-web", see Snapshot) shows the quad through the quad's own
    // camera, which it fills from top to bottom. Without a server named it
    // logs so and downloads nothing. Done tells the checks that both
    // downloads have ended.
    public class WebDownloads : MonoBehaviour
    {
        // Frames a download may take before the demo gives up on it (the
        // requests' own time-out is the real bound; this keeps the checks
        // from waiting for ever on a server that accepts and never answers).
        const int kPatienceFrames = 6000;
        public static bool Done;
        WWW m_Text;
        VezodWebRequest m_Picture;
        GameObject m_Eye;
        int m_Frames;

        static void Log(string text)
        {
            Console.WriteLine("Demo: " + text);
        }

        static string Sha256(byte[] bytes)
        {
            StringBuilder hex = new StringBuilder();
            using (SHA256 sha = SHA256.Create())
                foreach (byte b in sha.ComputeHash(bytes))
                    hex.Append(b.ToString("x2"));
            return hex.ToString();
        }

        void Start()
        {
            string server = Environment.GetEnvironmentVariable("VEZOD_DEMO_WEB_SERVER");
            if (string.IsNullOrEmpty(server))
            {
                Log("no web server is named (VEZOD_DEMO_WEB_SERVER), so nothing is downloaded");
                Done = true;
                return;
            }
            string root = server.StartsWith("http://") || server.StartsWith("https://") ? server.TrimEnd('/') : "http://" + server;
            m_Text = new WWW(root + "/hello.txt");
            m_Picture = new VezodWebRequest(root + "/picture.png", "GET", new DownloadHandlerTexture(true), null);
            m_Picture.Send();
            Log("downloading hello.txt with WWW and picture.png with a web request from " + root);
            if (transform.childCount == 0)
                return;
            m_Eye = transform.GetChild(0).gameObject;
            Snapshot.Picture picture = new Snapshot.Picture();
            picture.Suffix = "-web";
            picture.Ready = () => Done;
            picture.Show = () => m_Eye.SetActive(true);
            picture.Hide = () => m_Eye.SetActive(false);
            picture.Line = (frame, file) => "Web: screenshot of the downloaded picture on its quad, frame " + frame + ", into " + file;
            Snapshot.AddPicture(picture);
        }

        void Update()
        {
            if (Done || m_Picture == null)
                return;
            if (++m_Frames > kPatienceFrames)
            {
                Log("the downloads did not end within " + kPatienceFrames + " frames");
                Finish();
                return;
            }
            if (!m_Text.isDone || !m_Picture.isDone)
                return;
            string text = m_Text.text ?? "";
            int end = text.IndexOf('\n');
            Log("hello.txt: error " + (m_Text.error ?? "none") + ", " + m_Text.bytes.Length + " bytes, sha256 " + Sha256(m_Text.bytes) + ", \""
                + (end >= 0 ? text.Substring(0, end) : text) + "\"");
            DownloadHandlerTexture handler = (DownloadHandlerTexture)m_Picture.downloadHandler;
            Texture2D texture = handler.texture;
            byte[] bytes = handler.data ?? new byte[0];
            Log("picture.png: status " + m_Picture.responseCode + ", error " + (m_Picture.error ?? "none") + ", " + bytes.Length + " bytes, sha256 " + Sha256(bytes)
                + ", " + (texture == null ? "no texture" : texture.width + "x" + texture.height + " texture"));
            if (texture != null)
            {
                texture.filterMode = FilterMode.Point;
                GetComponent<Renderer>().material.mainTexture = texture;
            }
            Finish();
        }

        void Finish()
        {
            Done = true;
            if (m_Text != null)
                m_Text.Dispose();
            m_Text = null;
        }

        // The texture handler holds the picture the quad draws: the request
        // goes with the quad.
        void OnDestroy()
        {
            if (m_Text != null)
                m_Text.Dispose();
            if (m_Picture != null)
                m_Picture.Dispose();
        }
    }
}

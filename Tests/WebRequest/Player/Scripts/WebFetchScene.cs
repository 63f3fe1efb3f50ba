using System;
using System.Security.Cryptography;
using System.Text;
using VezodEngine;
using VezodEngine.Experimental.Networking;

// The demo's camera script replaced by one that downloads from the loopback
// server named in VEZOD_WEB_DEMO_URL: a text file with WWW and a PNG with a
// request and a texture handler. It logs the status, sizes and SHA-256 of
// both and the picture's texels, draws the picture over the whole screen with
// point sampling, saves a frame as web-frame.png and quits. Every line starts
// with "Web:".
namespace Demo
{
    public class Snapshot : MonoBehaviour
    {
        WWW m_Text;
        VezodWebRequest m_Picture;
        int m_Frames;
        Texture2D m_Shown;
        int m_ShownFrames;

        static void Log(string text)
        {
            Console.WriteLine("Web: " + text);
        }

        static string Sha256(byte[] bytes)
        {
            StringBuilder hex = new StringBuilder();
            foreach (byte b in SHA256.Create().ComputeHash(bytes))
                hex.Append(b.ToString("x2"));
            return hex.ToString();
        }

        void Start()
        {
            string root = Environment.GetEnvironmentVariable("VEZOD_WEB_DEMO_URL");
            m_Text = new WWW(root + "/hello.txt");
            m_Picture = new VezodWebRequest(root + "/picture.png", "GET", new DownloadHandlerTexture(true), null);
            m_Picture.Send();
            Log("requests sent");
        }

        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            Graphics.Blit(m_Shown != null ? (Texture)m_Shown : source, destination);
        }

        void Update()
        {
            if (m_Shown != null)
            {
                ++m_ShownFrames;
                if (m_ShownFrames == 3)
                    Application.CaptureScreenshot("web-frame.png", 1);
                if (m_ShownFrames == 6)
                {
                    Log("drew the picture");
                    m_Picture.Dispose();
                    Application.Quit();
                }
                return;
            }
            if (++m_Frames > 3000)
            {
                Log("gave up waiting");
                Application.Quit();
                return;
            }
            if (m_Text == null || !m_Text.isDone || !m_Picture.isDone)
                return;
            Log("text error " + (m_Text.error ?? "none") + ", " + m_Text.bytes.Length + " bytes, sha256 " + Sha256(m_Text.bytes) + ", \"" + m_Text.text + "\"");
            DownloadHandlerTexture handler = (DownloadHandlerTexture)m_Picture.downloadHandler;
            Texture2D picture = handler.texture;
            Log("picture status " + m_Picture.responseCode + " error " + (m_Picture.error ?? "none") + ", " + handler.data.Length + " bytes, sha256 " +
                Sha256(handler.data) + ", " + (picture == null ? "no texture" : picture.width + "x" + picture.height));
            if (picture != null)
            {
                StringBuilder texels = new StringBuilder();
                foreach (Color32 c in picture.GetPixels32())
                    texels.Append(c.r.ToString("x2")).Append(c.g.ToString("x2")).Append(c.b.ToString("x2")).Append(c.a.ToString("x2"));
                Log("texels " + texels);
                picture.filterMode = FilterMode.Point;
                m_Shown = picture;
            }
            m_Text.Dispose();
            m_Text = null;
            if (picture == null)
                Application.Quit();
        }
    }
}

using System;
using VezodEngine;

namespace Demo
{
    // On the procedural cube: logs its material's inputs and the texture the
    // substance thread generated for it at load, then sets a new tint and
    // rebuilds at once, logging what came back. When VEZOD_DEMO_SCREENSHOT
    // names a file, the frame after the scene's screenshot shows the cube
    // alone through the cube's own camera (every other camera and the GUI
    // panel off for that frame) and takes it into a second file, named like
    // the first with "-procedural" before its extension.
    public class ProceduralShowcase : MonoBehaviour
    {
        public static readonly Color NewTint = new Color(0.2f, 0.6f, 0.9f, 1.0f);
        Camera[] m_Others;
        Behaviour m_Panel;
        GameObject m_Eye;
        int m_ShotFrame = -1;

        static void Log(string text)
        {
            Console.WriteLine("Demo: " + text);
        }

        static string Texel(ProceduralTexture texture)
        {
            Color32[] pixels = texture.GetPixels32(0, 0, 1, 1);
            if (pixels.Length == 0)
                return "none";
            Color32 p = pixels[0];
            return "(" + p.r + ", " + p.g + ", " + p.b + ", " + p.a + ")";
        }

        void Start()
        {
            Renderer renderer = GetComponent<Renderer>();
            ProceduralMaterial material = renderer != null ? renderer.sharedMaterial as ProceduralMaterial : null;
            if (material == null)
            {
                Log("the procedural cube lacks its procedural material");
                return;
            }
            string inputs = "";
            foreach (ProceduralPropertyDescription input in material.GetProceduralPropertyDescriptions())
                inputs += (inputs.Length > 0 ? ", " : "") + input.name + " (" + input.type + ", " + input.minimum + " to " + input.maximum + ")";
            Log("the procedural material " + material.name + " (" + material.loadingBehavior + ", readable " + material.isReadable + ") has the inputs " + inputs);
            ProceduralTexture texture = material.GetGeneratedTexture("Bricks_Diffuse");
            Log(material.name + " was generated at load on the substance thread: processing " + material.isProcessing + ", " + texture.name
                + " generated " + texture.HasBeenGenerated() + ", " + texture.width + " x " + texture.height + ", " + texture.format + ", first texel " + Texel(texture));
            material.SetProceduralColor("tint", NewTint);
            material.RebuildTexturesImmediately();
            Color tint = material.GetProceduralColor("tint");
            Log(material.name + " regenerated at once with the tint (" + tint.r.ToString("0.00") + ", " + tint.g.ToString("0.00") + ", " + tint.b.ToString("0.00")
                + "): processing " + material.isProcessing + ", first texel " + Texel(texture) + ", tint visible " + material.IsProceduralPropertyVisible("tint"));
            if (transform.childCount > 0)
                m_Eye = transform.GetChild(0).gameObject;
        }

        void Update()
        {
            if (m_Eye == null || Snapshot.ShotFrame < 0)
                return;
            int frame = Time.frameCount;
            if (m_ShotFrame < 0 && frame > Snapshot.ShotFrame)
            {
                string file = Environment.GetEnvironmentVariable("VEZOD_DEMO_SCREENSHOT");
                if (string.IsNullOrEmpty(file))
                    return;
                int dot = file.LastIndexOf('.');
                string procedural = dot > 0 ? file.Substring(0, dot) + "-procedural" + file.Substring(dot) : file + "-procedural";
                m_Others = Camera.allCameras;
                foreach (Camera camera in m_Others)
                    camera.enabled = false;
                GameObject panel = GameObject.Find("Panel");
                m_Panel = panel != null ? panel.GetComponent<Panel>() : null;
                if (m_Panel != null)
                    m_Panel.enabled = false;
                m_Eye.SetActive(true);
                m_ShotFrame = frame;
                Console.WriteLine("Procedural: screenshot of the cube through its own camera, frame " + frame + ", into " + procedural);
                Application.CaptureScreenshot(procedural, 0);
            }
            else if (m_ShotFrame >= 0 && frame > m_ShotFrame && m_Others != null)
            {
                m_Eye.SetActive(false);
                foreach (Camera camera in m_Others)
                    if (camera != null)
                        camera.enabled = true;
                if (m_Panel != null)
                    m_Panel.enabled = true;
                m_Others = null;
            }
        }
    }
}

using System;
using VezodEngine;

// The demo's scene with image effects on its main camera: an after-opaque
// copy, a filter that turns HDR into LDR, and a last filter that copies and
// then draws a line in immediate mode and a mesh right away with the copy
// shader's pass. The camera's own script adds them, saves frame 3 as a PNG
// file and quits after frame 5.
namespace Demo
{
    public class OpaqueCopy : MonoBehaviour
    {
        public static int runs;
        [ImageEffectOpaque]
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            if (runs++ == 0)
                Console.WriteLine("ImageEffects: opaque copy ran first in its stage, " + (source != null) + " " + (destination != null));
            Graphics.Blit(source, destination);
        }
    }

    public class ToLDR : MonoBehaviour
    {
        public static int runs;
        [ImageEffectTransformsToLDR]
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            if (runs++ == 0)
                Console.WriteLine("ImageEffects: to-LDR ran after " + OpaqueCopy.runs + " opaque copy");
            Graphics.Blit(source, destination);
        }
    }

    public class FinalOverlay : MonoBehaviour
    {
        public static int runs;
        Material m_Material;
        Mesh m_Mesh;

        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            if (runs++ == 0)
                Console.WriteLine("ImageEffects: final overlay ran after " + ToLDR.runs + " to-LDR, into the " +
                                  (destination == null ? "screen" : "texture"));
            Graphics.Blit(source, destination);
            if (m_Material == null)
            {
                Shader shader = Shader.Find("Hidden/BlitCopy");
                if (shader == null)
                    shader = Shader.FindBuiltin("Internal-BlitCopy.shader");
                if (shader == null)
                {
                    Console.WriteLine("ImageEffects: no copy shader");
                    return;
                }
                m_Material = new Material(shader);
                m_Mesh = GameObject.CreatePrimitive(PrimitiveType.Cube).GetComponent<MeshFilter>().sharedMesh;
            }
            RenderTexture.active = destination;
            GL.PushMatrix();
            GL.LoadOrtho();
            m_Material.SetPass(0);
            GL.Begin(GL.LINES);
            GL.Vertex3(0.1f, 0.5f, 0);
            GL.Vertex3(0.9f, 0.5f, 0);
            GL.End();
            Graphics.DrawMeshNow(m_Mesh, new Vector3(0.5f, 0.5f, 0), Quaternion.identity);
            GL.PopMatrix();
            if (runs == 1)
                Console.WriteLine("ImageEffects: drew a GL line and a mesh now");
        }
    }

    // The demo scene's script on its main camera ("Eye"): it adds the filters.
    public class Snapshot : MonoBehaviour
    {
        int m_Frames;

        void Start()
        {
            gameObject.AddComponent<OpaqueCopy>();
            gameObject.AddComponent<ToLDR>();
            gameObject.AddComponent<FinalOverlay>();
            Console.WriteLine("ImageEffects: filters added");
        }

        void Update()
        {
            ++m_Frames;
            if (m_Frames == 3)
                Application.CaptureScreenshot("effects-frame.png", 1);
            if (m_Frames == 5)
            {
                Console.WriteLine("ImageEffects: runs " + OpaqueCopy.runs + " " + ToLDR.runs + " " + FinalOverlay.runs);
                Application.Quit();
            }
        }
    }
}

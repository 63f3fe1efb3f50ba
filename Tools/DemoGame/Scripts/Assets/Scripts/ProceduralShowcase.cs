using System;
using VezodEngine;

namespace Demo
{
    // On the procedural cube: logs its material's inputs and the texture the
    // substance thread generated for it at load, then sets a new tint and
    // rebuilds at once, logging what came back. Its picture ("-procedural",
    // taken after the scene's screenshot, see Snapshot) shows the cube alone
    // through the cube's own camera.
    public class ProceduralShowcase : MonoBehaviour
    {
        public static readonly Color NewTint = new Color(0.2f, 0.6f, 0.9f, 1.0f);
        GameObject m_Eye;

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
            if (transform.childCount == 0)
                return;
            m_Eye = transform.GetChild(0).gameObject;
            Snapshot.Picture picture = new Snapshot.Picture();
            picture.Suffix = "-procedural";
            picture.Show = () => m_Eye.SetActive(true);
            picture.Hide = () => m_Eye.SetActive(false);
            picture.Line = (frame, file) => "Procedural: screenshot of the cube through its own camera, frame " + frame + ", into " + file;
            Snapshot.AddPicture(picture);
        }
    }
}

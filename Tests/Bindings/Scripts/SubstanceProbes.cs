using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // Procedural materials and textures from a script: input descriptions,
    // the inputs by name with their clamping, the material's state, a rebuild
    // with a new tint, presets and the generated textures.
    public static partial class Calls
    {
        static string Join(string[] texts)
        {
            return texts == null ? "null" : string.Join(",", texts);
        }

        public static string ProceduralDescriptions(object target, object unused)
        {
            ProceduralMaterial material = (ProceduralMaterial)target;
            ProceduralPropertyDescription[] all = material.GetProceduralPropertyDescriptions();
            StringBuilder text = new StringBuilder(all.Length.ToString());
            foreach (ProceduralPropertyDescription d in all)
                text.Append("|" + d.name + ";" + d.label + ";" + d.group + ";" + d.type + ";" + d.hasRange + ";" + d.minimum + ";" + d.maximum + ";"
                            + d.step + ";" + Join(d.enumOptions) + ";" + Join(d.componentLabels));
            return text.ToString();
        }

        public static string ProceduralInputs(object target, object unused)
        {
            ProceduralMaterial material = (ProceduralMaterial)target;
            StringBuilder text = new StringBuilder();
            text.Append(material.HasProceduralProperty("gloss") + " " + material.HasProceduralProperty("Gloss"));
            material.SetProceduralFloat("gloss", 3.6f);
            text.Append("|" + material.GetProceduralFloat("gloss"));
            material.SetProceduralFloat("count", 3.6f);
            text.Append("|" + material.GetProceduralFloat("count"));
            material.SetProceduralBoolean("flag", true);
            text.Append("|" + material.GetProceduralBoolean("flag") + " " + material.IsProceduralPropertyVisible("gloss"));
            material.SetProceduralVector("tiles", new Vector4(1.5f, -2, 9, 9));
            Vector4 v = material.GetProceduralVector("tiles");
            text.Append("|" + v.x + "," + v.y + "," + v.z + "," + v.w);
            material.SetProceduralColor("tint", new Color(0, 1, 0, 1));
            Color c = material.GetProceduralColor("tint");
            text.Append("|" + c.r + "," + c.g + "," + c.b + "," + c.a);
            material.SetProceduralEnum("mode", 1);
            text.Append("|" + material.GetProceduralEnum("mode"));
            material.CacheProceduralProperty("gloss", true);
            text.Append("|" + material.IsProceduralPropertyCached("gloss"));
            material.ClearCache();
            text.Append(" " + material.IsProceduralPropertyCached("gloss"));
            text.Append("|" + (material.GetProceduralTexture("picture") == null) + " " + material.GetProceduralFloat("none"));
            return text.ToString();
        }

        public static string ProceduralState(object target, object unused)
        {
            ProceduralMaterial material = (ProceduralMaterial)target;
            StringBuilder text = new StringBuilder();
            text.Append(material.cacheSize);
            material.cacheSize = ProceduralCacheSize.Heavy;
            text.Append(" " + material.cacheSize);
            text.Append("|" + material.animationUpdateRate);
            material.animationUpdateRate = 100;
            text.Append(" " + material.animationUpdateRate);
            material.isLoadTimeGenerated = false;
            text.Append("|" + material.isLoadTimeGenerated + " " + material.loadingBehavior);
            text.Append("|" + material.isReadable);
            material.isReadable = false;
            text.Append(" " + material.isReadable);
            material.isReadable = true;
            text.Append("|" + ProceduralMaterial.isSupported + " " + ProceduralMaterial.substanceProcessorUsage);
            text.Append("|" + material.isCachedDataAvailable + " " + material.isProcessing);
            string preset = material.preset;
            text.Append("|" + preset.StartsWith("<sbspresets formatversion=\"1.0\" count=\"1\">"));
            return text.ToString();
        }

        public static string ProceduralRebuild(object target, object unused)
        {
            ProceduralMaterial material = (ProceduralMaterial)target;
            material.SetProceduralColor("tint", new Color(0, 1, 0, 1));
            material.RebuildTexturesImmediately();
            Texture[] textures = material.GetGeneratedTextures();
            ProceduralTexture texture = material.GetGeneratedTexture("Bricks_Diffuse");
            StringBuilder text = new StringBuilder();
            text.Append(material.isProcessing + " " + textures.Length + " " + (textures[0] == texture) + " " + (material.GetGeneratedTexture("bricks_diffuse") == null));
            text.Append("|" + texture.GetProceduralOutputType() + " " + (texture.GetProceduralMaterial() == material) + " " + texture.hasAlpha + " "
                        + texture.HasBeenGenerated() + " " + texture.format);
            Color32[] pixels = texture.GetPixels32(3, 3, 1, 1);
            text.Append("|" + pixels.Length);
            foreach (int i in new int[] { 0, 17, 255 })
                text.Append("," + pixels[i].r + " " + pixels[i].g + " " + pixels[i].b + " " + pixels[i].a);
            return text.ToString();
        }

        public static string ProceduralNull(object target, object unused)
        {
            ProceduralMaterial material = (ProceduralMaterial)target;
            StringBuilder text = new StringBuilder();
            try { material.GetProceduralFloat("gloss"); text.Append("none"); } catch (System.NullReferenceException) { text.Append("null"); }
            try { material.SetProceduralVector("tiles", new Vector4(0, 0, 0, 0)); text.Append(" none"); } catch (System.NullReferenceException) { text.Append(" null"); }
            try { text.Append(" " + material.isProcessing); } catch (System.NullReferenceException) { text.Append(" null"); }
            return text.ToString();
        }
    }
}

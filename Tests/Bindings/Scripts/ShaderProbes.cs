using System;
using System.Text;
using VezodEngine;
using VezodEngine.Rendering;

namespace BindingProbes
{
    // What scripts do with materials, shaders and variant collections.
    public static partial class Calls
    {
        const string kProbeShader = "Shader \"Probe/Material\" {\n"
            + "Properties { _Color (\"Colour\", Color) = (1, 1, 1, 1) _Gloss (\"Gloss\", Float) = 0.5 _MainTex (\"Albedo\", 2D) = \"white\" {} }\n"
            + "SubShader { Tags { \"RenderType\" = \"Opaque\" \"Queue\" = \"Geometry+7\" } Pass { Tags { \"LightMode\" = \"ForwardBase\" }\n"
            + "Program \"vp\" { SubProgram \"opengl \" { Vector 0 [_Color] \"!!GLSL\" } }\n"
            + "Program \"fp\" { SubProgram \"opengl \" { \"!!GLSL\" } } } }\n"
            + "Fallback Off }";

        static string C(Color c)
        {
            return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a);
        }

        // A material made from shader text, its values, tags, keywords and passes.
        public static string MaterialFromText(object unused, object unused2)
        {
            Material material = new Material(kProbeShader);
            StringBuilder text = new StringBuilder();
            text.Append(material.shader != null && material.shader.isSupported).Append(' ');
            text.Append(material.renderQueue).Append(' ').Append(material.passCount).Append(' ');
            text.Append(F(material.GetFloat("_Gloss"))).Append(' ');
            material.SetFloat("_Gloss", 0.25f);
            material.SetColor("_Color", new Color(0.5f, 0.25f, 1.0f, 0.75f));
            text.Append(F(material.GetFloat("_Gloss"))).Append(' ').Append(C(material.GetColor("_Color"))).Append(' ');
            text.Append(material.HasProperty("_Gloss")).Append(' ').Append(material.HasProperty("_Missing")).Append(' ');
            text.Append(C(material.GetColor("_Missing"))).Append(' ').Append(material.GetTexture("_MainTex") == null).Append(' ');
            text.Append(material.GetTag("RenderType", false, "none")).Append(' ');
            material.SetOverrideTag("RenderType", "Probed");
            text.Append(material.GetTag("RenderType", false, "none")).Append(' ');
            material.SetOverrideTag("RenderType", "");
            text.Append(material.GetTag("RenderType", false, "none")).Append(' ').Append(material.GetTag("Nothing", true, "dflt")).Append(' ');
            material.shaderKeywords = new string[] { "LIGHTMAP_ON", "FOG_EXP" };
            text.Append(string.Join("+", material.shaderKeywords)).Append(' ').Append(material.IsKeywordEnabled("FOG_EXP")).Append(' ');
            material.shaderKeywords = null;
            text.Append(material.shaderKeywords.Length).Append(' ');
            material.mainTextureScale = new Vector2(2, 3);
            text.Append(F(material.mainTextureScale.x)).Append(',').Append(F(material.mainTextureScale.y)).Append(' ');
            Material copy = new Material(material);
            text.Append(F(copy.GetFloat("_Gloss"))).Append(' ').Append(copy.name).Append(' ');
            Material fromShader = new Material(material.shader);
            text.Append(F(fromShader.GetFloat("_Gloss")));
            return text.ToString();
        }

        // SetPass with indices outside the passes refuses; inside applies.
        public static string MaterialPasses(object unused, object unused2)
        {
            Material material = new Material(kProbeShader);
            return material.SetPass(-1) + " " + material.SetPass(material.passCount) + " " + material.SetPass(0);
        }

        public static string VariantCollection(object unused, object unused2)
        {
            Material material = new Material(kProbeShader);
            ShaderVariantCollection collection = new ShaderVariantCollection();
            ShaderVariantCollection.ShaderVariant fog = new ShaderVariantCollection.ShaderVariant(material.shader, PassType.ForwardBase, " PROBE_FOG\t");
            ShaderVariantCollection.ShaderVariant bare = new ShaderVariantCollection.ShaderVariant(material.shader, PassType.ForwardBase, "PROBE_FOG", "");
            ShaderVariantCollection.ShaderVariant bad = new ShaderVariantCollection.ShaderVariant(material.shader, (PassType)12);
            StringBuilder text = new StringBuilder();
            text.Append(collection.Add(fog)).Append(' ').Append(collection.Add(bare)).Append(' ').Append(collection.Add(bad)).Append(' ');
            text.Append(collection.variantCount).Append(' ').Append(collection.shaderCount).Append(' ').Append(collection.Contains(bare)).Append(' ');
            text.Append(collection.isWarmedUp).Append(' ');
            collection.WarmUp();
            text.Append(collection.isWarmedUp).Append(' ');
            text.Append(collection.Remove(fog)).Append(' ').Append(collection.variantCount).Append(' ').Append(collection.shaderCount).Append(' ');
            collection.Clear();
            text.Append(collection.shaderCount);
            return text.ToString();
        }

        public static string SortingLayers(object unused, object unused2)
        {
            return SortingLayer.IDToName(0) + " " + SortingLayer.IsValid(0) + " " + SortingLayer.NameToID("") + " " + SortingLayer.IDToName(987654)
                + " " + SortingLayer.IsValid(987654) + " " + SortingLayer.GetLayerValueFromID(0) + " " + SortingLayer.GetLayerValueFromName("");
        }

        public static string ShaderFind(object name, object unused)
        {
            Shader shader = Shader.Find((string)name);
            return shader == null ? "null" : shader.name;
        }
    }
}

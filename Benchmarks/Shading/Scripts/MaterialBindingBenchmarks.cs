using VezodEngine;

namespace Bench
{
    // Material.SetFloat by property ID from a script, many times per invoke, on
    // a material made from a shader text.
    public static class MaterialBindings
    {
        static Material s_Material;
        static int s_Gloss;

        public static int MakeMaterial(object text, object unused)
        {
            s_Material = new Material((string)text);
            s_Gloss = Shader.PropertyToID("_Glossiness");
            s_Material.SetFloat(s_Gloss, 0.25f);
            return s_Material.GetFloat(s_Gloss) == 0.25f ? 1 : 0;
        }

        public static int SetFloats(object count, object unused)
        {
            int times = (int)count;
            for (int i = 0; i < times; ++i)
                s_Material.SetFloat(s_Gloss, i * 0.001f);
            return times;
        }
    }
}

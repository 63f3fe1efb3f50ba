using System;

namespace VezodEngine
{
    // Shader variants to draw once off-screen (WarmUp), so that their programs
    // are ready before a frame needs them.
    public sealed partial class ShaderVariantCollection : Object
    {
        public partial struct ShaderVariant
        {
            public Shader shader;
            public Rendering.PassType passType;
            public string[] keywords;

            public ShaderVariant(Shader shader, Rendering.PassType passType, params string[] keywords)
            {
                this.shader = shader;
                this.passType = passType;
                this.keywords = keywords;
                Internal_CheckVariant(shader, (int)passType, keywords);
            }
        }

        public ShaderVariantCollection()
        {
            Internal_Create(this);
        }

        public bool Add(ShaderVariant variant) { return AddInternal(variant.shader, (int)variant.passType, variant.keywords); }
        public bool Remove(ShaderVariant variant) { return RemoveInternal(variant.shader, (int)variant.passType, variant.keywords); }
        public bool Contains(ShaderVariant variant) { return ContainsInternal(variant.shader, (int)variant.passType, variant.keywords); }
    }
}

namespace VezodEngine.Rendering
{
    // The pass light modes a variant is drawn with.
    public enum PassType
    {
        Normal = 0,
        Vertex = 1,
        VertexLM = 2,
        VertexLMRGBM = 3,
        ForwardBase = 4,
        ForwardAdd = 5,
        LightPrePassBase = 6,
        LightPrePassFinal = 7,
        ShadowCaster = 8,
        ShadowCollector = 9,
        Deferred = 10,
        Meta = 11
    }
}

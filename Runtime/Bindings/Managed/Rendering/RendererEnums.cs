namespace VezodEngine.Rendering
{
    // How a renderer takes part in shadows.
    public enum ShadowCastingMode
    {
        Off = 0,
        On = 1,
        TwoSided = 2,
        ShadowsOnly = 3
    }

    // Which reflection probes a renderer samples.
    public enum ReflectionProbeUsage
    {
        Off = 0,
        BlendProbes = 1,
        BlendProbesAndSkybox = 2,
        Simple = 3
    }
}

namespace VezodEngine
{
    // The most bones that move one vertex of a skinned mesh (Auto: the quality level's).
    public enum SkinQuality
    {
        Auto = 0,
        Bone1 = 1,
        Bone2 = 2,
        Bone4 = 4
    }
}

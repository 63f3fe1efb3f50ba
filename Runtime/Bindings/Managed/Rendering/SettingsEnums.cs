namespace VezodEngine
{
    // The fog's fall-off with distance.
    public enum FogMode
    {
        Linear = 1,
        Exponential = 2,
        ExponentialSquared = 3
    }

    // How directional shadows fit their cascades to the view.
    public enum ShadowProjection
    {
        CloseFit = 0,
        StableFit = 1
    }

    // The most bones that move one vertex.
    public enum BlendWeights
    {
        OneBone = 1,
        TwoBones = 2,
        FourBones = 4
    }

    // The colour space lighting is computed in.
    public enum ColorSpace
    {
        Uninitialized = -1,
        Gamma = 0,
        Linear = 1
    }
}

namespace VezodEngine.Rendering
{
    // Where the scene's ambient light comes from.
    public enum AmbientMode
    {
        Skybox = 0,
        Trilight = 1,
        Flat = 3,
        Custom = 4
    }

    // The cube map reflections fall back to: the skybox's or a custom one.
    public enum DefaultReflectionMode
    {
        Skybox = 0,
        Custom = 1
    }
}

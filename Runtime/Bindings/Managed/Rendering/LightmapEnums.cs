namespace VezodEngine
{
    // How the scene's lightmaps store directional light.
    public enum LightmapsMode
    {
        NonDirectional = 0,
        CombinedDirectional = 1,
        SeparateDirectional = 2
    }

    // The older names of the lightmap modes; the player keeps none of them.
    public enum LightmapsModeLegacy
    {
        Single = 0,
        Dual = 1,
        Directional = 2
    }

    // The screen's orientation (AutoRotation: whichever the enabled ones allow).
    public enum ScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
        AutoRotation = 5
    }
}

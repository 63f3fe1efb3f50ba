namespace VezodEngine
{
    // How a wind zone blows: along its forward axis everywhere, or outward
    // from its position up to its radius.
    public enum WindZoneMode
    {
        Directional = 0,
        Spherical = 1
    }
}

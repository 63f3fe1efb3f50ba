namespace VezodEngine.VR
{
    // The kinds of VR device the player can load.
    public enum VRDeviceType
    {
        None = 0,
        Stereo = 1,
        Split = 2,
        Oculus = 3,
        Morpheus = 4
    }

    // The tracked nodes of InputTracking.
    public enum VRNode
    {
        LeftEye = 0,
        RightEye = 1,
        CenterEye = 2,
        Head = 3
    }
}

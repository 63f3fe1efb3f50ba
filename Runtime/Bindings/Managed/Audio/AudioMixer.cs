namespace VezodEngine.Audio
{
    public partial class AudioMixer : Object
    {
    }
}

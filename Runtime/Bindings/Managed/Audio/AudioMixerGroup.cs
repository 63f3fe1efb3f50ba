namespace VezodEngine.Audio
{
    public partial class AudioMixerGroup : Object
    {
    }
}

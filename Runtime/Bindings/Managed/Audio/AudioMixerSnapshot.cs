namespace VezodEngine.Audio
{
    public partial class AudioMixerSnapshot : Object
    {
    }
}

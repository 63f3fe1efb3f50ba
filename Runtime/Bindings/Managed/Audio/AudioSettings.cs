namespace VezodEngine
{
    public sealed partial class AudioSettings
    {
        public delegate void AudioConfigurationChangeHandler(bool deviceWasChanged);

        // Told after every restart of the sound system; the argument says whether
        // the output device changed.
        public static event AudioConfigurationChangeHandler OnAudioConfigurationChanged;

        // Called by the engine.
        internal static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
        {
            if (OnAudioConfigurationChanged != null)
                OnAudioConfigurationChanged(deviceWasChanged);
        }
    }
}

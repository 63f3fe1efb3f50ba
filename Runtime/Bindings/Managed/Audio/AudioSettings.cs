using System.Runtime.InteropServices;

namespace VezodEngine
{
    // The sound system's configuration; five 32-bit fields, as the engine's record.
    [StructLayout(LayoutKind.Sequential)]
    public struct AudioConfiguration
    {
        public AudioSpeakerMode speakerMode;
        public int dspBufferSize;
        public int sampleRate;
        public int numRealVoices;
        public int numVirtualVoices;
    }

    public sealed partial class AudioSettings
    {
        public static AudioConfiguration GetConfiguration()
        {
            AudioConfiguration config;
            GetConfiguration(out config);
            return config;
        }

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

using System;
using System.Threading;
using VezodEngine;

namespace Game
{
    // Counts the sound system's configuration callbacks and keeps the last
    // argument (1 when the output device changed, 0 when not).
    public static class AudioConfigurationProbe
    {
        static int s_Calls;
        static int s_LastDeviceChanged = -1;
        static bool s_Subscribed;

        public static int Subscribe()
        {
            if (!s_Subscribed)
                AudioSettings.OnAudioConfigurationChanged += changed => { ++s_Calls; s_LastDeviceChanged = changed ? 1 : 0; };
            s_Subscribed = true;
            return 0;
        }

        public static int Calls() { return s_Calls; }
        public static int LastDeviceChanged() { return s_LastDeviceChanged; }
    }

    // A script filter that adds a tone of its own at a gain the main thread
    // sets (so it sounds also as its source's generator), and counts the
    // blocks it was given.
    public class FilterProbe : MonoBehaviour
    {
        static int s_Blocks;
        public float gain = 0.25f;
        double m_Phase;

        void OnAudioFilterRead(float[] data, int channels)
        {
            float level = gain;
            for (int i = 0; i + channels <= data.Length; i += channels)
            {
                float value = level * (float)Math.Sin(m_Phase);
                m_Phase += 2.0 * Math.PI * 440.0 / 48000.0;
                for (int c = 0; c < channels; ++c)
                    data[i + c] += value;
            }
            Interlocked.Increment(ref s_Blocks);
        }

        public static int Blocks() { return Interlocked.CompareExchange(ref s_Blocks, 0, 0); }
        public static int SetGain(FilterProbe probe, float gain)
        {
            probe.gain = gain;
            return 0;
        }
    }
}

using System;
using VezodEngine;
using VezodEngine.Audio;

namespace Demo
{
    // Carries the bell round the listener on a circle of radius 3 while its
    // chime plays, and tells the game once the chime has ended (the sound system
    // mixed all of it) or when it never played. While the chime plays it reads
    // the audio clock and the bell's spectrum; Report tells what it found and
    // moves the bell's mixer to its "Dry" snapshot.
    //
    // The chime is short (a quarter of a second): a slow frame could let it end
    // between two frames, before it was read. So it rings on (looping) until
    // its spectrum was read over a window that the bell filled, however long
    // the frames take; then it plays its last round out.
    public class Orbit : MonoBehaviour
    {
        public static bool ChimeDone;
        static Orbit s_Bell;
        AudioSource m_Source;
        double m_FirstDspTime = -1.0;
        double m_RingingSince = -1.0;
        bool m_ClockAdvanced;
        float m_PeakHertz = -1.0f;
        readonly float[] m_Spectrum = new float[1024];

        void Start()
        {
            m_Source = GetComponent<AudioSource>();
            s_Bell = this;
            if (m_Source != null)
                m_Source.loop = true;
        }

        void Update()
        {
            double angle = Time.time * 4.0;
            transform.position = new Vector3((float)(3.0 * Math.Sin(angle)), 0.0f, (float)(3.0 * Math.Cos(angle)));
            if (m_Source == null || !m_Source.isPlaying)
            {
                ChimeDone = true;
                return;
            }
            double now = AudioSettings.dspTime;
            if (m_FirstDspTime < 0.0)
                m_FirstDspTime = now;
            else if (now > m_FirstDspTime)
                m_ClockAdvanced = true;
            // The spectrum of 1024 bins looks at the last 2048 samples: once the
            // clock has moved on that far since the bell was first heard (its
            // voice has moved on from its first sample), they are all the bell's.
            int rate = AudioSettings.outputSampleRate;
            if (m_PeakHertz >= 0.0f || rate <= 0)
                return;
            if (m_RingingSince < 0.0)
            {
                if (m_Source.timeSamples > 0)
                    m_RingingSince = now;
                return;
            }
            if (now - m_RingingSince < 2.0 * m_Spectrum.Length / rate)
                return;
            // The loudest bin of the bell's sound while it rings.
            m_Source.GetSpectrumData(m_Spectrum, 0, FFTWindow.BlackmanHarris);
            int peak = 0;
            for (int i = 1; i < m_Spectrum.Length; ++i)
                if (m_Spectrum[i] > m_Spectrum[peak])
                    peak = i;
            if (m_Spectrum[peak] <= 1e-4f)
                return;
            m_PeakHertz = peak * rate * 0.5f / m_Spectrum.Length;
            m_Source.loop = false;
        }

        public static void Report()
        {
            Orbit bell = s_Bell;
            if (bell == null)
                return;
            Console.WriteLine("Demo: AudioSettings.dspTime advanced while the chime played: " + bell.m_ClockAdvanced);
            Console.WriteLine("Demo: the chime's spectrum peaks within 25 Hz of 880 Hz: " + (Math.Abs(bell.m_PeakHertz - 880.0f) < 25.0f));
            AudioMixerGroup group = bell.m_Source != null ? bell.m_Source.outputAudioMixerGroup : null;
            AudioMixer mixer = group != null ? group.audioMixer : null;
            AudioMixerSnapshot dry = mixer != null ? mixer.FindSnapshot("Dry") : null;
            if (dry == null)
            {
                Console.WriteLine("Demo: the bell's mixer has no Dry snapshot");
                return;
            }
            dry.TransitionTo(0.1f);
            Console.WriteLine("Demo: the mixer " + mixer.name + " moves to its snapshot " + dry.name);
        }
    }
}

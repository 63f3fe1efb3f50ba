using System;
using System.Threading;
using VezodEngine;

// Script filters of the audio player test: one that halves its block, one that
// throws from every block, and a watcher that quits the game once every watched
// source has played and ended.
namespace Fixture
{
    public class Halve : MonoBehaviour
    {
        public int Blocks;
        public int Channels;

        // Runs on the mixer's thread.
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] *= 0.5f;
            Channels = channels;
            Interlocked.Increment(ref Blocks);
        }
    }

    public class Thrower : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            throw new InvalidOperationException("the fixture's filter fails");
        }
    }

    public class Watch : MonoBehaviour
    {
        public string label;
        static int s_Watching;
        static int s_Ended;
        static System.Diagnostics.Stopwatch s_Clock = System.Diagnostics.Stopwatch.StartNew();
        AudioSource m_Source;
        bool m_Played;
        bool m_Ended;
        double m_StoppedAt = -1.0;

        void Start()
        {
            m_Source = GetComponent<AudioSource>();
            ++s_Watching;
        }

        void Update()
        {
            if (m_Ended)
                return;
            bool playing = m_Source != null && m_Source.isPlaying;
            m_Played |= playing;
            // The mixer's thread may still be filtering the block that ended the
            // source when the main thread sees it stop: count its blocks a
            // little later, once that block is through.
            if (m_Played && !playing && m_StoppedAt < 0.0)
                m_StoppedAt = s_Clock.Elapsed.TotalSeconds;
            // A bound: a source that never plays or never ends ends the game too.
            if ((m_StoppedAt >= 0.0 && s_Clock.Elapsed.TotalSeconds - m_StoppedAt > 0.25) || s_Clock.Elapsed.TotalSeconds > 30.0)
            {
                m_Ended = true;
                Halve halve = GetComponent<Halve>();
                Console.WriteLine("Watch: " + label + " played " + m_Played + " halve blocks " + (halve == null ? -1 : halve.Blocks) +
                                  " channels " + (halve == null ? -1 : halve.Channels));
                if (++s_Ended == s_Watching)
                    Application.Quit();
            }
        }
    }
}

using System;
using VezodEngine;

namespace Demo
{
    // On the screen: once the bell's chime has ended, plays the movie of the
    // screen's material with its sound through the screen's audio source
    // (which hands the sound's voice to the movie: the movie pauses and stops
    // it). Once the movie has played for
    // kFirstPicturesSeconds (its first pictures, at ten a second) the screen
    // counts as shown; Report, when the game quits, tells what played.
    public class MovieScreen : MonoBehaviour
    {
        const float kFirstPicturesSeconds = 0.35f;
        public static bool Shown;
        static MovieScreen s_Screen;
        MovieTexture m_Movie;
        AudioSource m_Source;
        float m_Started = -1.0f;

        void Start()
        {
            s_Screen = this;
            // The scene's own movie, the one the screen draws.
            Renderer screen = GetComponent<Renderer>();
            Material material = screen != null ? screen.sharedMaterial : null;
            m_Movie = material != null ? material.mainTexture as MovieTexture : null;
            m_Source = GetComponent<AudioSource>();
            if (m_Movie == null || m_Source == null)
            {
                Console.WriteLine("Demo: the screen has no movie or no audio source");
                Shown = true;
            }
        }

        void Update()
        {
            if (Shown)
                return;
            if (m_Started < 0.0f)
            {
                // After the bell's chime, so that each is heard on its own.
                if (!Orbit.ChimeDone)
                    return;
                m_Source.clip = m_Movie.audioClip;
                m_Source.Play();
                m_Movie.Play();
                m_Started = Time.realtimeSinceStartup;
                return;
            }
            if (m_Movie.isPlaying && Time.realtimeSinceStartup - m_Started >= kFirstPicturesSeconds)
                Shown = true;
        }

        public static void Report()
        {
            MovieScreen screen = s_Screen;
            if (screen == null || screen.m_Movie == null)
                return;
            MovieTexture movie = screen.m_Movie;
            AudioClip clip = movie.audioClip;
            Console.WriteLine("Demo: the movie " + movie.name + " (" + movie.width + " x " + movie.height + ", " + movie.duration + " s, loop " +
                              movie.loop + ") played its first pictures on the screen, its sound " + (clip != null ? clip.name : "none") +
                              " started by the screen's source: " + (clip != null && screen.m_Source.clip == clip));
        }
    }
}

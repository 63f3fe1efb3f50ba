using System;
using VezodEngine;

namespace Demo
{
    // Carries the bell round the listener on a circle of radius 3 while its
    // chime plays, and tells the game once the chime has ended (the sound system
    // mixed all of it) or when it never played.
    public class Orbit : MonoBehaviour
    {
        public static bool ChimeDone;
        AudioSource m_Source;

        void Start()
        {
            m_Source = GetComponent<AudioSource>();
        }

        void Update()
        {
            double angle = Time.time * 4.0;
            transform.position = new Vector3((float)(3.0 * Math.Sin(angle)), 0.0f, (float)(3.0 * Math.Cos(angle)));
            if (m_Source == null || !m_Source.isPlaying)
                ChimeDone = true;
        }
    }
}

using System.Globalization;
using VezodEngine;

namespace Demo
{
    // Counts the collision messages of the fountain beside it and, at its
    // 70th Update (69 particle steps of 0.02 s, 1.38 s, in), logs how many
    // particles are alive, how many messages came, the first particle and the
    // spray's count.
    //
    // It then shows the fountain in a picture of its own (Snapshot's
    // "-fountain") through the floor's child camera, once the spray has
    // reached its steady state, on a frame where the fountain's time is 0.01 s
    // past a multiple of 0.05 s (its emission interval): every particle's age
    // is then 0.01 s past one too, so none is being born or dying just as the
    // frame ends. On the picture's frame, after the particle step, it logs the
    // fountain's time and what the picture holds: the particles, those in the
    // floor band (below the emitter), those above it still rising, and the
    // spray's.
    public class Fountain : MonoBehaviour
    {
        const int kLogFrame = 70;
        // The spray lives 0.5 s from the first death at 1.3 s: by 2 s its
        // count no longer grows.
        const int kPictureAfterFrame = 100;
        const float kStep = 0.02f;
        // The steps from the frame Snapshot asks whether the picture is ready
        // (before that frame's particle step) to the picture's frame.
        const int kStepsToPicture = 2;
        int m_Frames;
        int m_CollisionMessages;
        int m_PictureFrame = -1;
        ParticleSystem m_System;
        ParticleSystem m_Spray;
        GameObject m_Eye;

        void OnParticleCollision(GameObject other)
        {
            ++m_CollisionMessages;
        }

        void Start()
        {
            m_System = GetComponent<ParticleSystem>();
            m_Spray = GameObject.Find("FountainSpray").GetComponent<ParticleSystem>();
            GameObject floor = GameObject.Find("FountainFloor");
            if (floor == null || floor.transform.childCount == 0)
                return;
            m_Eye = floor.transform.GetChild(0).gameObject;
            Snapshot.Picture picture = new Snapshot.Picture();
            picture.Suffix = "-fountain";
            // Steps of 0.02 s: the picture's time is 3 steps past a multiple
            // of 0.1 s (0.06 s).
            picture.Ready = () => m_Frames >= kPictureAfterFrame && ((int)System.Math.Round(m_System.time / kStep) + kStepsToPicture) % 5 == 3;
            picture.Show = () => m_Eye.SetActive(true);
            picture.Hide = () => m_Eye.SetActive(false);
            picture.Line = (frame, file) =>
            {
                m_PictureFrame = frame;
                return "Fountain: the fountain through its own camera, frame " + frame + ", into " + file;
            };
            Snapshot.AddPicture(picture);
        }

        void Update()
        {
            if (++m_Frames != kLogFrame)
                return;
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[m_System.particleCount];
            int count = m_System.GetParticles(particles);
            CultureInfo c = CultureInfo.InvariantCulture;
            System.Console.WriteLine("Demo: fountain " + count + " particles, " + m_CollisionMessages + " collision messages");
            if (count > 0)
            {
                ParticleSystem.Particle first = particles[0];
                System.Console.WriteLine("Demo: the fountain's first particle is at (" + first.position.x.ToString("F3", c) + ", "
                    + first.position.y.ToString("F3", c) + ", " + first.position.z.ToString("F3", c) + "), moving at "
                    + first.velocity.y.ToString("F3", c) + " m/s up, size " + first.size.ToString("F2", c) + ", "
                    + first.lifetime.ToString("F2", c) + " s left");
            }
            System.Console.WriteLine("Demo: the fountain's dying particles set off " + m_Spray.particleCount + " spray particles");
        }

        // Between the particle jobs' start and the end of the frame: the
        // counts wait for the jobs, and are what the frame draws.
        void LateUpdate()
        {
            if (Time.frameCount != m_PictureFrame)
                return;
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[m_System.particleCount];
            int count = m_System.GetParticles(particles);
            int rising = 0, band = 0;
            float emitter = transform.position.y;
            for (int i = 0; i < count; ++i)
            {
                if (particles[i].position.y < emitter)
                    ++band;
                else if (particles[i].velocity.y > 0.0f)
                    ++rising;
            }
            CultureInfo c = CultureInfo.InvariantCulture;
            System.Console.WriteLine("Fountain: frame " + Time.frameCount + ", the fountain's time " + m_System.time.ToString("F4", c) + " s: "
                + count + " particles, " + rising + " rising, " + band + " in the floor band, " + m_Spray.particleCount + " spray particles");
        }
    }
}

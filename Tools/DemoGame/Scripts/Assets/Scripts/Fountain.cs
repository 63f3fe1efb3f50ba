using System.Globalization;
using VezodEngine;

namespace Demo
{
    // Counts the collision messages of the fountain beside it and, after its
    // 70th frame (1.4 s at the demo's one fixed step a frame), logs how many
    // particles are alive, how many messages came, the first particle and the spray's count.
    public class Fountain : MonoBehaviour
    {
        const int kLogFrame = 70;
        int m_Frames;
        int m_CollisionMessages;

        void OnParticleCollision(GameObject other)
        {
            ++m_CollisionMessages;
        }

        void Update()
        {
            if (++m_Frames != kLogFrame)
                return;
            ParticleSystem system = GetComponent<ParticleSystem>();
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[system.particleCount];
            int count = system.GetParticles(particles);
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
            ParticleSystem spray = GameObject.Find("FountainSpray").GetComponent<ParticleSystem>();
            System.Console.WriteLine("Demo: the fountain's dying particles set off " + spray.particleCount + " spray particles");
        }
    }
}

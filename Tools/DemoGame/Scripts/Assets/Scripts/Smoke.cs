using VezodEngine;

namespace Demo
{
    // The legacy smoke column: in its 152nd frame (151 frames of emission at
    // the demo's one fixed step a frame, 40 births a second, none old enough
    // to die) logs how many particles its emitter holds, then has it emit 20
    // more at once.
    public class Smoke : MonoBehaviour
    {
        const int kLogFrame = 152;
        int m_Frames;

        void Update()
        {
            if (++m_Frames != kLogFrame)
                return;
            ParticleEmitter emitter = GetComponent<ParticleEmitter>();
            System.Console.WriteLine("Demo: legacy smoke " + emitter.particleCount + " particles");
            emitter.Emit(20);
        }
    }
}

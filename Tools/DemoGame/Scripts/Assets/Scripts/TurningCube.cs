using System;
using VezodEngine;
using VezodEngine.Experimental.Director;

namespace Demo
{
    // A script playable that turns its cube about y by its own time, a
    // quarter turn a second, and says so the first three times it is
    // prepared. Played on an Animator it takes the controller's place: the
    // director prepares it every frame and the Animator never evaluates it.
    public class TurningPlayable : Playable
    {
        public Transform cube;
        int m_Prepared;

        public override void PrepareFrame(FrameData info)
        {
            float angle = (float)(info.time * 90.0);
            cube.localRotation = Quaternion.Euler(0.0f, angle, 0.0f);
            if (++m_Prepared > 3)
                return;
            Console.WriteLine("Demo: the turning cube's playable is prepared in frame " + Time.frameCount + " at time " + info.time.ToString("F2") +
                              ": turned to " + angle.ToString("F1") + " degrees");
        }
    }

    // The cube's Animator holds the demo's controller and generic avatar; its
    // script stretches the cube into a bar four times as long along z, away
    // from the camera (so that its outline widens as it turns), and plays a
    // turning playable on the Animator at once (Play prepares it a first
    // time, at time 0). LateUpdate, after the frame's animation, logs how far
    // the cube is turned in frames 1 to 3.
    public class TurningCube : MonoBehaviour
    {
        TurningPlayable m_Playable;

        void Start()
        {
            Animator animator = GetComponent<Animator>();
            Console.WriteLine("Demo: the turning cube has " + (animator == null ? "no Animator" : "an Animator, enabled " + animator.enabled));
            if (animator == null)
                return;
            transform.localScale = new Vector3(1.0f, 1.0f, 4.0f);
            m_Playable = new TurningPlayable { cube = transform };
            animator.Play(m_Playable);
        }

        void LateUpdate()
        {
            int frame = Time.frameCount;
            if (frame <= 3)
                Console.WriteLine("Demo: the turning cube in frame " + frame + " at time " + Time.time.ToString("F2") + " is turned " +
                                  transform.localEulerAngles.y.ToString("F1") + " degrees");
        }

        void OnDestroy()
        {
            if (m_Playable != null)
                m_Playable.Dispose();
        }
    }
}

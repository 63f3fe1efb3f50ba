using System;
using VezodEngine;

namespace Demo
{
    // A pendulum on a hinge: logs the hinge's angle and speed every 25 fixed
    // steps for the first 100, as the physics step left them.
    public class Pendulum : MonoBehaviour
    {
        int m_FixedUpdates;

        void FixedUpdate()
        {
            int steps = m_FixedUpdates++;
            if (steps > 0 && steps <= 100 && steps % 25 == 0)
            {
                HingeJoint hinge = GetComponent<HingeJoint>();
                Console.WriteLine("Demo: the pendulum's hinge reads " + hinge.angle.ToString("F1") + " degrees, " +
                                  hinge.velocity.ToString("F1") + " degrees/s after " + steps + " fixed steps");
            }
        }
    }
}

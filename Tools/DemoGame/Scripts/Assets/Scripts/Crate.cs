using System;
using VezodEngine;

namespace Demo
{
    // A crate with a Rigidbody dropped from the sky: logs its height after the
    // 10th and the 50th fixed step. FixedUpdate runs before the physics step of
    // the same fixed step, so its n-th call sees n - 1 steps.
    public class Crate : MonoBehaviour
    {
        int m_FixedUpdates;

        // One fixed step per frame whatever the machine's speed, so the heights
        // fall on the same frames in every run. Set once the scene is loaded
        // (loading restarts the clocks).
        void Awake()
        {
            Time.captureFramerate = (int)Math.Round(1.0 / Time.fixedDeltaTime);
        }

        void FixedUpdate()
        {
            ++m_FixedUpdates;
            int steps = m_FixedUpdates - 1;
            if (steps == 10 || steps == 50)
                Console.WriteLine("Demo: the crate is at height " + transform.position.y.ToString("F4") + " after " + steps + " fixed steps");
        }
    }
}

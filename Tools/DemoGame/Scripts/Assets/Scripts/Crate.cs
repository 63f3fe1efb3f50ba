using System;
using VezodEngine;

namespace Demo
{
    // A crate with a Rigidbody and a box collider dropped from the sky: logs its
    // height after the 10th and the 50th fixed step, its landing on the floor,
    // then gives itself a push sideways once it rests and logs where it slid
    // to; a ray cast down from it at rest measures the floor's distance.
    // FixedUpdate runs before the physics step of the same fixed step, so
    // its n-th call sees n - 1 steps.
    public class Crate : MonoBehaviour
    {
        const int kPushStep = 130;
        const int kSlidStep = 170;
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
            if (steps == kPushStep)
            {
                Console.WriteLine("Demo: the crate rests at height " + transform.position.y.ToString("F2") + "; a script pushes it along x");
                // From the crate's centre: its own box holds the start, so the
                // ray passes it and meets the floor half the crate's size below.
                RaycastHit hit;
                if (Physics.Raycast(transform.position, Vector3.down, out hit, 100.0f))
                    Console.WriteLine("Demo: a ray down from the crate meets " + hit.collider.name + " at distance " + hit.distance.ToString("F3"));
                GetComponent<Rigidbody>().AddForce(new Vector3(3.0f, 0.0f, 0.0f), ForceMode.VelocityChange);
            }
            if (steps == kSlidStep)
                Console.WriteLine("Demo: the crate slid to x = " + transform.position.x.ToString("F2"));
        }

        void OnCollisionEnter(Collision collision)
        {
            Vector3 normal = collision.contacts.Length > 0 ? collision.contacts[0].normal : Vector3.zero;
            Console.WriteLine("Demo: OnCollisionEnter: the crate landed on " + collision.collider.name + ", normal " + normal.ToString());
        }
    }
}

using System;
using VezodEngine;

namespace Demo
{
    // A weight on a fixed joint that holds 40 N: at 2 kg it hangs; after 20
    // fixed steps the script makes it 5 kg and the joint breaks under its
    // weight, sending "OnJointBreak" with the force.
    public class Weight : MonoBehaviour
    {
        int m_FixedUpdates;

        void FixedUpdate()
        {
            int steps = m_FixedUpdates++;
            if (steps == 20)
            {
                Console.WriteLine("Demo: the weight hangs at height " + transform.position.y.ToString("F2") + "; a script makes it 5 kg");
                GetComponent<Rigidbody>().mass = 5.0f;
            }
        }

        void OnJointBreak(float force)
        {
            Console.WriteLine("Demo: OnJointBreak: the weight's joint broke under " + force.ToString("F1") + " N");
        }
    }
}

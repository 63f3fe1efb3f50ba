using System;
using VezodEngine;

namespace Demo
{
    // A character controller that walks along x into a wall once the crate has
    // landed: logs the flags of the move that first meets the wall, the first
    // hit report the wall gives, and where it stands.
    public class Walker : MonoBehaviour
    {
        const int kStartStep = 95;
        const int kStopStep = 125;
        int m_FixedUpdates;
        bool m_LoggedFlags;
        bool m_LoggedHit;

        void FixedUpdate()
        {
            ++m_FixedUpdates;
            if (m_FixedUpdates < kStartStep || m_FixedUpdates > kStopStep)
                return;
            CharacterController controller = GetComponent<CharacterController>();
            CollisionFlags flags = controller.Move(new Vector3(0.15f, -0.1f, 0.0f));
            if ((flags & CollisionFlags.Sides) != 0 && !m_LoggedFlags)
            {
                m_LoggedFlags = true;
                Console.WriteLine("Demo: the walker's controller meets the wall: flags " + (int)flags + ", grounded " + controller.isGrounded +
                                  ", at x = " + transform.position.x.ToString("F2"));
            }
        }

        void OnControllerColliderHit(ControllerColliderHit hit)
        {
            if (m_LoggedHit || hit.collider.name != "Wall")
                return;
            m_LoggedHit = true;
            Console.WriteLine("Demo: OnControllerColliderHit: the walker touched " + hit.collider.name + ", normal " + hit.normal.ToString());
        }
    }
}

using System;
using VezodEngine;

namespace Demo
{
    // The 2D flag's trigger: logs once when the cart (its body or a wheel)
    // rolls into it.
    public class Flag2D : MonoBehaviour
    {
        bool m_Reached;

        void OnTriggerEnter2D(Collider2D other)
        {
            if (m_Reached || !other.name.StartsWith("Cart"))
                return;
            m_Reached = true;
            Console.WriteLine("Demo: cart reached the flag");
        }
    }
}

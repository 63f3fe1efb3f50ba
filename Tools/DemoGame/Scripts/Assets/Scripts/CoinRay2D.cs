using System;
using System.Globalization;
using VezodEngine;

namespace Demo
{
    // The coin's second script in the effectors' corner: logs the triggers it
    // enters and, each half second for the first three seconds, where it is and what a ray
    // cast straight down from its centre meets first besides the coin itself.
    public class CoinRay2D : MonoBehaviour
    {
        int m_FixedUpdates;

        static string Format(float value)
        {
            return (Math.Round(value, 2) + 0.0).ToString("F2", CultureInfo.InvariantCulture);
        }

        void FixedUpdate()
        {
            int steps = ++m_FixedUpdates;
            if (steps % 25 != 0 || steps > 150)
                return;
            Vector3 position = transform.position;
            // The ray starts inside the coin, so the coin is its first hit.
            RaycastHit2D[] hits = Physics2D.RaycastAll(new Vector2(position.x, position.y), new Vector2(0.0f, -1.0f));
            string where = "Demo: ray from (" + Format(position.x) + ", " + Format(position.y) + ") hit ";
            foreach (RaycastHit2D hit in hits)
            {
                if (hit.collider.gameObject == gameObject)
                    continue;
                Console.WriteLine(where + hit.collider.name + " at " + Format(hit.distance));
                return;
            }
            Console.WriteLine(where + "nothing");
        }

        void OnTriggerEnter2D(Collider2D other)
        {
            Console.WriteLine("Demo: OnTriggerEnter2D: " + name + " entered " + other.name);
        }
    }
}

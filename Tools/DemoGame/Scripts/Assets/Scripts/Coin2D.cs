using System;
using System.Globalization;
using VezodEngine;

namespace Demo
{
    // A coin with a Rigidbody2D and a circle collider dropped onto a polygon
    // ground in the 2D world: logs its landing with the contact normal as the
    // coin sees it.
    public class Coin2D : MonoBehaviour
    {
        // One decimal, rounded first so that a tiny negative prints as 0.0.
        static string Format(Vector2 v)
        {
            double x = Math.Round(v.x, 1) + 0.0, y = Math.Round(v.y, 1) + 0.0;
            return String.Format(CultureInfo.InvariantCulture, "({0:F1}, {1:F1})", x, y);
        }

        void OnCollisionEnter2D(Collision2D collision)
        {
            Vector2 normal = collision.contacts.Length > 0 ? collision.contacts[0].normal : new Vector2(0f, 0f);
            Console.WriteLine("Demo: OnCollisionEnter2D: " + name + " landed on " + collision.collider.name + ", normal " + Format(normal));
        }
    }
}

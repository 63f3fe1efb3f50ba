using System;
using System.Globalization;
using VezodEngine;

namespace Demo
{
    // A sign on a 2D hinge, let go at 40 degrees: logs its angle each second
    // for the first two, as the fixed steps left its transform.
    public class Sign2D : MonoBehaviour
    {
        int m_FixedUpdates;

        void FixedUpdate()
        {
            int steps = m_FixedUpdates++;
            if (steps > 0 && steps <= 100 && steps % 50 == 0)
            {
                Quaternion q = transform.rotation;
                double degrees = 2.0 * Math.Atan2(q.z, q.w) * 180.0 / Math.PI;
                Console.WriteLine("Demo: sign at " + (Math.Round(degrees, 1) + 0.0).ToString("F1", CultureInfo.InvariantCulture) + " degrees");
            }
        }
    }
}

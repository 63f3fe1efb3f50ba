using System;
using VezodEngine;

namespace Demo
{
    // On the terrain's object: casts rays straight down at three points of the
    // terrain (its corner is the object's position) and logs the height of the
    // ground each meets, which lies on the terrain's height formula.
    public class TerrainRays : MonoBehaviour
    {
        static readonly float[] kPoints = { 8, 8, 32, 40, 56, 20 };

        void Start()
        {
            Vector3 corner = transform.position;
            for (int i = 0; i < kPoints.Length; i += 2)
            {
                float x = corner.x + kPoints[i], z = corner.z + kPoints[i + 1];
                RaycastHit hit;
                string where = "(" + x.ToString("F0") + ", " + z.ToString("F0") + ")";
                if (Physics.Raycast(new Vector3(x, corner.y + 50.0f, z), Vector3.down, out hit, 100.0f))
                    Console.WriteLine("Demo: ground at " + where + " is " + hit.point.y.ToString("F3") + " m");
                else
                    Console.WriteLine("Demo: no ground at " + where);
            }
        }
    }
}

using System;
using VezodEngine;

namespace Demo
{
    // On the carving crate: lowers it onto the floor's path from kFrom to kTo
    // between frames kLowerFrom and kLowerTo (by frame count, so every run
    // lowers it alike), then leaves it. Every frame it asks the navigation
    // mesh for the path, and logs the path's corners whenever their count
    // changes: straight across at first, round the crate once its obstacle
    // has carved the tiles under it. It also logs, in the first frame and
    // in the frame the path goes round, a ray along the path's line and the
    // nearest mesh point to the crate's centre.
    public class NavigationPaths : MonoBehaviour
    {
        static readonly Vector3 kFrom = new Vector3(1.0f, -5.0f, -6.0f);
        static readonly Vector3 kTo = new Vector3(7.0f, -5.0f, -6.0f);
        const int kLowerFrom = 20;
        const int kLowerTo = 45;
        const float kHigh = -2.0f;
        const float kRest = -4.5f;
        NavMeshPath m_Path;
        int m_Corners = -1;

        static void Log(string text)
        {
            Console.WriteLine("Demo: " + text);
        }

        static string Place(Vector3 p)
        {
            return "(" + p.x.ToString("F2") + " " + p.y.ToString("F2") + " " + p.z.ToString("F2") + ")";
        }

        void Start()
        {
            m_Path = new NavMeshPath();
        }

        void Probe(int frame)
        {
            NavMeshHit hit;
            bool blocked = NavMesh.Raycast(kFrom, kTo, out hit, NavMesh.AllAreas);
            Log("in frame " + frame + " a ray along the path is " + (blocked ? "stopped at " + Place(hit.position) : "clear to " + Place(hit.position)) +
                ", distance " + hit.distance.ToString("F2"));
            Vector3 centre = new Vector3(transform.position.x, -5.0f, transform.position.z);
            bool found = NavMesh.SamplePosition(centre, out hit, 2.0f, NavMesh.AllAreas);
            Log("in frame " + frame + " the mesh nearest the crate's centre is " + (found ? Place(hit.position) + ", " + hit.distance.ToString("F2") + " away" : "not found"));
        }

        void Update()
        {
            int frame = Time.frameCount;
            if (frame >= kLowerFrom && frame <= kLowerTo)
            {
                Vector3 p = transform.position;
                p.y = kHigh + (kRest - kHigh) * (frame - kLowerFrom) / (float)(kLowerTo - kLowerFrom);
                transform.position = p;
            }
            bool found = NavMesh.CalculatePath(kFrom, kTo, NavMesh.AllAreas, m_Path);
            Vector3[] corners = m_Path.corners;
            if (corners.Length == m_Corners)
                return;
            string text = "";
            foreach (Vector3 corner in corners)
                text += " " + Place(corner);
            Log("in frame " + frame + " the path (" + found + ", " + m_Path.status + ") has " + corners.Length + " corners:" + text);
            if (m_Corners < 0 || corners.Length > m_Corners)
                Probe(frame);
            m_Corners = corners.Length;
        }
    }
}

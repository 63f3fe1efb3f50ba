using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // Queries and settings of the combined navigation mesh; the queries and
    // area calls arrive with the navigation module's internal calls (the
    // generated part).
    public sealed partial class NavMesh
    {
        // Every area at once, for the area mask arguments.
        public const int AllAreas = -1;

        public static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath path)
        {
            if (path == null)
                throw new NullReferenceException("(null)");
            path.ClearCorners();
            return CalculatePathInternal(sourcePosition, targetPosition, areaMask, path);
        }

        public static NavMeshTriangulation CalculateTriangulation()
        {
            return TriangulateInternal();
        }

        public static float avoidancePredictionTime
        {
            get { return GetAvoidancePredictionTime(); }
            set { SetAvoidancePredictionTime(value); }
        }

        public static int pathfindingIterationsPerFrame
        {
            get { return GetPathfindingIterationsPerFrame(); }
            set { SetPathfindingIterationsPerFrame(value); }
        }
    }

    // What a navigation query found: the position on the mesh, the wall's
    // normal, the distance, the area mask there and whether anything was hit.
    public struct NavMeshHit
    {
        Vector3 m_Position;
        Vector3 m_Normal;
        float m_Distance;
        int m_Mask;
        int m_Hit;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int mask { get { return m_Mask; } set { m_Mask = value; } }
        public bool hit { get { return m_Hit != 0; } set { m_Hit = value ? 1 : 0; } }
    }

    // The whole mesh as a triangle soup: the engine fills the three fields in
    // this order.
    public sealed class NavMeshTriangulation
    {
        public Vector3[] vertices;
        public int[] indices;
        public int[] areas;

        [Obsolete("Use areas instead.")]
        public int[] layers { get { return areas; } }
    }

    public enum NavMeshPathStatus
    {
        PathComplete = 0,
        PathPartial = 1,
        PathInvalid = 2
    }

    // A polygon path and its corners. The native path lives as long as this
    // object; after DestroyNavMeshPath every call raises the null-reference
    // exception instead of reaching a freed path. The native side finds the
    // pointer as the first field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class NavMeshPath
    {
        internal IntPtr m_Ptr;
        internal Vector3[] m_corners;

        ~NavMeshPath()
        {
            DestroyNavMeshPath();
        }

        public Vector3[] corners
        {
            get
            {
                if (m_corners == null)
                    m_corners = CalculateCornersInternal();
                return m_corners;
            }
        }

        public void ClearCorners()
        {
            ClearCornersInternal();
            m_corners = null;
        }
    }
}

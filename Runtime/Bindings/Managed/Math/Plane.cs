using System.Runtime.InteropServices;

namespace VezodEngine
{
    // The points p with Dot(normal, p) + distance == 0.
    [StructLayout(LayoutKind.Sequential)]
    public struct Plane
    {
        Vector3 m_Normal;
        float m_Distance;

        static Vector3 Unit(Vector3 v)
        {
            float length = v.magnitude;
            return length > 1E-05f ? v / length : Vector3.zero;
        }

        public Plane(Vector3 inNormal, float d)
        {
            m_Normal = Unit(inNormal);
            m_Distance = d;
        }

        public Plane(Vector3 inNormal, Vector3 inPoint)
        {
            m_Normal = Unit(inNormal);
            m_Distance = -Vector3.Dot(m_Normal, inPoint);
        }

        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }

        public float GetDistanceToPoint(Vector3 inPt)
        {
            return Vector3.Dot(m_Normal, inPt) + m_Distance;
        }

        public bool GetSide(Vector3 inPt)
        {
            return GetDistanceToPoint(inPt) > 0f;
        }
    }
}

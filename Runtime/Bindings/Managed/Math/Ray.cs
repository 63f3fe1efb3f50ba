using System.Runtime.InteropServices;

namespace VezodEngine
{
    // A half-line: origin and a normalised direction, as the native Ray.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Ray
    {
        Vector3 m_Origin;
        Vector3 m_Direction;

        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            float length = direction.magnitude;
            m_Direction = length > 1E-05f ? direction / length : Vector3.zero;
        }

        public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector3 direction { get { return m_Direction; } set { m_Direction = value; } }

        public Vector3 GetPoint(float distance) { return m_Origin + m_Direction * distance; }
    }
}

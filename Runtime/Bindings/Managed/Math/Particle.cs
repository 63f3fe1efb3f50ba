using System.Runtime.InteropServices;

namespace VezodEngine
{
    // One particle of the legacy particle system.
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
        Vector3 m_Position;
        Vector3 m_Velocity;
        float m_Size;
        float m_Rotation;
        float m_AngularVelocity;
        float m_Energy;
        float m_StartEnergy;
        Color m_Color;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public float energy { get { return m_Energy; } set { m_Energy = value; } }
    }
}

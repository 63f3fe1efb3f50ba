using System.Runtime.InteropServices;

namespace VezodEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Rect
    {
        float m_XMin;
        float m_YMin;
        float m_Width;
        float m_Height;

        public Rect(float x, float y, float width, float height)
        {
            m_XMin = x;
            m_YMin = y;
            m_Width = width;
            m_Height = height;
        }

        public float x { get { return m_XMin; } }
        public float y { get { return m_YMin; } }
        public float width { get { return m_Width; } }
        public float height { get { return m_Height; } }
    }
}

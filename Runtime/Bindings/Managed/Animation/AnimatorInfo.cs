using System.Runtime.InteropServices;

namespace VezodEngine
{
    // The Animator's state information, as the engine writes it.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct AnimatorStateInfo
    {
        internal int m_Name;
        internal int m_Path;
        internal int m_FullPath;
        internal float m_NormalizedTime;
        internal float m_Length;
        internal float m_Speed;
        internal float m_SpeedMultiplier;
        internal int m_Tag;
        internal int m_Loop;
    }

    // A clip the Animator plays (by instance ID) and its weight.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct AnimatorClipInfo
    {
        internal int m_ClipInstanceID;
        internal float m_Weight;

        public float weight { get { return m_Weight; } }
    }
}

using System.Runtime.InteropServices;

namespace VezodEngine.Rendering
{
    [StructLayout(LayoutKind.Sequential)]
    public struct ReflectionProbeBlendInfo
    {
        public ReflectionProbe probe;
        public float weight;
    }
}

using System.Runtime.InteropServices;

namespace VezodEngine
{
    public enum LODFadeMode
    {
        None = 0,
        CrossFade = 1,
        Percentage = 2
    }

    // One level of detail of a LOD group: drawn while the group's height on
    // screen, relative to the screen's, is above screenRelativeTransitionHeight.
    [StructLayout(LayoutKind.Sequential)]
    public struct LOD
    {
        public float screenRelativeTransitionHeight;
        public float fadeTransitionWidth;
        public Renderer[] renderers;

        public LOD(float screenRelativeTransitionHeight, Renderer[] renderers)
        {
            this.screenRelativeTransitionHeight = screenRelativeTransitionHeight;
            this.fadeTransitionWidth = 0.0f;
            this.renderers = renderers;
        }
    }
}

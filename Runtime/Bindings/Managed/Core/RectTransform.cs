namespace VezodEngine
{
    public sealed partial class RectTransform : Transform
    {
        // Raised when a driven rect transform is loaded or deactivated, so the
        // component that drives it can apply its values again.
        public delegate void ReapplyDrivenProperties(RectTransform driven);

        public static event ReapplyDrivenProperties reapplyDrivenProperties;

        // Called by the engine.
        internal static void SendReapplyDrivenProperties(RectTransform driven)
        {
            if (reapplyDrivenProperties != null)
                reapplyDrivenProperties(driven);
        }
    }
}

namespace VezodEngine
{
    public sealed partial class ReflectionProbe : Behaviour
    {
        // Renders into the probe's own texture.
        public int RenderProbe()
        {
            return RenderProbe(null);
        }
    }
}

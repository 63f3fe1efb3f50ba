namespace VezodEngine
{
    public sealed partial class RectTransform : Transform
    {
    }
}

namespace VezodEngine
{
    // Draws from the one generator all scripts share.
    public sealed partial class Random
    {
        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 value;
                GetRandomUnitCircle(out value);
                return value;
            }
        }
    }
}

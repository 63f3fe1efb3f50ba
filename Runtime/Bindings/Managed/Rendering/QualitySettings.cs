namespace VezodEngine
{
    public partial class QualitySettings
    {
        public static void SetQualityLevel(int index)
        {
            SetQualityLevel(index, true);
        }

        public static void IncreaseLevel()
        {
            IncreaseLevel(false);
        }

        public static void DecreaseLevel()
        {
            DecreaseLevel(false);
        }
    }
}

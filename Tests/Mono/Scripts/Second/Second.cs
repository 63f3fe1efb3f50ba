namespace Game
{
    // Differs from Assembly-CSharp's CaseMixedName only in case.
    public class casemixedname
    {
    }

    public class OnlyInSecond
    {
        public static int Answer()
        {
            return 2;
        }
    }
}

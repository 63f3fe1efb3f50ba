using VezodEngine;

namespace Bench
{
    // Animator calls from a script, many per runtime invoke.
    public static class Animators
    {
        public static int SetFloatByName(Animator animator, int count)
        {
            for (int i = 0; i < count; ++i)
                animator.SetFloat("Speed", i * 0.001f);
            return count;
        }

        public static int SetFloatByHash(Animator animator, int count)
        {
            int id = Animator.StringToHash("Speed");
            for (int i = 0; i < count; ++i)
                animator.SetFloat(id, i * 0.001f);
            return count;
        }

        public static int HashName(Animator animator, int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += Animator.StringToHash("Speed");
            return sum;
        }

        public static int CurrentStateInfo(Animator animator, int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += animator.GetCurrentAnimatorStateInfo(0).shortNameHash;
            return sum;
        }
    }
}

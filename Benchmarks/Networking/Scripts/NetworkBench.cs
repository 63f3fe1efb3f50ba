using VezodEngine;

namespace NetworkBench
{
    // The method every benchmarked call reaches.
    public class Counter : MonoBehaviour
    {
        public static int s_Sum;

        [RPC]
        void Count(int value, float scale, NetworkMessageInfo info)
        {
            s_Sum += value;
        }
    }
}

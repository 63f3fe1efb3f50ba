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

namespace NetworkBench
{
    // A setting read from a script: through the Network class's property (its
    // internal call into the network manager), and from a plain static field.
    public static class SettingReads
    {
        static float s_SendRate = 15.0F;
        public static float s_Sink;

        public static void ThroughTheBinding(object unused, int count)
        {
            float sum = 0.0F;
            for (int i = 0; i < count; ++i)
                sum += VezodEngine.Network.sendRate;
            s_Sink = sum;
        }

        public static void FromAField(object unused, int count)
        {
            float sum = 0.0F;
            for (int i = 0; i < count; ++i)
                sum += s_SendRate;
            s_Sink = sum;
        }
    }
}

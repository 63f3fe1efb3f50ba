using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace Bench
{
    // The same addition reached three ways from managed code, each in a loop so
    // the figure is the cost of one crossing.
    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RawAdd(int a, int b);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int WrappedAdd(int a, int b);

        [DllImport("VezodBenchPlugin")]
        public static extern int PlatformAdd(int a, int b);

        public static int LoopRaw(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum = RawAdd(sum, i);
            return sum;
        }

        public static int LoopWrapped(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum = WrappedAdd(sum, i);
            return sum;
        }

        public static int LoopPlatform(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum = PlatformAdd(sum, i);
            return sum;
        }

        public static void Empty()
        {
        }

        public static int WithArguments(int a, float b, string c)
        {
            return a;
        }
    }
}

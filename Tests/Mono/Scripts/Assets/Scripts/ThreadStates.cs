using System;
using System.Runtime.CompilerServices;

namespace Game
{
    // Internal calls that wait for another thread which collects meanwhile.
    public static class ThreadStates
    {
        // Waits on an engine semaphore that a collecting thread signals.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int WaitOnSemaphoreForCollector();

        // Takes an engine lock that a collecting thread holds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LockMutexHeldByCollector();

        // Looks a script's cache up while a collecting thread holds the cache
        // registry, as the loading thread does while it builds a cache.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LookUpScriptCacheHeldByCollector();

        // Opens blocking regions inside each other and calls back into a script
        // from the innermost.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string NestedRegionsCallBack(string text);

        public static string Shout(string text)
        {
            return text.ToUpperInvariant() + "!";
        }

        // Keeps the collector busy from the calling thread.
        public static int MakeGarbage(int count)
        {
            object last = null;
            for (int i = 0; i < count; ++i)
                last = new int[8];
            return last == null ? 0 : count;
        }
    }
}

// What the collection benchmarks keep alive: compiled into the behaviour
// benchmarks' assembly (for the engine) and on its own (for the plain embedding).
namespace Bench
{
    // Stands for a script component's managed instance in the plain embedding.
    public class PlainCounter
    {
        public int count;
    }

    public static class Hoard
    {
        static object[] s_Kept;

        // Keeps about that many megabytes in arrays of 16 bytes (48 with their
        // header and length); answers how many arrays.
        public static int Fill(int megabytes)
        {
            int count = (int)((long)megabytes * 1024 * 1024 / 48);
            s_Kept = new object[count];
            for (int i = 0; i < count; ++i)
                s_Kept[i] = new byte[16];
            return count;
        }
    }
}

using System;
using System.Runtime.CompilerServices;

namespace Game
{
    // The tests find the lines they expect by the markers at the ends of lines.
    public static class Thrower
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Throw()
        {
            throw new InvalidOperationException("thrown by a script"); // marker:throw
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void CallsThrow()
        {
            Throw(); // marker:call
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void NullDereference()
        {
            object nothing = null;
            nothing.ToString(); // marker:null
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Wrapped()
        {
            try
            {
                Throw();
            }
            catch (Exception inner)
            {
                throw new ArgumentException("wrapped", inner);
            }
        }

        // Mono's own text of the exception a null dereference throws.
        public static string NullDereferenceText()
        {
            try
            {
                NullDereference();
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
            return "";
        }
    }

    public static class ScriptThreads
    {
        public static void ThrowOnThread()
        {
            System.Threading.Thread thread = new System.Threading.Thread(() => { throw new InvalidOperationException("escaped a script thread"); });
            thread.Start();
            thread.Join();
        }
    }
}

using System.Runtime.CompilerServices;
using VezodEngine;

namespace Bench
{
    // Rigidbody.AddForce from a script, many times per runtime invoke, and an
    // empty internal call of the same signature.
    public static class Physics
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Empty(Rigidbody body, ref Vector3 force, ForceMode mode);

        public static void AddForceCalls(Rigidbody body, int count)
        {
            Vector3 force = new Vector3(0.0f, 1e-3f, 0.0f);
            for (int i = 0; i < count; ++i)
                body.AddForce(force, ForceMode.Force);
        }

        public static void EmptyCalls(Rigidbody body, int count)
        {
            Vector3 force = new Vector3(0.0f, 1e-3f, 0.0f);
            for (int i = 0; i < count; ++i)
                Empty(body, ref force, ForceMode.Force);
        }
    }
}

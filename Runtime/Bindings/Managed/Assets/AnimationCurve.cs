using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // m_Ptr is the engine's curve, made by the constructor (Init) and freed by
    // the finalizer (Cleanup); the calls themselves are generated.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationCurve
    {
        internal IntPtr m_Ptr;

        public AnimationCurve(params Keyframe[] keys)
        {
            Init(keys);
        }

        public AnimationCurve()
        {
            Init(null);
        }

        ~AnimationCurve()
        {
            Cleanup();
        }

        // The keys in time order; setting them sorts a copy (keys of equal
        // time keep their order).
        public Keyframe[] keys
        {
            get { return GetKeys(); }
            set { SetKeys(value); }
        }

        public Keyframe this[int index]
        {
            get
            {
                Keyframe key;
                GetKey_Internal(index, out key);
                return key;
            }
        }

        // The new key's index; -1 when a key already sits at its time.
        public int AddKey(Keyframe key)
        {
            return AddKey_Internal(key);
        }
    }
}

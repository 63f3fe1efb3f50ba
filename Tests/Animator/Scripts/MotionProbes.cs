using System;
using System.Globalization;
using System.Runtime.CompilerServices;
using VezodEngine;

namespace BindingProbes
{
    // The motion unit's natives bound by the test under names of its own
    // (the player binds none of them), called the way the engine assembly's
    // Motion would call them: the receiver first.
    public static class MotionCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float AverageDuration(Motion self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float AverageAngularSpeed(Motion self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void AverageSpeed(Motion self, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float ApparentSpeed(Motion self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsLooping(Motion self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Legacy(Motion self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsHumanMotion(Motion self);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool ValidateIfRetargetable(Motion self, bool showWarning);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool IsAnimatorMotion(Motion self);

        static string N(float value)
        {
            return value.ToString("0.####", CultureInfo.InvariantCulture);
        }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        public static string Read(object target, object unused)
        {
            Motion motion = (Motion)target;
            Vector3 speed;
            AverageSpeed(motion, out speed);
            return N(AverageDuration(motion)) + " " + N(AverageAngularSpeed(motion)) + " " + N(speed.x) + "," + N(speed.y) + "," + N(speed.z) +
                   " " + N(ApparentSpeed(motion)) + " " + IsLooping(motion) + " " + Legacy(motion) + " " + IsHumanMotion(motion) + " " +
                   ValidateIfRetargetable(motion, true) + " " + IsAnimatorMotion(motion);
        }

        // Every getter on a receiver that is null or whose clip is gone; the
        // two fixed answers need none.
        public static string ReadMissing(object target, object unused)
        {
            Motion motion = (Motion)target;
            Vector3 speed;
            return Raised(() => AverageDuration(motion)) + " | " + Raised(() => AverageSpeed(motion, out speed)) + " | " +
                   Raised(() => IsLooping(motion)) + " | " + ValidateIfRetargetable(motion, false) + " " + IsAnimatorMotion(motion);
        }
    }
}

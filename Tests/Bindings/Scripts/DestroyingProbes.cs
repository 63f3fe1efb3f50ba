using System.Runtime.CompilerServices;
using VezodEngine;

namespace BindingProbes
{
    // A script that destroys what it is told from one engine callback, at once,
    // then waits until the batch-delete thread has freed what that handed it,
    // so that an engine pass still reading the object reads freed memory.
    public class DestroyingProbe : MonoBehaviour
    {
        static string s_Message = "";
        static string s_Receiver = "";
        static Object s_Victim;
        static string s_Heard = "";
        static int s_Destroyed;

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void WaitForBatchDelete();

        // Arms the message on the probe of the game object named receiver.
        public static void Arm(string message, string receiver, Object victim)
        {
            s_Message = message;
            s_Receiver = receiver;
            s_Victim = victim;
            s_Heard = "";
            s_Destroyed = 0;
        }

        // "<receiver>:<message>;" for every message heard since arming.
        public static string Heard() { return s_Heard; }
        public static int Destroyed() { return s_Destroyed; }

        void Hear(string message)
        {
            string receiver = gameObject.name;
            s_Heard += receiver + ":" + message + ";";
            if (message != s_Message || receiver != s_Receiver || s_Victim == null)
                return;
            Object victim = s_Victim;
            s_Victim = null;
            Object.DestroyImmediate(victim);
            ++s_Destroyed;
            WaitForBatchDelete();
        }

        void OnPreCull() { Hear("OnPreCull"); }
        void OnPreRender() { Hear("OnPreRender"); }
        void OnPostRender() { Hear("OnPostRender"); }
        void OnWillRenderObject() { Hear("OnWillRenderObject"); }
        void OnBecameVisible() { Hear("OnBecameVisible"); }
        void OnBecameInvisible() { Hear("OnBecameInvisible"); }
        void OnBeforeTransformParentChanged() { Hear("OnBeforeTransformParentChanged"); }
        void OnTransformParentChanged() { Hear("OnTransformParentChanged"); }
        void OnTransformChildrenChanged() { Hear("OnTransformChildrenChanged"); }
        void OnParticleCollision(GameObject other) { Hear("OnParticleCollision"); }
    }
}

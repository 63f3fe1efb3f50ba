using System;
using System.Collections.Generic;
using VezodEngine;
using VezodEngine.Experimental.Director;

namespace BindingProbes
{
    // What the state machine behaviours heard, one line a call, and what the
    // saboteur does when it enters its state.
    public static class BehaviourLog
    {
        static readonly List<string> s_Lines = new List<string>();
        public static string Sabotage = "";

        public static void Add(string line)
        {
            s_Lines.Add(line);
        }

        public static string Take()
        {
            string all = string.Join("\n", s_Lines.ToArray());
            s_Lines.Clear();
            return all;
        }

        public static string Describe(StateMachineBehaviour behaviour, Animator animator, AnimatorStateInfo info, int layer)
        {
            return behaviour.GetType().Name + "#" + behaviour.GetInstanceID() + " " + (animator == null ? "null" : animator.name) + " " +
                   info.fullPathHash + " L" + layer;
        }
    }

    public class EnterExitLogger : StateMachineBehaviour
    {
        void OnStateEnter(Animator animator, AnimatorStateInfo info, int layer)
        {
            BehaviourLog.Add("enter " + BehaviourLog.Describe(this, animator, info, layer));
        }

        void OnStateExit(Animator animator, AnimatorStateInfo info, int layer)
        {
            BehaviourLog.Add("exit " + BehaviourLog.Describe(this, animator, info, layer));
        }

        void OnStateUpdate(Animator animator, AnimatorStateInfo info, int layer)
        {
            BehaviourLog.Add("update " + BehaviourLog.Describe(this, animator, info, layer));
        }
    }

    // Takes the controller playable as a fourth argument.
    public class PlayableTaker : StateMachineBehaviour
    {
        void OnStateEnter(Animator animator, AnimatorStateInfo info, int layer, AnimatorControllerPlayable playable)
        {
            BehaviourLog.Add("enter4 " + BehaviourLog.Describe(this, animator, info, layer) + " playable " + (playable == null ? "null" : "set"));
        }
    }

    [SharedBetweenAnimators]
    public class SharedCounter : StateMachineBehaviour
    {
        int m_Count;

        void OnStateEnter(Animator animator, AnimatorStateInfo info, int layer)
        {
            ++m_Count;
            BehaviourLog.Add("shared " + BehaviourLog.Describe(this, animator, info, layer) + " count " + m_Count);
        }
    }

    public class Thrower : StateMachineBehaviour
    {
        void OnStateEnter(Animator animator, AnimatorStateInfo info, int layer)
        {
            BehaviourLog.Add("throw " + BehaviourLog.Describe(this, animator, info, layer));
            throw new InvalidOperationException("thrown on entry");
        }
    }

    public class Saboteur : StateMachineBehaviour
    {
        void OnStateEnter(Animator animator, AnimatorStateInfo info, int layer)
        {
            BehaviourLog.Add("sabotage " + BehaviourLog.Sabotage);
            switch (BehaviourLog.Sabotage)
            {
                case "controller": animator.runtimeAnimatorController = null; break;
                case "immediate": DestroyImmediate(animator); break;
                case "later": Destroy(animator); break;
                // A new avatar rebuilds the Animator's bindings and its
                // controller's memories while the state machine is advancing.
                case "avatar": animator.avatar = AvatarBuilder.BuildGenericAvatar(animator.gameObject, ""); break;
            }
        }
    }

    // Takes the state's root motion: the Animator then leaves it alone.
    public class Mover : StateMachineBehaviour
    {
        void OnStateMove(Animator animator, AnimatorStateInfo info, int layer)
        {
            BehaviourLog.Add("move " + GetType().Name + " " + animator.name);
        }
    }

    public class MachineWatcher : StateMachineBehaviour
    {
        void OnStateMachineEnter(Animator animator, int pathHash)
        {
            BehaviourLog.Add("machine enter " + GetType().Name + " " + animator.name + " " + pathHash);
            if (BehaviourLog.Sabotage == "machine")
                animator.runtimeAnimatorController = null;
        }

        void OnStateMachineExit(Animator animator, int pathHash, AnimatorControllerPlayable playable)
        {
            BehaviourLog.Add("machine exit " + animator.name + " " + pathHash + " playable " + (playable == null ? "null" : "set"));
        }
    }

    public static class BehaviourCalls
    {
        public static string Lookups(object target, object unused)
        {
            Animator animator = (Animator)target;
            EnterExitLogger one = animator.GetBehaviour<EnterExitLogger>();
            StateMachineBehaviour[] all = animator.GetBehaviours<StateMachineBehaviour>();
            SharedCounter[] shared = animator.GetBehaviours<SharedCounter>();
            return (one == null ? "none" : one.GetType().Name) + " " + all.Length + " " + shared.Length + " " +
                   (animator.GetBehaviour<Thrower>() == null ? "no thrower" : "thrower");
        }

        static AnimatorControllerPlayable s_Played;

        // A controller node of the script's own for the Animator's
        // controller, played on the Animator (kept until the next call).
        public static string PlayController(object target, object unused)
        {
            Animator animator = (Animator)target;
            s_Played = new AnimatorControllerPlayable(animator.runtimeAnimatorController);
            animator.Play(s_Played);
            return s_Played.animatorController.name;
        }

        public static string ReleaseController(object unused1, object unused2)
        {
            if (s_Played != null)
                s_Played.Dispose();
            s_Played = null;
            return "released";
        }
    }
}

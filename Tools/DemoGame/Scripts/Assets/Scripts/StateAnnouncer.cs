using System;
using VezodEngine;

namespace Demo
{
    // A state machine behaviour on the idle and jump states of the behaving
    // Animator's controller: it says which state its Animator entered, in
    // which frame, for the first few entries.
    public class StateAnnouncer : StateMachineBehaviour
    {
        int m_Entries;

        void OnStateEnter(Animator animator, AnimatorStateInfo info, int layerIndex)
        {
            if (++m_Entries > 3)
                return;
            string state = info.IsName("Idle") ? "Idle" : info.IsName("Jump") ? "Jump" : "another state";
            Console.WriteLine("Demo: the behaving animator's state machine behaviour hears OnStateEnter of " + state + " on layer " + layerIndex +
                              " in frame " + Time.frameCount + " (" + animator.name + ")");
        }
    }

    // Fires the behaving Animator's jump in frame 3; the jump returns to idle
    // by its exit time.
    public class BehaviourDriver : MonoBehaviour
    {
        void Update()
        {
            if (Time.frameCount == 3)
                GetComponent<Animator>().SetTrigger("Jump");
        }
    }
}
